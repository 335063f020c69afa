"""End-to-end cases of sessions: one per run, never another run's written,
listed by --sessions and brought back by --resume=N; an owed save kept while
every other session is locked; and flock failing altogether."""

import fcntl
import os
import re
import shutil
import signal
import subprocess

from harness import *  # noqa: F401,F403
from cases_files import run, sessions_dir, sessions_in, tmux_at_home

LIST_LINE = re.compile(r"(\d+)  (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)  (.*)")


def load_row(point, r_ohms):
    """Row of load point `point` at 1 MHz with R = r_ohms, X = 0, no Z0."""
    return f"|    1.000 |    {r_ohms}.00 |     0.00 |" + EMPTY_LOAD[34:]


def enter_load(t, r_ohms, what):
    t.type(f"L11\r{r_ohms}\r0\r\r")
    t.wait_text(lambda r: r[19] == load_row(1, r_ohms) and r[23] == MAIN_PROMPT, what)


def wait_said(t, text, what):
    """Waits for `text` on the pane, wrapped over rows as it may be (a row's
    last blank is not captured)."""
    want = text.replace(" ", "")
    t.wait_text(lambda r: want in "".join(r).replace(" ", ""), what)


def listed(vespad, work):
    status, out, err = run(vespad, work, "--sessions")
    check_equal((status, err), (0, ""), "--sessions")
    lines = out.decode().splitlines()
    for n, line in enumerate(lines, 1):
        m = LIST_LINE.fullmatch(line)
        check(m and m.group(1) == str(n), f"--sessions line {n}: {line!r}")
    return lines


def resume_shows(vespad, work, name, arg, r_ohms):
    with vespad_on(tmux_at_home(work, name), vespad, arg) as t:
        t.wait_text(lambda r: r[19] == load_row(1, r_ohms) and r[23] == MAIN_PROMPT,
                    f"{arg} brings back R = {r_ohms}")
        quit_and_check(t)


@test("sessions_one_per_run")
def sessions_one_per_run(vespad, work):
    """Two plain runs one after the other, then two side by side: four
    sessions, none written over, each brought back by its number."""
    for k, r_ohms in enumerate((11, 22)):
        t = tmux_at_home(work, f"after-{k}")
        try:
            t.start_vespad(vespad)
            t.wait_text(lambda r: r[23] == MAIN_PROMPT, f"run {k + 1}")
            enter_load(t, r_ohms, f"run {k + 1}: a load point")
            t.send("q")
            check_terminal_given_back(t, t.wait_status(), 0)
        finally:
            t.kill_server()
    check_equal(len(sessions_in(work)), 2, "the second run kept the first one's session")

    left, right = tmux_at_home(work, "left"), tmux_at_home(work, "right")
    try:
        left.start_vespad(vespad)
        right.start_vespad(vespad)
        for t, r_ohms in ((left, 33), (right, 44)):
            t.wait_text(lambda r: r[23] == MAIN_PROMPT, "a run side by side")
            enter_load(t, r_ohms, f"R = {r_ohms} side by side")
        wait_for("four sessions", lambda: len(sessions_in(work)) == 4)
        pids = {left.vespad_pid(), right.vespad_pid()}
        lines = listed(vespad, work)
        check_equal(len(lines), 4, "four lines")
        in_use = [line for line in lines if " in use by process " in line]
        check_equal(sorted(int(re.search(r"in use by process (\d+) \(vespad\)", line).group(1))
                           for line in in_use), sorted(pids), "the two running ones in use")
        check(all(re.search(r"  \(no label\)  1 load point, 0 elements  "
                            + re.escape(sessions_dir(work)) + r"/[^/]+\.toml$", line)
                  for line in lines[2:]), f"the earlier two, each with its path: {lines[2:]}")
        # One in use is refused, naming its process; --resume takes a free one.
        number = lines.index(in_use[0]) + 1
        status, out, err = run(vespad, work, f"--resume={number}")
        check(status == 1 and re.fullmatch(rf"vespad: session {number} is in use by process "
                                           r"\d+ \(vespad\)\n", err), f"in use: {status} {err!r}")
        left.send("q")
        right.send("q")
        check_terminal_given_back(left, left.wait_status(), 0)
        check_terminal_given_back(right, right.wait_status(), 0)
    finally:
        left.kill_server()
        right.kill_server()

    # Newest first; each number brings back its own run's work.
    lines = listed(vespad, work)
    check_equal(len(lines), 4, "four sessions after the runs")
    check(not any("in use" in line for line in lines), f"none in use: {lines}")
    side_by_side = {44, 33}
    for n, r_ohms in ((3, 22), (4, 11)):
        resume_shows(vespad, work, f"resume-{n}", f"--resume={n}", r_ohms)
    got = set()
    for n in (1, 2):
        with vespad_on(tmux_at_home(work, f"resume-{n}"), vespad, f"--resume={n}") as t:
            row = t.wait_text(lambda r: r[19] in (load_row(1, 33), load_row(1, 44))
                              and r[23] == MAIN_PROMPT, f"--resume={n}")[19]
            got.add(33 if row == load_row(1, 33) else 44)
            quit_and_check(t)
    check_equal(got, side_by_side, "the two side by side, one each")
    # Plain --resume: the newest.
    newest = 44 if "r = 44.0" in read_text(sessions_in(work)[0]) else 33
    resume_shows(vespad, work, "resume-newest", "--resume", newest)
    status, out, err = run(vespad, work, "--resume=9")
    check_equal((status, err), (1, "vespad: no session 9: there are 4 (vespad --sessions lists them)\n"),
                "a number past the list")


