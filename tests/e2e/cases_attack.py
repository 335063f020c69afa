"""End-to-end cases of the program under attack: window sizes no screen has,
every signal whose default ends a process, the signals that must be ignored,
a file size limit, and the bracketed paste mode switched on at the start and
off on every way out."""

import os
import signal
import subprocess
import termios
import time

from harness import *  # noqa: F401,F403
from cases_terminal import at_prompt, shell_runs_vespad, start_shell

# In a sanitizer build the crash signals are the sanitizer's to report; here
# they must reach vespad's own handler, as in any other build.
OWN_CRASH_HANDLERS = {"ASAN_OPTIONS": "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                      "handle_sigill=0:handle_abort=0"}

PASTE_ON = b"\x1b[?2004h"
PASTE_OFF = b"\x1b[?2004l"


def newest_paste_mode(raw):
    """The newest switch of bracketed paste in what a terminal was sent: True
    on, False off, None never switched on."""
    on = (raw or b"").rfind(PASTE_ON)
    if on < 0:
        return None
    return PASTE_OFF not in raw[on:]


# A pane's log is written by a pipe that may lag the screen tmux shows, so
# each check reads what was sent (`sent` returns it) until it holds or the
# deadline passes.
def check_paste_mode_given_back(sent, what):
    wait_for(f"{what}: bracketed paste switched off",
             lambda: newest_paste_mode(sent()) is False,
             on_timeout=lambda: "never switched on" if newest_paste_mode(sent()) is None
             else "bracketed paste left on")


def check_paste_mode_on(sent, what):
    wait_for(f"{what}: bracketed paste switched on",
             lambda: newest_paste_mode(sent()) is True,
             on_timeout=lambda: "bracketed paste is not on")


def pane_log(t):
    return lambda: read_file(t.raw_path)


# ---------------------------------------------------------------------------
# vespad on a pseudo-terminal of the test's own, for the sizes that no tmux
# window can have


class PtyRun:
    def __init__(self, vespad, work, cols=80, rows=25, env=None):
        self.master, self.slave = open_pty(cols, rows)
        self.modes_before = termios.tcgetattr(self.slave)
        full_env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("TMUX", "LC_")) and k not in ("LINES", "COLUMNS")}
        full_env.update(LANG="C.UTF-8", TERM="xterm-256color", **own_home_env(work))
        full_env.update(env or {})
        self.stderr = open(os.path.join(work, "stderr"), "wb")
        self.proc = subprocess.Popen([vespad], stdin=self.slave, stdout=self.slave,
                                     stderr=self.stderr, cwd=work, env=full_env,
                                     start_new_session=True)
        self.out = b""

    def pump(self):
        """Keeps what vespad wrote so far, so that it never waits on a full terminal."""
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 1 << 16)
            except OSError:
                return
            if not chunk:
                return
            self.out += chunk

    def wait_output(self, what, since, needle):
        def probe():
            self.pump()
            return needle in self.out[since:]

        wait_for(what, probe, on_timeout=lambda: f"got {self.out[since:][-300:]!r}")

    def resize(self, cols, rows):
        """Sets the size as a terminal window would, and says so (vespad is
        not this terminal's session leader, so the kernel does not)."""
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.proc.send_signal(signal.SIGWINCH)

    def peak_memory_kb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise Failure("no VmHWM for vespad")

    def check_running(self, what):
        self.pump()
        check(self.proc.poll() is None, f"vespad ended ({what}), status {self.proc.returncode}")

    def quit(self):
        """Ends the run with q; checks status 0 and the terminal's modes."""
        os.write(self.master, b"q")
        end = time.monotonic() + DEADLINE
        while self.proc.poll() is None:
            self.pump()
            if time.monotonic() > end:
                raise Failure("vespad did not end after q")
            time.sleep(POLL)
        self.pump()
        check_equal(self.proc.returncode, 0, "exit status after q")
        check_equal(termios.tcgetattr(self.slave), self.modes_before,
                    "the terminal's modes after the run (compared with before)")
        check_paste_mode_given_back(lambda: self.out, "after q")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)
        self.stderr.close()


TITLE = b"TRIAL & ERROR"


def start_on_pty(vespad, work, **kw):
    run = PtyRun(vespad, work, **kw)
    run.wait_output("the start screen", 0, TITLE)
    return run


