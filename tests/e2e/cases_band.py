"""Measured loads and the band, and the fit: a sweep attached with --measured,
a load point entered by its frequency alone, the band page opened from the
chart and printed, F6's fit kept, and --fit in a pipe."""

import os
import shutil
import subprocess

from harness import *  # noqa: F401,F403
from cases_files import network_and_sweep, run, write

# A tower of 36 + 0.10 dk + j0.72 dk ohms (dk in kHz from 1 MHz), as a
# hand-held analyzer writes it: kHz, Z normalised to 50 ohms, RI.
SWEEP = "! tower 2 base\n# kHz Z RI R 50\n" + "".join(
    f"{1000 + k} {(36 + 0.10 * k) / 50:.6f} {0.72 * k / 50:.6f}\n" for k in range(-40, 41))

# The 90 degree tee and a series coil and capacitor, reactances following
# frequency; the load points are frequencies alone.
NETWORK = """format = 1
z0 = 50.0
follow_frequency = true
measurement = "sweeps/tower.s1p"

[[load]]
point = 1
freq_mhz = 1.0

[[load]]
point = 3
freq_mhz = 1.01
""" + "".join(f'\n[[element]]\nkind = "{k}"\nx = {x}\nfreq_mhz = 1.0\n' for k, x in
              [("series", 42.43), ("parallel", -42.43), ("series", 42.43),
               ("series", 450.0), ("series", -450.0)])


def site(work):
    network_and_sweep(work, NETWORK, "tower.s1p", SWEEP)


@test("band_measured_point_page_and_print")
def band_measured_point_page_and_print(vespad, work):
    site(work)
    status, out, err = run(vespad, work, "--print", "--page=band", "net.toml")
    check_equal((status, err), (0, ""), "--print --page=band: status and stderr")
    printed = out.decode().split("\n")
    # Worked by hand for the tee on this tower: 1.032 and 1.098 at -10 and
    # +10 kHz; every figure from the sweep, none extrapolated.
    check(printed[0].startswith("BAND  carrier 1.0000 MHz"), f"the heading: {printed[0]!r}")
    check_equal(printed[17].split()[:3], ["10.0", "1.032", "1.098"], "the 10 kHz row")
    check("Load measured: sweeps/tower.s1p" in printed[2], f"the source: {printed[2]!r}")

    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.wait_text(lambda r: r[1].startswith("net.toml  measured: tower.s1p") and
                    r[23] == MAIN_PROMPT, "the network, its sweep named on row 2")
        # Load point 2 by its frequency alone: R and X come from the sweep.
        t.send("l", "2")
        t.type("0.995")
        t.send("Enter")
        rows = t.wait_text(lambda r: r[20].startswith("|    0.995 |    35.50 |    -3.60 |"),
                           "R and X from the sweep")
        # A frequency outside the sweep is asked again, the range named.
        t.send("3")
        t.type("1.2")
        t.send("Enter")
        t.wait_text(lambda r: "outside the sweep (0.96 to 1.04 MHz)" in r[24], "the range")
        t.type("1.01")
        t.send("Enter")
        t.wait_text(lambda r: r[21].startswith("|    1.010 |    37.00 |     7.20 |"), "point 3")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        t.send("F2")
        t.wait_text(lambda r: "B band" in r[24], "the chart")
        t.send("b")
        rows = t.wait_text(lambda r: r[0].startswith("BAND") and "O offsets" in r[24], "the band")
        check_equal(rows[17].split()[:3], ["10.0", "1.032", "1.098"], "the page shows the band")
        t.send("C-p")
        out = os.path.join(work, "vespad-print.txt")
        wait_for("the hard copy", lambda: (read_file(out) or b"").endswith(b"\f"))
        copy = read_file(out).decode().split("\n")
        check_equal(copy[17].split()[:3], ["10.0", "1.032", "1.098"], "the hard copy of the band")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        quit_and_check(t)
    saved = read_file(os.path.join(work, "net.toml")).decode()
    check('measurement = "sweeps/tower.s1p"' in saved and
          "freq_mhz = 0.995\nr = 35.5\nx = -3.59999" in saved,
          f"the file keeps the sweep, relative, and the R and X taken from it: {saved!r}")


