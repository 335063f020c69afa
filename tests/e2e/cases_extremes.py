"""End-to-end cases at the edges of what the screen holds: the help over a
file name in letters the PC lacks, a name of letters that are not one
column wide, the chart's numbers where inputs crowd
at the outer circle, and the pi designed for the tower's current phase."""

import os

from harness import *  # noqa: F401,F403



def network(z0, loads):
    """A network file of no elements and the load points (f, R, X)."""
    text = f"format = 1\nz0 = {z0}\n"
    for p, (f, r, x) in enumerate(loads, 1):
        text += f"\n[[load]]\npoint = {p}\nfreq_mhz = {f}\nr = {r}\nx = {x}\n"
    return text


def open_file(t, vespad, work, name, text=None):
    if text is not None:
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text)
    start_on_file(t, vespad, name)
    # A FILE not there yet is marked so until its first save.
    shown = name if text is not None else name + " [new]"
    return t.wait_text(lambda r: r[1] == shown and r[23] == MAIN_PROMPT, f"{name} opened")


@test("extremes_help_over_a_non_pc_file_name")
def extremes_help_over_a_non_pc_file_name(vespad, work):
    t = Tmux(work)
    try:
        before = open_file(t, vespad, work, "жук.toml")
        t.type("R")
        t.wait_text(lambda r: "Page 1 of" in r[0], "the help")
        t.send("PageDown")
        t.wait_text(lambda r: "Page 2 of" in r[0], "the second page")
        t.send("Escape")
        after = t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        check_equal(after[1], "жук.toml [new]", "row 2 after the help")
        check_equal(after, before, "the data screen after the help")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("extremes_file_name_of_wide_and_combining_letters")
def extremes_file_name_of_wide_and_combining_letters(vespad, work):
    # A star (two columns), a combining mark and an unassigned code point
    # each show as "?", so row 2 keeps its width and the screen its place.
    name = "n\u2b50m\u0378k\u094d.toml"
    with vespad_on(Tmux(work), vespad, name) as t:
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT, f"{name!r} opened")
        check_equal(rows[1], "n?m?k?.toml [new]", "row 2")
        check_equal(rows[24], KEY_BAR, "row 25 in its place")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)


@test("extremes_chart_numbers_at_the_rim")
def extremes_chart_numbers_at_the_rim(vespad, work):
    cases = [
        ("open.toml", network(10.0, [(1.0, 10000.0, 0.0), (1.0, 9000.0, 0.0)]), "12"),
        ("short.toml", network(50.0, [(1.0, 0.01, 0.0), (1.0, 0.02, 0.0), (1.0, 0.03, 0.0)]), "123"),
    ]
    for name, text, numbers in cases:
        # A directory a run: the wrapper's files of one must not meet the next.
        run_dir = os.path.join(work, os.path.splitext(name)[0])
        os.mkdir(run_dir)
        t = Tmux(run_dir)
        try:
            open_file(t, vespad, run_dir, name, text)
            t.send("F2")
            # Columns 1 to 48 are the chart; the right-hand ones name the points.
            # The title may show before the whole chart is drawn over the data
            # screen, so wait for the drawn chart to hold the numbers.
            def numbers_on(rows):
                return "".join(sorted(ch for row in rows[:24] for ch in row[:48] if ch in "123"))

            t.wait_text(lambda r: "SMITH CHART" in r[0] and numbers_on(r) == numbers,
                        f"the numbers {numbers} on the chart of {name}")
            t.send("Escape")
            t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
            t.send("Q")
            check_terminal_given_back(t, t.wait_status(), 0)
        finally:
            t.kill_server()


@test("extremes_pi_for_the_current_phase")
def extremes_pi_for_the_current_phase(vespad, work):
    t = Tmux(work)
    try:
        open_file(t, vespad, work, "tower.toml", network(50.0, [(1.0, 22.0, -35.0)]))
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1"), "the form")
        t.type("P")
        t.wait_text(lambda r: r[23].startswith("PI phase to design for:"), "which phase")
        t.type("C")
        t.wait_text(lambda r: r[23].startswith("PI current phase in degrees <-112.15 to 227.84, not 57.85>:"),
                    "the current phase's range")
        t.type("-90\r")
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT and "current phase -90.00" in r[24],
                           "the pi taken, its current phase on row 25")
        check_equal(rows[19][34:56].replace("|", " ").split(), ["1.00", "-147.85"],
                    "VSWR and the classic phase shift of load point 1")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