def peak_at_80x25(vespad, work):
    """What vespad's memory peaks at when nothing odd happens."""
    sub = os.path.join(work, "baseline")
    os.mkdir(sub)
    run = start_on_pty(vespad, sub)
    try:
        peak = run.peak_memory_kb()
        run.quit()
        return peak
    finally:
        run.close()


# A terminal that reports a huge size costs no more than a few megabytes:
# curses is told the size capped (were it told, 8000x8000 would take
# gigabytes and 32768 rows would crash it).
MEMORY_MARGIN_KB = 32 * 1024


@test("huge_window_sizes", needs_tmux=False)
def huge_window_sizes(vespad, work):
    base = peak_at_80x25(vespad, work)
    run = start_on_pty(vespad, work)
    try:
        for cols, rows, shows in ((80, 32768, TITLE), (8000, 8000, TITLE),
                                  (40000, 20, b"this one is 40000x20"), (65535, 65535, TITLE),
                                  (80, 25, TITLE)):
            log(f"{cols}x{rows}")
            since = len(run.out)
            run.resize(cols, rows)
            run.wait_output(f"the screen redrawn at {cols}x{rows}", since, shows)
            run.check_running(f"at {cols}x{rows}")
            peak = run.peak_memory_kb()
            check(peak < base + MEMORY_MARGIN_KB,
                  f"at {cols}x{rows} vespad's memory peaked at {peak} kB (at 80x25: {base} kB)")
        # The run goes on: a key the main menu does not list rings.
        since = len(run.out)
        os.write(run.master, b"x")
        run.wait_output("the bell for x", since, b"\x07")
        run.quit()
    finally:
        run.close()


@test("huge_size_at_start", needs_tmux=False)
def huge_size_at_start(vespad, work):
    base = peak_at_80x25(vespad, work)
    for name, cols, rows, env in (("8000x8000", 8000, 8000, {}),
                                  ("80x32768", 80, 32768, {}),
                                  ("LINES=8000 COLUMNS=8000", 80, 25,
                                   {"LINES": "8000", "COLUMNS": "8000"}),
                                  ("LINES=32768", 80, 25, {"LINES": "32768"})):
        log(name)
        sub = os.path.join(work, name.replace(" ", "_"))
        os.mkdir(sub)
        run = start_on_pty(vespad, sub, cols=cols, rows=rows, env=env)
        try:
            check(b"needs a terminal" not in run.out, f"{name}: a size notice instead of the screen")
            peak = run.peak_memory_kb()
            check(peak < base + MEMORY_MARGIN_KB,
                  f"{name}: vespad's memory peaked at {peak} kB (at 80x25: {base} kB)")
            # Ctrl+Z: the terminal given back and taken again (in a session
            # of its own the kernel discards vespad's own stop, so it takes
            # the terminal again at once). curses enters its screen again
            # and reads the size anew, LINES and COLUMNS too.
            since = len(run.out)
            run.proc.send_signal(signal.SIGTSTP)
            run.wait_output(f"{name}: the screen redrawn after Ctrl+Z", since, TITLE)
            peak = run.peak_memory_kb()
            check(peak < base + MEMORY_MARGIN_KB,
                  f"{name}: after Ctrl+Z vespad's memory peaked at {peak} kB (at 80x25: {base} kB)")
            run.quit()
        finally:
            run.close()


# ---------------------------------------------------------------------------
# Signals

# Every signal whose default action ends the process, those noted by the
# main loop and those handled at once as a crash (sent here from outside, as
# a fault would raise them): the terminal is given back, then the run dies
# by the signal itself.
FATAL_SIGNALS = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                 signal.SIGPROF, signal.SIGXCPU, signal.SIGIO, signal.SIGPWR, signal.SIGSTKFLT,
                 signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                 signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT,
                 signal.SIGTRAP, signal.SIGSYS, signal.SIGRTMIN, signal.SIGRTMAX]


@test("fatal_signals")
def fatal_signals(vespad, work):
    for sig in FATAL_SIGNALS:
        log(sig.name)
        sub = os.path.join(work, sig.name)
        os.mkdir(sub)
        with vespad_at_start(Tmux(sub), vespad, env=OWN_CRASH_HANDLERS) as t:
            check_paste_mode_on(pane_log(t), sig.name)
            os.kill(t.vespad_pid(), sig)
            check_terminal_given_back(t, t.wait_status(), 128 + sig)
            check_paste_mode_given_back(pane_log(t), sig.name)


