"""vespad --check in a script: the band against its VSWR limits on standard
output and the exit status as cmp and diff give theirs (0 every limit holds,
1 one fails, 2 it cannot say)."""

import os

from harness import *  # noqa: F401,F403
from cases_files import run, write

# No elements and a resistive load falling from 60 ohms at -10 kHz through
# 50 to 40 at +10 kHz: VSWR max(R/50, 50/R) by hand, 1.25 at +10 kHz, so
# a limit of 1.22 there fails ((1.25 - 1)/0.22 = 1.136) and 1.3 holds.
FALLING = """format = 1
z0 = 50.0
carrier_limit_vswr = 1.05
band_limits_vswr = [0.0, {ten}, {fifteen}]

[[load]]
point = 1
freq_mhz = 1.0
r = 50.0
x = 0.0

[[load]]
point = 2
freq_mhz = 0.99
r = 60.0
x = 0.0

[[load]]
point = 3
freq_mhz = 1.01
r = 40.0
x = 0.0
"""


@test("check_statuses_in_a_script")
def check_statuses_in_a_script(vespad, work):
    write(work, "fails.toml", FALLING.format(ten=1.22, fifteen=1.4))
    write(work, "holds.toml", FALLING.format(ten=1.3, fifteen=1.5))
    write(work, "unlimited.toml", FALLING.replace("carrier_limit_vswr = 1.05\n", "")
          .replace("band_limits_vswr = [0.0, {ten}, {fifteen}]\n", ""))
    write(work, "bad.toml", "format = 1\nband_limits_vswr = [1.2]\n")
    # The same network with its load from a sweep that ends at 1.012 MHz:
    # +15 kHz has no value, and is limited.
    write(work, "short.s1p", "# MHz Z RI R 50\n0.980 1.1 0\n1.012 1.1 0\n")
    write(work, "edge.toml", "format = 1\nz0 = 50.0\nband_limits_vswr = [0, 0, 1.4]\n"
          "measurement = \"short.s1p\"\n[[load]]\npoint = 1\nfreq_mhz = 1.0\n")

    status, out, err = run(vespad, work, "--check", "fails.toml")
    lines = out.decode().split("\n")
    check_equal((status, err), (1, ""), "a limit fails: status 1, nothing on stderr")
    check_equal(lines[7], "      10.0  1.010000     1.250    1.250    1.220     1.136  FAIL",
                "the failing row, by hand")
    check(lines[9].startswith("FAIL: 2 of 5 limited frequencies fail; largest ratio 1.136"),
          f"the verdict: {lines[9]!r}")
    check(lines[2].endswith("pass  extrapolated"), f"an extrapolated row is judged: {lines[2]!r}")

    status, out, err = run(vespad, work, "--check", "holds.toml")
    check_equal((status, err), (0, ""), "every limit holds: status 0")
    status, out, err = run(vespad, work, "--check", "-",
                           stdin=FALLING.format(ten=1.3, fifteen=1.5).encode())
    check_equal(status, 0, "from standard input")
    check(out.decode().startswith("<stdin>: carrier 1.0000 MHz"), f"named <stdin>: {out!r}")

    # Cannot say: 2, and why on stderr in one line.
    for name, args, says in [
            ("no limits", ["--check", "unlimited.toml"], "no VSWR limits are set"),
            ("a limited frequency outside the sweep", ["--check", "edge.toml"],
             "no value at +15.0 kHz, outside the sweep"),
            ("a file that is not there", ["--check", "missing.toml"], "missing.toml"),
            ("a file refused", ["--check", "bad.toml"], "band_limits_vswr has 1 limit for 3"),
            ("a sweep that is not there", ["--check", "--measured", "none.s1p", "holds.toml"],
             "none.s1p"),
            ("no FILE", ["--check"], "--check needs a FILE"),
            ("two FILEs", ["--check", "holds.toml", "fails.toml"], "one FILE only"),
            ("with another command", ["--check", "--csv", "holds.toml"], "at a time")]:
        status, out, err = run(vespad, work, *args)
        check_equal(status, 2, f"{name}: status 2")
        check(err.startswith("vespad: ") and err.count("\n") == 1 and says in err,
              f"{name}: one line on stderr saying {says!r}: {err!r}")
    # --measured replaces the file's load for the check alone: 55 ohms, so
    # the carrier's 1.1 fails its 1.05, which decides although +15 kHz has
    # no value.
    status, out, err = run(vespad, work, "--check", "--measured", "short.s1p", "holds.toml")
    verdict = out.decode().split("\n")[-2]
    check_equal(status, 1, "on the short sweep a failure decides")
    check("no value at +15.0 kHz" in verdict, f"and the verdict names the gap: {verdict!r}")
    check_equal(sorted(n for n in os.listdir(work) if not n.startswith(".")),
                ["bad.toml", "edge.toml", "fails.toml", "holds.toml", "short.s1p",
                 "unlimited.toml"], "--check writes no file")


@test("limits_set_on_the_band_page_then_checked")
def limits_set_on_the_band_page_then_checked(vespad, work):
    # No limits yet; V on the band page sets them, the file keeps them, and
    # --check of that file judges them as the page marked them.
    write(work, "net.toml", FALLING.replace("carrier_limit_vswr = 1.05\n", "")
          .replace("band_limits_vswr = [0.0, {ten}, {fifteen}]\n", ""))
    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the network")
        t.send("F2")
        t.wait_text(lambda r: "B band" in r[24], "the chart")
        t.send("b")
        t.wait_text(lambda r: r[0].startswith("BAND") and "V limits" in r[24], "the band page")
        t.send("v")
        t.wait_text(lambda r: r[23].startswith("VSWR limit at the carrier (now none)"),
                    "the carrier's limit asked")
        t.type("1.05")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("VSWR limit at \u00b15 kHz"), "5 kHz's")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("VSWR limit at \u00b110 kHz"), "10 kHz's")
        t.type("1.22")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("VSWR limit at \u00b115 kHz"), "15 kHz's")
        t.type("0.5")
        t.send("Enter")
        t.wait_text(lambda r: "VSWR limit must be above 1 and at most 100" in r[24],
                    "0.5 refused, the range said")
        t.type("1.4")
        t.send("Enter")
        rows = t.wait_text(lambda r: "limits: 2 FAIL" in r[0], "the marks")
        check_equal(rows[17].split()[4:], ["1.220", "0.909", "ok", "1.136", "FAIL"],
                    "the 10 kHz row's limit and ratios, by hand")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        quit_and_check(t)
    saved = read_text(os.path.join(work, "net.toml"))
    check("carrier_limit_vswr = 1.05\n" in saved and
          "band_limits_vswr = [0.0, 1.22, 1.4]\n" in saved, f"the file keeps them: {saved!r}")
    status, out, err = run(vespad, work, "--check", "net.toml")
    check_equal((status, err), (1, ""), "--check of the saved file")
