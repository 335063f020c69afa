"""End-to-end cases of the number cells: results blanked while Z0 is not
set, wide values kept inside their cells and borders, a number beyond the
range of a double refused, and a prompt field cleared of earlier digits."""

from harness import *  # noqa: F401,F403

ELEM_CURSOR = (61, 24)
FREQ_PROMPT_50 = "ELEMENT #1 SERIES    50.000 ohms XL  @ Freq. <.5-500mhz> : "


def enter_element(t, kind, react, freq, command="E"):
    """From the element sub-menu: the command's keys ("E", or "C1" to change
    element 1), then the type, the reactance and the frequency, back at the
    sub-menu."""
    t.type(command)
    t.wait_text(lambda r: "type?" in r[23], "the type prompt")
    t.send(kind)
    t.wait_text(lambda r: "REACTANCE" in r[23], "the reactance prompt")
    t.type(react)
    t.send("Enter")
    t.wait_text(lambda r: "@ Freq." in r[23], "the frequency prompt")
    t.type(freq)
    t.send("Enter")
    t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu again")


def element_column(rows, kind, xlxc, react, freq, value):
    """Rows with element 1's column drawn."""
    for row, text in ((7, kind), (8, xlxc), (9, react), (11, freq), (13, value)):
        rows = overlay(rows, 13, row, text)
    return rows


@test("cells_results_blank_without_z0")
def results_blank_without_z0(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L11\r50\r0\rS50\r\r")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[14].endswith("Z0 =    50.0"),
                    "load point 1 and Z0 set")
        t.send("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        enter_element(t, "s", "25", "1")
        t.wait_text(lambda r: r[19] == "|    1.000 |    50.00 |     0.00 |     1.64 |   -26.57 |"
                    "    50.00 |    25.00 |", "the results of series +25 ohms")
        # Z0 cleared (an empty entry), then the element changed: no result
        # may stay on screen as if it were current.
        t.type("\rLS\r\r")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and not r[14].strip().endswith("50.0"),
                    "Z0 cleared and the main menu again")
        t.send("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        enter_element(t, "s", "30", "1", command="C1")
        rows = start_screen()
        rows = element_column(rows, "  SERIES  ", "--- XL ---", "    30.00 ", "    1.000 ",
                              "   4.775uh")
        rows[19] = "|    1.000 |    50.00 |     0.00 |" + EMPTY_LOAD[34:]
        rows[23] = ELEM_PROMPT
        # Row 25 says why the results are blank, and how to set Z0 from here.
        rows[24] = "results need Z0: Enter, then L and S set it"
        t.wait_screen(rows, "the changed element with blank result cells", cursor=ELEM_CURSOR)
        t.send("Enter")
        quit_and_check(t)


@test("cells_wide_value")
def wide_value(vespad, work):
    # Series -0.1 ohms at 1 MHz is 1591549.4 pF: wider than its cell in pF.
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        enter_element(t, "s", "-0.1", "1")
        rows = start_screen()
        rows[23] = ELEM_PROMPT
        series = element_column(rows, "  SERIES  ", "--- XC ---", "     0.10 ", "    1.000 ",
                                "  1591.5nf")
        t.wait_screen(series, "the series element inside its cells", cursor=ELEM_CURSOR)
        enter_element(t, "p", "-0.1", "1", command="C1")
        parallel = element_column(rows, " PARALLEL ", "--- XC ---", "     0.10 ", "    1.000 ",
                                  "  1591.5nf")
        t.wait_screen(parallel, "changed to parallel: cells and borders exact",
                      cursor=ELEM_CURSOR)
        t.send("Enter")
        quit_and_check(t)


@test("cells_overflow_refused")
def overflow_refused(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("L1")
        t.wait_text(lambda r: r[19] == "| " + EMPTY_LOAD[2:], "the frequency cell opened")
        t.type("1\r1e400\r")
        # The bell, and the R cell asked again, empty: never taken as 0.
        t.wait_bells(3, "1e400 refused in the R cell")
        t.wait_text(lambda r: r[19] == "|    1.000 | " + EMPTY_LOAD[13:] and t.cursor() == (14, 20),
                    "the R cell open again")
        t.type("50\r-1e400\r")
        t.wait_bells(4, "-1e400 refused in the X cell")
        t.type("7\r")
        t.wait_text(lambda r: r[19].startswith("|    1.000 |    50.00 |     7.00 |")
                    and r[23].startswith(LOAD_PROMPT), "the load point entered")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu again")
        quit_and_check(t)


@test("cells_no_leftover_digits")
def no_leftover_digits(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.type("EEs50\r")
        t.wait_text(lambda r: r[23] == FREQ_PROMPT_50.rstrip(), "the frequency prompt")
        t.type("1234567890\r")
        t.wait_bells(3, "a frequency of 1234567890 refused")
        t.wait_text(lambda r: r[23] == FREQ_PROMPT_50.rstrip() and t.cursor() == (60, 24),
                    "the frequency prompt again, its field cleared")
        t.type("1")
        # Nothing of the long entry after the cursor, and the prompt has not
        # wrapped onto row 25, which keeps the entry's key bar.
        t.wait_text(lambda r: r[23] == FREQ_PROMPT_50 + "1" and r[24] == KEY_BAR_ENTRY,
                    "a short frequency after a long one, nothing left over")
        check_equal(t.cursor(), (61, 24), "the cursor after the one digit")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT and r[12].startswith("|  Value   |   7.958uh"),
                    "the element stored")
        t.send("Enter")
        quit_and_check(t)