def check_goes_on(t, bells, what):
    """A key the main menu does not list rings once, on an unchanged screen."""
    t.send("x")
    t.wait_bells(bells, f"x after {what}")
    t.wait_screen(start_screen(), f"the screen after {what}", cursor=MAIN_CURSOR)
    check(not os.path.exists(t.path("status")), f"vespad ended after {what}")


@test("ignored_signals")
def ignored_signals(vespad, work):
    # SIGPIPE and SIGXFSZ are ignored, so that a write fails and is handled.
    with vespad_at_start(Tmux(work), vespad) as t:
        bells = 2
        for sig in (signal.SIGXFSZ, signal.SIGPIPE, signal.SIGXFSZ):
            os.kill(t.vespad_pid(), sig)
            bells += 1
            check_goes_on(t, bells, sig.name)
        quit_and_check(t)


@test("signals_ignored_at_start")
def signals_ignored_at_start(vespad, work):
    # What whoever started vespad ignored stays ignored (as nohup expects).
    t = Tmux(work)
    try:
        t.start_vespad(vespad, preamble="trap '' USR1 TERM SEGV\n", env=OWN_CRASH_HANDLERS)
        t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
        t.wait_bells(2, "the start sequence and the first prompt")
        bells = 2
        for sig in (signal.SIGUSR1, signal.SIGTERM, signal.SIGSEGV):
            os.kill(t.vespad_pid(), sig)
            bells += 1
            check_goes_on(t, bells, f"{sig.name}, ignored at the start")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("file_size_limit")
def file_size_limit(vespad, work):
    # Under a file size limit smaller than a hard copy, Ctrl+P's write fails
    # (SIGXFSZ ignored): the bell says so and the run goes on.
    t = Tmux(work)
    try:
        t.start_vespad(vespad, preamble="ulimit -f 1\n")
        t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
        t.wait_bells(2, "the start sequence and the first prompt")
        t.send("C-p")
        t.wait_bells(3, "the hard copy refused")
        check_goes_on(t, 4, "a hard copy beyond the file size limit")
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


# ---------------------------------------------------------------------------
# Bracketed paste


@test("paste_mode")
def paste_mode(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        raw = read_file(t.raw_path)
        check(PASTE_ON in raw and raw.find(PASTE_ON) < raw.find(TITLE),
              "bracketed paste is not switched on before the first screen")
        # tmux marks a paste only when the program asked for the mode: had it
        # not, this paste would arrive as typing, and its Q would end the run.
        t.tmux("set-buffer", "-b", "e2e", "Q\r")
        t.tmux("paste-buffer", "-p", "-b", "e2e", "-t", "e2e")
        t.send("x")
        wait_for("the bell for x after the paste", lambda: t.bells() >= 3,
                 on_timeout=lambda: f"bells so far: {t.bells()}")
        t.wait_screen(start_screen(), "the screen after the paste", cursor=MAIN_CURSOR)
        check(not os.path.exists(t.path("status")), "a paste ended the run")
        quit_and_check(t)
        check_paste_mode_given_back(pane_log(t), "after q")


@test("paste_mode_suspend")
def paste_mode_suspend(vespad, work):
    # Off while vespad is stopped (the shell must see pastes as typing), on
    # again when it continues.
    t = Tmux(work)
    try:
        start_shell(t)
        # The shell's own line editor asks for bracketed paste at its prompt;
        # not here, so that what the terminal gets is vespad's alone.
        t.type("bind 'set enable-bracketed-paste off'")
        t.send("Enter")
        screen, _ = shell_runs_vespad(t, vespad)
        check_paste_mode_on(pane_log(t), "at the start")
        t.send("C-z")
        t.wait_text(lambda r: at_prompt(r) and any("Stopped" in x for x in r),
                    "the shell's prompt with vespad stopped")
        check_paste_mode_given_back(pane_log(t), "while stopped")
        t.type("fg")
        t.send("Enter")
        t.wait_screen(screen, "the data screen back after fg", cursor=MAIN_CURSOR)
        check_paste_mode_on(pane_log(t), "after fg")
        t.send("Q")
        t.wait_text(at_prompt, "the shell's prompt at the end")
        check_paste_mode_given_back(pane_log(t), "at the end")
    finally:
        t.kill_server()
