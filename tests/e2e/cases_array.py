"""A site file on the command line (--check's statuses, the array page,
the CSV and the refusals, with figures worked by hand on towers that do
not couple, each drive impedance its own self impedance) and on the
terminal: the array page, the design, a network edited on the classic
screens, undo."""

import math
import os

from harness import *  # noqa: F401,F403
from cases_files import run, start_on_file, write

# Two towers of 50 ohms each, no mutual impedance, each fed through a
# 50-ohm line and nothing else: each base current lags the common point's
# voltage by its line's length, so tower 2 at 30 + 90 degrees of line is
# -90 degrees of tower 1's, and at 30 + 95 it is -95, outside the 3-degree
# window. Each branch presents 50 ohms, so the common point is 25 ohms.
SITE = """format = 1
label = "Uncoupled"
freq_mhz = 1.0
power_kw = 5.0

[[tower]]
z_r = [50.0, 0.0]
z_x = [0.0, 0.0]
line_degrees = 30.0
line_z0 = 50.0

[[tower]]
ratio = 1.0
phase_deg = -90.0
z_r = [0.0, 50.0]
z_x = [0.0, 0.0]
line_degrees = {second}
line_z0 = 50.0
{extra}"""


def site(second=120.0, extra=""):
    return SITE.format(second=second, extra=extra)


@test("array_check_statuses_and_table")
def array_check_statuses_and_table(vespad, work):
    write(work, "on.toml", site())
    write(work, "off.toml", site(125.0))
    status, out, err = run(vespad, work, "--check", "on.toml")
    lines = out.decode().split("\n")
    check_equal((status, err), (0, ""), "on target: status 0, nothing on stderr")
    check(lines[4].startswith("every tower is within"), f"the verdict: {lines[4]!r}")
    status, out, err = run(vespad, work, "--check", "off.toml")
    lines = out.decode().split("\n")
    check_equal((status, err), (1, ""), "5 degrees off: status 1")
    check_equal(lines[3].split(), ["2", "1.000", "-90.0", "1.000", "-95.0", "0.00", "-5.00", "OUTSIDE"],
                "tower 2's row, by hand")
    # A site that cannot be read: --check cannot say.
    write(work, "missing.toml", site(extra='phasing = "gone.toml"\n'))
    status, out, err = run(vespad, work, "--check", "missing.toml")
    check_equal(status, 2, "a network missing: status 2")
    check(err.startswith("vespad: missing.toml:19:11: tower 2: phasing = \"gone.toml\": no such file"),
          f"the refusal points at the key: {err!r}")


@test("array_page_and_csv")
def array_page_and_csv(vespad, work):
    write(work, "on.toml", site())
    status, out, err = run(vespad, work, "--print", "--page=array", "on.toml",
                           env={"SOURCE_DATE_EPOCH": "1700000000"})
    check_equal((status, err), (0, ""), "--print --page=array of a site")
    page = out.decode().split("\n")
    check_equal(page[0], "DIRECTIONAL ARRAY  Uncoupled" + " " * 41 + "page 1 of 3",
                "the title and the label")
    # At 5 kW into 25 ohms: sqrt(5000/25) A; the input power 8 % above.
    nominal, inp = math.sqrt(5000 / 25), math.sqrt(5400 / 25)
    check_equal(page[21], f"COMMON POINT  25.00 +j0.00 ohms   5000 W: {nominal:.3f} A   "
                f"5400 W: {inp:.3f} A", "the common point by hand")
    # Tower 1's base current: the line's, sqrt(2500 / 50) A, -30 degrees.
    check(page[6].split()[-3:] == [f"{math.sqrt(2500 / 50):.3f}", "-30.0", "ok"],
          f"tower 1's base current: {page[6]!r}")
    status, default_page, _ = run(vespad, work, "--print", "on.toml",
                                  env={"SOURCE_DATE_EPOCH": "1700000000"})
    check_equal((status, default_page), (0, out), "a site's --print is its array page")
    status, out, err = run(vespad, work, "--csv", "on.toml")
    check_equal((status, err), (0, ""), "--csv of a site")
    rows = out.decode().split("\r\n")
    check_equal(rows[2].split(",")[:8], ["2", "1.000", "-90.0", "1.000", "-90.00", "0.00", "0.00", "yes"],
                "tower 2 on target in the CSV")


