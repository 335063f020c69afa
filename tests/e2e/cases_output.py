"""End-to-end cases of the output to the terminal: a terminal whose reader
stalls costs no CPU while it stalls, and loses nothing when it drains."""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import termios
import time

from harness import *  # noqa: F401,F403

PG_DN = b"\x1b[6~"
PG_UP = b"\x1b[5~"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def pending_bytes(fd):
    buf = fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0")
    return int.from_bytes(buf, "little")


class Reader:
    """The terminal's side of a pseudo-terminal: reads only when asked."""

    def __init__(self, master):
        self.master = master
        self.got = b""

    def drain(self):
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.got += chunk

    def wait_for(self, marker, what, since=0):
        def probe():
            self.drain()
            return marker in self.got[since:]

        wait_for(what, probe, on_timeout=lambda: f"last bytes: {self.got[-300:]!r}")


@test("stalled_terminal")
def stalled_terminal(vespad, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", TERM="xterm-256color")
    master, slave = open_pty()
    # Non-blocking, as a terminal left so by another program: a write that
    # does not fit fails with EAGAIN instead of waiting.
    fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
    proc = subprocess.Popen([vespad], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            env=env, start_new_session=True)
    os.close(slave)
    term = Reader(master)
    try:
        term.wait_for(MAIN_PROMPT.encode(), "the start screen")
        # The help pages, flipped back and forth: far more output than the
        # pseudo-terminal holds, typed while nobody reads the screen.
        # One key at a time, so that each makes a frame of its own (keys
        # that arrive together make one frame).
        for key in [b"R"] + [PG_DN, PG_UP] * 60:
            os.write(master, key)
            time.sleep(0.01)
        time.sleep(0.3)
        check(proc.poll() is None, "vespad ended while its terminal stalled")
        stalled_at = pending_bytes(master)
        before = cpu_seconds(proc.pid)
        time.sleep(1.5)
        used = cpu_seconds(proc.pid) - before
        check(used < 0.2, f"vespad used {used:.2f} s of CPU in 1.5 s waiting for its terminal")
        check(pending_bytes(master) == stalled_at, "output arrived while nobody read it")

        # The reader drains: everything arrives, then the data screen again.
        start = len(term.got)
        time.sleep(0.1)
        term.drain()
        term.wait_for(b"<Esc>", "the last help page", since=start)
        got_after_stall = len(term.got) - start
        check(got_after_stall > stalled_at,
              f"the output was never held back ({got_after_stall} B, {stalled_at} B in the "
              "terminal): the test did not stall anything")
        time.sleep(0.1)  # the last key's sequence ended long ago: a lone Esc
        os.write(master, b"\x1b")
        mark = len(term.got)
        term.wait_for(MAIN_PROMPT.encode(), "the data screen back", since=mark)
        time.sleep(0.3)
        term.drain()
        shown = term.got
        os.write(master, b"Q")
        status = proc.wait(timeout=DEADLINE)
        check_equal(status, 0, "exit status")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)

    # What a terminal makes of every byte sent: played into a tmux pane of
    # the same size, it must show the data screen exactly.
    path = os.path.join(work, "output.bin")
    with open(path, "wb") as f:
        f.write(shown)
    t = Tmux(work)
    try:
        t.start(f"stty -opost; cat '{path}'; exec sleep 60")
        t.wait_screen(start_screen(), "the data screen, from all the bytes sent",
                      cursor=MAIN_CURSOR)
    finally:
        t.kill_server()


