"""End-to-end cases of row 25, the status line: the key bar, the notices
and their going at the next key, the hard copy's dated footer, F1 from the
sub-menus, and the label's characters."""

import os
import re

from harness import *  # noqa: F401,F403

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(vespad VERSION (\S+)", f.read()).group(1)


def copies_in(path):
    """The hard copies appended to `path`, each a list of its 25 lines."""
    data = read_file(path)
    if data is None:
        return []
    text = data.decode("utf-8")
    check(text.endswith("\f"), f"the hard copy file does not end with a form feed: {text[-40:]!r}")
    return [page.split("\n")[:-1] for page in text.split("\f")[:-1]]


def wait_copies(path, n, what):
    """Waits for n whole hard copies in `path` (an append may be half way)."""
    wait_for(what, lambda: (read_file(path) or b"").endswith(b"\f") and len(copies_in(path)) == n)
    return copies_in(path)


@test("status_refusal_notice")
def status_refusal_notice(vespad, work):
    # A refused value says on row 25 what is allowed, with the bell, until
    # the next key; then the key bar of the entry is back.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L1")
        t.wait_text(lambda r: r[24] == KEY_BAR_ENTRY, "the entry's key bar in the load cell")
        t.type("600\r")
        t.wait_bells(3, "the refusal of 600 MHz")
        t.wait_text(lambda r: r[24] == "frequency must be 0.5 to 500 MHz", "the refusal's notice")
        t.type("1")
        t.wait_text(lambda r: r[24] == KEY_BAR_ENTRY and r[19].startswith("| 1 "),
                    "the notice gone at the next key")
        t.type("\r0.001\r")
        t.wait_text(lambda r: r[24] == "R must be 0.01 to 10000 ohms", "the refusal of R")
        t.type("50\r0\r\r")
        # No Z0 yet: back at the main menu, row 25 says what the results need.
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == "results need Z0: L then S sets it",
                    "the notice that results need Z0")
        t.send("x")
        t.wait_text(lambda r: r[24] == KEY_BAR, "the key bar after the next key")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)


@test("status_hard_copy_dated")
def status_hard_copy_dated(vespad, work):
    # SOURCE_DATE_EPOCH fixes the date of the hard copy's row 25.
    t = Tmux(work)
    out = os.path.join(work, "vespad-print.txt")
    try:
        start_and_wait(t, vespad, env={"SOURCE_DATE_EPOCH": "1000000000"})
        t.send("C-p")
        t.wait_text(lambda r: r[24] == "hard copy appended to vespad-print.txt",
                    "the notice of the hard copy")
        copies = copies_in(out)
        check_equal(len(copies), 1, "hard copies after one Ctrl+P")
        check_equal(copies[0][:24], start_screen()[:24], "rows 1 to 24 of the hard copy")
        check_equal(copies[0][24],
                    f"vespad {project_version()} \u00b7 no file \u00b7 2001-09-09 01:46 UTC",
                    "row 25 of the hard copy")
        t.send("x")
        t.wait_screen(start_screen(), "the key bar back after the next key", cursor=MAIN_CURSOR)

        # A hard copy that cannot be written says why; the run goes on.
        os.chmod(out, 0o444)
        if os.access(out, os.W_OK):
            log("running as a user who may write anyway: the failure is not tried")
        else:
            t.send("C-p")
            t.wait_text(lambda r: r[24] == "hard copy not written: vespad-print.txt: Permission denied",
                        "the notice of the failed hard copy")
            check_equal(len(copies_in(out)), 1, "hard copies after the failure")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("status_f1_from_elements")
def status_f1_from_elements(vespad, work):
    # F1 at the element sub-menu opens the help; Esc returns to that menu.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("EEs100\r1\r")
        before = t.wait_text(lambda r: r[23] == ELEM_PROMPT and r[6].startswith("| Ser/Par  |  SERIES"),
                             "the element sub-menu with one element")
        t.send("F1")
        t.wait_text(lambda r: "Page 1 of 11" in r[0] and r[24] == HELP_LEGEND_UTF8, "help page 1")
        t.send("PageDown")
        t.wait_text(lambda r: "Page 2 of 11" in r[0], "help page 2")
        t.send("Escape")
        t.wait_screen(before, "the element sub-menu as it was", cursor=(61, 24))
        # The sub-menu goes on: another element.
        t.type("Ep-50\r1\r")
        t.wait_text(lambda r: r[6].startswith("| Ser/Par  |  SERIES  | PARALLEL"), "element 2")
        t.send("Enter")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)


