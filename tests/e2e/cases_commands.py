"""End-to-end cases of the commands on function keys: F2 the chart page, F3
the details page and its power, F4 tune, F5 reactances follow frequency, F6
design, F7 the band page, Alt+4 for F4 and Alt+7 for F7, F1 on the pages,
and --print --page=chart against Ctrl+P on the page."""

import os
import re

from harness import *  # noqa: F401,F403

# Load point 1 at 1 MHz (25 + j10 ohms), load point 2 at 1.5 MHz, Z0 = 50;
# then one series element of 100 ohms at 1 MHz; back at the main menu.
LOADS = "L11\r25\r10\r21.5\r30\r-10\rS50\r\r"
ELEMENT = "EEs100\r1\r\r"


NETWORK = """format = 1
z0 = 50.0

[[load]]
point = 1
freq_mhz = 1.0
r = 25.0
x = 10.0

[[load]]
point = 2
freq_mhz = 1.5
r = 30.0
x = -10.0

[[element]]
kind = "series"
x = 100.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -60.0
freq_mhz = 1.0
"""


def at_main(t, vespad, keys):
    start_and_wait(t, vespad)
    t.type(keys)
    return t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == KEY_BAR and r[19].startswith("|    1.000"),
                       "the network at the main menu")


def vswr_and_phase(row):
    """The VSWR and phase shift cells of a load point's row."""
    return row[34:56].replace("|", " ").split()


@test("commands_tune")
def commands_tune(vespad, work):
    t = Tmux(work)
    try:
        before = at_main(t, vespad, LOADS + ELEMENT)
        check_equal(before[8][11:22], "|   100.00 ", "the reactance as entered")
        t.send("F4")
        t.wait_text(lambda r: r[23].startswith("TUNE #1 series 15.915uh:") and r[5][11:18] == "+--->1 "
                    and r[24] == KEY_BAR_ENTRY, "the tune line, the chosen column, the entry's bar")
        # A step down divides by the step up: the value comes back exactly.
        for key, react in (("Up", "101.00"), ("Up", "102.01"), ("PageUp", "112.21"),
                           ("Down", "111.10"), ("PageDown", "101.00")):
            t.send(key)
            t.wait_text(lambda r, x=react: r[8][11:22] == f"|   {x} ", f"the reactance {react} after {key}")
        tuned = t.capture()
        check(tuned[19][34:] != before[19][34:], "the results follow the steps")
        t.send("Enter")
        kept = t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == KEY_BAR, "the main menu after Enter")
        check_equal(kept[8][11:22], "|   101.00 ", "Enter keeps the tuned reactance")
        check_equal(kept[19], tuned[19], "the results of the tuned network")
        check_equal(kept[5], before[5], "no highlight left on row 6")
        # Esc puts back the network as it was when tuning began.
        t.send("F4")
        t.wait_text(lambda r: r[23].startswith("TUNE #1"), "tune again")
        t.send("PageUp")
        t.wait_text(lambda r: r[8][11:22] == "|   111.10 ", "a step")
        t.send("Escape")
        t.wait_screen(kept, "the network as it was before tuning", cursor=MAIN_CURSOR)
        # Alt+4 is F4 where the terminal keeps the function keys.
        t.send("M-4")
        t.wait_text(lambda r: r[23].startswith("TUNE #1"), "Alt+4 opens tune")
        t.send("Escape")
        t.wait_screen(kept, "the network after Alt+4 and Esc", cursor=MAIN_CURSOR)
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("commands_follow_frequency")
def commands_follow_frequency(vespad, work):
    t = Tmux(work)
    try:
        before = at_main(t, vespad, LOADS + ELEMENT)
        check_equal(before[1], "", "row 2 without the marker")
        t.send("F5")
        on = t.wait_text(lambda r: r[1].endswith("REACTANCES FOLLOW FREQUENCY") and r[23] == MAIN_PROMPT,
                         "the marker at the right end of row 2")
        check_equal(len(on[1]), 80, "the marker ends in column 80")
        check_equal(on[19], before[19], "load point 1, at the element's frequency, as before")
        check(vswr_and_phase(on[20]) != vswr_and_phase(before[20]),
              f"the sideband's results change: {on[20]!r}")
        # The element is 15.92 uH; at 1.5 MHz it has 150 ohms.
        t.send("F5")
        t.wait_screen(before, "off again: the screen as before", cursor=MAIN_CURSOR)
        # From the element sub-menu too.
        t.type("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT and r[24] == KEY_BAR, "the element sub-menu's bar")
        t.send("F5")
        t.wait_text(lambda r: r[1].endswith("REACTANCES FOLLOW FREQUENCY") and r[23] == ELEM_PROMPT,
                    "F5 at the element sub-menu")
        # Not at the load sub-menu.
        t.type("\rL")
        t.wait_text(lambda r: r[23] == LOAD_PROMPT and r[24] == KEY_BAR_LOADS, "the load sub-menu")
        loads = t.capture()
        t.send("F5")
        t.send("F4")
        t.type("\r")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[1] == loads[1], "F4 and F5 ignored there")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("commands_design")