def random_chunks(rng, n):
    """n commands, each from the main menu back to it: load points, Z0, the
    label, elements appended and deleted, the help pages."""
    elements = 0
    chunks = []
    for _ in range(n):
        kind = rng.choice(["load", "load", "z0", "label", "element", "element", "delete", "help"])
        if kind == "element" and elements == 6:
            kind = "delete"
        if kind == "delete" and elements == 0:
            kind = "element"
        if kind == "load":
            point = rng.randint(1, 3)
            freq = rng.choice(["1", "0.5", "7.2", "30", "499"])
            r = rng.choice(["50", "12.5", "0.01", "9999", "300"])
            x = rng.choice(["0", "-30", "120", "-9999", "5"])
            chunks.append(f"L{point}{freq}\r{r}\r{x}\r\r")
        elif kind == "z0":
            chunks.append("LS" + rng.choice(["50", "75", "300", "0"]) + "\r\r")
        elif kind == "label":
            text = "".join(rng.choice("abc XYZ-0123") for _ in range(rng.randint(0, 40)))
            chunks.append(f"LL{text}\r\r")
        elif kind == "element":
            form = rng.choice("SP")
            react = rng.choice(["25", "-100", "40.5", "-0.1", "1000", "-3"])
            freq = rng.choice(["1", "2.5", "30"])
            chunks.append(f"EE{form}{react}\r{freq}\r\r")
            elements += 1
        elif kind == "delete":
            chunks.append(f"ED{rng.randint(1, elements)}\r")
            elements -= 1
        else:
            chunks.append("R" + PG_DN.decode() * rng.randint(0, 3) + "\x1b")
    return chunks


CHANGED_CELLS_SEED = 20261230
CHANGED_CELLS_STEPS = 24
CHANGED_CELLS_PARTS = 4  # one test each, so that they run side by side


def check_repaint_shows_the_same(t, what):
    """Once the screen has settled, a full repaint (a resize away and back)
    must show it exactly: text, attributes, cursor."""
    # Keys may still be on their way: take the screen once it has stayed the
    # same for a moment.
    rows = t.capture()
    for _ in range(50):
        time.sleep(0.1)
        again = t.capture()
        if again == rows:
            break
        rows = again
    looks = t.capture_looks()
    cursor = t.cursor()
    t.resize(80, 24)
    t.wait_text(lambda r: "80x25" in " ".join(r), f"the size notice after {what}")
    t.resize(80, 25)
    t.wait_screen(rows, f"the same screen repainted whole after {what}", cursor=cursor)
    check_equal(t.capture_looks(), looks, f"the attributes repainted after {what}")


def private_terminal(work, name, change):
    """A terminfo entry `name` made from xterm's by `change` (a function of
    its source text), compiled into a directory of the test's own: the
    value for TERMINFO."""
    if not shutil.which("infocmp") or not shutil.which("tic"):
        raise Skip("infocmp and tic are not installed")
    source = subprocess.run(["infocmp", "-x", "xterm"], capture_output=True, text=True,
                            check=True).stdout
    source = re.sub(r"^xterm\|[^\n]*", f"{name}|a variant of xterm,", source, count=1,
                    flags=re.M)
    directory = os.path.join(work, "terminfo")
    path = os.path.join(work, f"{name}.src")
    with open(path, "w") as f:
        f.write(change(source))
    subprocess.run(["tic", "-x", "-o", directory, path], capture_output=True, check=True)
    return directory


def without_caps(*names):
    return lambda source: re.sub(r"\b(" + "|".join(names) + r")=[^,]*,", "", source)


# Colours that curses shows otherwise than by setaf: by setf and setb.
# curses draws every frame there. (So it does on a terminal with colours
# but no way back to its own (no op), where curses itself paints cells of a
# frame otherwise than in a repaint: no case compares the two there.)
SETF = r"\E[3%?%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%{6}%=%t3%e%p1%d%;m"
PRIVATE_TERMINALS = {
    "xt-setf": lambda s: without_caps("setaf", "setab")(s).rstrip()
    + f"\n\tsetf={SETF}, setb={SETF.replace('E[3', 'E[4')},\n",
}


