"""End-to-end cases of a run that ends in the middle of a command: at every
prompt and sub-prompt (the element and load editors' entries, Z0, the label,
tune, the design offers and questions, the fit's questions and review, the
pages, their prompts and their help)
the run is ended by a hang-up (the terminal closed under vespad), SIGTERM,
Ctrl+C (SIGINT) or the input ending (the terminal gone under a shell that
outlives it). The file, or the session of a run without one, then holds
exactly what the last command committed, and opens again. At some of the
prompts the same for a run without a FILE, one with a sweep attached by
--measured, one whose saves to FILE fail (the session keeps the work and
owes FILE the save), and a crash, which writes nothing.

One test per (prompt, way of ending), named ending_[MODE_]PROMPT_WAY."""

import difflib
import os
import signal
import subprocess

from harness import *  # noqa: F401,F403

# Three elements, so that an insert at 2 has one to push out of the file,
# and load point 1 for the design, the fit and the pages.
NETWORK = """# vespad network
format = 1
z0 = 50.0

[[load]]
point = 1
freq_mhz = 1.0
r = 25.0
x = 10.0

[[element]]
kind = "series"
x = 10.0
freq_mhz = 1.0

[[element]]
kind = "parallel"
x = -20.0
freq_mhz = 1.0

[[element]]
kind = "series"
x = 30.0
freq_mhz = 1.0
"""

# The command every run commits first (Z0 75, back at the main menu): what
# the end must keep is then that commit, not the file as it was opened.
COMMITTED_KEYS = ["LS75\r\r"]

# vespad in the pane with the arguments in $VESPAD_ARGS, under a shell that
# records its status (and, with `trap : HUP` before it, outlives the
# terminal, so that vespad learns of the end from its reads alone).
SHELL_WRAPPER = r"""
trap : INT QUIT
ulimit -c 0
echo $$ > wrapper.pid
read go
sh -c 'echo $$ > vespad.pid; exec "$0" "$@"' "$VESPAD" $VESPAD_ARGS
echo $? > status.tmp && mv status.tmp status
read wait
"""

# vespad as the pane's process: the session leader, which the kernel's
# hang-up reaches when the pane goes.
LEADER_WRAPPER = r"""
echo $$ > vespad.pid
read go
exec "$VESPAD" $VESPAD_ARGS
"""


def row24(prefix):
    return lambda rows, cursor: rows[23].startswith(prefix)


def at(col, row, cell_text=None):
    """The cursor in a load cell (the load sub-menu's prompt stays on row 24),
    with row 20 showing `cell_text` when given."""
    return lambda rows, cursor: (cursor == (col, row)
                                 and (cell_text is None or cell_text in rows[19]))


def band_page_after_entry(rows, cursor):
    return rows[0].startswith("BAND") and rows[23] == "" and "4.5" in "".join(rows)


F2, F3, F4, F6 = "!F2", "!F3", "!F4", "!F6"

