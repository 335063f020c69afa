"""What every end-to-end test uses: the expected screens, a tmux driver,
polling waits and checks, and the registry of tests.

The cases live in the cases_*.py modules beside this one; vespad_e2e.py
loads them all and runs the ones named on its command line.
"""

import argparse
import contextlib
import errno
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
DEADLINE = 10.0  # seconds to wait for anything expected
POLL = 0.025  # seconds between two looks
GONE_DEADLINE = 6.0  # a run that must end by itself ends within this (its
# last output may wait up to 2 s for a stalled terminal)

# ---------------------------------------------------------------------------
# What the program shows

BORDER = "+----------+----------+----------+----------+----------+----------+----------+"
EMPTY_LOAD = "|          |          |          |          |          |          |          |"

FRAME = [
    "VESPAD         ++++ Calculate RF Networks by TRIAL & ERROR ++++",
    "",
    "LABEL:",
    "",
    " Network: <LOAD><INPUT>",
    "+- ELEM # -+--- 1  ---+--- 2  ---+--- 3  ---+--- 4  ---+--- 5  ---+--- 6  ---+",
    "| Ser/Par  |          |          |          |          |          |          |",
    "+- XL/XC  -+---    ---+---    ---+---    ---+---    ---+---    ---+---    ---|",
    "|  React.  |          |          |          |          |          |          |",
    BORDER,
    "|  Freq.   |          |          |          |          |          |          |",
    BORDER,
    "|  Value   |          |          |          |          |          |          |",
    BORDER,
    " Network Input and Load Impedance:",
    "+----------+----------+----------+---------------------+----------+----------+",
    "| Freq(mHz)| - R -- LOAD  -- X - | - INPUT --- PHASE - | - R -- INPUT -- X - |",
    "| .5 - 500 |.01 - 10K | 0 - 10K  |   VSWR   |  SHIFT   |   OHMS   |   OHMS   |",
    BORDER,
    EMPTY_LOAD,
    EMPTY_LOAD,
    EMPTY_LOAD,
    BORDER,
]

MAIN_PROMPT = "EDIT NETWORK <E>lements, <L>oads, <R>ead info, <S>tart-over, or <Q>uit: < >"
MAIN_CURSOR = (74, 24)  # 1-based column and row
ELEM_PROMPT = "<E>nter, <C>hange, <I>nsert, <D>elete ELEMENT, or <ENTER>: < >"
LOAD_PROMPT = "ENTER/CHANGE Load Data Line <1...3>, <L>abel, <S>wr Z0, or <ENTER>: < >"
# Row 25 at rest: the key bar of the main menu and the element sub-menu, of
# the load sub-menu, and of a typed value or one-key prompt.
KEY_BAR = "F1 Help F2 Chart F3 Detail F4 Tune F5 Follow F6 Design F7 Band ^P Print ^U Undo"
KEY_BAR_LOADS = "F1 Help  ^P Print  ^U Undo  ^O Sweep"
KEY_BAR_ENTRY = "^P Print"
# Row 25 of a hard copy: what printed it, the document and when.
HARD_COPY_FOOTER = re.compile(
    r"vespad \S+ \u00b7 (.+) \u00b7 \d{4}-\d\d-\d\d \d\d:\d\d UTC")
HELP_LEGEND_UTF8 = "PRESS: <ENTER> <\u2193> <Pg Dn> <\u2191> <Pg Up> <Esc>"
HELP_LEGEND_ASCII = "PRESS: <ENTER> <v> <Pg Dn> <^> <Pg Up> <Esc>"


def start_screen():
    """The data screen with the main menu's prompt: 25 rows, blanks trimmed."""
    return FRAME + [MAIN_PROMPT, KEY_BAR]


def check_hard_copy(copy, rows, what):
    """A hard copy holds rows 1 to 24 as shown and the dated footer."""
    check_equal(copy[:24], list(rows)[:24], what + ", rows 1 to 24")
    check(len(copy) == 25 and HARD_COPY_FOOTER.fullmatch(copy[24]),
          f"{what}: row 25 is the dated footer, got {copy[24:]!r}")