def commands_design(vespad, work):
    t = Tmux(work)
    try:
        at_main(t, vespad, LOADS)
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1: <L> two elements"), "the form")
        t.type("L")
        t.wait_text(lambda r: r[23].startswith("DESIGN L 1/"), "the first L offered")
        t.send("Right")
        t.wait_text(lambda r: r[23].startswith("DESIGN L 2/"), "the second L offered")
        t.send("Enter")
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu after the design")
        check_equal(vswr_and_phase(rows[19])[0], "1.00", "load point 1's VSWR after the L")
        check(rows[6][12:22].strip() and rows[6][23:33].strip() and not rows[6][34:44].strip(),
              f"two elements drawn: {rows[6]!r}")
        # A tee with the phase shift asked for replaces the L.
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for"), "the form again")
        t.type("T")
        t.wait_text(lambda r: r[23].startswith("TEE phase shift in degrees"), "the phase prompt")
        t.type("-90\r")
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT and vswr_and_phase(r[19])[1] == "-90.00",
                           "the tee's phase shift")
        check_equal(vswr_and_phase(rows[19])[0], "1.00", "load point 1's VSWR after the tee")
        check(rows[6][34:44].strip() and not rows[6][45:55].strip(), f"three elements drawn: {rows[6]!r}")
        # An out-of-range phase is refused with the range on row 25.
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for"), "the form a third time")
        t.type("P\r200\r")  # Enter: the classic phase shift (the load is reactive)
        t.wait_text(lambda r: "170" in r[24], "the phase's range on row 25")
        t.type("\r")
        after = t.wait_text(lambda r: r[23] == MAIN_PROMPT, "given up")
        check_equal(after[6], rows[6], "the tee stays")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


def has_braille(rows):
    return any("\u2800" <= ch <= "\u28ff" for row in rows for ch in row)


@test("commands_pages")
def commands_pages(vespad, work):
    t = Tmux(work)
    try:
        before = at_main(t, vespad, LOADS + ELEMENT)
        t.send("F2")
        chart = t.wait_text(lambda r: "SMITH CHART" in r[0] and r[24].startswith("Esc back"), "the chart page")
        check(has_braille(chart), "the chart in braille in a UTF-8 locale")
        t.send("Escape")
        t.wait_screen(before, "the data screen exactly as it was", cursor=MAIN_CURSOR)
        t.send("F3")
        t.wait_text(lambda r: r[0].startswith("DETAILS") and "1.000 kW into the input" in r[0],
                    "the details page at 1 kW")
        t.type("P")
        t.wait_text(lambda r: r[23].startswith("Transmitter power in kW"), "the power prompt")
        t.type("5000\r")
        t.wait_text(lambda r: r[24] == "power must be 0.001 to 1000 kW",
                    "the power's range on row 25")
        t.type("2.5\r")
        t.wait_text(lambda r: "2.500 kW into the input" in r[0], "the page at 2.5 kW")
        t.send("Escape")
        t.wait_screen(before, "the data screen after the details page", cursor=MAIN_CURSOR)
        # The power is part of the work: kept in the run's session.
        sessions = os.path.join(work, ".local", "state", "vespad", "sessions")

        def power_saved():
            names = os.listdir(sessions) if os.path.isdir(sessions) else []
            return len(names) == 1 and re.search(
                rb"power_kw = 2\.5", read_file(os.path.join(sessions, names[0])) or b"")

        wait_for("the power saved", power_saved)
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


