"""End-to-end cases of keeping the work: network files opened in a
terminal, a second vespad refused, --print and --csv without a terminal, and
the command line's conventions; and the work the menus' commands keep:
resume, autosave, undo."""

import os
import re
import signal
import subprocess

from harness import *  # noqa: F401,F403

NETWORK = """# vespad network
format = 1
label = "Tower 2, day pattern \u00b5"
z0 = 50.0
follow_frequency = false
power_kw = 1.0

[[load]]
point = 1
freq_mhz = 1.0
r = 50.0
x = 10.0

[[load]]
point = 3
freq_mhz = 1.5
r = 30.0
x = -10.0

[[element]]
kind = "series"
x = 40.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -100.0
freq_mhz = 1.0
"""


def network_and_sweep(work, network, sweep_name, sweep):
    """net.toml holding `network`, and beside it sweeps/`sweep_name` holding
    `sweep`, the sweep it names from there."""
    os.makedirs(os.path.join(work, "sweeps"), exist_ok=True)
    write(work, "sweeps/" + sweep_name, sweep)
    write(work, "net.toml", network)


def env_without_terminal(work):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", TERM="xterm-256color", **own_home_env(work))
    return env


def run(vespad, work, *args, stdin=b"", env=None):
    """Runs vespad with no terminal; returns (status, stdout, stderr)."""
    p = subprocess.run([vespad, *args], input=stdin, capture_output=True, cwd=work,
                       env={**env_without_terminal(work), **(env or {})}, timeout=DEADLINE)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def check_one_line(err, what):
    check(err.startswith("vespad: ") and err.endswith("\n") and err.count("\n") == 1,
          f"{what}: expected one line on stderr starting with 'vespad: ', got {err!r}")


def write(work, name, text):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)
    return path


def tmux_at_home(work, name):
    """A terminal of its own in a new directory work/name (so nothing of an
    earlier run's wrapper files is read), with the session in work's home."""
    d = os.path.join(work, name)
    os.mkdir(d)
    t = Tmux(d)
    t.env["HOME"] = work
    return t


def sessions_dir(work):
    """Where the sessions of a run whose home is `work` go."""
    return os.path.join(work, ".local", "state", "vespad", "sessions")


def sessions_in(work):
    """The session files in work's home, newest first (their names sort by
    start time)."""
    d = sessions_dir(work)
    names = sorted((n for n in os.listdir(d) if n.endswith(".toml")), reverse=True) \
        if os.path.isdir(d) else []
    return [os.path.join(d, n) for n in names]


def screen_of_print(text):
    """The 25 rows of a hard copy, as capture-pane gives them."""
    check(text.endswith("\f"), "the hard copy ends with a form feed")
    return text[:-1].split("\n")[:-1]


