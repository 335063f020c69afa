"""End-to-end cases of the key decoder and the hard copy's failure path: keys
split by a slow link, UTF-8 text at the main menu, and Ctrl+P when the file
size limit stops the append part way."""

import os
import time

from harness import *  # noqa: F401,F403

# Longer than the Esc delay (40 ms), so the terminal falls silent between
# the parts as a slow link makes it.
SLOW_LINK_PAUSE = 0.06


def check_run_goes_on(t, what):
    """The run still takes keys: L opens the load sub-menu, Enter leaves it
    and the data screen is as it was."""
    check(not os.path.exists(t.path("status")), f"vespad ended after {what}")
    t.send("Escape")  # leaves whatever a key may have opened; rings at the menu
    time.sleep(SLOW_LINK_PAUSE)  # so that L is not read as Alt+L
    t.type("L")
    t.wait_text(lambda r: r[23] == LOAD_PROMPT, f"the load sub-menu after {what}")
    t.send("Enter")
    t.wait_screen(start_screen(), f"the start screen after {what}", cursor=MAIN_CURSOR)


# Each a list of byte strings sent with a pause between them. Without the
# late tail, the O and Q of F2 arrive as letters and Q ends the run; the Q of
# Shift+F2 cut after its semicolon likewise.
SPLIT_KEYS = [
    ("Esc, pause, OQ (F2)", [b"\x1b", b"OQ"]),
    ("Esc, pause, O, pause, Q", [b"\x1b", b"O", b"Q"]),
    ("Shift+F2 cut after the semicolon", [b"\x1b[1;", b"2Q"]),
    ("Esc, pause, [1;2Q (Shift+F2)", [b"\x1b", b"[1;2Q"]),
]


@test("slow_link_keys")
def slow_link_keys(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        for name, parts in SPLIT_KEYS:
            log(name)
            for i, part in enumerate(parts):
                if i > 0:
                    time.sleep(SLOW_LINK_PAUSE)
                t.send_bytes(part)
            check_run_goes_on(t, name)
        quit_and_check(t)


# Characters whose bytes, with the eighth bit stripped, would be menu
# letters: D1 is Q (the end of the run), D3 is S (start over), C5 is E.
MENU_LETTER_BYTES = ["\u0441", "\u04c1", "\u0151", "\u2713", "\u00b5"]


@test("utf8_text_at_the_menu")
def utf8_text_at_the_menu(vespad, work):
    # In a UTF-8 locale each character is one code (the PC's, or one the
    # screen cannot show); elsewhere each byte is its own code of 128 and
    # above. Never a letter either way.
    for locale in ("C.UTF-8", "C"):
        log(f"LANG={locale}")
        sub = os.path.join(work, locale)
        os.mkdir(sub)
        with vespad_at_start(Tmux(sub), vespad, env={"LANG": locale, "LC_ALL": locale}) as t:
            for ch in MENU_LETTER_BYTES:
                t.send_bytes(ch.encode())
                check_run_goes_on(t, f"{ch!r} in {locale}")
            quit_and_check(t)


@test("hard_copy_size_limit")
def hard_copy_size_limit(vespad, work):
    # The file size limit (one block of 512 bytes) stops the append part way:
    # the bell, the file as it was, and the run goes on. SIGXFSZ is ignored
    # (as a trap in the wrapper) so the write fails instead of killing it.
    out = os.path.join(work, "vespad-print.txt")
    earlier = b"an earlier hard copy\n" * 19 + b"\f"  # 400 bytes
    with open(out, "wb") as f:
        f.write(earlier)
    page = "\n".join(start_screen()).encode()
    check(len(earlier) < 512 < len(earlier) + len(page),
          "the limit must fall inside the page for the append to fail part way")
    with vespad_at_start(Tmux(work), vespad, preamble="trap '' XFSZ\nulimit -f 1\n") as t:
        t.send("C-p")
        t.wait_bells(3, "Ctrl+P refused")
        check_equal(read_file(out), earlier, "the hard copy file after the failed append")
        check_run_goes_on(t, "the failed append")
        bells = t.bells()
        t.send("C-p")
        t.wait_bells(bells + 1, "Ctrl+P refused again")
        check_equal(read_file(out), earlier, "the hard copy file after a second try")
        quit_and_check(t)
