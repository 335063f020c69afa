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
        # Typed to every digit a double holds (as the trap design gives it).
        t.type("1009.657840823678")
        t.send("Enter")
        # Load point 1's frequency unless another is typed.
        t.wait_text(lambda r: r[23].startswith("ELEMENT #1 TANK @ Freq. <.5-500mhz, Enter: 1> :"),
                    "the frequency")
        t.send("Enter")
        x = tank_reactance(20, 1009.657840823678, 1.0)
        want = f"{x:+.2f}"
        t.wait_text(lambda r: r[23] == ELEM_PROMPT and cell(r, 7, 1) == "-- TANK --"
                    and cell(r, 8, 1).strip() == want and cell(r, 12, 1).strip() == "20u/1.01n"
                    and cell(r, 10, 1).strip() == "1.000" and cell(r, 6, 2) == "  SERIES  "
                    and cell(r, 7, 2) == "--- XC ---",
                    f"the tank as element 1 ({want} ohms), the capacitor pushed to 2")
        wait_for("the file in format 2 with the tank",
                 lambda: 'form = "tank"' in read_text(path) and "format = 2\n" in read_text(path))
        text = read_text(path)
        check('l_uh = 20.0\nc_pf = 1009.657840823678\nfreq_mhz = 1.0\n' in text, text)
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
        branch = f"{w * 20e-6 - 1 / (w * 1009.657840823678e-12):+.2f}"
        t.wait_text(lambda r: cell(r, 7, 1) == "- BRANCH -" and cell(r, 6, 1) == " PARALLEL "
                    and cell(r, 8, 1).strip() == branch, f"the branch to ground ({branch} ohms)")
        wait_for("the branch in the file", lambda: 'form = "branch"' in read_text(path)
                 and 'kind = "parallel"\nform' in read_text(path))
        t.send("Enter")
        quit_and_check(t)


# The worked trap between 50-ohm ends: a 20 uH tank of coil Q 200 resonant
# at 1.120 MHz in series with the capacitor that cancels it at 1.000 MHz,
# and the other station at 1.120 MHz, 5 kW into a 50-ohm tower.
L_UH = 20.0
C_TANK = 1 / ((2 * math.pi * 1.12e6) ** 2 * L_UH * 1e-6) * 1e12
X_CANCEL = -tank_reactance(L_UH, C_TANK, 1.0)
STATIONS = f"""# vespad network
format = 2
label = "Trap"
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
form = "tank"
l_uh = {L_UH!r}
c_pf = {C_TANK!r}
freq_mhz = 1.0
q_l = 200.0

[[element]]
kind = "series"
x = {X_CANCEL!r}
freq_mhz = 1.0

[[other_carrier]]
freq_mhz = 1.12
r = 50.0
x = 0.0
power_kw = 5.0
"""


def trap_parts(f_mhz):
    """The tank's coil and capacitor and the pair's impedance at f, by hand:
    the coil R + jwL with R = wL / 200, the capacitor 1 / jwC, the cancelling
    capacitor's reactance falling as 1/f."""
    w = 2 * math.pi * f_mhz * 1e6
    zl = complex(w * L_UH * 1e-6 / 200, w * L_UH * 1e-6)
    zc = complex(0, -1 / (w * C_TANK * 1e-12))
    tank = zl * zc / (zl + zc)
    return zl, tank, tank + complex(0, X_CANCEL / f_mhz)


def rejection_db(f_mhz):
    """A 50-ohm source into 50 ohms through the pair: 4 * 50 * 50 / |100 + Z|^2
    of its available power reaches the load."""
    return 10 * math.log10(abs(100 + trap_parts(f_mhz)[2]) ** 2 / 10000)