@test("array_refusals")
def array_refusals(vespad, work):
    write(work, "on.toml", site())
    write(work, "net.toml", "format = 1\nz0 = 50.0\n")
    status, _, err = run(vespad, work, "--print", "--page=array", "net.toml")
    check_equal(status, 2, "the array page of a network file")
    check("the array page shows a site file" in err, f"says why: {err!r}")
    status, _, err = run(vespad, work, "--fit", "on.toml")
    check_equal(status, 1, "--fit of a site")
    check("is a site file" in err, f"says why: {err!r}")
    status, _, err = run(vespad, work, "--print", "--page=chart", "on.toml")
    check_equal(status, 2, "a network's page of a site")
    check("--page=array" in err, f"names the page it has: {err!r}")
    write(work, "up.toml", site(extra='tuning = "../x.toml"\n'))
    status, _, err = run(vespad, work, "--csv", "up.toml")
    check_equal(status, 1, "a path out of the site's folder")
    check("up.toml:19:10: tower 2: tuning = \"../x.toml\"" in err and "no \"..\"" in err,
          f"refused at the key: {err!r}")
    # A network reached through a link to a folder elsewhere: refused by
    # each way of reading a site, the file outside left unread.
    os.mkdir(os.path.join(work, "elsewhere"))
    write(work, "elsewhere/victim.toml", "format = 1\nz0 = 50.0\n")
    os.symlink(os.path.join(work, "elsewhere"), os.path.join(work, "escape"))
    write(work, "esc.toml", site(extra='phasing = "escape/victim.toml"\n'))
    for args, expected in (([], 1), (["--check"], 2), (["--print"], 1), (["--csv"], 1)):
        how = args[0] if args else "opening"
        status, _, err = run(vespad, work, *args, "esc.toml")
        check_equal(status, expected, f"{how} a site with a linked folder")
        check("esc.toml:19:11: tower 2: phasing = \"escape/victim.toml\": the folder \"escape\" "
              "is a symbolic link" in err, f"{how} refuses at the key: {err!r}")


ARRAY_PROMPT = "ARRAY  tower <1>-<2>  <T>uning  <P>hasing  <C>ommon  F6 design  <Q>uit: < >"