@test("fit_kept_and_in_a_pipe")
def fit_kept_and_in_a_pipe(vespad, work):
    site(work)
    # Batch: the fitted network to stdout, one line to stderr, the file as it was.
    before = read_file(os.path.join(work, "net.toml"))
    status, out, err = run(vespad, work, "--fit=band", "net.toml")
    check_equal(status, 0, f"--fit=band status ({err!r})")
    check(err.startswith("vespad: fit: worst VSWR 1.186 -> 1.05") and
          "over the band (7 frequencies)" in err,
          f"the line on stderr: {err!r}")
    check_equal(read_file(os.path.join(work, "net.toml")), before, "the input file unchanged")
    write(work, "fitted.toml", out)
    status, printed, err = run(vespad, work, "--print", "--page=band", "fitted.toml")
    check_equal((status, err), (0, ""), "the fitted network reads back")
    status, out, err = run(vespad, work, "--fit", "--measured", "sweeps/tower.s1p", "-",
                           stdin=b"format = 1\n")
    check_equal(status, 1, "a network without elements cannot be fitted")
    check("no elements" in err, f"and says why: {err!r}")

    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the network")
        t.send("F6")
        t.wait_text(lambda r: "<F> fit" in r[23], "the design menu")
        t.send("f")
        t.wait_text(lambda r: r[23].startswith("FIT over <P>"), "over what")
        t.send("p")
        # Over points 1 and 3 alone the network can match both.
        t.wait_text(lambda r: r[23].startswith("FIT: Enter keep") and
                    r[24].startswith("worst VSWR 1.098 -> 1.000 over 2 load points"),
                    "the fit shown like a tune")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "kept")
        quit_and_check(t)
    check(read_file(os.path.join(work, "net.toml")) != before, "the fit kept is saved")


@test("fit_output_names_its_sweep_from_its_place", needs_tmux=False)
def fit_output_names_its_sweep_from_its_place(vespad, work):
    # The network and its sweep in job/, the fit run from above it.
    job = os.path.join(work, "job")
    os.makedirs(os.path.join(job, "sweeps"))
    write(job, "sweeps/tower.s1p", SWEEP)
    write(job, "net.toml", NETWORK)
    # Standard output has no place: the sweep by its absolute path, so the
    # network reads back wherever it is put.
    status, out, err = run(vespad, work, "--fit=band", "job/net.toml")
    check_equal(status, 0, f"--fit to standard output ({err!r})")
    sweep = os.path.realpath(os.path.join(job, "sweeps", "tower.s1p"))
    check(f'measurement = "{sweep}"\n'.encode() in out, f"an absolute path: {out[:300]!r}")
    write(job, "piped.toml", out)
    check_equal(run(vespad, work, "--print", "job/piped.toml")[0], 0, "the piped network opens")
    # --output: the path as a save names it, relative to the output's
    # directory; -o and --output= alike; the input left as it was.
    before = read_file(os.path.join(job, "net.toml"))
    for args in (["-o", "job/fitted.toml"], ["--output=job/fitted.toml"]):
        if os.path.exists(os.path.join(job, "fitted.toml")):
            os.unlink(os.path.join(job, "fitted.toml"))
        status, out, err = run(vespad, work, "--fit=band", *args, "job/net.toml")
        check_equal((status, out), (0, b""), f"{args}: status and stdout ({err!r})")
        check(err.startswith("vespad: fit: worst VSWR") and "over the band" in err,
              f"{args}: the line on stderr: {err!r}")
        fitted = read_file(os.path.join(job, "fitted.toml")).decode()
        check('measurement = "sweeps/tower.s1p"\n' in fitted, f"{args}: relative: {fitted!r}")
    check_equal(read_file(os.path.join(job, "net.toml")), before, "the input unchanged")
    status, printed, err = run(vespad, job, "--print", "--page=band", "fitted.toml")
    check_equal((status, err), (0, ""), "the fitted file opens from its own directory")
    # A sweep not below the output's directory: absolute.
    os.makedirs(os.path.join(work, "elsewhere"))
    status, out, err = run(vespad, work, "--fit=band", "-o", "elsewhere/f.toml", "job/net.toml")
    check_equal(status, 0, f"an output elsewhere ({err!r})")
    check(f'measurement = "{sweep}"\n' in read_text(os.path.join(work, "elsewhere/f.toml")),
          "named by its absolute path")
    # -o - is standard output; the output may be FILE itself (a fit in place).
    check_equal(run(vespad, work, "--fit=band", "-o", "-", "job/net.toml")[1],
                run(vespad, work, "--fit=band", "job/net.toml")[1], "-o - is standard output")
    status, out, err = run(vespad, job, "--fit=band", "-o", "net.toml", "net.toml")
    check_equal((status, out), (0, b""), f"a fit written over its FILE ({err!r})")
    check_equal(read_file(os.path.join(job, "net.toml")), read_file(os.path.join(job, "fitted.toml")),
                "FILE holds the fitted network")
    # What cannot be written says so, and leaves no file.
    status, out, err = run(vespad, work, "--fit=band", "-o", "gone/f.toml", "job/net.toml")
    check_equal((status, out, err), (1, b"", "vespad: gone/f.toml: No such file or directory\n"),
                "an output in a directory that is not there")
    for name, args, what in [
            ("--output with --sessions", ["--sessions", "-o", "x"],
             "--output goes with --fit, --print, --csv, --s2p, --s1p or --spice"),
            ("-o without a FILE", ["--fit", "job/net.toml", "-o"], "option -o needs an argument"),
            ("an empty --output", ["--fit", "--output=", "job/net.toml"], "--output needs a FILE")]:
        status, out, err = run(vespad, work, *args)
        check_equal((status, out), (2, b""), f"{name}: status and stdout")
        check(err.startswith("vespad: " + what) and "usage: vespad" in err, f"{name}: {err!r}")
    check(not os.path.exists(os.path.join(work, "x")), "a usage error wrote nothing")