@test("other_stations_page")
def other_stations_page(vespad, work):
    path = write(work, "trap.toml", STATIONS)
    zl, tank, pair = trap_parts(1.12)
    beside = pair + 50
    want_row = (f"{50.0:8.2f} {0.0:8.2f} given {beside.real:8.1f} {beside.imag:8.1f} "
                f"{rejection_db(1.11):6.1f}{rejection_db(1.12):6.1f}{rejection_db(1.13):6.1f}")
    # This station's 1 kW: the input current through the tank, the coil's
    # share of its voltage. The other's 5 kW: 10 A in the tower's 50 ohms, so
    # 500 V on the node this network hangs on.
    zl1, tank1, pair1 = trap_parts(1.0)
    i_own = math.sqrt(1000 / (50 + pair1.real))
    coil_own = abs(i_own * tank1 / zl1)
    coil_other = abs(500 / beside * tank / zl)
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F7")
        t.wait_text(lambda r: r[0].startswith("BAND") and "S stations" in r[24], "the band page")
        t.type("s")
        rows = t.wait_text(lambda r: r[0].startswith("OTHER STATIONS ON THE TOWER")
                           and r[4].startswith(" 1    1.120") and want_row in r[4],
                           f"carrier 1: {want_row!r}")
        check(rejection_db(1.12) > 48.9 and rejection_db(1.12) < 49.1, "the worked 49.0 dB")
        check(rows[8].startswith(" 1 is 120 kHz from this carrier"), rows[8])
        loss = 100 * pair1.real / (50 + pair1.real)  # 76.6 % reaches the load
        check(f"the traps lose {loss:.1f} %" in rows[8], f"{loss:.1f} % in {rows[8]!r}")
        coil = [r for r in rows if r.startswith("1 L ")]
        check(coil and coil[0][4:11] == f"{coil_own:7.2f}" and coil[0][18:25] == f"{coil_other:7.2f}",
              f"the coil's {coil_own:.2f} A and {coil_other:.2f} A in {coil!r}")
        # A second carrier, given at the page's prompts: one undo step.
        t.type("2")
        t.wait_text(lambda r: r[23].startswith("Other carrier 2 in MHz, 0.5 to 500 (empty: none)"),
                    "the new carrier's frequency")
        t.type("0.4")
        t.send("Enter")
        t.wait_text(lambda r: r[24].startswith("frequency must be 0.5 to 500 MHz")
                    and r[23].startswith("Other carrier 2 in MHz"), "0.4 MHz refused")
        t.type("1.6")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("Tower's R at 1.6 MHz"), "the tower's R")
        t.send("Enter")  # from the sweep: there is none
        t.wait_text(lambda r: r[23].startswith("Its power at the tower in kW"), "the power")
        t.send("Enter")
        t.wait_text(lambda r: r[5].startswith(" 2    1.600  no tower impedance there"),
                    "carrier 2 without a tower impedance")
        wait_for("carrier 2 in the file", lambda: "freq_mhz = 1.6\n" in read_text(path) + "\n")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        t.send("C-u")
        wait_for("carrier 2 undone", lambda: "1.6" not in read_text(path))
        quit_and_check(t)


def five_elements():
    """NETWORK with four more series elements: one free place left."""
    more = "".join(f'\n[[element]]\nkind = "series"\nx = {10.0 * k!r}\nfreq_mhz = 1.0\n'
                   for k in range(1, 5))
    return NETWORK + more