@test("owed_save_with_sessions_locked")
def owed_save_with_sessions_locked(vespad, work):
    """Every session there is is locked (a plain vespad holds its own, another
    program the rest); vespad FILE's save is owed at Q: it is kept in a new
    session of its own, and nothing of the others is touched."""
    state = os.path.join(work, ".local", "state", "vespad")
    sessions = os.path.join(state, "sessions")
    os.makedirs(sessions, mode=0o700)
    with open(os.path.join(sessions, "20240101T000000.000Z-1.toml"), "w") as f:
        f.write("format = 1\n")
    plain = tmux_at_home(work, "plain")
    t = tmux_at_home(work, "file")
    held = []
    try:
        plain.start_vespad(vespad)
        plain.wait_text(lambda r: r[23] == MAIN_PROMPT, "the plain vespad")
        enter_load(plain, 55, "the plain run's load point")
        wait_for("its session", lambda: len(sessions_in(work)) == 2)
        before = {p: read_file(p) for p in sessions_in(work)}
        for p in before:
            f = open(p, "rb")
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                pass  # the plain vespad's own, locked already
            held.append(f)
        sub = os.path.join(t.workdir, "sub")
        os.mkdir(sub)
        start_on_file(t, vespad, "sub/net.toml")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "vespad FILE")
        os.rmdir(sub)
        enter_load(t, 66, "the load point not saved to FILE")
        t.send("x")  # past the main menu's own notice
        t.wait_text(lambda r: r[24] == "NOT SAVED: No such file or directory; kept in a session",
                    "the failed save, kept")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status: the work is kept")
        now = sessions_in(work)
        check_equal(len(now), 3, "a third session, of its own")
        (mine,) = [p for p in now if p not in before]
        said = f"vespad: not saved to sub/net.toml (No such file or directory); kept in {mine}"
        wait_said(t, said, "stderr names the session")
        check(b"66.0" in read_file(mine), "the owed work in it")
        for p, text in before.items():
            check_equal(read_file(p), text, f"{p} untouched")
        plain.send("q")
        check_terminal_given_back(plain, plain.wait_status(), 0)
    finally:
        for f in held:
            f.close()
        t.kill_server()
        plain.kill_server()


SHIM = r"""
#include <errno.h>
int flock(int fd, int operation) {
    (void)fd; (void)operation;
    errno = ENOLCK;
    return -1;
}
"""


def build_shim(work):
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    check(cc is not None, "a C compiler to build the flock shim")
    src = os.path.join(work, "no_flock.c")
    lib = os.path.join(work, "no_flock.so")
    with open(src, "w") as f:
        f.write(SHIM)
    subprocess.run([cc, "-shared", "-fPIC", "-o", lib, src], check=True, timeout=60)
    return lib


@test("flock_fails")
def flock_fails(vespad, work):
    """flock fails with ENOLCK everywhere (an LD_PRELOAD shim), as on a
    network file system without its lock daemon: no work is lost. A plain
    run keeps a session of its own and says so; vespad FILE reads FILE,
    keeps the work in a session and says so, standing; that session,
    resumed where locks work, writes FILE."""
    shim = build_shim(work)
    no_locks = {"LD_PRELOAD": shim}
    t = tmux_at_home(work, "plain")
    try:
        t.start_vespad(vespad, env=no_locks)
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "a plain run")
        t.type("L11\r50\r0\r")
        t.wait_text(lambda r: r[24] == "KEPT IN A SESSION of its own: sessions cannot be locked "
                    "(No locks available)", "the word on row 25")
        t.send("Enter")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
    check_equal(len(sessions_in(work)), 1, "the plain run's session")

    net = os.path.join(work, "file", "net.toml")
    t = tmux_at_home(work, "file")
    with open(net, "w") as f:
        f.write("format = 1\nlabel = \"kept\"\n")
    original = read_file(net)
    try:
        start_on_file(t, vespad, "net.toml", env=no_locks)
        standing = "KEPT IN A SESSION: net.toml cannot be locked (No locks available)"
        t.wait_text(lambda r: r[2].startswith("LABEL: kept") and r[24] == standing,
                    "FILE read, the work sent to a session")
        enter_load(t, 77, "a load point")
        t.send("x")  # past the main menu's own notice
        t.wait_text(lambda r: r[24] == standing, "the word standing")
        check_equal(read_file(net), original, "FILE not written without its lock")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status: the work is kept")
        kept = [p for p in sessions_in(work) if b"owed save of" in read_file(p)]
        check_equal(len(kept), 1, "a session owing FILE its save")
        said = f"vespad: not saved to net.toml (net.toml cannot be locked (No locks available)); " \
               f"kept in {kept[0]}"
        wait_said(t, said, "stderr names the session")
    finally:
        t.kill_server()

    # Where locks work, --resume of it writes FILE and ends the session.
    lines = listed(vespad, work)
    number = next(n for n, line in enumerate(lines, 1) if "owed save of" in line)
    with vespad_on(tmux_at_home(work, "resume"), vespad, f"--resume={number}") as t:
        t.wait_text(lambda r: r[1].endswith("net.toml") and r[23] == MAIN_PROMPT,
                    "the owed save resumed")
        wait_for("FILE written", lambda: b"77.0" in (read_file(net) or b""))
        quit_and_check(t)
    check(not os.path.exists(kept[0]), "the session has done its job")