def overlay(rows, col, row, text):
    """Returns rows with text written from the 1-based (col, row) on."""
    rows = list(rows)
    line = rows[row - 1].ljust(col - 1 + len(text))
    rows[row - 1] = (line[: col - 1] + text + line[col - 1 + len(text) :]).rstrip()
    return rows


# ---------------------------------------------------------------------------
# Helpers


class Failure(Exception):
    pass


class Skip(Exception):
    """Raised by a test that cannot run here, saying why."""


def log(msg):
    print(msg, flush=True)


def wait_for(what, probe, deadline=DEADLINE, on_timeout=None):
    """Calls probe() until it returns a true value, which it returns.

    Gives up after `deadline` seconds with a Failure naming `what`;
    on_timeout() may add what was seen last."""
    end = time.monotonic() + deadline
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            detail = on_timeout() if on_timeout else ""
            raise Failure(f"timed out after {deadline:.0f} s waiting for {what}\n{detail}")
        time.sleep(POLL)


def screen_diff(expected, got):
    lines = []
    for n in range(max(len(expected), len(got))):
        e = expected[n] if n < len(expected) else "<none>"
        g = got[n] if n < len(got) else "<none>"
        mark = "  " if e == g else "!="
        lines.append(f"{mark} row {n + 1:2}: expected {e!r}")
        if e != g:
            lines.append(f"           got      {g!r}")
    return "\n".join(lines)


