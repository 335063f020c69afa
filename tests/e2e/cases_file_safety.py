"""End-to-end cases of a network file that others touch: changed by another
program while vespad holds it, read-only, hard-linked or another user's,
private, and the temporary files a killed run leaves behind."""

import os
import shutil
import subprocess
import sys

from harness import *  # noqa: F401,F403
from cases_files import NETWORK, tmux_at_home, write

# Another program's version of the file: one load point, nothing else.
THEIRS = """format = 1
label = "their version"

[[load]]
point = 1
freq_mhz = 2.0
r = 75.0
x = 0.0
"""

def contents(path):
    return read_file(path).decode()


SECOND_POINT = "|    1.000 |    60.00 |"  # row 21 once L2 is entered as below


def enter_second_point(t, what):
    t.type("L21\r60\r0\r")
    return t.wait_text(lambda r: r[20].startswith(SECOND_POINT)
                       and r[23].startswith("ENTER/CHANGE Load"), what)


def check_resumed(vespad, work, name, what):
    """vespad --resume in a terminal of its own brings back this run's work."""
    with vespad_on(tmux_at_home(work, name), vespad, "--resume") as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[20].startswith(SECOND_POINT)
                    and r[2].startswith("LABEL: Tower 2"), what)
        quit_and_check(t)


@test("file_changed_under_vespad")
def file_changed_under_vespad(vespad, work):
    """While vespad holds the file, another program renames its own version
    over it, or edits it in place. The next save does not overwrite it: the
    work goes to a session of the run's own, row 25 says so and stands, and
    --resume brings the work back."""
    def renamed_over(path):
        write(os.path.dirname(path), "copy.toml", THEIRS)
        os.rename(os.path.join(os.path.dirname(path), "copy.toml"), path)

    def edited_in_place(path):
        with open(path, "w") as f:  # truncated and written: the same inode
            f.write(THEIRS)

    notice = "KEPT IN A SESSION: net.toml was changed by another program"
    for k, (way, change) in enumerate([("renamed over", renamed_over),
                                       ("edited in place", edited_in_place)]):
        t = tmux_at_home(work, f"{k}-run")
        path = write(t.workdir, "net.toml", NETWORK)
        try:
            start_on_file(t, vespad, "net.toml")
            t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == "net.toml", f"{way}: started")
            # A save of its own first: the run compares with what it wrote.
            t.type("L11\r55\r0\r\r")
            t.wait_text(lambda r: r[19].startswith("|    1.000 |    55.00 |"), f"{way}: saved")
            wait_for(f"{way}: the first save", lambda: "r = 55.0" in contents(path))
            change(path)
            enter_second_point(t, f"{way}: the second load point entered")
            t.wait_text(lambda r: r[24] == notice, f"{way}: the notice on row 25")
            check_equal(contents(path), THEIRS, f"{way}: their version kept")
            t.send("Enter")
            t.wait_text(lambda r: r[23] == MAIN_PROMPT, f"{way}: the main menu")
            t.send("x")
            t.wait_text(lambda r: r[24] == notice, f"{way}: the notice stands")
            t.send("q")
            check_equal(t.wait_status(), 0, f"{way}: the status: all the work is kept")
            t.wait_text(lambda r: "vespad: not saved to net.toml (net.toml was changed by another "
                        "program); kept in " in "".join(r), f"{way}: the word on stderr")
            check_equal(contents(path), THEIRS, f"{way}: their version kept at the end")
        finally:
            t.kill_server()
        check_resumed(vespad, work, f"{k}-resume", f"{way}: the work resumed")
        check_equal(contents(path), THEIRS, f"{way}: their version kept after the resume too")