# (name, keys after the committed command, the screen at the prompt[, what
# the keys commit on the way, as the file then says it]). A key is text
# typed as it is, or "!NAME" for a tmux key name.
PROMPTS = [
    ("main_menu", [], row24("EDIT NETWORK")),
    ("element_menu", ["E"], row24("<E>nter, <C>hange")),
    ("element_type", ["EE"], row24("ELEMENT #4 type?")),
    ("element_reactance", ["EES"], row24("ELEMENT #4 SERIES  REACTANCE")),
    ("element_reactance_refused", ["EES1e400\r"],
     lambda rows, cursor: rows[23].startswith("ELEMENT #4 SERIES  REACTANCE")
     and rows[24].startswith("reactance must be")),
    ("element_frequency", ["EES100\r"], row24("ELEMENT #4 SERIES   100.000 ohms XL  @ Freq.")),
    ("change_position", ["EC"], row24("Element to CHANGE number")),
    ("change_type", ["EC1"], row24("ELEMENT #1 type?")),
    ("change_reactance", ["EC1P"], row24("ELEMENT #1 PARALLEL REACTANCE")),
    ("change_frequency", ["EC1P-40\r"], row24("ELEMENT #1 PARALLEL   -40.000 ohms XC  @ Freq.")),
    ("two_part_position", ["E", "!C-t"], row24("TWO-PART ELEMENT at number")),
    ("two_part_form", ["E", "!C-t", "4"], row24("ELEMENT #4 is a <T>ank")),
    ("two_part_kind", ["E", "!C-t", "4T"], row24("ELEMENT #4 TANK type?")),
    ("two_part_coil", ["E", "!C-t", "4TS"], row24("ELEMENT #4 TANK L <uH> :")),
    ("two_part_capacitor", ["E", "!C-t", "4TS20\r"], row24("ELEMENT #4 TANK C <pF> :")),
    ("two_part_frequency", ["E", "!C-t", "4TS20\r1000\r"], row24("ELEMENT #4 TANK @ Freq.")),
    ("two_part_change", ["E", "!C-t", "4TS20\r1000\r\rC4"], row24("ELEMENT #4 is a <T>ank"),
     b'form = "tank"'),
    ("delete_position", ["ED"], row24("DELETE ELEMENT number")),
    ("insert_position", ["EI"], row24("INSERT ELEMENT at number")),
    ("insert_type", ["EI2"], row24("ELEMENT #2 type?")),
    ("insert_reactance", ["EI2P"], row24("ELEMENT #2 PARALLEL REACTANCE")),
    ("insert_frequency", ["EI2P-40\r"], row24("ELEMENT #2 PARALLEL   -40.000 ohms XC  @ Freq.")),
    ("load_menu", ["L"], row24("ENTER/CHANGE Load")),
    ("load_frequency", ["L2"], at(3, 21)),
    ("load_r", ["L12\r"], at(14, 20, "|    2.000 |")),
    ("load_x", ["L12\r60\r"], at(25, 20, "|    60.00 |")),
    ("sweep_path", ["L", "!C-o", "tow"], row24("SWEEP to attach (empty: detach): tow")),
    # Ctrl+O's attach is a command: the element half entered after it is not.
    ("sweep_attached_then_element", ["L", "!C-o", "tower.s1p\r", "\rEES"],
     row24("ELEMENT #4 SERIES  REACTANCE"), b'measurement = "tower.s1p"'),
    ("z0", ["LS"], row24("Z0 for VSWR calculation:")),
    ("z0_refused", ["LS2000\r"],
     lambda rows, cursor: rows[23].startswith("Z0 for VSWR") and rows[24].startswith("Z0 must be")),
    ("label", ["LLab"],
     lambda rows, cursor: rows[2] == "LABEL: ab" and rows[23].startswith("LABEL:")),
    ("tune", [F4, "!Up"],
     lambda rows, cursor: rows[23].startswith("TUNE #1") and "|    10.10 |" in rows[8]),
    ("design_form", [F6], row24("DESIGN for load point 1:")),
    ("design_trap_reject", [F6, "R"], row24("TRAP passes 1 MHz; reject frequency")),
    ("design_trap_coil", [F6, "R1.12\r"], row24("TRAP's coil in uH")),
    ("design_trap_offer", [F6, "R1.12\r20\r"], row24("(a) ser tank")),
    ("design_trap_fit_offer", [F6, "R1.12\r20\r", "!Right", "\r"], row24("The branch is"),
     b'form = "branch"'),
    ("design_l_offer", [F6, "L"], row24("DESIGN L 1/")),
    ("design_pi_question", [F6, "P"], row24("PI phase to design for:")),
    ("design_pi_current_phase", [F6, "PC"], row24("PI current phase in degrees")),
    ("design_pi_phase_shift", [F6, "P\r"], row24("PI phase shift in degrees")),
    ("design_tee_phase", [F6, "T"], row24("TEE phase shift in degrees")),
    ("fit_over", [F6, "F"], row24("FIT over <P>")),
    ("fit_floor", [F6, "FE"], row24("FIT efficiency floor in %")),
    # The floor is a command of its own: committed while the fit still asks
    # over what to fit.
    ("fit_over_after_floor", [F6, "FE90\r"], row24("FIT over <P>"),
     b"fit_min_efficiency_pct = 90.0"),
    ("fit_review", [F6, "FP"], row24("FIT: Enter keep  Esc restore")),
    ("help_page", ["R"], lambda rows, cursor: rows[24].startswith("PRESS:")),
    ("chart_page", [F2], lambda rows, cursor: "SMITH CHART" in rows[0]),
    ("details_page", [F3], lambda rows, cursor: rows[0].lstrip().startswith("DETAILS")),
    ("details_power", [F3, "P"], row24("Transmitter power in kW")),
    ("details_q_coils", [F3, "Q"], row24("Q of every coil")),
    ("details_q_capacitors", [F3, "Q100\r"], row24("Q of every capacitor")),
    ("details_element_number", [F3, "E"], row24("Element number, 1 to 3")),
    ("details_element_q", [F3, "E1\r"], row24("Q of element 1")),
    ("details_modulation", [F3, "M"], row24("Modulation's positive peak")),
    ("details_voltage_margin", [F3, "V"], row24("Margin on the peak voltage")),
    ("details_current_margin", [F3, "I"], row24("Margin on the RMS current")),
    ("band_page", ["!F7"], lambda rows, cursor: rows[0].startswith("BAND") and rows[23] == ""),
    ("band_page_help", ["!F7", "!F1"], lambda rows, cursor: rows[24].startswith("PRESS:")),
    ("band_offsets", [F2, "BO"], row24("Offsets in kHz")),
    ("band_line_degrees", [F2, "BL"], row24("Line to the transmitter in degrees")),
    ("band_line_z0", [F2, "BZ"], row24("Line impedance in ohms")),
    # Each change on a page is a command of its own: the offsets entered
    # are committed while the page is still shown.
    ("band_page_after_entry", [F2, "BO4.5 9\r"], band_page_after_entry, b"band_offsets_khz = [4.5"),
    ("stations_page", ["!F7", "S"], lambda rows, cursor: rows[0].startswith("OTHER STATIONS")),
    ("stations_frequency", ["!F7", "S1"], row24("Other carrier 1 in MHz")),
    ("stations_tower_r", ["!F7", "S11.5\r"], row24("Tower's R at 1.5 MHz")),
    ("stations_tower_x", ["!F7", "S11.5\r40\r"], row24("Tower's X at 1.5 MHz")),
    ("stations_power", ["!F7", "S11.5\r40\r-5\r"], row24("Its power at the tower")),
    ("band_vswr_limit_carrier", ["!F7", "V"], row24("VSWR limit at the carrier")),
    ("band_vswr_limit_offset", ["!F7", "V1.5\r"], row24("VSWR limit at \u00b15 kHz")),
    ("band_page_by_f7_line", ["!F7", "L45\r", "Z"], row24("Line impedance in ohms"),
     b"line_degrees = 45.0"),
]