@test("cli_conventions", needs_tmux=False)
def cli_conventions(vespad, work):
    status, out, err = run(vespad, work, "--help")
    check_equal(status, 0, "--help status")
    check(out.decode().startswith("usage: vespad"), f"--help prints the usage: {out[:60]!r}")
    check_equal(err, "", "--help's stderr")
    check_equal(run(vespad, work, "-h"), (0, out, ""), "-h prints what --help prints")

    status, out, err = run(vespad, work, "--version")
    check_equal(status, 0, "--version status")
    check(re.fullmatch(rb"vespad \d+\.\d+(\.\d+)?\n", out), f"--version printed {out!r}")

    usage_errors = [
        ("unknown option", ["--frobnicate"], "unknown option --frobnicate"),
        ("unknown short option", ["-x"], "unknown option -x"),
        ("missing FILE", ["--print"], "--print needs a FILE"),
        ("missing FILE of --csv", ["--csv"], "--csv needs a FILE"),
        ("missing FILE with a page", ["--print", "--page=chart"], "--print needs a FILE"),
        ("missing argument of --page", ["--print", "a.toml", "--page"],
         "option --page needs an argument"),
        ("extra argument", ["a.toml", "b.toml"], "one FILE at most, not also b.toml"),
        ("two files with --resume", ["--resume", "a.toml", "b.toml"],
         "one FILE at most, not also b.toml"),
        ("a number after a bare --resume", ["--resume", "3"],
         "--resume 3: write --resume=3 for session 3, or ./3 for a file named 3"),
        ("an empty FILE with --resume", ["--resume=2", ""], "FILE must not be empty"),
        ("argument after --print FILE", ["--print", "a.toml", "b.toml"],
         "one FILE only, not also b.toml"),
        ("--print=FILE and an operand", ["--print=a.toml", "b.toml"],
         "one FILE only, not also b.toml"),
        ("two files around --csv", ["a.toml", "--csv", "b.toml"], "one FILE only, not also b.toml"),
        ("two commands", ["--print", "a.toml", "--csv", "a.toml"], "one of --resume"),
        ("--print and --csv on one FILE", ["--print", "--csv", "a.toml"], "one of --resume"),
        ("--page alone", ["--page=chart"], "--page goes with --print"),
        ("--page with --csv", ["--csv", "--page=chart", "a.toml"], "--page goes with --print"),
        ("unknown page", ["--print=a.toml", "--page=graph"], "--page must be data, chart"),
        ("argument to --help", ["--help=yes"], "option --help takes no argument"),
        ("session number 0", ["--resume=0"],
         "--resume=N takes a number from vespad --sessions, not 0"),
        ("session number not a number", ["--resume=two"],
         "--resume=N takes a number from vespad --sessions, not two"),
        ("empty session number", ["--resume="], "--resume=N takes a number"),
        ("argument to --sessions", ["--sessions=all"], "option --sessions takes no argument"),
        ("FILE with --sessions", ["--sessions", "a.toml"], "unexpected argument a.toml"),
        ("--resume and --sessions", ["--resume=1", "--sessions"], "one of --resume, --sessions"),
        ("-h with a letter after it", ["-hx"], "unknown option -x"),
    ]
    for name, args, what in usage_errors:
        status, out, err = run(vespad, work, *args)
        check_equal(status, 2, f"{name}: status")
        check_one_line(err, name)
        check(err.startswith("vespad: " + what) and "usage: vespad" in err,
              f"{name}: expected 'vespad: {what}...; usage: ...', got {err!r}")
        check_equal(out, b"", f"{name}: stdout")
    check(not os.path.exists(os.path.join(work, "a.toml")), "a usage error created a file")

    # -- ends the options: "--print" is then a file name.
    path = write(work, "--print", "format = 1\nz0 = 5000\n")
    status, out, err = run(vespad, work, "--", "--print")
    check_equal(status, 1, "a bad file after --: status")
    check_equal(err, "vespad: --print:2:6: z0 = 5000.0 is out of range: "
                "Z0 must be above 0 and at most 1000 ohms\n", "a bad file after --")
    os.unlink(path)
    # --opt=value is the same as --opt value.
    write(work, "net.toml", NETWORK)
    a = run(vespad, work, "--print=net.toml")
    b = run(vespad, work, "--print", "net.toml")
    check_equal(a, b, "--print=FILE and --print FILE")
    check_equal(a[0], 0, "--print FILE: status")
    # Options and FILE in any order, as getopt_long takes them.
    for page in ("chart", "details"):
        orders = [["--print", "net.toml", f"--page={page}"],
                  ["--print", f"--page={page}", "net.toml"],
                  [f"--page={page}", "--print", "net.toml"],
                  ["net.toml", f"--page={page}", "--print"],
                  ["--print", "--page", page, "net.toml"]]
        first = run(vespad, work, *orders[0])
        check_equal(first[0], 0, f"{orders[0]}: status")
        check_equal(first[2], "", f"{orders[0]}: stderr")
        check(first[1] != a[1], f"--page={page} prints another page than the data screen")
        for args in orders[1:]:
            check_equal(run(vespad, work, *args), first, f"vespad {' '.join(args)}")
    csv = run(vespad, work, "--csv", "net.toml")
    check_equal(csv[0], 0, "--csv FILE: status")
    check_equal(run(vespad, work, "net.toml", "--csv"), csv, "vespad net.toml --csv")
    # After --, a FILE named like an option is printed, in either order.
    write(work, "--page=chart", NETWORK)
    dashed = run(vespad, work, "--print", "--", "--page=chart")
    check_equal(dashed[0], 0, "vespad --print -- --page=chart: status")
    check(b"--page=chart" in dashed[1], "the file's name is shown on row 2")
    check_equal([l for l in dashed[1].split(b"\n") if b"--page=chart" not in l],
                [l for l in a[1].split(b"\n") if b"net.toml" not in l],
                "a file named --page=chart prints its data screen")
    check_equal(run(vespad, work, "--page=data", "--print", "--", "--page=chart"), dashed,
                "vespad --page=data --print -- --page=chart")