@test("read_only_file")
def read_only_file(vespad, work):
    """A file of mode 0444 opens for reading (row 2 says so), even for
    root; its changes go to a session of the run's own (row 25 says so from
    the start), and the file is never replaced."""
    t = tmux_at_home(work, "run")
    path = write(t.workdir, "net.toml", NETWORK)
    os.chmod(path, 0o444)
    before = os.stat(path)
    try:
        start_on_file(t, vespad, "net.toml")
        notice = "KEPT IN A SESSION: net.toml is read-only"
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == "net.toml [read-only]"
                    and r[24] == notice, "rows 2 and 25 say it is read-only")
        enter_second_point(t, "a change")
        t.wait_text(lambda r: r[24] == notice, "the notice stands")
        t.send("Enter", "q")
        check_equal(t.wait_status(), 0, "the status: all the work is kept")
        t.wait_text(lambda r: "vespad: not saved to net.toml (net.toml is read-only); kept in "
                    in "".join(r), "the word on stderr")
    finally:
        t.kill_server()
    after = os.stat(path)
    check_equal((after.st_ino, after.st_mode & 0o7777, contents(path)),
                (before.st_ino, 0o444, NETWORK), "the file as it was")
    check_resumed(vespad, work, "resume", "the work resumed")


@test("hard_linked_file")
def hard_linked_file(vespad, work):
    """A file with a second name, and (as root) one of another user that
    the group may write, is rewritten in place: the other name sees the
    change, and inode, owner, group and mode stay; nothing is left beside
    it."""
    ways = ["hard link"] + (["another user's"] if os.geteuid() == 0 else [])
    for k, way in enumerate(ways):
        t = tmux_at_home(work, f"{k}-run")
        path = write(t.workdir, "net.toml", NETWORK)
        other = os.path.join(t.workdir, "other-name.toml")
        os.chmod(path, 0o664)
        if way == "hard link":
            os.link(path, other)
        else:
            os.chown(path, 65534, os.getegid())
        before = os.stat(path)
        try:
            start_on_file(t, vespad, "net.toml")
            t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == "net.toml", f"{way}: started")
            enter_second_point(t, f"{way}: a change")
            wait_for(f"{way}: the save", lambda: "r = 60.0" in contents(path))
            t.send("Enter", "q")
            check_terminal_given_back(t, t.wait_status(), 0)
        finally:
            t.kill_server()
        after = os.stat(path)
        check_equal((after.st_ino, after.st_uid, after.st_gid, after.st_mode),
                    (before.st_ino, before.st_uid, before.st_gid, before.st_mode),
                    f"{way}: inode, owner, group and mode")
        if way == "hard link":
            check_equal(contents(other), contents(path), "the other name sees the change")
        left = sorted(n for n in os.listdir(t.workdir) if n.startswith(".net.toml"))
        check_equal(left, [], f"{way}: no backup or temporary file left")


POLLER = r"""
import os, signal, sys, time
d, end = sys.argv[1], time.monotonic() + float(sys.argv[2])
seen, opened, stop = set(), set(), []
signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
while time.monotonic() < end and not stop:
    try:
        names = os.listdir(d)
    except OSError:
        continue
    for n in names:
        if n.startswith(".net.toml.") and n.endswith(".tmp"):
            seen.add(n)
            try:
                fd = os.open(os.path.join(d, n), os.O_RDONLY)
                opened.add(n + " " + oct(os.fstat(fd).st_mode) + " " + str(os.geteuid()))
                os.close(fd)
            except OSError:
                pass
print(len(seen), len(opened), *sorted(opened)[:5], flush=True)
"""


@test("private_file_saved_while_polled")
def private_file_saved_while_polled(vespad, work):
    """A 0600 file is saved a few hundred times while another user lists
    the directory and tries to open every temporary file in it: it sees
    them, and opens none."""
    other_user = None
    if os.geteuid() == 0 and shutil.which("setpriv"):
        other_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    if other_user is None:
        raise Skip("needs root and setpriv to poll as another user")
    os.chmod(work, 0o711)  # the other user may pass, not list
    t = tmux_at_home(work, "run")
    os.chmod(t.workdir, 0o755)
    path = write(t.workdir, "net.toml", NETWORK)
    os.chmod(path, 0o600)
    rounds = 150
    poller = subprocess.Popen(other_user + [sys.executable, "-c", POLLER, t.workdir, "60"],
                              stdout=subprocess.PIPE, text=True)
    try:
        start_on_file(t, vespad, "net.toml")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "started")
        # Each entry is a completed command, saved: two values by turns.
        t.send("L")
        t.type("".join(f"11\r{50 + k % 2}\r0\r" for k in range(2 * rounds)))
        t.type("\r")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[19].startswith("|    1.000 |    51.00 |"),
                    "all the commands done")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
        poller.terminate()  # it reports and ends
    out, _ = poller.communicate(timeout=DEADLINE)
    check_equal(os.stat(path).st_mode & 0o7777, 0o600, "the file's mode")
    words = out.split()
    seen, opened = (int(words[0]), int(words[1])) if len(words) >= 2 else (0, 0)
    log(f"the other user saw {seen} temporary files and opened {opened}: {out.strip()}")
    check_equal(opened, 0, "temporary files the other user opened")
    check(seen > 0, "the other user saw no temporary file: the test proved nothing")


