"""End-to-end cases of handing the network on: --s2p, --s1p and --spice on
the command line, their refusals, the one-port read back by vespad as a
sweep, and the deck run by ngspice."""

import csv
import io
import os
import shutil
import signal
import subprocess

from harness import *  # noqa: F401,F403

NETWORK = """# vespad network
format = 1
label = "Tower 2"
z0 = 50.0
line_degrees = 60.0
line_z0 = 75.0
q_capacitor = 500.0

[[load]]
point = 1
freq_mhz = 1.0
r = 20.0
x = 43.0

[[load]]
point = 2
freq_mhz = 1.02
r = 22.0
x = 46.0

[[element]]
kind = "series"
x = -60.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -55.0
freq_mhz = 1.0
"""


def run(vespad, work, *args, stdin=b""):
    """Runs vespad with no terminal, a HOME and state of the test's own;
    returns (status, stdout, stderr)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    p = subprocess.run([vespad, *args], input=stdin, capture_output=True, cwd=work, env=env,
                       timeout=DEADLINE)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def write(work, name, text):
    with open(os.path.join(work, name), "w", encoding="utf-8") as f:
        f.write(text)


def band_rows(csv_bytes):
    """The band block of --csv: {freq_mhz: (load_r, load_x, in_r, in_x)}."""
    blocks = csv_bytes.decode().split("\r\n\r\n")
    for block in blocks:
        rows = list(csv.reader(io.StringIO(block)))
        if rows and rows[0][:2] == ["offset_khz", "freq_mhz"]:
            return {r[1]: tuple(r[2:6]) for r in rows[1:] if r}
    raise Failure("no band block in the CSV")


@test("export_refusals", needs_tmux=False)
def export_refusals(vespad, work):
    write(work, "net.toml", NETWORK)
    usage_errors = [
        ("--freq without --s2p", ["--csv", "--freq=1:2:3", "net.toml"],
         "--freq goes with --s2p or --s1p"),
        ("--with-line with --s1p", ["--s1p", "--with-line", "net.toml"],
         "--with-line goes with --s2p"),
        ("an unknown --spice form", ["--spice=netlist", "net.toml"],
         "--spice is --spice=subckt or --spice=deck, not --spice=netlist"),
        ("START above STOP", ["--s2p", "--freq=2:1:3", "net.toml"],
         "--freq: START 2 is above STOP 1 (frequencies go up)"),
        ("a span below the range", ["--s1p", "--freq=0.1:1:3", "net.toml"],
         '--freq: START "0.1": frequency must be 0.5 to 500 MHz'),
        ("--s2p without FILE", ["--s2p"], "--s2p needs a FILE"),
        ("--s2p=FILE", ["--s2p=net.toml"], "option --s2p takes no argument"),
        ("two commands", ["--s2p", "--spice", "net.toml"], "one of --resume"),
    ]
    for name, args, what in usage_errors:
        status, out, err = run(vespad, work, *args)
        check_equal((status, out), (2, b""), f"{name}: status and stdout")
        check(err.startswith("vespad: " + what) and "usage: vespad" in err and err.count("\n") == 1,
              f"{name}: expected 'vespad: {what}...; usage: ...', got {err!r}")

    write(work, "empty.toml", "format = 1\nz0 = 50\n")
    write(work, "noz0.toml", NETWORK.replace("z0 = 50.0\n", ""))
    write(work, "noline.toml", NETWORK.replace("line_degrees = 60.0\n", ""))
    write(work, "nofreq.toml", NETWORK.split("[[load]]")[0] + "[[element]]" +
          NETWORK.split("[[element]]", 1)[1])
    refusals = [
        (["--s2p", "empty.toml"], "empty.toml: cannot be exported: the network has no elements"),
        (["--s1p", "empty.toml"], "empty.toml: cannot be exported: the network has no elements"),
        (["--spice", "empty.toml"], "empty.toml: cannot be exported: the network has no elements"),
        (["--s2p", "noz0.toml"], "noz0.toml: cannot be exported: Z0 is not set"),
        (["--spice=deck", "noz0.toml"], "noz0.toml: cannot be exported: Z0 is not set"),
        (["--s2p", "--with-line", "noline.toml"],
         "noline.toml: cannot be exported: --with-line: the network has no line"),
        (["--s2p", "nofreq.toml"],
         "nofreq.toml: cannot be exported: no frequency to write at: give "
         "--freq=START:STOP:COUNT, a load point or a sweep"),
        (["--spice", "nofreq.toml"],
         "nofreq.toml: cannot be exported: a Q becomes a resistance valued at the carrier"),
    ]
    for args, what in refusals:
        status, out, err = run(vespad, work, *args)
        check_equal((status, out), (1, b""), f"{args}: status and stdout")
        check(err.startswith("vespad: " + what) and err.count("\n") == 1,
              f"{args}: expected 'vespad: {what}...', got {err!r}")
    # The network itself from standard input, written as any other.
    status, out, err = run(vespad, work, "--s2p", "--freq=1:1.1:3", "-", stdin=NETWORK.encode())
    check_equal((status, err), (0, ""), "--s2p - status and stderr")
    check(b"! network: standard input" in out and out.count(b"\n1") >= 3,
          f"--s2p from standard input: {out[:300]!r}")


@test("export_output_files", needs_tmux=False)
def export_output_files(vespad, work):
    """-o writes what standard output would get, for each writer and for
    --print and --csv; never over the network it reads."""
    write(work, "net.toml", NETWORK)
    before = read_file(os.path.join(work, "net.toml"))
    for command in (["--s2p"], ["--s2p", "--with-line"], ["--s1p", "--freq=0.9:1.1:21"],
                    ["--spice"], ["--spice=deck"], ["--print"], ["--csv"]):
        status, out, err = run(vespad, work, *command, "net.toml")
        check_equal((status, err), (0, ""), f"{command} to standard output")
        for output in (["-o", "out.txt"], ["--output=out.txt"]):
            if os.path.exists(os.path.join(work, "out.txt")):
                os.unlink(os.path.join(work, "out.txt"))
            status, to_file, err = run(vespad, work, *command, *output, "net.toml")
            check_equal((status, to_file, err), (0, b"", ""), f"{command} {output}")
            check_equal(read_file(os.path.join(work, "out.txt")), out,
                        f"{command} {output}: the file holds what standard output had")
        check_equal(run(vespad, work, *command, "-o", "-", "net.toml")[1], out,
                    f"{command} -o -: standard output")
        status, to_file, err = run(vespad, work, *command, "-o", "net.toml", "net.toml")
        check_equal((status, to_file), (1, b""), f"{command} -o FILE: refused ({err!r})")
        check(err.startswith("vespad: net.toml: ") and err.count("\n") == 1,
              f"{command} -o FILE says why: {err!r}")
        check_equal(read_file(os.path.join(work, "net.toml")), before, f"{command}: FILE kept")


@test("export_output_never_the_sweep", needs_tmux=False)
def export_output_never_the_sweep(vespad, work):
    """The sweep a network is measured by is an input as much as FILE: -o
    never replaces it, named by --measured or by the network, in any
    spelling; the sweep and FILE stay as they were."""
    write(work, "nl.toml", NETWORK.replace("line_degrees = 60.0\n", ""))
    status, sweep, err = run(vespad, work, "--s1p", "nl.toml")
    check_equal((status, err), (0, ""), "--s1p to make the sweep")
    write(work, "tower.s1p", sweep.decode())
    write(work, "named.toml", 'measurement = "tower.s1p"\n' + NETWORK)
    before = {name: read_file(os.path.join(work, name)) for name in ("tower.s1p", "named.toml")}
    for command in (["--s2p"], ["--s1p"], ["--spice"], ["--print"], ["--csv"], ["--fit"]):
        for how, args in (("--measured", ["--measured", "tower.s1p", "nl.toml"]),
                          ("named by the network", ["named.toml"])):
            for output in ("tower.s1p", "./tower.s1p"):
                what = f"{command} -o {output}, the sweep {how}"
                status, out, err = run(vespad, work, *command, "-o", output, *args)
                check_equal((status, out), (1, b""), f"{what}: refused ({err!r})")
                check(err.endswith(f"vespad: {output}: is the sweep the network is measured by; "
                                   "it is not replaced by the output\n"), f"{what} says why: {err!r}")
                for name, text in before.items():
                    check_equal(read_file(os.path.join(work, name)), text, f"{what}: {name} kept")


@test("export_output_never_standard_input", needs_tmux=False)
def export_output_never_standard_input(vespad, work):
    """FILE - read from a network file standard input was redirected from:
    -o never replaces that file (but --fit may, to keep the fit in place)."""
    write(work, "net.toml", NETWORK)
    before = read_file(os.path.join(work, "net.toml"))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    for command in (["--s2p"], ["--s1p"], ["--spice=deck"], ["--print"], ["--csv"]):
        for output in ("net.toml", "./net.toml"):
            with open(os.path.join(work, "net.toml"), "rb") as stdin:
                p = subprocess.run([vespad, *command, "-o", output, "-"], stdin=stdin, cwd=work,
                                   env=env, capture_output=True, timeout=DEADLINE)
            err = p.stderr.decode("utf-8", "replace")
            check_equal((p.returncode, p.stdout), (1, b""), f"{command} -o {output} -: ({err!r})")
            check_equal(err, f"vespad: {output}: is standard input, the network read; it is not "
                        "replaced by the output\n", f"{command} -o {output} - says why")
            check_equal(read_file(os.path.join(work, "net.toml")), before, f"{command}: kept")
    with open(os.path.join(work, "net.toml"), "rb") as stdin:
        p = subprocess.run([vespad, "--fit", "-o", "net.toml", "-"], stdin=stdin, cwd=work,
                           env=env, capture_output=True, timeout=DEADLINE)
    check_equal(p.returncode, 0, f"--fit -o net.toml - ({p.stderr!r})")
    check(read_file(os.path.join(work, "net.toml")) != before, "--fit kept in place")


@test("export_output_ended_while_written", needs_tmux=False)
def export_output_ended_while_written(vespad, work):
    """A hang-up, Ctrl+C or SIGTERM that comes while -o's file is written
    ends the run without leaving the private temporary beside OUT, and OUT
    is then whole or not there at all."""
    write(work, "net.toml", NETWORK)
    args = ["--s2p", "--freq=0.5:500:100000", "net.toml"]
    status, whole, err = run(vespad, work, *args)
    check_equal((status, err), (0, ""), "the two-port to standard output")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    out = os.path.join(work, "out.s2p")
    caught = 0
    for trial in range(60):
        sig = (signal.SIGHUP, signal.SIGINT, signal.SIGTERM)[trial % 3]
        if os.path.exists(out):
            os.unlink(out)
        p = subprocess.Popen([vespad, *args[:2], "-o", "out.s2p", args[2]], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The signal goes the moment the temporary is there.
        while p.poll() is None:
            if any(n.startswith(".out.s2p.") for n in os.listdir(work)):
                p.send_signal(sig)
                caught += 1
                break
        p.wait(timeout=DEADLINE)
        left = [n for n in os.listdir(work) if n.startswith(".out.s2p.")]
        check_equal(left, [], f"{sig.name} while out.s2p was written: temporaries left")
        if os.path.exists(out):
            check(read_file(out) == whole, f"{sig.name}: out.s2p is whole")
        if caught >= 6:
            break
    if caught == 0:
        raise Skip("the write was never seen under way")


@test("export_one_port_read_back", needs_tmux=False)
def export_one_port_read_back(vespad, work):
    """What the transmitter sees, written with --s1p and attached with
    --measured to a network of no elements: the band's loads are the input
    impedances the network's own --csv shows (without the line, whose far
    end the CSV does not show; with it the file differs)."""
    write(work, "net.toml", NETWORK)
    status, s1p, err = run(vespad, work, "--s1p", "net.toml")
    check_equal((status, err), (0, ""), "--s1p status and stderr")
    write(work, "nl.toml", NETWORK.replace("line_degrees = 60.0\n", ""))
    status, s1p_nl, err = run(vespad, work, "--s1p", "nl.toml")
    check_equal((status, err), (0, ""), "--s1p without a line: status and stderr")
    check(s1p_nl != s1p, "the line changes what the transmitter sees")
    write(work, "nl.s1p", s1p_nl.decode())
    bare = "format = 1\nz0 = 50\n\n[[load]]\npoint = 1\nfreq_mhz = 1.0\nr = 1\nx = 0\n"
    write(work, "bare.toml", bare)
    status, measured, err = run(vespad, work, "--csv", "--measured", "nl.s1p", "bare.toml")
    check_equal((status, err), (0, ""), "--csv of the sweep read back: status and stderr")
    status, own, err = run(vespad, work, "--csv", "nl.toml")
    check_equal(status, 0, "--csv of the network: status")
    got, want = band_rows(measured), band_rows(own)
    check_equal(sorted(got), sorted(want), "the band's frequencies")
    for f in want:
        for a, b, what in ((got[f][0], want[f][2], "R"), (got[f][1], want[f][3], "X")):
            check(abs(float(a) - float(b)) <= 0.011,
                  f"at {f} MHz the sweep's load {what} {a} against the input's {b}")
    # With the sweep attached, --s2p and --s1p are written at its
    # frequencies; --freq beyond it leaves those out and names them.
    sweep_f = [l.split()[0] for l in s1p_nl.decode().splitlines() if l[:1].isdigit()]
    status, s2p, err = run(vespad, work, "--s2p", "--measured", "nl.s1p", "nl.toml")
    check_equal((status, err), (0, ""), "--s2p with a sweep: status and stderr")
    check_equal([l.split()[0] for l in s2p.decode().splitlines() if l[:1].isdigit()], sweep_f,
                "--s2p at the sweep's frequencies")
    status, out, err = run(vespad, work, "--s1p", "--measured", "nl.s1p", "--freq=0.9:1.1:3",
                           "nl.toml")
    check_equal(status, 0, f"--s1p beyond the sweep: status ({err!r})")
    check_equal(err, "vespad: nl.toml: left out 2 frequencies where the load has no value "
                "(outside the sweep): 0.9, 1.1 MHz\n", "what was left out")
    check_equal([l.split()[0] for l in out.decode().splitlines() if l[:1].isdigit()], ["1"],
                "the one frequency inside the sweep")


@test("export_deck_in_ngspice", needs_tmux=False)
def export_deck_in_ngspice(vespad, work):
    if shutil.which("ngspice") is None:
        raise Skip("ngspice is not installed (tools/install-deps check)")
    write(work, "net.toml", NETWORK)
    status, deck, err = run(vespad, work, "--spice=deck", "net.toml")
    check_equal((status, err), (0, ""), "--spice=deck status and stderr")
    check(b".subckt net in out\n" in deck and b".ends net\n" in deck, f"the subcircuit: {deck!r}")
    write(work, "net.cir", deck.decode())
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    p = subprocess.run(["ngspice", "-b", "net.cir"], capture_output=True, cwd=work, env=env,
                       timeout=DEADLINE)
    out = p.stdout.decode("utf-8", "replace")
    check_equal(p.returncode, 0, f"ngspice -b status ({out[-500:]!r})")
    lines = out.splitlines()
    head = next((k for k, l in enumerate(lines) if "real(v(in))" in l), None)
    check(head is not None, f"ngspice printed the input impedance: {out!r}")
    row = next(l for l in lines[head + 1:] if l.startswith("0\t")).split()
    # The CSV's band row at the carrier has the same input impedance, to
    # its two decimals.
    status, own, err = run(vespad, work, "--csv", "net.toml")
    carrier = band_rows(own)["1.000000"]
    for got, want, what in ((row[2], carrier[2], "R"), (row[3], carrier[3], "X")):
        check(abs(float(got) - float(want)) <= 0.005 + 1e-9,
              f"ngspice's input {what} {got} against the CSV's {want}")
