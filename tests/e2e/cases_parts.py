"""Real parts on the details page: Q set there, the losses and the
efficiency it then shows, the network file keeping the Q, and the same
figures printed and in the CSV."""

from harness import *  # noqa: F401,F403
from cases_files import run, write

# A 50 to 50 ohm tee of 90 degrees (arms +50, -50, +50 ohms) at 1 kW.
TEE = """# vespad network
format = 1
label = "Tee of 90 degrees"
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
x = 50.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -50.0
freq_mhz = 1.0

[[element]]
kind = "series"
x = 50.0
freq_mhz = 1.0
"""


def row_with(rows, head):
    found = [r for r in rows if r.startswith(head)]
    check(found, f"a row starting {head!r} in {rows!r}")
    return found[0]


@test("parts_q_on_the_details_page")
def parts_q_on_the_details_page(vespad, work):
    path = write(work, "tee.toml", TEE)
    with vespad_on(Tmux(work), vespad, "tee.toml") as t:
        t.wait_text(lambda r: r[1] == "tee.toml" and r[23] == MAIN_PROMPT, "the network")
        t.send("F3")
        t.wait_text(lambda r: r[0].startswith("DETAILS   Z0") and "Q Q" in r[24],
                    "the lossless details page")
        # Coils of Q 200, the capacitor of Q 2000: by hand about 5 W in each
        # coil and 1 W in the capacitor, 98.91 % of the kilowatt reaching the
        # load.
        t.send("Q")
        t.wait_text(lambda r: r[23].startswith("Q of every coil (now none), 1 to 1000000"), "the coil prompt")
        t.type("200")
        t.send("Enter")
        t.wait_text(lambda r: r[23].startswith("Q of every capacitor"), "the capacitor prompt")
        t.type("2000")
        t.send("Enter")
        t.wait_text(lambda r: r[0].startswith("DETAILS WITH LOSSES"), "the heading with losses")
        t.send("NPage")
        t.send("NPage")
        rows = t.wait_text(lambda r: r[0].endswith("page 3 of 3"), "page 3, the losses")
        check_equal(row_with(rows, "efficiency").split()[1:], ["98.91", "%"], "the efficiency")
        check_equal([row_with(rows, h).split()[-2] for h in ("1 ser", "2 par", "3 ser")],
                    ["4.95", "0.99", "5.00"], "each element's loss in W")
        # A value out of range is refused with what is allowed; the page stays.
        t.send("M")
        t.wait_text(lambda r: r[23].startswith("Modulation's positive peak in %"), "the M prompt")
        t.type("400")
        t.send("Enter")
        t.wait_text(lambda r: r[24] == "modulation peak must be 0 to 300 %", "the refusal")
        t.type("S")  # abandons the entry: the peak stays
        t.wait_text(lambda r: r[0].endswith("page 3 of 3") and r[23] == "", "the page again")
        t.send("Escape")
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "the data screen")
        # The change is saved at once, and the data screen is still lossless.
        text = read_file(path).decode()
        check("q_inductor = 200" in text and "q_capacitor = 2000" in text,
              f"the Q values in the network file:\n{text}")
        check("modulation_peak_pct" not in text, f"the refused peak is not kept:\n{text}")
        quit_and_check(t)

    status, out, err = run(vespad, work, "--print", "--page=details", "tee.toml")
    check_equal((status, err), (0, ""), "--print --page=details: status and stderr")
    pages = out.decode().split("\f")
    check_equal(len(pages), 4, "three pages, each ended by a form feed")
    page2 = pages[1].split("\n")
    check(row_with(page2, "RATINGS").startswith("RATINGS, the largest of the points"),
          "the ratings on page 2")
    # The coil at the input: 316.2 V peak across +50 ohms at the carrier;
    # +125 % and 40 % on top, 316.2 x 2.25 x 1.4 = 996.1 V to order.
    check_equal(row_with(page2, "2 par").split()[2], "2000", "the capacitor's Q")
    check_equal(row_with(page2, "3 ser").split()[7:10], ["316.2", "711.5", "996.1"],
                "the input coil's peak voltages")
    check_equal(row_with(page2, "efficiency").split()[1], "98.91", "page 2's efficiency")

    status, out, err = run(vespad, work, "--csv", "tee.toml")
    check_equal((status, err), (0, ""), "--csv: status and stderr")
    blocks = out.decode().split("\r\n\r\n")
    heads = [b.split("\r\n")[0] for b in blocks]
    # Told apart by their headers: the parts and the points with their
    # losses come just before the settings, which stay last.
    check_equal(heads[-3], "element,kind,value,unit,q,loss_w,i_rms_a,i_rms_mod_a,i_rating_a,"
                "v_peak_v,v_peak_mod_v,v_rating_v,kvar", "the parts block's header")
    point = blocks[-2].split("\r\n")[1].split(",")
    check_equal(point[5], "98.91", "the point's efficiency in the CSV")
    check(heads[-1].startswith("label,"), "the settings block stays last")