def process_gone(pid):
    """True when pid no longer runs (ended, or a zombie waiting to be reaped)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        # Gone before the open, or between the open and the read.
        return True


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def read_text(path):
    data = read_file(path)
    return None if data is None else data.decode().strip()


OSC = re.compile(rb"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")


def count_bells(raw):
    """The bells in the bytes a program wrote to its terminal."""
    return OSC.sub(b"", raw).count(b"\x07")


# ---------------------------------------------------------------------------
# A tmux server of the test's own

# Runs in the pane: records its pid, waits for the harness to say go (so that
# the pane's output is piped before the program starts), records the
# terminal's modes, runs vespad, and records the modes and the status after.
# Ctrl+C and Ctrl+\ reach the whole process group, the shell too: the trap
# keeps the shell alive to record the status (and, being a trap rather than
# an ignored signal, is not inherited by vespad).
WRAPPER = r"""
trap : INT QUIT
ulimit -c 0
echo $$ > wrapper.pid
read go
stty -g > stty.before
sh -c 'echo $$ > vespad.pid; exec "$0"' "$VESPAD"
st=$?
stty -g > stty.after
echo $st > status.tmp && mv status.tmp status
echo "status=$st"
read wait
"""

# The same, but vespad replaces the shell: the pane's process is vespad, which
# is then the session leader that a hang-up reaches first.
# Runs in the pane like WRAPPER, but gives vespad the arguments in
# $VESPAD_ARGS (one word each).
FILE_WRAPPER = WRAPPER.replace("""exec "$0"' "$VESPAD\"""", """exec "$0" "$@"' "$VESPAD" $VESPAD_ARGS""")

EXEC_WRAPPER = r"""
echo $$ > vespad.pid
read go
exec "$VESPAD"
"""


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def looks_of_rows(text):
    """Rows of `capture-pane -e` text as runs of one look each. The escape
    sequences tmux puts in carry their state from one row to the next, and
    where they stand (a row's end or the next row's start) says nothing of
    the cells: only the look of each cell counts."""
    state = {}
    rows = []
    for line in text.split("\n"):
        cells = []
        pos = 0
        for m in list(SGR.finditer(line)) + [None]:
            end = m.start() if m else len(line)
            cells += [(ch, tuple(sorted(state.items()))) for ch in line[pos:end]]
            if m is None:
                break
            pos = m.end()
            params = re.split("[;:]", m.group(1))
            i = 0
            while i < len(params):
                n = int(params[i] or 0)
                if n == 0:
                    state = {}
                elif n in (38, 48):  # 38;5;N or 38;2;R;G;B
                    size = 3 if params[i + 1:i + 2] == ["5"] else 5
                    state["fg" if n == 38 else "bg"] = ";".join(params[i:i + size])
                    i += size - 1
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    state["fg"] = str(n)
                elif 40 <= n <= 47 or 100 <= n <= 107:
                    state["bg"] = str(n)
                elif n == 39:
                    state.pop("fg", None)
                elif n == 49:
                    state.pop("bg", None)
                elif n == 22:
                    state.pop("1", None)
                    state.pop("2", None)
                elif 21 <= n <= 29:
                    state.pop(str(n - 20), None)
                else:
                    state[str(n)] = True
                i += 1
        while cells and cells[-1] == (" ", ()):
            cells.pop()
        row = ""
        look = ()
        for ch, cell_look in cells:
            if cell_look != look:
                row += "{" + ",".join(f"{k}={v}" if v is not True else str(k)
                                      for k, v in cell_look) + "}"
                look = cell_look
            row += ch
        rows.append(row)
    return rows


class Tmux:
    def __init__(self, workdir, cols=80, rows=25, term="tmux-256color"):
        self.workdir = workdir
        self.sock = os.path.join(workdir, "tmux.sock")
        self.cols = cols
        self.rows = rows
        self.term = term
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
        self.env.update(LANG="C.UTF-8", TERM="xterm-256color", HOME=workdir)
        self.started = False
        self.raw_path = os.path.join(workdir, "pane-output.raw")
        self.last_screen = []

    def tmux(self, *args, check=True):
        cmd = ["tmux", "-u", "-f", "/dev/null", "-S", self.sock, *args]
        p = subprocess.run(cmd, env=self.pane_env(), stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=DEADLINE)
        if check and p.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {p.stderr.strip()}")
        return p

    def pane_env(self):
        """The environment the pane gets: self.env, with the sessions under
        the pane's HOME (a case may move HOME) unless the case set
        XDG_STATE_HOME itself."""
        env = dict(self.env)
        if env.get("XDG_STATE_HOME") == os.environ.get("XDG_STATE_HOME"):
            env["XDG_STATE_HOME"] = os.path.join(env["HOME"], ".local", "state")
        return env

    def start(self, command, env=None):
        """Starts the server with one pane running `command` (a shell line)."""
        opts = []
        for k, v in (env or {}).items():
            opts += ["-e", f"{k}={v}"]
        self.tmux(
            "start-server", ";",
            "set-option", "-g", "default-terminal", self.term, ";",
            "set-option", "-g", "status", "off", ";",
            "new-session", "-d", "-s", "e2e", "-x", str(self.cols), "-y", str(self.rows),
            "-c", self.workdir, *opts, command,
        )  # fmt: skip
        self.started = True
        # Everything the pane's programs write from now on, byte for byte.
        self.tmux("pipe-pane", "-t", "e2e", f"cat >> '{self.raw_path}'")

    def start_vespad(self, vespad, wrapper=WRAPPER, env=None, preamble=""):
        """Starts vespad through a wrapper script and returns once it runs."""
        script = os.path.join(self.workdir, "wrapper.sh")
        with open(script, "w") as f:
            f.write(preamble + wrapper)
        env = dict(env or {})
        env["VESPAD"] = vespad
        self.start(f"sh {script}", env=env)
        wait_for("the wrapper to start", lambda: os.path.exists(self.path("wrapper.pid"))
                 or os.path.exists(self.path("vespad.pid")))
        self.send("Enter")

    def path(self, name):
        return os.path.join(self.workdir, name)

    def kill_server(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False

    def send(self, *keys):
        self.tmux("send-keys", "-t", "e2e", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", "--", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "e2e", "-H", *[f"{b:02x}" for b in data])

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "e2e", "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    def capture(self):
        """The pane's rows, blanks at their ends trimmed."""
        p = self.tmux("capture-pane", "-p", "-t", "e2e")
        rows = [line.rstrip() for line in p.stdout.split("\n")]
        rows = (rows + [""] * self.rows)[: self.rows]
        self.last_screen = rows
        return rows

    def capture_looks(self):
        """The pane's rows with the look of each cell, as tmux holds them:
        each row a string of runs, "{attributes}text", blanks with no
        attribute at its end trimmed. Two panes that show the same give the
        same rows, however their cells came to be written."""
        text = self.tmux("capture-pane", "-p", "-e", "-t", "e2e").stdout
        return looks_of_rows(text)[: self.rows]

    def info(self, *names):
        fmt = "\t".join("#{" + n + "}" for n in names)
        p = self.tmux("display-message", "-p", "-t", "e2e", fmt)
        return dict(zip(names, p.stdout.rstrip("\n").split("\t")))

    def cursor(self):
        i = self.info("cursor_x", "cursor_y")
        return (int(i["cursor_x"]) + 1, int(i["cursor_y"]) + 1)

    def modes(self):
        """The pane's terminal modes that a program may change."""
        return self.info("alternate_on", "cursor_flag", "keypad_cursor_flag", "keypad_flag",
                         "mouse_any_flag", "insert_flag", "wrap_flag", "origin_flag")

    def bells(self):
        return count_bells(read_file(self.raw_path) or b"")

    def shown(self):
        rows = (f"  {n + 1:2}|{r}" for n, r in enumerate(self.last_screen))
        return "last screen:\n" + "\n".join(rows)

    def wait_screen(self, expected, what, cursor=None):
        """Waits until the pane shows exactly `expected` (and the cursor is at
        `cursor`, when given)."""
        expected = (list(expected) + [""] * self.rows)[: self.rows]

        def probe():
            if self.capture() != expected:
                return False
            return cursor is None or self.cursor() == cursor

        def detail():
            where = f"cursor at {self.cursor()}, expected {cursor}\n" if cursor else ""
            return where + screen_diff(expected, self.last_screen)

        wait_for(what, probe, on_timeout=detail)

    def wait_text(self, predicate, what):
        """Waits until predicate(rows) holds for the pane's rows; returns them."""

        def probe():
            rows = self.capture()
            return rows if predicate(rows) else None

        return wait_for(what, probe, on_timeout=self.shown)

    def wait_bells(self, n, what):
        """Waits for the n-th bell, then insists that there is no more."""
        wait_for(f"{n} bells ({what})", lambda: self.bells() >= n,
                 on_timeout=lambda: f"bells so far: {self.bells()}")
        got = self.bells()
        if got != n:
            raise Failure(f"{what}: expected {n} bells in all, got {got}")

    def vespad_pid(self):
        return int(wait_for("vespad's pid", lambda: read_text(self.path("vespad.pid"))))

    def wait_status(self):
        return int(wait_for("vespad to end", lambda: read_text(self.path("status")),
                            on_timeout=self.shown))


