"""End-to-end cases of the terminal itself: the start screen, a session,
help, resizes, keys and sequences, the hard copy, signals, hang-ups,
suspension and running without a terminal."""

import os
import re
import select
import signal
import subprocess
import time

from harness import *  # noqa: F401,F403


@test("start_80x25")
def start_80x25(vespad, work):
    # The same screen whatever terminal description tmux is run under.
    for term in ("tmux-256color", "screen", "xterm-256color"):
        log(f"TERM={term}")
        sub = os.path.join(work, term)
        os.mkdir(sub)
        with vespad_at_start(Tmux(sub, 80, 25, term=term), vespad) as t:
            quit_and_check(t)


@test("start_100x30")
def start_100x30(vespad, work):
    t = Tmux(work, 100, 30)
    try:
        # At the top left, and nothing but blanks to the right and below.
        start_and_wait(t, vespad)
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


def session_screen():
    """The screen after load point 1 (1 MHz, 50 + j0 ohms), Z0 50 and two
    elements (series +100 ohms, parallel -100 ohms, both at 1 MHz)."""
    rows = start_screen()
    rows = overlay(rows, 17, 5, " " * 11 + "<INPUT>")
    for col, kind, xlxc, part in ((13, "  SERIES  ", "--- XL ---", "  15.915uh"),
                                  (24, " PARALLEL ", "--- XC ---", "  1591.5pf")):
        rows = overlay(rows, col, 7, kind)
        rows = overlay(rows, col, 8, xlxc)
        rows = overlay(rows, col, 9, "   100.00 ")
        rows = overlay(rows, col, 11, "    1.000 ")
        rows = overlay(rows, col, 13, part)
    rows = overlay(rows, 65, 15, "Z0 =    50.0")
    rows[19] = "|    1.000 |    50.00 |     0.00 |     5.05 |   -90.00 |   200.00 |  -100.00 |"
    return rows