@test("bad_files_refused", needs_tmux=False)
def bad_files_refused(vespad, work):
    cases = [
        ("not TOML", "format = 1\nlabel = [\n", "bad.toml:2:11: not a network file: "),
        ("unknown key", "format = 1\nlable = \"x\"\n", "bad.toml:2:1: unknown key lable"),
        ("value out of range", "format = 1\n[[load]]\npoint = 1\nfreq_mhz = 900\nr = 1\nx = 0\n",
         "bad.toml:4:12: load point 1: freq_mhz = 900.0 is out of range: "
         "frequency must be 0.5 to 500 MHz"),
        ("seven elements", "format = 1\n" + "[[element]]\nkind = \"series\"\nx = 1\nfreq_mhz = 1\n" * 7,
         "bad.toml:26:1: a seventh element: a network has at most 6 elements"),
        ("duplicate point", "format = 1\n" + "[[load]]\npoint = 2\nfreq_mhz = 1\nr = 1\nx = 0\n" * 2,
         "bad.toml:8:9: load point 2 is given twice"),
        ("wrong type", "format = 1\nfollow_frequency = \"yes\"\n",
         "bad.toml:2:20: follow_frequency must be true or false"),
        ("newer format", "format = 7\n", "bad.toml:1:10: format 7 is newer than this vespad"),
    ]
    for name, text, message in cases:
        path = write(work, "bad.toml", text)
        before = read_file(path)
        stat_before = os.stat(path)
        # Opened for a run (no terminal either: the file is refused first),
        # printed, and as CSV: the same refusal, the file untouched.
        for args in (["bad.toml"], ["--print", "bad.toml"], ["--csv", "bad.toml"]):
            status, out, err = run(vespad, work, *args)
            what = f"{name}, vespad {' '.join(args)}"
            check_equal(status, 1, f"{what}: status")
            check_one_line(err, what)
            check(err.startswith("vespad: " + message), f"{what}: expected {message!r}, got {err!r}")
            check_equal(out, b"", f"{what}: stdout")
        check_equal(read_file(path), before, f"{name}: the file's bytes")
        check_equal(os.stat(path).st_mtime_ns, stat_before.st_mtime_ns, f"{name}: the file's time")
        check_equal(sorted(os.listdir(work)), ["bad.toml"], f"{name}: files in the directory")
    # Standard input is named as such.
    status, out, err = run(vespad, work, "--print", "-", stdin=b"format = 3\n")
    check_equal((status, err.split(" is newer")[0]), (1, "vespad: <stdin>:1:10: format 3"),
                "a bad file on standard input")