def a_library_that_is_not_nlopt(vespad, work):
    """A directory holding a libnlopt.so.0 that is another library (curses'
    terminfo library, copied), for LD_LIBRARY_PATH: the loader finds it
    first, and it has none of NLopt's functions."""
    ldd = subprocess.run(["ldd", vespad], capture_output=True, text=True).stdout
    tinfo = next(line.split("=>")[1].split()[0] for line in ldd.splitlines() if "libtinfo" in line)
    d = os.path.join(work, "not-nlopt")
    os.mkdir(d)
    shutil.copy(tinfo, os.path.join(d, "libnlopt.so.0"))
    return d


@test("fit_without_nlopt")
def fit_without_nlopt(vespad, work):
    # NLopt is loaded when the first fit starts: a program whose NLopt will
    # not load starts, shows and keeps its work, and refuses the fit with
    # the loader's reason, in batch and on screen.
    site(work)
    env = {"LD_LIBRARY_PATH": a_library_that_is_not_nlopt(vespad, work)}
    before = read_file(os.path.join(work, "net.toml"))
    status, out, err = run(vespad, work, "--fit=band", "net.toml", env=env)
    check_equal((status, out), (1, b""), f"--fit without NLopt: status and stdout ({err!r})")
    check_equal(err, "vespad: net.toml: cannot be fitted: NLopt cannot be loaded: "
                     "libnlopt.so.0 has no nlopt_create\n", "the reason on stderr")
    check_equal(read_file(os.path.join(work, "net.toml")), before, "the file unchanged")

    with vespad_on(Tmux(work), vespad, "net.toml", env=env) as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the network, shown without NLopt")
        t.send("F6")
        t.wait_text(lambda r: "<F> fit" in r[23], "the design menu")
        t.send("f")
        t.wait_text(lambda r: r[23].startswith("FIT over <P>"), "over what")
        t.send("b")
        t.wait_text(lambda r: r[24].startswith(
            "Fit: NLopt (libnlopt.so.0) cannot be loaded: libnlopt.so.0 has no nlopt_create"),
            "the refusal on row 25")
        quit_and_check(t)
    check_equal(read_file(os.path.join(work, "net.toml")), before, "the file as it was")