HELP_TITLES = {"chart": "COMMANDS ON FUNCTION KEYS: THE CHART AND THE DETAILS",
               "band": "THE BAND, MEASURED LOADS AND THE FIT"}


@test("commands_band_page_and_help_on_pages")
def commands_band_page_and_help_on_pages(vespad, work):
    """F7 at the main menu and Alt+7 at the element sub-menu open the band
    page; F1 on a page opens the help at the page about it, and Esc goes
    back to the page, then to the menu as it was. Inside a typed value Alt+7
    does nothing (no 7 is typed)."""
    t = Tmux(work)
    try:
        before = at_main(t, vespad, LOADS + ELEMENT)
        t.send("F7")
        band = t.wait_text(lambda r: r[0].startswith("BAND  carrier 1.0000 MHz")
                           and r[24].startswith("Esc back  O offsets"), "the band page by F7")
        t.send("F1")
        t.wait_text(lambda r: HELP_TITLES["band"] in r[0] and "Page 9 of 11" in r[0],
                    "the help at the band's page")
        t.send("Escape")
        t.wait_screen(band, "the band page again")
        t.send("F2")
        t.wait_text(lambda r: "SMITH CHART" in r[0], "the chart from the band page")
        t.send("F1")
        t.wait_text(lambda r: HELP_TITLES["chart"] in r[0], "the help at the chart's page")
        t.send("Escape")
        t.wait_text(lambda r: "SMITH CHART" in r[0], "the chart again")
        t.send("Escape")
        t.wait_screen(before, "the data screen exactly as it was", cursor=MAIN_CURSOR)
        # Alt+7 (Esc and 7 at once) at the element sub-menu.
        t.type("E")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT, "the element sub-menu")
        t.send_bytes(b"\x1b7")
        t.wait_text(lambda r: r[0].startswith("BAND  carrier"), "the band page by Alt+7")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == ELEM_PROMPT and r[24] == KEY_BAR, "the element sub-menu again")
        # Inside a typed value: Z0 typed as 5, Alt+7, 0 is 50.
        t.type("\rLS5")
        t.wait_text(lambda r: "5" in r[23] and r[24] == KEY_BAR_ENTRY, "the Z0 entry")
        t.send_bytes(b"\x1b7")
        t.type("0\r\r")
        rows = t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the main menu")
        check(rows[14].endswith("Z0 =    50.0"), f"Z0 is 50: {rows[14]!r}")
        t.send("Q")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("commands_print_chart")
def commands_print_chart(vespad, work):
    with open(os.path.join(work, "net.toml"), "w") as f:
        f.write(NETWORK)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", **own_home_env(work))
    p = subprocess.run([vespad, "--print", "net.toml", "--page=chart"], capture_output=True,
                       cwd=work, env=env, timeout=DEADLINE)
    check_equal((p.returncode, p.stderr), (0, b""), "--print --page=chart")
    printed = p.stdout.decode()
    check(printed.endswith("\f") and has_braille(printed.split("\n")), "a chart in braille")
    with vespad_on(Tmux(work), vespad, "net.toml") as t:
        t.wait_text(lambda r: r[1] == "net.toml" and r[23] == MAIN_PROMPT, "the network opened")
        t.send("F2")
        t.wait_text(lambda r: "SMITH CHART" in r[0], "the chart page")
        t.send("C-p")
        out = os.path.join(work, "vespad-print.txt")
        wait_for("the hard copy", lambda: (read_file(out) or b"").endswith(b"\f"))
        copy = read_file(out).decode().split("\n")
        # Rows 1 to 24 are the page; row 25 of either is the dated footer.
        check_equal(copy[:24], printed.split("\n")[:24], "Ctrl+P on the chart page against --print")
        check(HARD_COPY_FOOTER.fullmatch(copy[24]), f"the hard copy's row 25: {copy[24]!r}")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        quit_and_check(t)