@test("trap_design_offers_inserted_at_the_tower_end")
def trap_design_offers_inserted_at_the_tower_end(vespad, work):
    path = write(work, "trap.toml", NETWORK)
    # Pass 1 MHz, reject 1.12 MHz, 20 uH: by hand the tank's capacitor, its
    # reactance at 1 MHz and the series capacitor that cancels it, and the
    # branch's reactance at 1 MHz.
    w_r, w_p = 2 * math.pi * 1.12e6, 2 * math.pi * 1e6
    c_pf = 1 / (w_r * w_r * 20e-6) * 1e12
    x_tank = tank_reactance(20, c_pf, 1.0)
    c_cancel = 1 / (w_p * x_tank) * 1e12
    x_branch = w_p * 20e-6 - 1 / (w_p * c_pf * 1e-12)
    check(abs(c_pf - 1009.66) < 0.005 and abs(x_tank - 619.62) < 0.005
          and abs(c_cancel - 256.86) < 0.005 and abs(x_branch + 31.97) < 0.005,
          "the worked figures by hand")
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1: <L> two elements")
                    and "t<R>ap" in r[23], "the design's forms")
        t.type("r")
        t.wait_text(lambda r: r[23].startswith("TRAP passes 1 MHz; reject frequency in MHz"),
                    "the reject frequency")
        t.type("1.12")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("TRAP's coil in uH"), "the coil")
        t.type("20")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("(a) ser tank 20u/1009.7p + ser 256.857pf"),
                    "offer (a)")
        t.send("Right")
        t.wait_text(lambda r: r[23].startswith(f"(b) par branch 20u/1009.7p: {x_branch:+.2f} ohms"),
                    "offer (b)")
        t.send("Left")
        t.wait_text(lambda r: r[23].startswith("(a) ser tank"), "offer (a) again")
        t.send("Enter")
        # At the tower end, ahead of the element that was there.
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and cell(r, 7, 1) == "-- TANK --"
                    and cell(r, 8, 1).strip() == f"{x_tank:+.2f}"
                    and cell(r, 12, 2).strip() == f"{c_cancel:.3f}pf"
                    and cell(r, 12, 3).strip() == "256.859pf" and cell(r, 6, 4).strip() == "",
                    "the tank and its capacitor as elements 1 and 2")
        wait_for("the trap in the file", lambda: 'form = "tank"' in read_text(path))
        t.send("C-u")
        wait_for("one undo step: the file as it was", lambda: read_file(path) == NETWORK.encode())
        # The branch, then the offer of the fit, kept as it is.
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1"), "the design's forms")
        t.type("r1.12")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("TRAP's coil in uH"), "the coil")
        t.type("20")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("(a) ser tank"), "offer (a)")
        t.send("Right")
        t.wait_text(lambda r: r[23].startswith("(b) par branch"), "offer (b)")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith(f"The branch is {x_branch:+.2f} ohms at 1 MHz: <F> fit now, <ENTER> keep:")
                    and cell(r, 7, 1) == "- BRANCH -" and cell(r, 6, 1) == " PARALLEL ",
                    "the branch taken, the fit offered")
        t.send("Enter")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24].startswith("Branch taken: it detunes"),
                    "kept without a fit")
        quit_and_check(t)


@test("trap_offers_whole_at_their_widest")
def trap_offers_whole_at_their_widest(vespad, work):
    # A coil of many digits and a reject frequency far from the pass: each
    # offer still ends with its own last words on row 24, the keys'
    # reminder left out where the row has no room for it.
    write(work, "trap.toml", NETWORK)
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1"), "the design's forms")
        t.type("r123.456789")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("TRAP's coil in uH"), "the coil")
        t.type("98765.4321")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("(a) ser tank")
                    and ("0 ohms at the pass" in r[23]), "offer (a) whole")
        t.send("Right")
        t.wait_text(lambda r: r[23].startswith("(b) par branch")
                    and (r[23].rstrip().endswith("MHz") or r[23].rstrip().endswith("Enter Esc")),
                    "offer (b) whole")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the offers left")
        quit_and_check(t)


@test("trap_design_refused_without_free_places")
def trap_design_refused_without_free_places(vespad, work):
    text = five_elements()
    path = write(work, "trap.toml", text)
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGN for load point 1"), "the design's forms")
        t.type("r1.12")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("TRAP's coil in uH"), "the coil")
        t.type("20")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("(a) ser tank"), "offer (a)")
        t.send("Enter")
        t.wait_text(lambda r: r[24].startswith("Offer (a) needs 2 free places and the network has 1")
                    and r[23].startswith("(a) ser tank"), "(a) refused, the offers still shown")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "cancelled")
        check_equal(read_file(path), text.encode(), "the file untouched")
        quit_and_check(t)


@test("details_fourth_page_of_a_tank")
def details_fourth_page_of_a_tank(vespad, work):
    write(work, "trap.toml", STATIONS)
    zl, tank, pair = trap_parts(1.0)
    i_in = math.sqrt(1000 / (50 + pair.real))
    coil = abs(i_in * tank / zl)
    loss = coil * coil * zl.real
    with vespad_on(Tmux(work), vespad, "trap.toml") as t:
        t.wait_text(lambda r: r[1] == "trap.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F3")
        t.wait_text(lambda r: r[0].endswith("page 1 of 4"), "four details pages")
        t.send("PageDown", "PageDown", "PageDown")
        want = f"{coil:7.3f}{math.sqrt(2) * coil * zl.imag:8.0f}{loss:6.1f}"
        t.wait_text(lambda r: r[0].endswith("page 4 of 4") and r[4].startswith("1 tank L 20.000")
                    and r[4][17:38] == want and r[5].startswith("1 tank C"),
                    f"the coil's {want!r}")
        t.send("PageDown")  # no page beyond
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "back at the main menu")
        quit_and_check(t)