@test("print_and_csv", needs_tmux=False)
def print_and_csv(vespad, work):
    write(work, "net.toml", NETWORK)
    status, out, err = run(vespad, work, "--print", "net.toml")
    check_equal((status, err), (0, ""), "--print status and stderr")
    rows = screen_of_print(out.decode())
    check_equal(len(rows), 25, "rows of the hard copy")
    check_equal(rows[1], "net.toml", "row 2 names the file")
    check_equal(rows[2], "LABEL: Tower 2, day pattern \u00b5", "row 3 holds the label")
    check_equal(rows[19], "|    1.000 |    50.00 |    10.00 |     2.00 |   -45.00 |   100.00 |"
                "     0.00 |", "the results of load point 1")
    check_equal(rows[23], MAIN_PROMPT, "row 24 as at the main menu")
    check_equal(HARD_COPY_FOOTER.fullmatch(rows[24]).group(1), "net.toml", "row 25 names the file")
    # From standard input: the same but for the name on rows 2 and 25.
    status, out2, err = run(vespad, work, "--print", "-", stdin=NETWORK.encode())
    rows2 = screen_of_print(out2.decode())
    check_equal(rows2[1], "", "row 2 for standard input")
    check_equal(HARD_COPY_FOOTER.fullmatch(rows2[24]).group(1), "no file",
                "row 25 for standard input")
    check_equal(rows2[:1] + rows2[2:24], rows[:1] + rows[2:24], "--print - against --print FILE")

    status, out, err = run(vespad, work, "--csv", "net.toml")
    check_equal((status, err), (0, ""), "--csv status and stderr")
    check_equal(out.decode(),
                "point,freq_mhz,r_ohms,x_ohms,vswr,phase_deg,r_in_ohms,x_in_ohms,"
                "current_phase_deg,voltage_phase_deg,load_from\r\n"
                "1,1.000,50.00,10.00,2.00,-45.00,100.00,0.00,-45.00,-33.69,typed\r\n"
                "3,1.500,30.00,-10.00,1.50,-23.20,51.72,20.69,-23.20,-63.43,typed\r\n"
                "\r\n"
                "element,kind,x_ohms,freq_mhz,value,unit\r\n"
                "1,series,40.00,1.000,6.366,uH\r\n"
                "2,parallel,-100.00,1.000,1591.5,pF\r\n"
                "\r\n"
                "point,node,kind,r_ohms,x_ohms,i_rms_a,v_peak_v,power_kw\r\n"
                "1,0,,50.00,10.00,,,1.000\r\n"
                "1,1,series,50.00,50.00,4.472,253.0,1.000\r\n"
                "1,2,parallel,100.00,0.00,3.162,447.2,1.000\r\n"
                "3,0,,30.00,-10.00,,,1.000\r\n"
                "3,1,series,30.00,30.00,5.774,326.6,1.000\r\n"
                "3,2,parallel,51.72,20.69,2.449,346.4,1.000\r\n"
                "\r\n"
                # The band about point 1 (1 MHz, 50 + j10): the load linear
                # through points 1 and 3, R and X falling 0.2 ohm a 5 kHz.
                # Without a line the transmitter's VSWR is the input's; no limits.
                "offset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,load_from,"
                "vswr_tx,limit_vswr,limit_ratio,pass\r\n"
                "-15.000,0.985000,50.60,10.60,100.01,0.31,2.000,extrapolated,2.000,,,\r\n"
                "-10.000,0.990000,50.40,10.40,100.00,0.20,2.000,extrapolated,2.000,,,\r\n"
                "-5.000,0.995000,50.20,10.20,100.00,0.10,2.000,extrapolated,2.000,,,\r\n"
                "0.000,1.000000,50.00,10.00,100.00,0.00,2.000,point,2.000,,,\r\n"
                "5.000,1.005000,49.80,9.80,100.00,-0.10,2.000,interpolated,2.000,,,\r\n"
                "10.000,1.010000,49.60,9.60,100.00,-0.20,2.000,interpolated,2.000,,,\r\n"
                "15.000,1.015000,49.40,9.40,100.01,-0.29,2.000,interpolated,2.000,,,\r\n"
                "\r\n"
                "offset_khz,vswr_below,vswr_above,symmetry,symmetry_tx\r\n"
                "5.000,2.000,2.000,0.0000,\r\n"
                "10.000,2.000,2.000,0.0000,\r\n"
                "15.000,2.000,2.000,0.0001,\r\n"
                "\r\n"
                # By hand: 5.774 A at point 3 through the coil, x 1.2247 at
                # 100 % modulation, x 1.2 to order; 326.6 V peak across it,
                # x 2.25 at +125 %, x 1.4 to order; 5.774 A squared x 40 ohms
                # is 1.333 kvar.
                "element,kind,value,unit,q,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,v_peak_v,"
                "v_peak_mod_v,v_rating_v,kvar\r\n"
                "1,series,6.366,uH,,0.0,5.774,7.071,8.485,326.6,734.8,1028.8,1.333\r\n"
                "2,parallel,1591.5,pF,,0.0,3.162,3.873,4.648,447.2,1006.2,1408.7,1.000\r\n"
                "\r\n"
                # 1 kW into 100 ohms is 3.162 A; into the load, sqrt(1000 / 50)
                # = 4.472 A, times |50 + j10| = 228.0 V.
                "point,freq_mhz,in_r_ohms,in_x_ohms,vswr,efficiency_pct,loss_w,input_i_rms_a,"
                "load_i_rms_a,load_v_rms_v,current_phase_deg,voltage_phase_deg\r\n"
                "1,1.000,100.00,0.00,2.00,100.00,0.0,3.162,4.472,228.0,-45.00,-33.69\r\n"
                "3,1.500,51.72,20.69,1.50,100.00,0.0,4.397,5.774,182.6,-23.20,-63.43\r\n"
                "\r\n"
                "label,z0_ohms,reactance_mode,power_kw,q_inductor,q_capacitor,"
                "modulation_peak_pct,margin_voltage_pct,margin_current_pct,line_degrees,"
                "line_z0_ohms,band_offsets_khz,measurement,carrier_limit_vswr,band_limits_vswr\r\n"
                "\"Tower 2, day pattern \u00b5\",50.0,as_entered,1.000,,,125.0,40.0,20.0,"
                "0.0,,5.0 10.0 15.0,,,\r\n",
                "the CSV")
    # Without Z0 the screen shows no results, and neither does the CSV.
    status, out, err = run(vespad, work, "--csv", "-", stdin=NETWORK.replace("z0 = 50.0", "").encode())
    check_equal(out.decode().split("\r\n")[1], "1,1.000,50.00,10.00,,,,,-45.00,-33.69,typed",
                "a CSV row without Z0: the phases need none")
    check_equal(os.listdir(work), ["net.toml"], "--print and --csv write no file")

    # A full standard output is an error, not a silent loss.
    if os.path.exists("/dev/full"):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([vespad, "--print", "net.toml"], stdout=full, stderr=subprocess.PIPE,
                               cwd=work, env=env_without_terminal(work), timeout=DEADLINE)
        check_equal(p.returncode, 1, "--print into a full device: status")
        check_one_line(p.stderr.decode(), "--print into a full device")


