"""The details page's second page: PgDn and PgUp on the page, Ctrl+P copying
the page shown, and --print --page=details printing every page."""

import os

from harness import *  # noqa: F401,F403
from cases_files import NETWORK, run, write


def printed_pages(vespad, work):
    status, out, err = run(vespad, work, "--print", "--page=details", "net.toml")
    check_equal((status, err), (0, ""), "--print --page=details: status and stderr")
    pages = out.decode().split("\f")
    check_equal(len(pages), 4, "three pages, each ended by a form feed")
    check_equal(pages[3], "", "nothing after the third page")
    return [p.split("\n") for p in pages[:2]]


@test("details_second_page")
def details_second_page(vespad, work):
    write(work, "net.toml", NETWORK)
    first, second = printed_pages(vespad, work)
    check(first[0].endswith("page 1 of 3") and second[0].endswith("page 2 of 3"),
          f"the pages say which they are: {first[0]!r}, {second[0]!r}")
    # By hand: point 1 (50 + j10 behind 40 in series and -100 across) has an
    # input of 100 ohms, a load current (1 - j) times the input's and a load
    # voltage (1 - j)(50 + j10) / 100 times the input's.
    check_equal(second[4].split()[2:], ["-45.00\u00b0", "-23.20\u00b0"], "the current phases")
    check_equal(second[5].split()[2:], ["-33.69\u00b0", "-63.43\u00b0"], "the voltage phases")
    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        before = t.wait_text(lambda r: r[1] == "net.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F3")
        t.wait_text(lambda r: r[0].endswith("page 1 of 3") and "PgDn  F2" in r[24], "page 1")
        t.send("NPage")
        rows = t.wait_text(lambda r: r[0].endswith("page 2 of 3") and "PgUp PgDn" in r[24],
                           "page 2 after PgDn")
        check_equal(rows[:23], [r.rstrip() for r in second[:23]], "page 2 as --print shows it")
        t.send("C-p")
        out = os.path.join(work, "vespad-print.txt")
        wait_for("the hard copy", lambda: (read_file(out) or b"").endswith(b"\f"))
        copy = read_file(out).decode().split("\n")
        check_equal(copy[:24], second[:24], "Ctrl+P copies the page shown, page 2")
        # PgDn on the last page stays there; PgUp turns back.
        t.send("NPage")
        t.wait_text(lambda r: r[0].endswith("page 3 of 3"), "page 3 after PgDn")
        t.send("NPage")
        t.send("PPage")
        t.send("PPage")
        rows = t.wait_text(lambda r: r[0].endswith("page 1 of 3"), "page 1 after PgUp")
        check_equal(rows[:23], [r.rstrip() for r in first[:23]], "page 1 as --print shows it")
        t.send("Escape")
        t.wait_screen(before, "the data screen as it was", cursor=MAIN_CURSOR)
        quit_and_check(t)