def check(cond, msg):
    if not cond:
        raise Failure(msg)


def check_equal(got, expected, what):
    if got != expected:
        raise Failure(f"{what}: expected {expected!r}, got {got!r}")


def check_terminal_given_back(t, status, expected_status):
    """After vespad ended: its status, and the terminal as it was before."""
    check_equal(status, expected_status, "exit status")
    check_equal(read_text(t.path("stty.after")), read_text(t.path("stty.before")),
                "the terminal's stty modes after the run (compared with before)")
    modes = t.modes()
    want = {"alternate_on": "0", "cursor_flag": "1", "keypad_cursor_flag": "0",
            "keypad_flag": "0", "mouse_any_flag": "0", "insert_flag": "0",
            "wrap_flag": "1", "origin_flag": "0"}
    check_equal(modes, want, "the pane's modes after the run")
    rows = t.wait_text(lambda rows: any(f"status={expected_status}" == r for r in rows),
                       "the shell's line after the run")
    check(not any("VESPAD" in r for r in rows), "the data screen is still shown after the run")


def start_on_file(t, vespad, args, env=None):
    """Starts vespad in `t` with `args` (its words apart by blanks: a
    network file, options); env's VESPAD_ARGS, when given, takes their
    place."""
    t.start_vespad(vespad, wrapper=FILE_WRAPPER, env={"VESPAD_ARGS": args, **(env or {})})