@test("print_equals_ctrl_p")
def print_equals_ctrl_p(vespad, work):
    write(work, "net.toml", NETWORK)
    # The date fixed, so both copies carry the same row 25 whenever they run.
    epoch = {"SOURCE_DATE_EPOCH": "1700000000"}
    status, printed, err = run(vespad, work, "--print", "net.toml", env=epoch)
    check_equal(status, 0, "--print status")
    rows = screen_of_print(printed.decode())
    footer = HARD_COPY_FOOTER.fullmatch(rows[24])
    check(footer and footer.group(1) == "net.toml" and rows[24].endswith(" 2023-11-14 22:13 UTC"),
          f"--print's row 25 is the dated footer naming the file: {rows[24]!r}")
    with vespad_on(Tmux(work), vespad, "net.toml", env=epoch) as t:
        t.wait_screen(rows[:24] + [KEY_BAR], "the opened network as --print shows it",
                      cursor=MAIN_CURSOR)
        t.send("C-p")
        out = os.path.join(work, "vespad-print.txt")
        wait_for("the hard copy", lambda: read_file(out) and read_file(out).endswith(b"\f"))
        check_equal(read_file(out).decode(), printed.decode(), "Ctrl+P's hard copy against --print")
        quit_and_check(t)
        check_equal(read_file(os.path.join(work, "net.toml")).decode(), NETWORK,
                    "a run that changed nothing leaves the file's bytes")


@test("second_vespad_refused")
def second_vespad_refused(vespad, work):
    write(work, "net.toml", NETWORK)
    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.wait_text(lambda r: r[1] == "net.toml" and r[23] == MAIN_PROMPT, "the network opened")
        pid = t.vespad_pid()
        status, out, err = run(vespad, work, "net.toml")
        check_equal(status, 1, "the second vespad's status")
        check_equal(err, f"vespad: net.toml is open in another vespad: process {pid} (vespad)\n",
                    "the second vespad's message")
        # Printing reads without the lock: a colleague may print it meanwhile.
        status, out, err = run(vespad, work, "--print", "net.toml")
        check_equal(status, 0, "--print of an open file")
        quit_and_check(t)
        status, out, err = run(vespad, work, "net.toml")
        check(status == 1 and "is open" not in err,
              f"once the first has ended the file opens (here only the terminal is missing): {err!r}")


