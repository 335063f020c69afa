"""End-to-end cases of giving the terminal back while curses' output goes
through vespad's own pipe: a terminal that takes nothing is given up on at
the way out instead of waited for, and the mode changes of vespad's own
leave in their place among curses' bytes."""

import fcntl
import os
import signal
import subprocess
import termios
import time

from harness import *  # noqa: F401,F403

PG_DN = b"\x1b[6~"
PG_UP = b"\x1b[5~"
PASTE_ON = b"\x1b[?2004h"
PASTE_OFF = b"\x1b[?2004l"
LEAVE_ALTERNATE = b"\x1b[?1049l"


def pending_bytes(fd):
    buf = fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0")
    return int.from_bytes(buf, "little")


def read_now(fd):
    got = b""
    while select.select([fd], [], [], 0)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got


def vespad_env():
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", TERM="xterm-256color")
    return env


@test("stalled_terminal_given_up_at_exit", needs_tmux=False)
def stalled_terminal_given_up_at_exit(vespad, work):
    # A terminal whose reader stopped for good, then SIGTERM: the frame
    # waiting to go out and the exit's own bytes are given up on after a
    # wait, once (not once for curses and again for bracketed paste), the
    # modes are put back all the same, and vespad dies by the signal.
    master, slave = open_pty()
    modes_before = termios.tcgetattr(slave)
    fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
    proc = subprocess.Popen([vespad], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            env=vespad_env(), start_new_session=True)
    got = b""
    try:
        def started():
            nonlocal got
            got += read_now(master)
            return MAIN_PROMPT.encode() in got

        wait_for("the start screen", started)
        # The help pages flipped back and forth while nobody reads: far more
        # than the pseudo-terminal holds.
        for key in [b"R"] + [PG_DN, PG_UP] * 60:
            os.write(master, key)
            time.sleep(0.01)
        last = -1

        def stalled():
            nonlocal last
            now = pending_bytes(master)
            settled = now == last and now > 0
            last = now
            time.sleep(0.1)
            return settled

        wait_for("the terminal's buffer to fill", stalled)
        check(proc.poll() is None, "vespad ended while its terminal stalled")
        os.kill(proc.pid, signal.SIGTERM)
        # One 2 s wait for the stalled terminal at most, not one a write.
        limit = 3.5
        try:
            proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"vespad still waits for its stalled terminal {limit} s "
                          "after SIGTERM")
        check_equal(proc.returncode, -signal.SIGTERM, "died by")
        check_equal(termios.tcgetattr(slave), modes_before, "the terminal's modes after the run")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
        os.close(slave)