@test("array_page_designs_and_edits_a_site")
def array_page_designs_and_edits_a_site(vespad, work):
    write(work, "on.toml", site(125.0))
    status, printed, _ = run(vespad, work, "--print", "--page=array", "on.toml")
    check_equal(status, 0, "--print of the site")
    page = printed.decode().split("\n")
    t = Tmux(work)
    try:
        start_on_file(t, vespad, "on.toml")
        rows = t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY") and r[23] == ARRAY_PROMPT,
                           "the array page opened")
        check_equal(rows[1], "on.toml", "row 2 names the site file")
        # A second vespad on the same site is refused, as on a network file.
        pid = t.vespad_pid()
        status, _, err = run(vespad, work, "on.toml")
        check_equal((status, err), (1, f"vespad: on.toml is open in another vespad (process {pid} (vespad))\n"),
                    "a second vespad on the open site")
        # The page as --print draws it, tower 1 marked as the one chosen.
        check_equal([rows[k] for k in range(2, 23) if k != 6], [page[k] for k in range(2, 23) if k != 6],
                    "the page as --print shows it")
        check_equal(rows[6], ">" + page[6][1:], "tower 1 chosen")
        check(rows[22].endswith("OUT OF WINDOW"), f"5 degrees off: {rows[22]!r}")
        # F6 offers the site designed at its operating point; Esc leaves it.
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGNED  <Enter> takes it")
                    and r[22].endswith("ALL WITHIN WINDOWS"), "the design offered")
        t.send("Escape")
        t.wait_text(lambda r: r[24].startswith("design not taken") and r[22].endswith("OUT OF WINDOW"),
                    "the design left")
        check("tuning =" not in read_file(os.path.join(work, "on.toml")).decode(), "nothing written")
        # Enter takes it: every network written.
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGNED  <Enter> takes it"), "the design offered again")
        t.send("Enter")
        rows = t.wait_text(lambda r: r[22].endswith("ALL WITHIN WINDOWS") and r[23] == ARRAY_PROMPT,
                           "the site designed")
        check(rows[24].startswith("designed at the operating point"), f"row 25: {rows[24]!r}")
        for name in ("on-common.toml", "on-tower1-tuning.toml", "on-tower2-phasing.toml"):
            wait_for(name, lambda n=name: read_file(os.path.join(work, n)))
        check('tuning = "on-tower2-tuning.toml"' in read_file(os.path.join(work, "on.toml")).decode(),
              "the site file names its networks")
        # A tower the site does not have, or a function key the page does
        # not take: the bell, and the whole of what it takes.
        refused = "the site's towers are 1 to 2; T, P, C edit one's networks, F6 designs, F1 help"
        for key in ("3", "F2", "F3", "F4", "F7"):
            t.send("C-r")  # another notice between: each refusal is seen anew
            t.wait_text(lambda r: r[24].startswith("nothing to redo"), "row 25 another notice")
            t.send(key)
            t.wait_text(lambda r: r[24].rstrip() == refused, f"{key} refused")
        # PgDn: the parts at the input power, then their sensitivity; PgUp back.
        t.send("PageDown")
        rows = t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY: PARTS AT THE INPUT POWER"),
                           "page 2")
        check(rows[5].startswith("T1 tuning 1"), f"the first part: {rows[5]!r}")
        t.send("PageDown")
        t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY: SENSITIVITY"), "page 3")
        t.send("PageUp", "PageUp")
        t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY  Uncoupled") and r[6].startswith(">"),
                    "page 1 again")
        # Tower 2's tuning unit on the classic screens, in its own file.
        t.send("2", "T")
        rows = t.wait_text(lambda r: r[1] == "on-tower2-tuning.toml" and r[23].startswith("EDIT NETWORK"),
                           "tower 2's tuning unit on the data screen")
        # Its load is the tower's drive impedance as built: 50 ohms.
        check(rows[19].split("|")[1:4] == ["    1.000 ", "    50.00 ", "     0.00 "],
              f"load point 1: {rows[19]!r}")
        t.send("q")
        rows = t.wait_text(lambda r: r[23] == ARRAY_PROMPT and r[7].startswith(">"),
                           "back on the array page, tower 2 chosen")
        # Ctrl+U takes the design back, on disk too.
        t.send("C-u")
        t.wait_text(lambda r: r[24] == "undone" and r[22].endswith("OUT OF WINDOW"), "the design undone")
        wait_for("the site file without its networks",
                 lambda: "tuning =" not in read_file(os.path.join(work, "on.toml")).decode())
        t.send("Escape")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


@test("array_design_writes_nothing_through_a_link")
def array_design_writes_nothing_through_a_link(vespad, work):
    # The site's common network in a folder of its own; while the site is
    # open, that folder is put aside and a link to a folder elsewhere put
    # in its place. The design is then refused whole: nothing written
    # through the link, and none of the design's other files either.
    os.mkdir(os.path.join(work, "net"))
    write(work, "net/common.toml", "format = 1\nz0 = 50.0\n")
    os.mkdir(os.path.join(work, "elsewhere"))
    victim = write(work, "elsewhere/common.toml", "format = 1\nlabel = \"not the site's\"\nz0 = 50.0\n")
    text = site(125.0).replace('power_kw = 5.0\n', 'power_kw = 5.0\ncommon_network = "net/common.toml"\n')
    write(work, "on.toml", text)
    t = Tmux(work)
    try:
        start_on_file(t, vespad, "on.toml")
        t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY") and r[23] == ARRAY_PROMPT,
                    "the array page opened")
        os.rename(os.path.join(work, "net"), os.path.join(work, "net.real"))
        os.symlink(os.path.join(work, "elsewhere"), os.path.join(work, "net"))
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGNED  <Enter> takes it"), "the design offered")
        t.send("Enter")
        t.wait_text(lambda r: r[24].startswith("NOT SAVED: ") and "symbolic link" in r[24],
                    "the design refused for the link")
        check_equal(read_file(victim).decode(), "format = 1\nlabel = \"not the site's\"\nz0 = 50.0\n",
                    "the file the link leads to")
        check_equal(read_file(os.path.join(work, "on.toml")).decode(), text, "the site file")
        for name in ("on-tower1-tuning.toml", "on-tower2-tuning.toml", "on-tower2-phasing.toml"):
            check(not os.path.exists(os.path.join(work, name)), f"{name} not written")
        t.send("Escape")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()


