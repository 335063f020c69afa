"""End-to-end cases of what an entry makes of what was typed or pasted: the
minus sign of typeset text, a pasted row of values, a pasted value too long
for its cell."""

from harness import *  # noqa: F401,F403


def paste(t, text):
    """Pastes `text` into the pane as a terminal does (bracketed)."""
    t.tmux("set-buffer", "-b", "e2e", text)
    t.tmux("paste-buffer", "-p", "-b", "e2e", "-t", "e2e")


def cells(r, point):
    """The frequency, R and X cells of load point `point` on the screen."""
    return r[18 + point][:34]


@test("entries_unicode_minus_typed_and_pasted")
def unicode_minus(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("L")
        t.wait_text(lambda r: r[23] == LOAD_PROMPT, "the load sub-menu")
        # Typed: the minus sign U+2212, as a typeset page has it.
        t.type("11\r50\r\u221235\r")
        t.wait_text(lambda r: cells(r, 1) == "|    1.000 |    50.00 |   -35.00 |",
                    "X of -35 typed with the minus sign")
        # Pasted: an en dash, and the figure dash, as spreadsheets give them.
        t.type("2")
        paste(t, "1.5")
        t.type("\r")
        paste(t, "20")
        t.type("\r")
        paste(t, "\u201338")
        t.type("\r")
        t.wait_text(lambda r: cells(r, 2) == "|    1.500 |    20.00 |   -38.00 |",
                    "X of -38 pasted with the en dash")
        t.type("3")
        paste(t, "2\t30\t\u20127.5")
        t.type("\r")
        t.wait_text(lambda r: cells(r, 3) == "|    2.000 |    30.00 |    -7.50 |",
                    "X of -7.5 pasted with the figure dash")
        t.type("\rq")
        check_terminal_given_back(t, t.wait_status(), 0)


@test("entries_pasted_row")
def pasted_row(vespad, work):
    with vespad_at_start(Tmux(work), vespad) as t:
        t.send("L")
        t.wait_text(lambda r: r[23] == LOAD_PROMPT, "the load sub-menu")
        # A row of three cells at a load point's frequency fills the point.
        t.type("1")
        paste(t, "0.990\t21.5\t-38")
        t.wait_text(lambda r: cells(r, 1) == "|    0.990 |    21.50 | -38      |",
                    "frequency and R entered, X waiting for Enter")
        t.type("\r")
        t.wait_text(lambda r: cells(r, 1) == "|    0.990 |    21.50 |   -38.00 |"
                    and r[23] == LOAD_PROMPT, "the pasted row entered")
        # A value too long for its cell is refused whole, never cut into
        # another number, and the rest of its paste is dropped.
        t.type("2")
        paste(t, "0.99021544\t5\t6")
        t.wait_text(lambda r: r[24] == "pasted value longer than 7 characters: not taken; "
                    "the rest of the paste dropped", "the refusal on row 25")
        t.wait_text(lambda r: r[20] == "| " + EMPTY_LOAD[2:], "the frequency cell still open")
        t.type("2\r3\r4\r")
        t.wait_text(lambda r: cells(r, 2) == "|    2.000 |     3.00 |     4.00 |",
                    "the values typed after the refusal")
        t.type("\rq")
        check_terminal_given_back(t, t.wait_status(), 0)