@test("paste_mode_off_after_curses_last_bytes", needs_tmux=False)
def paste_mode_off_after_curses_last_bytes(vespad, work):
    # Bracketed paste goes on ahead of the first frame and off after the
    # last of curses' bytes (leaving the alternate screen), at the end and
    # at each suspension, so that a terminal reading the bytes in order
    # never ends with the mode on or sees it switched on after the program
    # has gone.
    master, slave = open_pty()
    proc = subprocess.Popen([vespad], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            env=vespad_env(), start_new_session=True)
    os.close(slave)
    got = b""

    def seen(marker, since=0):
        def probe():
            nonlocal got
            got += read_now(master)
            return marker in got[since:]
        return probe

    try:
        wait_for("the start screen", seen(MAIN_PROMPT.encode()))
        on = got.find(PASTE_ON)
        check(0 <= on < got.find(b"VESPAD"), "bracketed paste not switched on ahead of the frame")
        # A stop of vespad's own, as Ctrl+Z makes, and the return. (In a
        # session of its own vespad's process group is orphaned, so the
        # kernel discards the stop itself: vespad gives the terminal back
        # and takes it again at once.)
        mark = len(got)
        os.kill(proc.pid, signal.SIGTSTP)
        os.kill(proc.pid, signal.SIGCONT)

        def repainted():
            nonlocal got
            got += read_now(master)
            off = got.find(PASTE_OFF, mark)
            return off >= 0 and MAIN_PROMPT.encode() in got[off:]

        wait_for("the terminal given back and the data screen repainted", repainted)
        stop = got[mark:]
        off = stop.find(PASTE_OFF)
        check(stop.rfind(LEAVE_ALTERNATE, 0, off) >= 0,
              f"bracketed paste off before curses' last bytes at the stop: {stop[:off + 8]!r}")
        # Nothing between: paste off is the last byte of the stop, and paste
        # on the first of the return, ahead of the repaint.
        back = stop[off:]
        check(back.startswith(PASTE_OFF + PASTE_ON) and back.find(b"VESPAD") > 0,
              f"bracketed paste not off last and on first around the stop: {back[:40]!r}")
        mark = len(got)
        os.write(master, b"Q")
        proc.wait(timeout=DEADLINE)
        check_equal(proc.returncode, 0, "exit status")
        got += read_now(master)
        end = got[mark:]
        check(LEAVE_ALTERNATE in end, "the alternate screen was not left")
        check(end.endswith(PASTE_OFF), f"the last bytes are not bracketed paste off: {end[-120:]!r}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)


@test("stalled_blocking_terminal_ends_at_signal", needs_tmux=False)
def stalled_blocking_terminal_ends_at_signal(vespad, work):
    # An ordinary terminal (blocking, as a shell leaves it) whose reader
    # stopped, with a save owed: SIGTERM and SIGHUP still end the run within
    # 3 s, writing nothing (the session has the work), the modes are put back
    # and the terminal's descriptor is left blocking, as the shell shares it.
    for signo in (signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(signo).name
        home = os.path.join(work, name)
        sub = os.path.join(home, "sub")
        os.makedirs(sub)
        master, slave = open_pty()
        modes_before = termios.tcgetattr(slave)
        env = vespad_env()
        env.update(own_home_env(home))
        proc = subprocess.Popen([vespad, "sub/net.toml"], cwd=home, stdin=slave, stdout=slave,
                                stderr=subprocess.PIPE, env=env, start_new_session=True)
        got = b""
        try:
            def seen(marker):
                def probe():
                    nonlocal got
                    got += read_now(master)
                    return marker in got
                return probe

            wait_for(f"{name}: the start screen", seen(MAIN_PROMPT.encode()))
            os.rmdir(sub)
            os.write(master, b"L11\r50\r0\r")
            wait_for(f"{name}: the failed save", seen(b"NOT SAVED"))
            os.mkdir(sub)
            for key in [b"\r", b"R"] + [PG_DN, PG_UP] * 60:
                os.write(master, key)
                time.sleep(0.01)
            last = -1

            def stalled():
                nonlocal last
                now = pending_bytes(master)
                settled = now == last and now > 0
                last = now
                time.sleep(0.1)
                return settled

            wait_for(f"{name}: the terminal's buffer to fill", stalled)
            check(proc.poll() is None, f"{name}: vespad ended while its terminal stalled")
            start = time.monotonic()
            os.kill(proc.pid, signo)
            try:
                proc.wait(timeout=3.0)
            except subprocess.TimeoutExpired:
                raise Failure(f"{name}: vespad still runs 3 s after the signal, its terminal "
                              "stalled")
            log(f"{name}: ended {time.monotonic() - start:.2f} s after the signal")
            check_equal(proc.returncode, -signo, f"{name}: died by")
            check_equal(termios.tcgetattr(slave), modes_before,
                        f"{name}: the terminal's modes after the run")
            check(not fcntl.fcntl(slave, fcntl.F_GETFL) & os.O_NONBLOCK,
                  f"{name}: the terminal was left non-blocking")
            check(not os.path.exists(os.path.join(sub, "net.toml")),
                  f"{name}: FILE written at the signal")
            sessions = os.path.join(env["XDG_STATE_HOME"], "vespad", "sessions")
            kept = [os.path.join(sessions, n) for n in os.listdir(sessions) if n.endswith(".toml")]
            check_equal(len(kept), 1, f"{name}: the session that keeps the work")
            csv = subprocess.run([vespad, "--csv", kept[0]], cwd=home, env=env,
                                 capture_output=True, timeout=DEADLINE)
            check_equal(csv.stdout.decode().split("\r\n")[1].split(",")[:3],
                        ["1", "1.000", "50.00"], f"{name}: the owed save in the session")
            err = proc.stderr.read().decode()
            check(f"kept in {kept[0]} (vespad --sessions)" in err,
                  f"{name}: stderr names the session: {err!r}")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)
            os.close(slave)
