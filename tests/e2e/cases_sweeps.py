"""End-to-end cases of measured sweeps: what a sweep left out, told at open on
row 25 and on standard error by the batch commands, and counted on the band
page."""

from harness import *  # noqa: F401,F403
from cases_files import network_and_sweep, run, write

# A tower of 50 + j(f - 1) 100 ohms as S11 against 50 ohms (MHz, MA), with
# two samples a calibration left above |S11| = 1 (lines 5 and 8).
SWEEP = ("! tower with two noisy samples\n# MHz S MA R 50\n" +
         "0.96 0.04 90\n0.98 0.02 90\n0.99 1.003 10\n1.00 0 0\n1.01 0.01 90\n" +
         "1.02 1.01 -5\n1.04 0.04 90\n")

NETWORK = """format = 1
z0 = 50.0
measurement = "sweeps/noisy.s1p"

[[load]]
point = 1
freq_mhz = 1.0

[[element]]
kind = "series"
x = 10.0
freq_mhz = 1.0
"""


def site(work):
    network_and_sweep(work, NETWORK, "noisy.s1p", SWEEP)


@test("sweep_left_out_told")
def sweep_left_out_told(vespad, work):
    site(work)
    name = "sweeps/noisy.s1p"  # as the network file names it, from here
    for args in (["--print", "--page=band"], ["--csv"]):
        status, out, err = run(vespad, work, *args, "net.toml")
        check_equal(status, 0, f"{args}: the status is unchanged ({err!r})")
        lines = err.splitlines()
        check_equal(len(lines), 2, f"{args}: a line on stderr for each sample left out: {err!r}")
        for line, at in zip(lines, ("5:1: the sample at 0.99 MHz", "8:1: the sample at 1.02 MHz")):
            check(line.startswith(f"vespad: {name}:{at} is left out: its resistance comes out "
                                  "negative"), f"{args}: {line!r}")
    status, out, err = run(vespad, work, "--print", "--page=band", "net.toml")
    check("Load measured: " in out.decode().split("\n")[2] and
          "(2 left out)" in out.decode().split("\n")[2],
          f"the band page's header counts them: {out.decode().split(chr(10))[2]!r}")

    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        # The detail, |S11|, goes where the line would not fit row 25.
        summary = "sweeps/noisy.s1p:5: 2 samples left out; the first at 0.99 MHz: R < 0"
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == summary,
                    "row 25 names the first and how many")
        t.send("x")
        t.wait_text(lambda r: r[24] == KEY_BAR, "the key bar after a key")
        quit_and_check(t)


@test("sweep_analyzer_exports_read_and_said")
def sweep_analyzer_exports_read_and_said(vespad, work):
    site(work)
    # The analyzer's export: a '#' header of semicolons over rows of commas,
    # CRLF; it reads with nothing to say.
    rows = "".join(f"{f:.2f},{50 + 100 * (f - 1):.3f},{100 * (f - 1):.3f}\r\n"
                   for f in (0.96, 0.98, 1.00, 1.02, 1.04))
    write(work, "sweeps/export.csv", "#Frequency(MHz);R;X\r\n" + rows)
    status, out, err = run(vespad, work, "--print", "--measured", "sweeps/export.csv", "net.toml")
    check_equal((status, err), (0, ""), "the export reads without a word")
    # The same rows without the header: read as MHz, R, X, and said so.
    write(work, "sweeps/dump.csv", rows)
    status, out, err = run(vespad, work, "--csv", "--measured", "sweeps/dump.csv", "net.toml")
    said = "sweeps/dump.csv:1:1: no header row: each row is read as MHz, R and X ohms"
    check_equal((status, err), (0, f"vespad: {said}\n"), "the dump is read and said so")

    with vespad_on(Tmux(work), vespad, "--measured sweeps/dump.csv net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == said, "row 25 says so at open")
        t.send("x")
        t.wait_text(lambda r: r[24] == KEY_BAR, "the key bar after a key")
        quit_and_check(t)


@test("sweep_notices_told_before_a_refused_point")
def sweep_notices_told_before_a_refused_point(vespad, work):
    site(work)
    # A dump of kHz with no header row, read as MHz: the notice of how it was
    # read explains why the load point at 1 MHz lies outside it, so it comes
    # first, before the refusal, whatever the batch command.
    write(work, "sweeps/khz.csv", "960,50,0\n1000,60,5\n1040,70,10\n")
    said = ("vespad: sweeps/khz.csv:1:1: no header row: each row is read as MHz, R and X ohms\n"
            "vespad: sweeps/khz.csv: 1 MHz is outside the sweep (960 to 1040 MHz); load point 1 "
            "has no R and X kept in the file\n")
    for args, code in ((["--csv"], 1), (["--print"], 1), (["--check"], 2)):
        status, out, err = run(vespad, work, *args, "--measured", "sweeps/khz.csv", "net.toml")
        check_equal((status, out, err), (code, b"", said), f"{args}: status, stdout, stderr")