# A run without a FILE keeps its work in its session: the same at a few
# prompts, the four that once saved a command half done among them.
SESSION_PROMPTS = ("main_menu", "element_reactance", "z0_refused", "insert_type",
                   "design_l_offer")
# A run whose saves to FILE fail keeps the work in its session, which owes
# FILE the save: the end writes nothing and the session holds the last
# commit, never the command half done.
OWED_PROMPTS = ("element_reactance", "insert_type", "design_l_offer", "band_page_after_entry")
# `vespad --measured SWEEP FILE` attaches the sweep as the run's first
# command: that commit is kept like any other.
MEASURED_PROMPTS = ("main_menu", "element_reactance", "design_l_offer")
SWEEP = "# MHz Z RI R 50\n0.9 0.6 0.1\n1.0 0.5 0.2\n1.1 0.4 0.3\n"


def end_by_hangup(t, pid):
    t.tmux("kill-pane", "-t", "e2e")
    return None  # vespad was the pane's process: no shell records a status


def end_by_sigterm(t, pid):
    os.kill(pid, signal.SIGTERM)
    return 128 + signal.SIGTERM


def end_by_ctrl_c(t, pid):
    t.send("C-c")
    return 128 + signal.SIGINT


def end_by_input_ending(t, pid):
    t.tmux("kill-window", "-t", "e2e")
    return 1


def end_by_crash(t, pid):
    os.kill(pid, signal.SIGSEGV)
    return 128 + signal.SIGSEGV


# (name, wrapper, preamble, how it ends the run, returning the status due).
WAYS = [
    ("sighup", LEADER_WRAPPER, "", end_by_hangup),
    ("sigterm", SHELL_WRAPPER, "", end_by_sigterm),
    ("sigint", SHELL_WRAPPER, "", end_by_ctrl_c),
    ("input_ends", SHELL_WRAPPER, "trap : HUP\n", end_by_input_ending),
]
# A crash (SIGSEGV, sent from outside as a fault would raise it) writes
# nothing at all: every commit is on disk already. A sanitizer build leaves
# the signal to vespad's handler.
CRASH = ("crash", "export ASAN_OPTIONS=handle_segv=0\n" + SHELL_WRAPPER, "", end_by_crash)
CRASH_PROMPTS = ("element_reactance", "design_l_offer")


def plain_env(work, state):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
    env.update(LANG="C.UTF-8", TERM="xterm-256color", HOME=work, XDG_STATE_HOME=state)
    return env


def batch(vespad, work, state, *args):
    p = subprocess.run([vespad, *args], stdin=subprocess.DEVNULL, capture_output=True, cwd=work,
                       env=plain_env(work, state), timeout=DEADLINE)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def text_diff(expected, got):
    if got is None:
        return "(the file is gone)"
    return "".join(difflib.unified_diff(expected.decode().splitlines(True),
                                        got.decode("utf-8", "replace").splitlines(True),
                                        "committed", "after the end"))


def session_files(state):
    d = os.path.join(state, "vespad", "sessions")
    if not os.path.isdir(d):
        return []
    return sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".toml"))


def send_keys(t, keys):
    for k in keys:
        if k.startswith("!"):
            t.send(k[1:])
        else:
            t.type(k)


def wait_said(t, text, what):
    """Waits for `text` on the pane, wrapped over rows as it may be."""
    want = text.replace(" ", "")
    t.wait_text(lambda r: want in "".join(r).replace(" ", ""), what)