@test("leftover_temps_removed_at_open")
def leftover_temps_removed_at_open(vespad, work):
    """A vespad killed during its saves leaves `.FILE.PID.N.tmp` behind, one
    perhaps a second name of the file. The next open of FILE removes those
    whose process is gone and keeps those of a process that lives."""
    t = tmux_at_home(work, "run")
    d = t.workdir
    path = write(d, "net.toml", NETWORK)
    gone = subprocess.Popen(["true"])
    gone.wait()
    left = [f".net.toml.{gone.pid}.0.tmp", f".net.toml.{gone.pid}.7.tmp"]
    for name in left:
        write(d, name, "left by a kill")
    os.link(path, os.path.join(d, f".net.toml.{gone.pid}.8.tmp"))
    live = f".net.toml.{os.getpid()}.0.tmp"
    write(d, live, "a save in progress")
    try:
        start_on_file(t, vespad, "net.toml")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == "net.toml", "started")
        check_equal(sorted(n for n in os.listdir(d) if n.endswith(".tmp")), [live],
                    "the temporary files left at the open")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
    check_equal(contents(path), NETWORK, "the file untouched")


@test("file_size_limit")
def file_size_limit(vespad, work):
    """Under a file size limit (ulimit -f) smaller than the network, a save
    fails as any failed write does: row 25 says so, the last try after the
    terminal is given back says the changes are lost on stderr, with status
    1 (not the signal's 153), the file as it was and no temporary file left.
    A batch output past the limit is refused the same way."""
    t = tmux_at_home(work, "run")
    path = write(t.workdir, "net.toml", NETWORK)
    check(len(NETWORK.encode()) < 512, "the network fits the limit")
    try:
        # 512-byte blocks in sh: the network fits, and with six elements more
        # it does not.
        t.start_vespad(vespad, wrapper="ulimit -f 1\n" + FILE_WRAPPER,
                       env={"VESPAD_ARGS": "net.toml"})
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == "net.toml", "started")
        t.type("E")
        for _ in range(4):
            t.type("ES100\r1\r")
        t.wait_text(lambda r: "File too large" in r[24], "the failed save on row 25")
        t.send("Enter", "q")
        status = t.wait_status()
        rows = t.wait_text(lambda r: "status=" in "".join(r), "the shell's line after the run")
        check_terminal_given_back(t, status, 1)
        said = "".join(rows)
        check("vespad: not saved to net.toml (File too large)" in said
              and "are lost" in said, f"the word on stderr: {said!r}")
    finally:
        t.kill_server()
    added = '\n[[element]]\nkind = "series"\nx = 100.0\nfreq_mhz = 1.0\n'
    versions = [NETWORK + added * k for k in range(5)]
    fits = [v for v in versions if len(v.encode()) <= 512]
    check(0 < len(fits) < len(versions), "some of the saves fit the limit, not all")
    check_equal(contents(path), fits[-1], "the file as the last save that fitted left it")
    left = sorted(n for n in os.listdir(t.workdir) if n.startswith(".net.toml"))
    check_equal(left, [], "no temporary file left")

    big = os.path.join(work, "big.toml")
    with open(big, "w") as f:
        f.write(NETWORK + "".join(f'\n[[element]]\nkind = "series"\nx = {k}.0\nfreq_mhz = 1.0\n'
                                  for k in range(1, 5)))
    for option in ("--print", "--csv"):
        p = subprocess.run(["sh", "-c", 'ulimit -f 1; exec "$0" "$@" > out.txt', vespad, option,
                            big], cwd=work, capture_output=True, text=True, timeout=DEADLINE,
                           env={**t.env, "HOME": work, "XDG_STATE_HOME": work})
        check_equal((p.returncode, p.stderr), (1, "vespad: standard output: File too large\n"),
                    f"{option}: status and stderr")