@test("commands_csv_follows_frequency", needs_tmux=False)
def commands_csv_follows_frequency(vespad, work):
    # Load point 3 at 1.5 MHz sees the coil of 40 ohms at 1 MHz as 60 ohms and
    # the capacitor of -100 ohms as -66.67 ohms: checked by hand, 1 kW into
    # 113.21 - j3.77 ohms is 2.972 A, 336.7 V RMS at the input (476.1 V peak
    # across the parallel element), and 336.7 V over |30 + j50| = 5.774 A
    # through the series one, 5.774 A x 60 ohms = 489.9 V peak.
    net = """format = 1
z0 = 50.0
follow_frequency = true

[[load]]
point = 1
freq_mhz = 1.0
r = 50.0
x = 10.0

[[load]]
point = 3
freq_mhz = 1.5
r = 30.0
x = -10.0

[[element]]
kind = "series"
x = 40.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -100.0
freq_mhz = 1.0
"""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", **own_home_env(work))
    p = subprocess.run([vespad, "--csv", "-"], input=net.encode(), capture_output=True, cwd=work,
                       env=env, timeout=DEADLINE)
    check_equal((p.returncode, p.stderr), (0, b""), "--csv status and stderr")
    rows = p.stdout.decode().split("\r\n")
    # The last two columns, by hand for point 1: the input is 100 ohms, the
    # load current 100 / (50 + j50) = 1 - j1 times the input current (-45
    # degrees), the load voltage (1 - j1)(50 + j10) / 100 times the input
    # voltage (-45 + 11.31 degrees).
    check_equal(rows[1], "1,1.000,50.00,10.00,2.00,-45.00,100.00,0.00,-45.00,-33.69,typed",
                "load point 1, at the elements' frequency, as without the mode")
    check_equal(rows[2], "3,1.500,30.00,-10.00,2.27,-60.95,113.21,-3.77,-60.95,-77.47,typed",
                "load point 3 follows")
    band = rows.index("offset_khz,freq_mhz,load_r_ohms,load_x_ohms,in_r_ohms,in_x_ohms,vswr,"
                      "load_from,vswr_tx,limit_vswr,limit_ratio,pass")
    check_equal(rows[band - 4:band], ["3,0,,30.00,-10.00,,,1.000",
                                      "3,1,series,30.00,50.00,5.774,489.9,1.000",
                                      "3,2,parallel,113.21,-3.77,5.050,476.1,1.000", ""],
                "the nodes and stress of load point 3, before the band")
    check_equal(rows[-3:], ["label,z0_ohms,reactance_mode,power_kw,q_inductor,q_capacitor,"
                            "modulation_peak_pct,margin_voltage_pct,margin_current_pct,"
                            "line_degrees,line_z0_ohms,band_offsets_khz,measurement,"
                            "carrier_limit_vswr,band_limits_vswr",
                            '"",50.0,follow_frequency,1.000,,,125.0,40.0,20.0,'
                            '0.0,,5.0 10.0 15.0,,,', ""],
                "the settings last, and the last line end")
    # --print shows the mode on row 2, as the terminal does.
    p = subprocess.run([vespad, "--print", "-"], input=net.encode(), capture_output=True, cwd=work,
                       env=env, timeout=DEADLINE)
    check(p.stdout.decode().split("\n")[1].endswith("REACTANCES FOLLOW FREQUENCY"),
          "--print's row 2 names the mode")