def end_in_the_middle(vespad, work, keys, ready, commits, way, mode):
    """mode: "file" (net.toml, written by every command), "measured" (the
    same with a sweep attached by --measured), "session" (no FILE), "owed"
    (a FILE whose directory went: every save is owed to it and the work goes
    to the session meanwhile)."""
    way_name, wrapper, preamble, end = way
    state = os.path.join(work, "state")
    path = os.path.join(work, "net.toml")
    args = {"file": "net.toml", "measured": "--measured tower.s1p net.toml", "session": "",
            "owed": "sub/net.toml"}[mode]
    with_file = mode in ("file", "measured")
    if with_file:
        with open(path, "w") as f:
            f.write(NETWORK)
    with open(os.path.join(work, "tower.s1p"), "w") as f:
        f.write(SWEEP)
    if mode == "owed":
        os.mkdir(os.path.join(work, "sub"))
    t = Tmux(work)
    t.env.update(HOME=work, XDG_STATE_HOME=state)
    pid = None
    try:
        env = {"HOME": work, "XDG_STATE_HOME": state, "VESPAD_ARGS": args}
        t.start_vespad(vespad, wrapper=wrapper, env=env, preamble=preamble)
        t.wait_text(lambda r: r[23].startswith("EDIT NETWORK"), "the main menu")
        pid = t.vespad_pid()
        if mode == "owed":
            os.rmdir(os.path.join(work, "sub"))
        if not with_file:
            # The network the file holds, typed in.
            send_keys(t, ["EES10\r1\rEP-20\r1\rES30\r1\r\r", "L11\r25\r10\r\r"])
        send_keys(t, COMMITTED_KEYS)

        def where():
            return path if with_file else (session_files(state) or [None])[0]

        def committed():
            data = read_file(where()) if where() else None
            if mode == "measured" and data and b'measurement = "tower.s1p"' not in data:
                return None
            return data if data and b"z0 = 75.0" in data else None

        saved = wait_for("Z0 75 saved", committed)
        kept = where()

        send_keys(t, keys)
        t.wait_text(lambda r: ready(r, t.cursor()), "the prompt")
        if commits:
            # A commit is saved before the screen goes on.
            saved = read_file(kept)
            check(commits in saved, f"the commit on the way saved: {commits!r} in {saved!r}")
        status = end(t, pid)
        wait_for(f"vespad (pid {pid}) to end", lambda: process_gone(pid), deadline=GONE_DEADLINE)
        if status is not None:
            check_equal(int(wait_for("the status", lambda: read_text(t.path("status")))), status,
                        "the exit status")

        got = read_file(kept)
        check(got == saved, f"{os.path.basename(kept)} after the end is not the last committed "
              f"state as saved then:\n{text_diff(saved, got)}")
        if with_file:
            st, out, err = batch(vespad, work, state, "--print", "net.toml")
            check_equal((st, err), (0, ""), "the file opens again (--print)")
            check_equal(session_files(state), [], "sessions left beside the file")
        else:
            st, out, err = batch(vespad, work, state, "--sessions")
            check(st == 0 and len(out.splitlines()) == 1 and "invalid" not in out,
                  f"--sessions lists the one session, valid: {st} {out!r} {err!r}")
        # The pane outlives a signal: its last line says where the work is
        # when that is not where the user asked, and nothing otherwise.
        if way_name in ("sigterm", "sigint", "crash"):
            if mode == "owed" and way_name != "crash":
                wait_said(t, f"vespad: not saved to sub/net.toml (No such file or directory); "
                          f"kept in {kept}", "stderr names the session")
            else:
                rows = t.capture()
                said = [r for r in rows if "vespad:" in r and "SIGSEGV" not in r]
                check(not said, f"a line on stderr\n{t.shown()}")
    finally:
        t.kill_server()
        if pid is not None and not process_gone(pid):
            os.kill(pid, signal.SIGKILL)


def register(prompt, way, mode):
    name, keys, ready, *commits = prompt
    prefix = {"file": "", "measured": "measured_", "session": "session_", "owed": "owed_"}[mode]

    @test(f"ending_{prefix}{name}_{way[0]}")
    def run(vespad, work):
        end_in_the_middle(vespad, work, keys, ready, commits[0] if commits else None, way, mode)


for _prompt in PROMPTS:
    for _way in WAYS:
        register(_prompt, _way, "file")
        if _prompt[0] in SESSION_PROMPTS:
            register(_prompt, _way, "session")
        if _prompt[0] in OWED_PROMPTS:
            register(_prompt, _way, "owed")
        if _prompt[0] in MEASURED_PROMPTS:
            register(_prompt, _way, "measured")
    if _prompt[0] in CRASH_PROMPTS:
        for _mode in ("file", "owed"):
            register(_prompt, CRASH, _mode)