def pages_changed_cells_only(term=None):
    # The pages and tune, with their attributes and the chart's braille and
    # colours, drawn a frame at a time, show what a full repaint shows.
    def run(vespad, work):
        env = {}
        if term:
            env["TERMINFO"] = private_terminal(work, term, PRIVATE_TERMINALS[term])
        with vespad_at_start(Tmux(work, term=term or "tmux-256color"), vespad, env=env) as t:
            t.type("L11\r50\r-30\r\rLS50\r\rEES40\r1\r\rEEP-100\r1\r\r")
            t.wait_text(lambda r: r[23] == MAIN_PROMPT and "PARALLEL" in r[6], "two elements")
            check_repaint_shows_the_same(t, "the network entered")
            for keys, what in [(["F2"], "the chart"), (["Escape"], "the chart left"),
                               (["F3"], "the details page"), (["NPage"], "its second page"),
                               (["Escape"], "the details page left"), (["F4"], "tune"),
                               (["Up"], "a tune step"), (["Right"], "the next element"),
                               (["NPage"], "a tune step of 10 %"), (["Enter"], "tune kept"),
                               (["F2"], "the chart again"), (["Escape"], "left again")]:
                t.send(*keys)
                check_repaint_shows_the_same(t, what)
            t.send("Q")
            check_equal(t.wait_status(), 0, "exit status")

    return run


test("pages_changed_cells_only")(pages_changed_cells_only())
for _term in PRIVATE_TERMINALS:
    test(f"pages_changed_cells_only_{_term}")(pages_changed_cells_only(_term))


def type_step(t, chunk):
    if chunk.endswith("\x1b"):
        t.type(chunk[:-1])
        time.sleep(0.1)  # a lone Esc, not the start of a sequence
        t.send("Escape")
    else:
        t.type(chunk)


# The terminal type of each part: its own strings draw the frames (the
# last, "ansi", wraps at its last cell, so curses repaints a frame that
# changes it).
CHANGED_CELLS_TERMS = ["tmux-256color", "xterm-256color", "linux", "ansi"]


def changed_cells_part(part):
    # Each frame sends only the cells that changed. After every step of a
    # random session the terminal must show exactly what a full repaint of
    # the same screen shows (forced by a resize away and back), text and
    # attributes. The session's steps are checked a part at a time: a part
    # types the steps before its own without checking them, to reach their
    # network.
    def run(vespad, work):
        import random

        chunks = random_chunks(random.Random(CHANGED_CELLS_SEED), CHANGED_CELLS_STEPS)
        per_part = CHANGED_CELLS_STEPS // CHANGED_CELLS_PARTS
        first = part * per_part
        with vespad_at_start(Tmux(work, term=CHANGED_CELLS_TERMS[part]), vespad) as t:
            for n, chunk in enumerate(chunks[:first]):
                type_step(t, chunk)
                t.wait_text(lambda r: r[23] == MAIN_PROMPT and t.cursor() == MAIN_CURSOR,
                            f"the main menu after step {n + 1}, on the way")
            for n in range(first, first + per_part):
                chunk = chunks[n]
                what = f"step {n + 1} ({chunk!r})"
                type_step(t, chunk)
                t.wait_text(lambda r: r[23] == MAIN_PROMPT and t.cursor() == MAIN_CURSOR,
                            f"the main menu after {what}")
                check_repaint_shows_the_same(t, what)
            t.send("Q")
            check_equal(t.wait_status(), 0, "exit status")

    return run


for _part in range(CHANGED_CELLS_PARTS):
    test(f"changed_cells_only_{_part + 1}")(changed_cells_part(_part))


@test("same_size_sigwinch")
def same_size_sigwinch(vespad, work):
    # A SIGWINCH that leaves the size as it was sends nothing; a real change
    # of size still repaints.
    with vespad_at_start(Tmux(work), vespad) as t:
        pid = t.vespad_pid()
        time.sleep(0.2)
        before = len(read_file(t.raw_path) or b"")
        for _ in range(3):
            os.kill(pid, signal.SIGWINCH)
        time.sleep(0.5)
        sent = len(read_file(t.raw_path) or b"") - before
        check_equal(sent, 0, "bytes sent for a SIGWINCH at the same size")
        t.resize(100, 30)
        wait_for("a repaint after a real change of size",
                 lambda: len(read_file(t.raw_path) or b"") - before > 1000)
        t.wait_screen(start_screen(), "the screen at the top left of 100x30", cursor=MAIN_CURSOR)
        t.send("Q")
        check_equal(t.wait_status(), 0, "exit status")