@contextlib.contextmanager
def vespad_on(t, vespad, args=None, env=None):
    """vespad started in the terminal `t` with `args` (as start_on_file;
    with none, as the harness's wrapper starts it), the terminal's server
    killed at the end whatever happened:
    `with vespad_on(Tmux(work), vespad, "net.toml") as t: ...`."""
    try:
        if args is None:
            t.start_vespad(vespad, env=env)
        else:
            start_on_file(t, vespad, args, env)
        yield t
    finally:
        t.kill_server()


@contextlib.contextmanager
def vespad_at_start(t, vespad, **kw):
    """vespad started in the terminal `t` as start_and_wait starts it (the
    start screen and its bells waited for), the terminal's server killed at
    the end whatever happened."""
    try:
        start_and_wait(t, vespad, **kw)
        yield t
    finally:
        t.kill_server()


def quit_and_check(t, status=0):
    """Q at the main menu: the run ends with `status`, and the terminal is
    given back as it was."""
    t.send("q")
    check_terminal_given_back(t, t.wait_status(), status)


def start_and_wait(t, vespad, **kw):
    t.start_vespad(vespad, **kw)
    t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
    t.wait_bells(2, "the start sequence and the first prompt")


# ---------------------------------------------------------------------------
# The tests. Each gets a fresh working directory and returns on success.

TESTS = {}


def test(name, needs_tmux=True):
    def register(fn):
        TESTS[name] = (fn, needs_tmux)
        return fn

    return register


# ---------------------------------------------------------------------------
# No terminal: run directly, on a pseudo-terminal of our own where one is wanted


def run_without_tmux(vespad, stdin, stdout, env, master=None):
    """Runs vespad; returns (status, stdout bytes or None, stderr bytes, bytes
    the pseudo-terminal got)."""
    proc = subprocess.Popen([vespad], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            env=env, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise Failure("vespad did not end by itself")
    got = b""
    if master is not None:
        while select.select([master], [], [], 0)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    return proc.returncode, out, err, got


def open_pty(cols=80, rows=25):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    return master, slave


def own_home_env(home):
    """HOME and XDG_STATE_HOME for a run whose home is `home` (the sessions
    where a user's default puts them), for a case's own environment."""
    return {"HOME": home, "XDG_STATE_HOME": os.path.join(home, ".local", "state")}


def own_home(work):
    """Points HOME and XDG_STATE_HOME at the test's working directory (its
    sessions where a user's default would put them: work/.local/state), in
    this process's environment, which every environment a case builds
    starts from; returns the environment as it was."""
    saved = dict(os.environ)
    os.environ.update(own_home_env(work))
    return saved


def main(doc):
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--vespad", help="the vespad binary")
    ap.add_argument("--list", action="store_true", help="list the tests")
    ap.add_argument("--keep", action="store_true", help="keep the working directory")
    ap.add_argument("tests", nargs="*")
    args = ap.parse_args()
    if args.list:
        print("\n".join(TESTS))
        return 0
    if not args.vespad or not args.tests:
        ap.error("--vespad and a test name are needed")
    vespad = os.path.abspath(args.vespad)
    failed = 0
    skipped = 0
    for name in args.tests:
        if name not in TESTS:
            ap.error(f"no test named {name}")
        fn, needs_tmux = TESTS[name]
        if needs_tmux and shutil.which("tmux") is None:
            log(f"SKIP {name}: tmux is not installed")
            skipped += 1
            continue
        work = tempfile.mkdtemp(prefix=f"vespad-e2e-{name}-")
        start = time.monotonic()
        saved_env = own_home(work)
        try:
            fn(vespad, work)
            log(f"PASS {name} ({time.monotonic() - start:.2f} s)")
        except Failure as e:
            log(f"FAIL {name}: {e}")
            failed += 1
        except Skip as e:
            log(f"SKIP {name}: {e}")
            skipped += 1
        finally:
            os.environ.clear()
            os.environ.update(saved_env)
            if args.keep:
                log(f"kept {work}")
            else:
                shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    if skipped == len(args.tests):
        return SKIP
    return 0