@test("new_file_and_session_hint")
def new_file_and_session_hint(vespad, work):
    # A FILE not there yet starts an empty network and is not created by a
    # run that changes nothing; a long name is shortened from the left.
    name = "stations/" + "very-long-directory-name/" * 3 + "day.toml"
    os.makedirs(os.path.join(work, os.path.dirname(name)))
    with vespad_on(Tmux(work), vespad, name) as t:
        expected = start_screen()
        expected[1] = "..." + name[-71:] + " [new]"  # [new]: not there yet; the row is 80
        t.wait_screen(expected, "the empty network with its name", cursor=MAIN_CURSOR)
        quit_and_check(t)
        check(not os.path.exists(os.path.join(work, name)), "the file was created unchanged")

    # Plain vespad with a session kept says how to bring it back, once; the
    # single session.toml of earlier versions counts as one.
    session_dir = os.path.join(work, ".local", "state", "vespad")
    os.makedirs(session_dir, mode=0o700)
    write(session_dir, "session.toml", NETWORK)
    sub = os.path.join(work, "second")
    os.mkdir(sub)
    t = Tmux(sub)
    t.env["HOME"] = work
    try:
        t.start_vespad(vespad)
        expected = start_screen()
        expected[24] = "a session is kept: vespad --resume brings it back"
        t.wait_screen(expected, "the start screen with the session hint", cursor=MAIN_CURSOR)
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
        kept = sessions_in(work)
        check_equal(len(kept), 1, "a run that changed nothing leaves no session of its own")
        check_equal(read_file(kept[0]).decode(), NETWORK, "the earlier session, taken into the list")
    finally:
        t.kill_server()

    # --resume brings it back, with no name on row 2.
    third = os.path.join(work, "third")
    os.mkdir(third)
    t = Tmux(third)
    t.env["HOME"] = work
    try:
        start_on_file(t, vespad, "--resume")
        status, printed, err = run(vespad, work, "--print", "-", stdin=NETWORK.encode())
        t.wait_screen(screen_of_print(printed.decode())[:24] + [KEY_BAR], "the resumed session",
                      cursor=MAIN_CURSOR)
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
    status, out, err = run(vespad, sub, "--resume")
    check(status == 1 and err.startswith("vespad: no session is kept in "),
          f"--resume without a session: {status} {err!r}")


# ---------------------------------------------------------------------------
# The menus report their commands to the session: autosave, resume, undo.


@test("resume_after_pgdn")
def resume_after_pgdn(vespad, work):
    """A run that builds a network and ends by PgDn; --resume shows it again."""
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L11\r50\r0\rS50\r\rEEs100\r1\r\r")
        built = t.wait_text(lambda r: r[12].startswith("|  Value   |  15.915uh|")
                            and r[19].startswith("|    1.000 |    50.00 |     0.00 |")
                            and r[19][34:].strip("| ") != ""  # the results shown
                            and r[23] == MAIN_PROMPT and r[24] == KEY_BAR, "the network built")
        t.send("PageDown")
        check_terminal_given_back(t, t.wait_status(), 0)
    with vespad_on(tmux_at_home(work, "resume"), vespad, "--resume") as t:
        t.wait_screen(built, "the resumed network", cursor=MAIN_CURSOR)
        quit_and_check(t)


@test("file_after_ctrl_c")
def file_after_ctrl_c(vespad, work):
    """vespad FILE, a change, Ctrl+C: the file holds the change."""
    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.type("L11\r50\r0\r\r")
        t.wait_text(lambda r: r[19].startswith("|    1.000 |    50.00 |") and r[23] == MAIN_PROMPT,
                    "the load point entered")
        t.send("C-c")
        t.wait_status()
        status, out, err = run(vespad, work, "--csv", "net.toml")
        check_equal(out.decode().split("\r\n")[1].split(",")[:4], ["1", "1.000", "50.00", "0.00"],
                    "the load point kept in the file")


@test("undo_start_over")
def undo_start_over(vespad, work):
    """Ctrl+U after a start over puts the screen back exactly; Ctrl+R again."""
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("EEs100\r1\r\r")
        before = t.wait_text(lambda r: r[12].startswith("|  Value   |  15.915uh|")
                             and r[23] == MAIN_PROMPT and r[24] == KEY_BAR, "an element entered")
        t.send("S")
        t.wait_screen(start_screen()[:24] + ["start over removed 1 element: Ctrl+U brings it back"],
                      "the start over, saying what it removed", cursor=MAIN_CURSOR)
        t.send("C-u")
        t.wait_screen(before[:24] + ["undone: start over"], "the screen after undo",
                      cursor=MAIN_CURSOR)
        t.send("C-r")
        t.wait_screen(start_screen()[:24] + ["redone: start over"], "the redo", cursor=MAIN_CURSOR)
        quit_and_check(t)


