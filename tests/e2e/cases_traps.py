"""Elements of a coil and a capacitor on the data screen: Ctrl+T at the
element sub-menu places a tank or a resonant branch, its column shows what
it is and its reactance at its own frequency, the file becomes format 2 and
goes back to its format-1 bytes when the element is undone, and C on it
opens the same editor."""

import math

from harness import *  # noqa: F401,F403
from cases_files import write

# As vespad writes it, so that its bytes come back when the change is undone.
NETWORK = """# vespad network
format = 1
label = ""
z0 = 50.0
follow_frequency = false
power_kw = 1.0

[[load]]
point = 1
freq_mhz = 1.0
r = 50.0
x = 0.0

[[element]]
kind = "series"
x = -619.62
freq_mhz = 1.0
"""


def tank_reactance(l_uh, c_pf, f_mhz):
    """A lossless tank: jXl jXc / j(Xl + Xc), in SI units."""
    w = 2 * math.pi * f_mhz * 1e6
    xl, xc = w * l_uh * 1e-6, -1 / (w * c_pf * 1e-12)
    return xl * xc / (xl + xc)


def cell(rows, row, k):
    col = 11 * (k - 1) + 12
    return rows[row][col:col + 10]


@test("two_part_element_entered_undone_and_changed")
def two_part_element_entered_undone_and_changed(vespad, work):
    path = write(work, "trap.toml", NETWORK)
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("e")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        t.send("C-t")
        t.wait_text(lambda r: r[23].startswith("TWO-PART ELEMENT at number <1 ... 2> :"),
                    "the position")
        t.type("1")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 is a <T>ank"), "the form")
        before = t.bells()
        t.type("x")  # no such form: the bell, asked again
        t.wait_bells(before + 1, "a letter that is no form")
        t.type("ts")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 TANK L <uH> :"), "the coil")
        t.type("1e6")
        t.send("Enter")
        t.wait_text(lambda r: r[24].startswith("L must be 0.001 to 100000 uH")
                    and r[23].startswith("ELEMENT #1 TANK L <uH> :"), "the coil refused")
        t.type("20")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 TANK C <pF> :"), "the capacitor")
        t.type("1009.66")
        t.send("Enter")
        # Load point 1's frequency unless another is typed.
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 TANK @ Freq. <.5-500mhz, Enter: 1> :"),
                    "the frequency")
        t.send("Enter")
        x = tank_reactance(20, 1009.66, 1.0)
        want = f"{x:+.2f}"
        t.wait_text(lambda r: r[23] == ELEM_PROMPT and cell(r, 7, 1) == "-- TANK --"
                    and cell(r, 8, 1).strip() == want and cell(r, 12, 1).strip() == "20u/1.01n"
                    and cell(r, 10, 1).strip() == "1.000" and cell(r, 6, 2) == "  SERIES  "
                    and cell(r, 7, 2) == "--- XC ---",
                    f"the tank as element 1 ({want} ohms), the capacitor pushed to 2")
        wait_for("the file in format 2 with the tank",
                 lambda: 'form = "tank"' in read_text(path) and "format = 2\n" in read_text(path))
        text = read_text(path)
        check('l_uh = 20.0\nc_pf = 1009.66\nfreq_mhz = 1.0\n' in text, text)
        # Undone, the file is its format-1 self again, byte for byte.
        t.send("C-u")
        wait_for("the file's own bytes back", lambda: read_file(path) == NETWORK.encode())
        t.wait_text(lambda r: cell(r, 7, 1) == "--- XC ---", "the classic element back")
        t.send("C-r")
        t.wait_text(lambda r: cell(r, 7, 1) == "-- TANK --", "the tank again")
        # C on it opens the two-part editor, each answer defaulting to its own.
        t.send("c")
        t.type("1")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 is a <T>ank"), "the two-part editor")
        t.type("bp")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 BRANCH L <uH, Enter: 20> :"), "L kept")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 BRANCH C <pF, Enter: 1009.66> :"),
                    "C kept")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 BRANCH @ Freq. <.5-500mhz, Enter: 1>"),
                    "its frequency kept")
        t.send("Enter")
        w = 2 * math.pi * 1e6
        branch = f"{w * 20e-6 - 1 / (w * 1009.66e-12):+.2f}"
        t.wait_text(lambda r: cell(r, 7, 1) == "- BRANCH -" and cell(r, 6, 1) == " PARALLEL "
                    and cell(r, 8, 1).strip() == branch, f"the branch to ground ({branch} ohms)")
        wait_for("the branch in the file", lambda: 'form = "branch"' in read_text(path)
                 and 'kind = "parallel"\nform' in read_text(path))
        t.send("Enter")
        quit_and_check(t)
