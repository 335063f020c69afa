"""A measured network whose sweep moved, went or narrowed opens with the R
and X its file kept, marked, and says why; Ctrl+O at the load menu attaches
another sweep by any path, or detaches it, one undo step; Ctrl+U after
vespad --measured SWEEP FILE detaches the sweep; a FILE not there yet shows
[new] until its first save."""

import os
import shutil

from harness import *  # noqa: F401,F403
from cases_files import run, tmux_at_home, write
from cases_band import NETWORK, SWEEP, site


def saved_with_kept_values(vespad, work):
    """The band's network saved once with its sweep there: the file keeps
    each point's R and X beside its frequency."""
    site(work)
    status, out, err = run(vespad, work, "--fit", "-o", "net.toml", "net.toml")
    check_equal(status, 0, f"the network saved with its sweep ({err!r})")
    text = read_text(os.path.join(work, "net.toml"))
    check("freq_mhz = 1.0\nr = 36.0\nx = 0.0\n" in text, f"point 1 keeps 36 + j0: {text!r}")
    return text


@test("sweep_kept_values_when_it_is_gone")
def sweep_kept_values_when_it_is_gone(vespad, work):
    saved_with_kept_values(vespad, work)
    os.rename(os.path.join(work, "sweeps", "tower.s1p"), os.path.join(work, "tower.moved"))
    # Batch: the kept values, marked, and a line on stderr that says why and
    # how to attach another; status 0.
    status, out, err = run(vespad, work, "--print", "net.toml")
    check_equal(status, 0, f"--print of a network whose sweep is gone ({err!r})")
    check_equal(err, "vespad: sweeps/tower.s1p: No such file or directory; the load points' R "
                     "and X are those kept in net.toml (vespad --measured NEW FILE attaches "
                     "another)\n", "stderr")
    printed = out.decode().split("\n")
    check(printed[1].startswith("net.toml  measured: tower.s1p [missing]"), f"row 2: {printed[1]!r}")
    check(printed[19].startswith("|    1.000 |    36.00k|     0.00k|"), f"point 1: {printed[19]!r}")
    status, out, err = run(vespad, work, "--csv", "net.toml")
    rows = out.decode().split("\r\n")
    check(rows[1].startswith("1,1.000,36.00,0.00,") and rows[1].endswith(",kept"),
          f"the CSV's point 1: {rows[1]!r}")
    band = [r for r in rows if r.startswith("0.000,1.000000,")]
    check(len(band) == 1 and ",kept," in band[0], f"the band's carrier row: {band!r}")

    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT and "[missing]" in r[1],
                           "the network opened, the sweep missing")
        check_equal(rows[1][:39], "net.toml  measured: tower.s1p [missing]", "row 2")
        check_equal(rows[24], "tower.s1p: No such file or directory; kept R and X (k); "
                              "L, ^O attaches one", "row 25 says why and what to do")
        check_equal(rows[19][:34], "|    1.000 |    36.00k|     0.00k|", "point 1 kept")
        # Ctrl+O: a path with a blank and a letter beyond ASCII, typed.
        shutil.copy(os.path.join(work, "tower.moved"), os.path.join(work, "new é tower.s1p"))
        t.send("l")
        t.wait_text(lambda r: r[23] == LOAD_PROMPT and r[24].endswith("^O Sweep"), "the load menu")
        t.send("C-o")
        t.wait_text(lambda r: r[23].startswith("SWEEP to attach (empty: detach):"), "the prompt")
        t.type("new é tower.s1p")
        t.wait_text(lambda r: r[23].endswith(": new é tower.s1p"), "the path echoed")
        t.send("Enter")
        rows = t.wait_text(lambda r: "measured: new é tower.s1p" in r[1] and r[23] == LOAD_PROMPT,
                           "the new sweep attached")
        check_equal(rows[19][:34], "|    1.000 |    36.00 |     0.00 |", "point 1 from it")
        # A bad sweep: the reader's words, nothing changed.
        write(work, "bad.s1p", "# MHz Z RI R 1\n1.0 36 0\n1.1 thirty 0\n")
        t.send("C-o")
        t.wait_text(lambda r: r[23].startswith("SWEEP to attach"), "the prompt again")
        t.type("bad.s1p")
        t.send("Enter")
        rows = t.wait_text(lambda r: r[24].startswith("bad.s1p:3:"), "the reader's refusal")
        check("measured: new é tower.s1p" in rows[1], "still the new sweep")
        # Undo goes back to the kept values; redo to the new sweep.
        t.send("C-u")
        t.wait_text(lambda r: "[missing]" in r[1] and r[19][:34] ==
                    "|    1.000 |    36.00k|     0.00k|", "undone: the sweep missing again")
        t.send("C-r")
        t.wait_text(lambda r: "measured: new é tower.s1p" in r[1], "redone")
        # Characters the screen lacks and a look-alike of '-' are typed as
        # they are: the path is the file's, and shows as row 2 shows names.
        shutil.copy(os.path.join(work, "tower.moved"), os.path.join(work, "tower ★−2.s1p"))
        t.send("C-o")
        t.wait_text(lambda r: r[23].startswith("SWEEP to attach"), "the prompt once more")
        t.type("tower ★−2.s1p")
        t.wait_text(lambda r: r[23].endswith(": tower ★-2.s1p"), "echoed as the screen shows it")
        t.send("Enter")
        t.wait_text(lambda r: "measured: tower ★-2.s1p" in r[1] and r[23] == LOAD_PROMPT,
                    "the sweep of that name attached")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        quit_and_check(t)
    saved = read_text(os.path.join(work, "net.toml"))
    check('measurement = "tower ★−2.s1p"\n' in saved, f"the file names the new sweep: {saved!r}")