@test("save_failure_notice")
def save_failure_notice(vespad, work):
    """The file's directory is taken away under the program: removed (root
    ignores permissions, a missing directory stops root too) and, for a
    normal user, made read-only. The command rings and says so on row 25,
    the run goes on, and the save succeeds at the next command once the
    directory is back."""
    ways = [("removed", "No such file or directory")]
    if os.geteuid() != 0:
        ways.append(("read-only", "Permission denied"))
    for k, (way, why) in enumerate(ways):
        d = os.path.join(work, way)
        os.mkdir(d)
        try:
            save_failure_case(vespad, d, way, why)
        finally:
            if os.path.isdir(os.path.join(d, "sub")):
                os.chmod(os.path.join(d, "sub"), 0o755)  # so the temp dir can go


def save_failure_case(vespad, work, way, why):
    sub = os.path.join(work, "sub")
    os.mkdir(sub)
    with vespad_on(Tmux(work), vespad, "sub/net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, f"{way}: the main menu")
        if way == "removed":
            os.rmdir(sub)
        else:
            os.chmod(sub, 0o555)
        t.type("L11\r50\r0\r")
        t.wait_text(lambda r: r[24] == f"NOT SAVED: {why}; kept in a session"
                    and r[23].startswith("ENTER/CHANGE Load"),
                    f"{way}: the notice of the failed save")
        t.wait_bells(2, "the failed save rang")  # and the main menu's prompt
        if way == "removed":
            check(not os.path.exists(sub), "nothing was made in the directory's place")
        else:
            check_equal(os.listdir(sub), [], "nothing was left in the read-only directory")
        # Unlike a notice, the warning outlasts the next keys, in the key
        # bar's place, until a save succeeds.
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24].startswith("results need Z0"),
                    "the main menu with its own notice")
        t.send("x")
        t.wait_text(lambda r: r[24] == f"NOT SAVED: {why}; kept in a session",
                    "the warning back in the key bar's place")
        check_equal(len(sessions_in(work)), 1, "the work kept in a session meanwhile")
        if way == "removed":
            os.mkdir(sub)
        else:
            os.chmod(sub, 0o755)
        t.type("L21\r60\r0\r")
        t.wait_text(lambda r: r[20].startswith("|    1.000 |    60.00 |")
                    and r[24] == "saved: sub/net.toml", "the second load point, saved")
        status, out, err = run(vespad, work, "--csv", "sub/net.toml")
        check_equal([row.split(",")[:3] for row in out.decode().split("\r\n")[1:3]],
                    [["1", "1.000", "50.00"], ["2", "1.000", "60.00"]],
                    "both load points in the file at last")
        check_equal(sessions_in(work), [], "the session gone once the file took the work")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu again, the run going on")
        t.send("x")
        t.wait_text(lambda r: r[24] == KEY_BAR, "the key bar back")
        quit_and_check(t)


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie is gone for our purposes; the pane's shell reaps it.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


@test("resume_after_signals")
def resume_after_signals(vespad, work):
    """--resume brings back the last command's network whatever ended the
    run: SIGTERM and SIGHUP (the program dies by them after giving the
    terminal back), kill -9 (nothing runs at all: the autosave after each
    command is what is kept) and the terminal closed under it."""
    for k, (name, signo) in enumerate([("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP),
                                       ("SIGKILL", signal.SIGKILL), ("closed terminal", None)]):
        r_ohms = f"{60 + k}"
        t = tmux_at_home(work, f"{k}-run")
        try:
            t.start_vespad(vespad)
            hint = [KEY_BAR, "a session is kept: vespad --resume brings it back"][k] if k < 2 \
                else f"{k} sessions kept: vespad --resume brings the newest back, --sessions lists them"
            t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == hint,
                        f"{name}: the start screen")
            t.type(f"L1{k + 1}\r{r_ohms}\r0\r\r")
            # The whole of the end state, so that no frame half drawn is taken.
            built = t.wait_text(
                lambda r: r[19] == f"|    {k + 1}.000 |    {r_ohms}.00 |     0.00 |" + EMPTY_LOAD[34:]
                and r[23] == MAIN_PROMPT and r[24] == "results need Z0: L then S sets it",
                f"{name}: the load point entered")
            pid = t.vespad_pid()
            if signo is None:
                t.kill_server()  # the terminal goes away under the program
                wait_for(f"{name}: vespad to end", lambda: not process_alive(pid))
            else:
                os.kill(pid, signo)
                check_equal(t.wait_status(), 128 + signo, f"{name}: the status")
        finally:
            t.kill_server()
        with vespad_on(tmux_at_home(work, f"{k}-resume"), vespad, "--resume") as t:
            t.wait_screen(built, f"{name}: the resumed network", cursor=MAIN_CURSOR)
            quit_and_check(t)