@test("session")
def session(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("L")
        t.wait_text(lambda r: r[23].startswith(LOAD_PROMPT), "the load sub-menu")
        t.send("1")
        t.wait_text(lambda r: r[19] == "| " + EMPTY_LOAD[2:], "the frequency cell opened")
        for value, cell in (("1", "|    1.000 |"), ("50", "|    1.000 |    50.00 |"),
                            ("0", "|    1.000 |    50.00 |     0.00 |")):
            t.type(value)
            t.send("Enter")
            t.wait_text(lambda r, c=cell: r[19].startswith(c), f"the load cells {cell}")
        t.send("S")
        t.wait_text(lambda r: r[23].startswith("Z0 for VSWR calculation:"), "the Z0 prompt")
        t.type("50")
        t.send("Enter")
        t.wait_text(lambda r: r[14].endswith("Z0 =    50.0"), "the Z0 display")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu again")

        t.send("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        for kind, react in (("s", "100"), ("p", "-100")):
            t.send("E")
            t.wait_text(lambda r: "type?" in r[23], "the type prompt")
            t.send(kind)
            t.wait_text(lambda r: "REACTANCE" in r[23], "the reactance prompt")
            t.type(react)
            t.send("Enter")
            t.wait_text(lambda r: "@ Freq." in r[23], "the frequency prompt")
            t.type("1")
            t.send("Enter")
            t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu again")
        t.send("Enter")
        t.wait_screen(session_screen(), "the results of the session", cursor=MAIN_CURSOR)

        quit_and_check(t)


@test("typeahead")
def typeahead(vespad, work):
    # The same session typed in one go, faster than the program can follow.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L11\r50\r0\rS50\r\rEEs100\r1\rEp-100\r1\r\r")
        t.wait_screen(session_screen(), "the results of the session", cursor=MAIN_CURSOR)
        t.send("Enter")
        check_terminal_given_back(t, t.wait_status(), 0)


def help_page_check(locale_legend):
    def probe(rows):
        return rows[24] == locale_legend and "Page 1 of 11" in rows[0]

    return probe


@test("help")
def help_and_back(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        # Something on the screen besides the frame, so that a restore that
        # redraws the frame alone would show.
        t.type("L1100\r50\r0\r\r")
        t.wait_text(lambda r: r[19].startswith("|  100.000 |    50.00 |     0.00 |"),
                    "load point 1")
        # Without Z0, row 25 says results need it until the next key, R.
        before = t.capture()[:24] + [KEY_BAR]
        check_equal(t.cursor(), MAIN_CURSOR, "cursor at the main menu")
        t.send("R")
        t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1 with its legend")
        check_equal(t.info("cursor_flag")["cursor_flag"], "0", "cursor hidden in the help")
        for key, page in (("PageDown", 2), ("Down", 3), ("Enter", 4), ("Enter", 5), ("Enter", 6),
                          ("Enter", 7), ("Enter", 8), ("Enter", 9), ("Enter", 10), ("Enter", 11), ("Enter", 11),
                          ("Up", 10), ("Up", 9),
                          ("Up", 8),
                          ("Up", 7), ("PageUp", 6),
                          ("Up", 5), ("Up", 4), ("PageUp", 3), ("Up", 2), ("Up", 1),
                          ("PageUp", 1)):
            t.send(key)
            t.wait_text(lambda r, p=page: f"Page {p} of 11" in r[0] and r[24] == HELP_LEGEND_UTF8,
                        f"help page {page} after {key}")
        t.send("Escape")
        t.wait_screen(before, "the data screen back as it was", cursor=MAIN_CURSOR)
        check_equal(t.info("cursor_flag")["cursor_flag"], "1", "cursor visible after the help")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)


@test("ascii_glyphs")
def ascii_glyphs(vespad, work):
    # Outside a UTF-8 locale the PC's arrows have ASCII stand-ins.
    t = Tmux(work)
    try:
        t.start_vespad(vespad, env={"LANG": "C", "LC_ALL": "C"})
        t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
        t.send("R")
        t.wait_text(help_page_check(HELP_LEGEND_ASCII), "help page 1 with an ASCII legend")
        t.send("Escape")
        t.wait_screen(start_screen(), "the data screen back", cursor=MAIN_CURSOR)
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("resize")
def resize(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.resize(60, 20)

        def notice(rows):
            text = " ".join(rows)
            return "80" in text and "25" in text and "60" in text and "20" in text

        t.wait_text(notice, "a notice of the size needed and the size there is")
        shown = t.capture()
        # A key pressed blind is not obeyed: "q" would end the run, "x" would
        # ring (counted below).
        t.send("q")
        t.send("x")
        t.resize(59, 20)
        t.wait_text(lambda r: "59" in " ".join(r), "the notice brought up to date")
        t.resize(60, 20)
        t.wait_text(lambda r: r == shown, "the notice as it was")
        check(not os.path.exists(t.path("status")), "vespad ended while the terminal was small")
        t.resize(80, 25)
        t.wait_screen(start_screen(), "the whole screen redrawn", cursor=MAIN_CURSOR)
        t.send("x")
        t.wait_bells(3, "x after the terminal grew back, none for the keys before")
        # Growing further keeps the screen at the top left.
        t.resize(100, 30)
        t.wait_screen(start_screen(), "the screen at the top left of 100x30", cursor=MAIN_CURSOR)
        t.resize(80, 25)
        t.wait_screen(start_screen(), "the screen at 80x25 again", cursor=MAIN_CURSOR)
        check(not os.path.exists(t.path("status")), "vespad ended")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)


@test("extended_keys")
def extended_keys(vespad, work):
    # The keys as tmux sends them from a real keyboard. An extended key
    # reaches the main menu as two codes, 0 (not a menu key: the bell and the
    # prompt again) and its scan code, acted on like the letter of that code.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("IC")  # Ins: 0, then 82 = R opens the help
        t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1 after Ins")
        t.wait_bells(3, "the 0 of Ins")
        t.send("Escape")
        t.wait_screen(start_screen(), "the data screen after Esc", cursor=MAIN_CURSOR)
        t.wait_bells(4, "the prompt after the help")
        bells = 4
        # Each a key the menu does not list, once or twice over, or start-over.
        # (Text of bytes of 128 and above: cases_keys.utf8_text_at_the_menu.)
        # F1 opens the help; the prompt rings when it comes back.
        t.send("F1")
        t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1 after F1")
        t.send("Escape")
        bells += 1
        t.wait_bells(bells, "the prompt after the help of F1")
        t.wait_screen(start_screen(), "the start screen after F1's help", cursor=MAIN_CURSOR)
        for key, rings in (("DC", 3), ("Home", 2), ("End", 2), ("Left", 2),
                           ("F12", 2), ("M-x", 1), ("Escape", 1), ("C-@", 2), ("BSpace", 1)):
            t.send(key)
            bells += rings
            t.wait_bells(bells, key)
            t.wait_screen(start_screen(), f"the start screen after {key}", cursor=MAIN_CURSOR)
        t.send("End")  # 0 and 79 = O: not the run's end
        t.send("NPage")  # 0 and 81 = Q: the end
        check_terminal_given_back(t, t.wait_status(), 0)
        check_equal(t.bells(), bells + 3, "bells of End and PgDn")


@test("line_editor_keys")
def line_editor_keys(vespad, work):
    # Backspace as DEL (what tmux sends for the key) and as Ctrl+H, and the
    # keys the editor drops, in a load point's cells.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L1")
        t.type("129")
        t.send("BSpace")
        t.wait_text(lambda r: r[19].startswith("| 12 "), "12 after Backspace")
        t.type("h")  # never typed
        t.send("Left", "F5", "Tab")  # dropped while the entry is not full
        t.type("5")
        t.send("Enter")
        t.wait_text(lambda r: r[19].startswith("|  125.000 |"), "the frequency 125")
        t.type("77")
        t.send("C-h")
        t.wait_text(lambda r: r[19].startswith("|  125.000 | 7 "), "7 after Ctrl+H")
        t.send("C-h", "C-h")  # once more than there is: nothing
        t.type("50")
        t.send("C-m")
        t.wait_text(lambda r: r[19].startswith("|  125.000 |    50.00 |"), "R 50")
        t.type("-1e3")
        t.send("Enter")
        t.wait_text(lambda r: r[19].startswith("|  125.000 |    50.00 | -1000.00 |"), "X -1000")
        t.wait_text(lambda r: r[23].startswith(LOAD_PROMPT), "the load sub-menu again")
        t.wait_bells(2, "nothing rang in the entry")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        quit_and_check(t)


UNKNOWN_SEQUENCES = [
    ("Shift+F2", b"\x1b[1;2Q"),
    ("Shift+F4", b"\x1b[1;2S"),
    ("Shift+Tab", b"\x1b[Z"),
    ("Ctrl+Right", b"\x1b[1;5C"),
    ("Ctrl+Shift+F5", b"\x1b[15;6~"),
    ("kitty q", b"\x1b[113;5u"),
    ("SS3 unknown", b"\x1bOz"),
    ("SGR mouse press", b"\x1b[<0;10;5M"),
    ("SGR mouse release", b"\x1b[<0;10;5m"),
    ("focus in", b"\x1b[I"),
]

# A paste at a menu is no key: it rings once, whatever it holds (an empty one
# too: the user pasted, and nothing took it), and a pasted Q or Enter never
# ends the run.
MENU_PASTES = [
    ("empty bracketed paste", b"\x1b[200~\x1b[201~"),
    ("bracketed paste of Q Enter S", b"\x1b[200~Q\rS\x1b[201~"),
]


@test("unknown_sequences")
def unknown_sequences(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        bells = 2
        cases = [(name, data, 0) for name, data in UNKNOWN_SEQUENCES]
        cases += [(name, data, 1) for name, data in MENU_PASTES]
        for name, data, rings in cases:
            t.send_bytes(data)
            bells += rings
            # A key the main menu does not list: it rings once and shows the
            # prompt again. Had any byte of the sequence reached the menu as a
            # key there would be more bells, a new start or the end of the run.
            t.send("x")
            bells += 1
            t.wait_bells(bells, f"{name} ({data!r}) then x")
            t.wait_screen(start_screen(), f"the screen unchanged after {name}", cursor=MAIN_CURSOR)
            check(not os.path.exists(t.path("status")), f"vespad ended after {name}")
        quit_and_check(t)


def hard_copies(path):
    data = read_file(path)
    if data is None:
        return []
    text = data.decode("utf-8")
    check(text.endswith("\f"), f"the hard copy file does not end with a form feed: {text[-40:]!r}")
    return [page.split("\n")[:-1] for page in text.split("\f")[:-1]]


def copies_written(path, n):
    """True once `path` holds n whole hard copies: an append may be half way
    when the file is looked at."""
    return (read_file(path) or b"").endswith(b"\f") and len(hard_copies(path)) == n


@test("print_screen")
def print_screen(vespad, work):
    t = Tmux(work)
    out = os.path.join(work, "vespad-print.txt")
    try:
        start_and_wait(t, vespad)
        t.send("C-p")
        t.send("x")  # Ctrl+P never reaches the menu: only x rings
        t.wait_bells(3, "Ctrl+P then x")
        t.wait_screen(start_screen(), "the screen unchanged by Ctrl+P", cursor=MAIN_CURSOR)
        copies = hard_copies(out)
        check_equal(len(copies), 1, "hard copies after one Ctrl+P")
        check_hard_copy(copies[0], start_screen(), "the hard copy of the start screen")
        check_equal(os.stat(out).st_mode & 0o777, 0o644, "mode of the new file")

        t.send("R")
        t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1")
        help_rows = t.capture()
        t.send("C-p")
        wait_for("the second hard copy", lambda: copies_written(out, 2))
        second = hard_copies(out)[1]
        check_hard_copy(second, help_rows, "the hard copy of help page 1")
        t.send("Escape")
        t.wait_screen(start_screen(), "the data screen back", cursor=MAIN_CURSOR)

        # In the middle of an entry: the entry goes on as if nothing happened.
        t.type("L112")
        entry_rows = t.wait_text(lambda r: r[19].startswith("| 12 "), "12 typed in a load cell")
        t.send("C-p")
        wait_for("the third hard copy", lambda: copies_written(out, 3))
        check_hard_copy(hard_copies(out)[2], entry_rows, "the hard copy during the entry")
        t.type("5\r50\r\r\r")
        t.wait_text(lambda r: r[19].startswith("|  125.000 |    50.00 |     0.00 |")
                    and r[23] == MAIN_PROMPT, "the load point entered")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
        check_equal(len(hard_copies(out)), 3, "hard copies in the end")
    finally:
        t.kill_server()


@test("print_screen_symlink")
def print_screen_symlink(vespad, work):
    t = Tmux(work)
    out = os.path.join(work, "vespad-print.txt")
    target = os.path.join(work, "target.txt")
    try:
        start_and_wait(t, vespad)
        # A dangling link: following it would create the target.
        os.symlink(target, out)
        t.send("C-p")
        t.send("x")
        t.wait_bells(4, "Ctrl+P refused (a bell) then x")
        check(not os.path.exists(target), "Ctrl+P created the target of a symbolic link")
        # A link to a file: following it would append to the file.
        with open(target, "w") as f:
            f.write("keep me\n")
        t.send("C-p")
        t.send("x")
        t.wait_bells(6, "Ctrl+P refused again then x")
        check_equal(read_file(target), b"keep me\n", "the link's target")
        check(os.path.islink(out), "the link was replaced")
        t.wait_screen(start_screen(), "the screen unchanged", cursor=MAIN_CURSOR)
        t.send("q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("quit_keys")
def quit_keys(vespad, work):
    # Enter as CR, as LF (Ctrl+J) and from the keypad.
    for key in ("Q", "q", "Enter", "C-j", "KPEnter", "NPage"):
        log(f"key {key}")
        sub = os.path.join(work, key)
        os.mkdir(sub)
        with vespad_at_start(Tmux(sub), vespad) as t:
            t.send(key)
            check_terminal_given_back(t, t.wait_status(), 0)


@test("signals")
def signals(vespad, work):
    # Each gives the terminal back, then ends the run by the signal itself;
    # the crash signals too (sent here from outside, as a fault would raise them).
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT, signal.SIGSEGV,
                signal.SIGABRT):
        log(sig.name)
        sub = os.path.join(work, sig.name)
        os.mkdir(sub)
        t = Tmux(sub)
        try:
            # A sanitizer build leaves the crash signals to vespad's handler.
            start_and_wait(t, vespad, env={"ASAN_OPTIONS": "handle_segv=0:handle_abort=0"})
            os.kill(t.vespad_pid(), sig)
            check_terminal_given_back(t, t.wait_status(), 128 + sig)
        finally:
            t.kill_server()


@test("ctrl_c")
def ctrl_c(vespad, work):
    # Typed at the main menu and inside an entry, Ctrl+C (and Ctrl+\) end the
    # run at once.
    for key, before, sig in (("C-c", "", signal.SIGINT), ("C-c", "L112", signal.SIGINT),
                             ("C-\\", "", signal.SIGQUIT)):
        log(f"{before} {key}")
        sub = os.path.join(work, f"{key}{before}".replace("\\", "bs"))
        os.mkdir(sub)
        with vespad_at_start(Tmux(sub), vespad) as t:
            if before:
                t.type(before)
                t.wait_text(lambda r: r[19].startswith("| 12 "), "the entry begun")
            t.send(key)
            check_terminal_given_back(t, t.wait_status(), 128 + sig)


@test("ctrl_s")
def ctrl_s(vespad, work):
    # Ctrl+S is a key, not flow control: the output goes on.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("C-s")  # not a main menu key: the prompt again, with the bell
        t.send("x")
        t.wait_bells(4, "Ctrl+S then x, both rung by the main menu")
        t.wait_screen(start_screen(), "the screen unchanged", cursor=MAIN_CURSOR)
        t.send("R")
        t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1: the output did not stop")
        t.send("Escape")
        t.wait_screen(start_screen(), "the data screen back", cursor=MAIN_CURSOR)
        quit_and_check(t)


def hang_up(vespad, work, how, wrapper, preamble="", status=None):
    """Starts vespad, hangs up its terminal by `how`, and checks that vespad
    ends within moments, with `status` when one is given."""
    t = Tmux(work)
    pid = None
    try:
        t.start_vespad(vespad, wrapper=wrapper, preamble=preamble)
        t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
        pid = t.vespad_pid()
        check(not process_gone(pid), "vespad is not running")
        how(t)
        wait_for(f"vespad (pid {pid}) to end after the hang-up",
                 lambda: process_gone(pid), deadline=GONE_DEADLINE)
        if status is not None:
            check_equal(t.wait_status(), status, "exit status after the hang-up")
    finally:
        t.kill_server()
        if pid is not None and not process_gone(pid):
            os.kill(pid, signal.SIGKILL)


@test("hangup")
def hangup(vespad, work):
    # vespad itself is the pane's process, the first to hear of the hang-up.
    log("vespad as the pane's process, the pane killed")
    os.mkdir(os.path.join(work, "exec"))
    hang_up(vespad, os.path.join(work, "exec"), lambda t: t.tmux("kill-pane", "-t", "e2e"),
            EXEC_WRAPPER)
    # Under a shell that is the session leader and outlives the hang-up: the
    # kernel signals only the shell, and vespad learns of the hang-up from
    # its reads alone, which end the run with status 1.
    log("vespad under a shell, the window killed")
    os.mkdir(os.path.join(work, "shell"))
    hang_up(vespad, os.path.join(work, "shell"), lambda t: t.tmux("kill-window", "-t", "e2e"),
            WRAPPER, preamble="trap : HUP\n", status=1)


@test("hangup_ignored")
def hangup_ignored(vespad, work):
    # With SIGHUP ignored only the failing reads tell that the terminal is
    # gone: the run ends as when the terminal goes away, with status 1.
    hang_up(vespad, work, lambda t: t.kill_server(), WRAPPER, preamble="trap '' HUP\n",
            status=1)


def start_shell(t):
    """An interactive bash with job control in the pane, at its prompt."""
    t.start("bash --norc --noprofile -i")
    t.type("PS1='E2E''$ '")
    t.send("Enter")
    t.wait_text(lambda r: any(x.startswith("E2E$") for x in r), "the shell's prompt")
    t.type("stty -g > stty.before")
    t.send("Enter")
    wait_for("stty.before", lambda: read_text(t.path("stty.before")))


def at_prompt(rows):
    text = [x for x in rows if x]
    return bool(text) and text[-1] == "E2E$"


def shell_runs_vespad(t, vespad):
    """Starts vespad from the shell as a job of its own, with a load point
    entered so that a redraw of the frame alone would show; returns the
    screen and vespad's pid."""
    t.type(f"sh -c 'echo $$ > vespad.pid; exec \"$0\"' '{vespad}'")
    t.send("Enter")
    t.wait_screen(start_screen(), "the start screen", cursor=MAIN_CURSOR)
    t.type("L1100\r50\r0\r\r")
    rows = t.wait_text(lambda r: r[19].startswith("|  100.000 |    50.00 |     0.00 |")
                       and r[23] == MAIN_PROMPT, "load point 1")
    return rows, t.vespad_pid()


def shell_ends_vespad(t, screen):
    # Keys work again, and the run ends normally, the terminal as it was.
    t.send("R")
    t.wait_text(help_page_check(HELP_LEGEND_UTF8), "help page 1 after fg")
    t.send("Escape")
    # The notice that results need Z0 went at R, the next key.
    t.wait_screen(screen[:24] + [KEY_BAR], "the data screen after the help", cursor=MAIN_CURSOR)
    t.send("Q")
    t.wait_text(at_prompt, "the shell's prompt at the end")
    t.type("echo status=$?; stty -g > stty.after")
    t.send("Enter")
    t.wait_text(lambda r: "status=0" in r, "status=0 from the shell")
    wait_for("stty.after", lambda: read_text(t.path("stty.after")))
    check_equal(read_text(t.path("stty.after")), read_text(t.path("stty.before")),
                "the terminal's modes after the run")


@test("suspend")
def suspend(vespad, work):
    # Ctrl+Z: the shell gets its terminal back; fg brings the whole screen back.
    t = Tmux(work)
    try:
        start_shell(t)
        screen, _ = shell_runs_vespad(t, vespad)
        t.send("C-z")
        t.wait_text(lambda r: at_prompt(r) and any("Stopped" in x for x in r),
                    "the shell's prompt with vespad stopped")
        rows = t.capture()
        check(not any("VESPAD" in x for x in rows), "the data screen is still shown")
        modes = t.modes()
        check_equal((modes["alternate_on"], modes["cursor_flag"]), ("0", "1"),
                    "alternate screen and cursor while stopped")
        t.type("stty -g > stty.stopped")
        t.send("Enter")
        wait_for("stty.stopped", lambda: read_text(t.path("stty.stopped")))
        check_equal(read_text(t.path("stty.stopped")), read_text(t.path("stty.before")),
                    "the terminal's modes while vespad is stopped")
        t.type("fg")
        t.send("Enter")
        t.wait_screen(screen, "the data screen back after fg", cursor=MAIN_CURSOR)
        shell_ends_vespad(t, screen)
    finally:
        t.kill_server()


@test("stop_and_continue")
def stop_and_continue(vespad, work):
    # Stopped from outside (SIGSTOP cannot be caught), the shell takes the
    # terminal and resets its modes; continued with fg, vespad must take the
    # terminal again and redraw the whole screen.
    t = Tmux(work)
    try:
        start_shell(t)
        screen, pid = shell_runs_vespad(t, vespad)
        os.kill(pid, signal.SIGSTOP)
        t.wait_text(lambda r: at_prompt(r) and any("Stopped" in x for x in r),
                    "the shell's prompt with vespad stopped")
        t.type("clear; fg")
        t.send("Enter")
        t.wait_screen(screen, "the data screen back after fg", cursor=MAIN_CURSOR)
        shell_ends_vespad(t, screen)
    finally:
        t.kill_server()


@test("no_terminal", needs_tmux=False)
def no_terminal(vespad, work):
    base = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    base.update(LANG="C.UTF-8", TERM="xterm-256color")
    no_term = {k: v for k, v in base.items() if k != "TERM"}
    cases = [
        # name, stdin is a terminal, stdout is a terminal, environment
        ("stdin /dev/null", False, True, base),
        ("stdout a pipe", True, False, base),
        ("neither a terminal", False, False, base),
        ("TERM unset", True, True, no_term),
        ("TERM empty", True, True, dict(base, TERM="")),
        ("TERM dumb", True, True, dict(base, TERM="dumb")),
        ("TERM unknown", True, True, dict(base, TERM="nonexistent-xyz")),
    ]
    for name, in_tty, out_tty, env in cases:
        log(name)
        master, slave = open_pty()
        devnull = os.open(os.devnull, os.O_RDONLY)
        try:
            stdin = slave if in_tty else devnull
            stdout = slave if out_tty else subprocess.PIPE
            status, out, err, on_tty = run_without_tmux(vespad, stdin, stdout, env, master)
        finally:
            os.close(devnull)
            os.close(slave)
            os.close(master)
        check_equal(status, 1, f"{name}: exit status")
        text = err.decode("utf-8", "replace")
        check(text.startswith("vespad: ") and text.endswith("\n") and text.count("\n") == 1,
              f"{name}: expected one line on stderr starting with 'vespad: ', got {text!r}")
        check(b"\x1b" not in err, f"{name}: an escape sequence on stderr")
        check(not out, f"{name}: vespad wrote {out!r} to stdout")
        check(not on_tty, f"{name}: vespad wrote {on_tty!r} to the terminal")
        log(f"  {text.strip()}")

    # The control: the same harness with a usable terminal starts the program.
    log("a usable terminal")
    master, slave = open_pty()
    proc = subprocess.Popen([vespad], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            env=base, start_new_session=True)
    os.close(slave)
    got = b""
    try:
        def probe():
            nonlocal got
            while select.select([master], [], [], 0)[0]:
                try:
                    chunk = os.read(master, 4096)
                except OSError as e:
                    if e.errno == errno.EIO:
                        return True
                    raise
                if not chunk:
                    return True
                got += chunk
            return b"TRIAL & ERROR" in got

        wait_for("the start screen on a pseudo-terminal", probe,
                 on_timeout=lambda: f"got {got[-200:]!r}")
        os.write(master, b"q")
        try:
            status = proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("vespad did not end after q")
        check_equal(status, 0, "exit status after q")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)


# ---------------------------------------------------------------------------