def six_tower_site():
    """Six towers coupled more weakly the further apart, each on a 90-degree
    line, no network yet: F6 gives each three parts, 39 in all."""
    ratios = [1, 0.8, 1.2, 0.9, 0.6, 1.1]
    phases = [0, 40, -70, 110, -130, 160]
    text = 'format = 1\nlabel = "Six"\nfreq_mhz = 1.2\npower_kw = 50.0\n'
    for i in range(6):
        row = [complex(40, 25) if i == j else 24 / abs(i - j) * complex(math.cos(-1.1 * abs(i - j)),
                                                                       math.sin(-1.1 * abs(i - j)))
               for j in range(6)]
        text += ("\n[[tower]]\nratio = %r\nphase_deg = %r\nz_r = [%s]\nz_x = [%s]\n"
                 "line_degrees = 90.0\nline_z0 = 50.0\n"
                 % (float(ratios[i]), float(phases[i]), ", ".join(repr(z.real) for z in row),
                    ", ".join(repr(z.imag) for z in row)))
    return text


@test("array_pages_scroll_through_every_part")
def array_pages_scroll_through_every_part(vespad, work):
    write(work, "six.toml", six_tower_site())
    t = Tmux(work)
    notice = ": Up/Down PgUp/PgDn scroll, vespad --csv gives them all"
    try:
        start_on_file(t, vespad, "six.toml")
        t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY"), "the array page opened")
        t.send("F6")
        t.wait_text(lambda r: r[23].startswith("DESIGNED  <Enter> takes it"), "the design offered")
        t.send("Enter")
        t.wait_text(lambda r: r[22].endswith("ALL WITHIN WINDOWS") and r[24].startswith("designed"),
                    "the site designed")
        t.send("PageDown")
        rows = t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY: PARTS")
                           and r[22] == "parts 1-17 of 39" + notice, "page 2, its first screen")
        check(rows[5].startswith("T1 tuning 1") and rows[21].startswith("T3 phasing 2"),
              f"the first 17 parts: {rows[5]!r} .. {rows[21]!r}")
        t.send("Down")
        rows = t.wait_text(lambda r: r[22] == "parts 2-18 of 39" + notice, "a line down")
        check(rows[5].startswith("T1 tuning 2") and rows[21].startswith("T3 phasing 3"),
              f"moved by one: {rows[5]!r} .. {rows[21]!r}")
        t.send("Up")
        t.wait_text(lambda r: r[22] == "parts 1-17 of 39" + notice and r[5].startswith("T1 tuning 1"),
                    "a line up")
        t.send("PageDown")
        t.wait_text(lambda r: r[22] == "parts 18-34 of 39" + notice and r[5].startswith("T3 phasing 3"),
                    "a screen down")
        t.send("PageDown")
        rows = t.wait_text(lambda r: r[22] == "parts 23-39 of 39" + notice, "the end of the list")
        check(rows[21].startswith("common 3"), f"the last part: {rows[21]!r}")
        # On from the end of page 2 to page 3, both sets of towers' columns.
        t.send("PageDown")
        rows = t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY: SENSITIVITY")
                           and r[22] == "rows 1-18 of 75" + notice, "page 3")
        check(rows[4].split() == ["PART", "T2", "RATIO", "%", "PHASE", "T3", "RATIO", "%", "PHASE",
                                  "T4", "RATIO", "%", "PHASE"], f"towers 2 to 4: {rows[4]!r}")
        t.send("PageDown", "PageDown")
        rows = t.wait_text(lambda r: r[22] == "rows 37-54 of 75" + notice, "page 3 further on")
        check(rows[4].startswith("T6 phasing 3") and rows[5] == ""
              and rows[6].split() == ["PART", "T5", "RATIO", "%", "PHASE", "T6", "RATIO", "%", "PHASE"]
              and rows[7].startswith("T1 tuning 1"), f"towers 5 and 6 next: {rows[4:8]!r}")
        # Back: PgUp by screens, and from the top of page 3 to page 2's end.
        t.send("PageUp", "PageUp", "PageUp")
        t.wait_text(lambda r: r[0].startswith("DIRECTIONAL ARRAY: PARTS")
                    and r[22] == "parts 23-39 of 39" + notice, "page 2 at its end")
        t.send("Escape")
        check_terminal_given_back(t, t.wait_status(), 0)
    finally:
        t.kill_server()