@test("owed_save_at_sigterm")
def owed_save_at_sigterm(vespad, work):
    """A save that failed is owed, and the session keeps the work meanwhile:
    SIGTERM ends the run writing nothing, even with the directory back, and
    stderr names the session, which holds the load point."""
    sub = os.path.join(work, "sub")
    os.mkdir(sub)
    with vespad_on(Tmux(work), vespad, "sub/net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        os.rmdir(sub)
        t.type("L11\r50\r0\r")
        t.wait_text(lambda r: r[24].startswith("NOT SAVED"), "the notice of the failed save")
        os.mkdir(sub)
        kept = sessions_in(work)
        check_equal(len(kept), 1, "one session, holding the work")
        kept_before = read_file(kept[0])
        os.kill(t.vespad_pid(), signal.SIGTERM)
        check_equal(t.wait_status(), 128 + signal.SIGTERM, "the status")
        said = (f"vespad: not saved to sub/net.toml (No such file or directory); kept in {kept[0]}"
                " (vespad --sessions)")
        t.wait_text(lambda r: said in "".join(r), "the word on stderr of where the work is")
    check(not os.path.exists(os.path.join(sub, "net.toml")), "FILE written at the signal")
    check_equal(read_file(kept[0]), kept_before, "the session after the signal")
    status, out, err = run(vespad, work, "--csv", kept[0])
    check_equal(out.decode().split("\r\n")[1].split(",")[:3], ["1", "1.000", "50.00"],
                "the load point in the session file")


@test("owed_save_kept_in_session")
def owed_save_kept_in_session(vespad, work):
    """A FILE in a directory that does not exist is refused before the
    terminal is touched; a save to FILE still owed at Q is kept in a session
    of the run's own (status 0: nothing is lost), and --resume brings the
    network back and writes FILE once it can."""
    status, out, err = run(vespad, work, "nodir/x.toml")
    check_equal((status, err), (1, "vespad: nodir/x.toml: the directory nodir does not exist\n"),
                "the missing directory refused")
    write(work, "plain", "")
    status, out, err = run(vespad, work, "plain/x.toml")
    check_equal((status, err), (1, "vespad: plain/x.toml: the directory plain is not a directory\n"),
                "a file in the directory's place refused")
    sub = os.path.join(work, "sub")
    os.mkdir(sub)
    with vespad_on(Tmux(work), vespad, "sub/net.toml") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        os.rmdir(sub)
        t.type("L11\r50\r0\r")
        t.wait_text(lambda r: r[24].startswith("NOT SAVED"), "the notice of the failed save")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status of a run whose work is kept")
        kept = sessions_in(work)
        check_equal(len(kept), 1, "one session")
        said = (f"vespad: not saved to sub/net.toml (No such file or directory); kept in {kept[0]}"
                " (vespad --sessions)")
        t.wait_text(lambda r: said in "".join(r), "the word on stderr of where the work is")
    status, out, err = run(vespad, work, "--csv", kept[0])
    check_equal(out.decode().split("\r\n")[1].split(",")[:3], ["1", "1.000", "50.00"],
                "the load point in the session file")
    status, out, err = run(vespad, work, "--sessions")
    check(status == 0 and out.decode().startswith("1  ")
          and out.decode().endswith(f"  owed save of {work}/sub/net.toml  {kept[0]}\n"),
          f"--sessions names the owed save: {out!r}")
    # Resumed, the owed save is tried again: the directory back, FILE is
    # written at once and the session has done its job.
    os.mkdir(sub)
    with vespad_on(tmux_at_home(work, "resume"), vespad, "--resume") as t:
        t.wait_text(lambda r: r[1].endswith("/sub/net.toml") and r[23] == MAIN_PROMPT,
                    "the resumed owed save, named on row 2")
        wait_for("FILE written", lambda: os.path.exists(os.path.join(sub, "net.toml")))
        quit_and_check(t)
    status, out, err = run(vespad, work, "--csv", "sub/net.toml")
    check_equal(out.decode().split("\r\n")[1].split(",")[:3], ["1", "1.000", "50.00"],
                "the load point in FILE")
    check_equal(sessions_in(work), [], "the session removed")