@test("sweep_narrower_or_changed_says_so", needs_tmux=False)
def sweep_narrower_or_changed_says_so(vespad, work):
    saved_with_kept_values(vespad, work)
    sweep = os.path.join(work, "sweeps", "tower.s1p")
    # Cut below 1.005 MHz: point 1 (1 MHz) is kept, point 3 (1.01) measured.
    lines = SWEEP.split("\n")
    write(work, "sweeps/tower.s1p", "\n".join(lines[:2] + [l for l in lines[2:] if l and
                                                            int(l.split()[0]) >= 1005]) + "\n")
    status, out, err = run(vespad, work, "--print", "net.toml")
    check_equal(err, "vespad: sweeps/tower.s1p does not cover load point 1 (1.000 MHz): its R "
                     "and X are those kept in net.toml (vespad --measured NEW FILE attaches "
                     "another)\n", "stderr of a narrower sweep")
    printed = out.decode().split("\n")
    # Beside the follow marker the sweep's name gives way, never the file's.
    check(printed[1].startswith("net.toml  measured: ...1p [does not cover 1.000 MHz] REACTANCES"),
          f"row 2: {printed[1]!r}")
    check(printed[19].startswith("|    1.000 |    36.00k|"), f"point 1 kept: {printed[19]!r}")
    check(printed[21].startswith("|    1.010 |    37.00 |     7.20 |"), f"point 3: {printed[21]!r}")
    # Changed: 1 ohm more everywhere; the sweep's values are used and said so.
    write(work, "sweeps/tower.s1p", "! tower 2 base\n# kHz Z RI R 50\n" + "".join(
        f"{1000 + k} {(37 + 0.10 * k) / 50:.6f} {0.72 * k / 50:.6f}\n" for k in range(-40, 41)))
    status, out, err = run(vespad, work, "--print", "net.toml")
    check_equal(err, "vespad: sweeps/tower.s1p has changed since net.toml was saved: load point 1 "
                     "is 37.00 + j0.00 ohms, not the 36.00 + j0.00 kept (and 1 more); the "
                     "sweep's are used\n", "stderr of a changed sweep")
    check(out.decode().split("\n")[19].startswith("|    1.000 |    37.00 |"), "the sweep's values")
    # A file of an earlier version keeps no R and X: then it is refused.
    os.unlink(sweep)
    write(work, "old.toml", NETWORK)
    status, out, err = run(vespad, work, "--print", "old.toml")
    check_equal((status, out), (1, b""), "an old file whose sweep is gone")
    check_equal(err, "vespad: sweeps/tower.s1p: No such file or directory; load point 1 has no R "
                     "and X kept in the file (vespad --measured NEW FILE attaches another)\n",
                "its refusal names the way out")


@test("sweep_measured_undone_and_new_file")
def sweep_measured_undone_and_new_file(vespad, work):
    site(work)
    write(work, "plain.toml", "format = 1\nz0 = 50.0\n\n[[load]]\npoint = 1\nfreq_mhz = 1.0\n"
                              "r = 20.0\nx = 5.0\n")
    with vespad_on(Tmux(work), vespad, "--measured sweeps/tower.s1p plain.toml") as t:
        t.wait_text(lambda r: r[1].startswith("plain.toml  measured: tower.s1p") and
                    r[19][:34] == "|    1.000 |    36.00 |     0.00 |", "the sweep attached")
        t.send("C-u")
        rows = t.wait_text(lambda r: r[24] == "undone: attach the measurement", "undone")
        check_equal(rows[1].rstrip(), "plain.toml", "row 2 names no sweep")
        check_equal(rows[19][:34], "|    1.000 |    20.00 |     5.00 |", "point 1 as it was")
        # A new point asks its R and X: no sweep is attached.
        t.send("l", "2")
        t.type("1.002")
        t.send("Enter")
        t.wait_text(lambda r: r[20][:12] == "|    1.002 |" and r[20][12:22].strip() == "",
                    "R is asked")
        t.type("30")
        t.send("Enter")
        t.type("4")
        t.send("Enter")
        t.wait_text(lambda r: r[20][:34] == "|    1.002 |    30.00 |     4.00 |", "typed R and X")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        quit_and_check(t)
    check("measurement" not in read_text(os.path.join(work, "plain.toml")), "no sweep saved")

    with vespad_on(tmux_at_home(work, "second"), vespad, "fresh.toml") as t:
        t.wait_text(lambda r: r[1].rstrip() == "fresh.toml [new]" and r[23] == MAIN_PROMPT,
                    "a FILE not there yet")
        t.send("l", "s")
        t.type("50")
        t.send("Enter")
        t.wait_text(lambda r: r[1].rstrip() == "fresh.toml", "made by the first save")
        t.send("Enter", "q")
        check_terminal_given_back(t, t.wait_status(), 0)
    check(os.path.exists(os.path.join(work, "second", "fresh.toml")), "the file made")