@test("resume_keeps_a_file_changed_since")
def resume_keeps_a_file_changed_since(vespad, work):
    """A session owing FILE its save, FILE then changed by another program:
    --resume does not write over the other program's version; the work
    stays in a session and row 25 says why."""
    shim = build_shim(work)
    net = os.path.join(work, "file", "net.toml")
    t = tmux_at_home(work, "file")
    with open(net, "w") as f:
        f.write("format = 1\nlabel = \"ours\"\n")
    try:
        start_on_file(t, vespad, "net.toml", env={"LD_PRELOAD": shim})
        t.wait_text(lambda r: r[2].startswith("LABEL: ours") and r[23] == MAIN_PROMPT,
                    "FILE read, its lock refused")
        enter_load(t, 77, "a load point")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status: the work is kept")
    finally:
        t.kill_server()
    check_equal(len([p for p in sessions_in(work) if b"owed save of" in read_file(p)]), 1,
                "a session owing FILE its save")

    theirs = b"format = 1\nlabel = \"theirs\"\n"
    with open(net, "wb") as f:
        f.write(theirs)
    with vespad_on(tmux_at_home(work, "resume"), vespad, "--resume") as t:
        t.wait_text(lambda r: r[19] == load_row(1, 77) and "changed by another program" in r[24],
                    "the work back, and why FILE is not written")
        quit_and_check(t)
    check_equal(read_file(net), theirs, "the other program's FILE")
    kept = [p for p in sessions_in(work) if b"77.0" in read_file(p)]
    check_equal(len(kept), 1, "the work still in a session")
    check(b"owed save of" in read_file(kept[0]),
          "the session owes FILE the save still, so it is never pruned")


@test("invalid_session_named")
def invalid_session_named(vespad, work):
    """A session that is not a good network file is named as such at start,
    listed with the reader's message, and never brought back."""
    sessions = os.path.join(work, ".local", "state", "vespad", "sessions")
    os.makedirs(sessions, mode=0o700)
    name = "20240101T000000.000Z-1.toml"
    path = os.path.join(sessions, name)
    with open(path, "w") as f:
        f.write("format = 1\nz0 = 5000\n")
    t = tmux_at_home(work, "plain")
    try:
        t.start_vespad(vespad)
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24].startswith(f"invalid session {name}:2:"),
                    "the start notice names it")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
    check_equal(sessions_in(work), [path], "a run that changed nothing left no session")
    lines = listed(vespad, work)
    check(len(lines) == 1 and lines[0].startswith(f"1  2024-01-01 00:00:00 UTC  invalid: {name}:2:"),
          f"--sessions: {lines}")
    status, out, err = run(vespad, work, "--resume")
    check_equal((status, err), (1, "vespad: no session to resume: 1 invalid "
                                   "(vespad --sessions lists them)\n"), "--resume")
    status, out, err = run(vespad, work, "--resume=1")
    check(status == 1 and err.startswith(f"vespad: {path}:2:") and err.count("\n") == 1,
          f"--resume=1: {status} {err!r}")


@test("owed_save_kept_at_sigterm")
def owed_save_kept_at_sigterm(vespad, work):
    """SIGTERM ends a run whose save to FILE is still owed and still fails:
    the last try goes to the session, whose name stderr gives."""
    t = tmux_at_home(work, "file")
    sub = os.path.join(t.workdir, "sub")
    os.mkdir(sub)
    try:
        start_on_file(t, vespad, "sub/net.toml")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        os.rmdir(sub)
        enter_load(t, 50, "a load point")
        os.kill(t.vespad_pid(), signal.SIGTERM)
        check_equal(t.wait_status(), 128 + signal.SIGTERM, "the status")
        (kept,) = sessions_in(work)
        wait_said(t, f"vespad: not saved to sub/net.toml (No such file or directory); kept in {kept}",
                  "stderr names the session")
        check(b"r = 50.0" in read_file(kept), "the load point in the session")
    finally:
        t.kill_server()