def z0_cleared_then_element_changed(t):
    """A network with Z0 50 and its results, then Z0 cleared and element 1
    changed; returns the screen at the element sub-menu."""
    t.type("L1" "1\r" "50\r" "0\r" "S50\r" "\r" "EEs100\r1\r")
    t.wait_text(lambda r: r[19][33:].startswith("|     "), "the results with Z0 set")
    t.type("\rLS0\r\r")
    t.type("EC1s200\r1\r")
    return t.wait_text(lambda r: r[23] == ELEM_PROMPT and r[8].startswith("|  React.  |   200.00"),
                       "element 1 changed")


@test("status_z0_cleared_notice")
def status_z0_cleared_notice(vespad, work):
    # Z0 cleared, then an element changed: row 25 says results need Z0 and
    # which keys set it from the element sub-menu.
    with vespad_at_start(Tmux(work), vespad) as t:
        z0_cleared_then_element_changed(t)
        t.wait_text(lambda r: r[24] == "results need Z0: Enter, then L and S set it",
                    "the notice that results need Z0")


@test("status_z0_cleared_blanks_results")
def status_z0_cleared_blanks_results(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        rows = z0_cleared_then_element_changed(t)
        check_equal(rows[19][33:], "|          |          |          |          |",
                    "the result cells of load point 1 with Z0 cleared")
        check_equal(rows[24], "results need Z0: Enter, then L and S set it", "row 25")


@test("status_label_mu_coil")
def status_label_mu_coil(vespad, work):
    # "µH coil" typed as UTF-8 is shown and printed as itself.
    t = Tmux(work)
    out = os.path.join(work, "vespad-print.txt")
    try:
        start_and_wait(t, vespad)
        t.type("LL")
        t.send_bytes("\u00b5H coil".encode())
        t.type("\r")
        t.wait_text(lambda r: r[2] == "LABEL: \u00b5H coil", "the label on row 3")
        t.send("C-p")
        copies = wait_copies(out, 1, "the hard copy")
        check_equal(copies[0][2], "LABEL: \u00b5H coil", "the label in the hard copy")
        t.type("\r")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


# ---------------------------------------------------------------------------
# Pastes as a terminal makes them: tmux's paste-buffer -p marks the text
# because vespad switched bracketed paste on.


def paste(t, text):
    t.tmux("set-buffer", "-b", "e2e", text)
    t.tmux("paste-buffer", "-p", "-b", "e2e", "-t", "e2e")


@test("status_paste_at_main_menu")
def status_paste_at_main_menu(vespad, work):
    # "50" and a line break: typed, 5 would ring, 0 ring, Enter end the run.
    with vespad_at_start(Tmux(work), vespad) as t:
        paste(t, "50\n")
        t.wait_bells(3, "a paste at the main menu rings once")
        t.wait_screen(start_screen(), "the screen after the paste", cursor=MAIN_CURSOR)
        check(not os.path.exists(t.path("status")), "the paste ended the run")
        t.send("x")
        t.wait_bells(4, "the main menu goes on: x rings")
        quit_and_check(t)


@test("status_paste_two_line_label")
def status_paste_two_line_label(vespad, work):
    # Had the line break ended the label, "1" would start load point 1 again
    # and wipe it.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L11\r50\r0\r")
        point = "|    1.000 |    50.00 |     0.00 |"
        t.wait_text(lambda r: r[19].startswith(point) and r[23].startswith("ENTER/CHANGE Load"),
                    "load point 1 at the load sub-menu")
        t.type("L")
        t.wait_text(lambda r: r[23].startswith("LABEL: up to 72 characters"), "the label entry")
        bells = t.bells()
        paste(t, "Tower 2\n1\n")
        t.wait_text(lambda r: r[2] == "LABEL: Tower 2", "the first line of the paste typed")
        t.type("!")
        rows = t.wait_text(lambda r: r[2] == "LABEL: Tower 2!", "the label entry goes on")
        check(rows[23].startswith("LABEL: up to 72 characters"), "the paste ended the label entry")
        check(rows[19].startswith(point), f"load point 1 touched by the paste: {rows[19]!r}")
        t.send("Enter")
        rows = t.wait_text(lambda r: r[23].startswith("ENTER/CHANGE Load"), "the label kept")
        check_equal(rows[2], "LABEL: Tower 2!", "the label after Enter")
        check(rows[19].startswith(point), f"load point 1 after the label: {rows[19]!r}")
        check_equal(t.bells(), bells, "bells in the label entry")
        t.send("Enter")
        quit_and_check(t)
