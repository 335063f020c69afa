"""End-to-end cases of where sessions are kept: a sessions folder others may
write is never used (nor a session another user planted there), the work
goes to a private place of the user's own, said standing from the start;
with no place at all the run says so from the start and fails at the end;
and --resume FILE keeps a session's work in a new file."""

import os
import stat

from harness import *  # noqa: F401,F403
from cases_files import run, sessions_dir, sessions_in, tmux_at_home
from cases_sessions import enter_load, load_row, wait_said

NOBODY = 65534


def open_folder(work):
    """$XDG_STATE_HOME/vespad/sessions made 0777, as a careless setup leaves
    it; returns (XDG_STATE_HOME, the folder)."""
    xdg = os.path.join(work, "xdg")
    folder = os.path.join(xdg, "vespad", "sessions")
    os.makedirs(folder, mode=0o700)
    os.chmod(folder, 0o777)
    return xdg, folder



def a_plain_run_with_a_load(vespad, work, folder, what):
    """A run with no FILE in work/folder (its session in work's home): a
    load point of 50 ohms entered, then Q; `what` names its status, 0."""
    with vespad_on(tmux_at_home(work, folder), vespad) as t:
        t.wait_text(lambda r: r[23] == MAIN_PROMPT, "a plain run")
        enter_load(t, 50, "a load point")
        t.send("q")
        check_equal(t.wait_status(), 0, what)

@test("planted_session_never_taken", needs_tmux=False)
def planted_session_never_taken(vespad, work):
    """Another user writes a session into a sessions folder open to all,
    naming an owed save of the user's victim.toml: --resume neither takes
    it nor writes the victim, whether the folder is open or made private
    again, and --sessions never lists it."""
    if os.geteuid() != 0:
        raise Skip("needs root to write a file as another user")
    xdg, folder = open_folder(work)
    victim = os.path.join(work, "victim.toml")
    with open(victim, "w") as f:
        f.write("format = 1\n")
    before = read_file(victim)
    planted = os.path.join(folder, "20270101T000000.000Z-31337.toml")
    with open(planted, "w") as f:
        f.write(f'# vespad session: owed save of "{victim}"\nformat = 1\nz0 = 75.0\n')
    os.chown(planted, NOBODY, NOBODY)
    env = {"XDG_STATE_HOME": xdg}
    fallback = sessions_dir(work)

    status, out, err = run(vespad, work, "--resume", env=env)
    check_equal((status, err), (1, f"vespad: no session is kept in {fallback} ({folder}: others "
                                "may write to it (mode 0777))\n"),
                "--resume with the folder open to all says why that one is not looked in")
    status, out, err = run(vespad, work, "--sessions", env=env)
    check_equal((status, out.decode(), err),
                (0, f"no session is kept in {fallback}\n",
                 f"vespad: {folder}: others may write to it (mode 0777): sessions are kept in "
                 f"{fallback}\n"), "--sessions names the folder refused and why")

    os.chmod(folder, 0o700)
    status, out, err = run(vespad, work, "--resume", env=env)
    check_equal((status, err), (1, f"vespad: no session is kept in {folder}\n"),
                "--resume with the folder private again: another user's file is no session")
    status, out, err = run(vespad, work, "--sessions", env=env)
    check_equal((status, err), (0, ""), "--sessions with the folder private")
    check(planted not in out.decode(), f"another user's file listed: {out!r}")
    check_equal(read_file(victim), before, "victim.toml")
    check(os.path.exists(planted), "another user's file is not pruned either")


@test("unusable_sessions_folder_keeps_work_elsewhere")
def unusable_sessions_folder_keeps_work_elsewhere(vespad, work):
    """With $XDG_STATE_HOME's sessions folder open to all, row 25 says from
    the start, and for the whole run, where the work goes instead; the
    session there is private, the open folder gets nothing, stderr says
    where the work is at the end, and --sessions and --resume find it."""
    xdg, folder = open_folder(work)
    fallback = sessions_dir(work)
    # The reason is too long for the row: it says where to read it.
    standing = "KEPT IN ~/.local/state/vespad/sessions (vespad --sessions says why)"
    t = tmux_at_home(work, "plain")
    t.env["XDG_STATE_HOME"] = xdg
    with vespad_on(t, vespad):
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == standing,
                    "the standing word before any key")
        enter_load(t, 50, "a load point")
        t.send("x")  # a key the menu refuses; the word stands all the same
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == standing, "the word still there")
        (kept,) = sessions_in(work)
        check_equal(stat.S_IMODE(os.stat(kept).st_mode), 0o600, "the session's mode")
        check_equal(os.listdir(folder), [], "the open folder")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status: the work is kept")
        wait_said(t, f"vespad: kept in {kept} ({folder}: others may write to it (mode 0777))",
                  "stderr says where the work is, and why there")
    env = {"XDG_STATE_HOME": xdg}
    status, out, err = run(vespad, work, "--sessions", env=env)
    check(status == 0 and out.decode().startswith("1  ") and out.decode().endswith(f"  {kept}\n"),
          f"--sessions lists it with its path: {status} {out!r} {err!r}")
    t = tmux_at_home(work, "again")
    t.env["XDG_STATE_HOME"] = xdg
    with vespad_on(t, vespad, "--resume"):
        t.wait_text(lambda r: r[19] == load_row(1, 50), "--resume brings it back")
        t.send("x")  # past the start's notice
        t.wait_text(lambda r: r[24] == standing, "and says where it is kept")
        t.send("q")
        check_equal(t.wait_status(), 0, "the resumed run's status")


@test("work_kept_nowhere_fails")
def work_kept_nowhere_fails(vespad, work):
    """No place for sessions can be used (files stand where the folders go):
    row 25 says so from the start and for the whole run, the run goes on,
    and at the end stderr says what is lost and the status is 1, never 0;
    --sessions gives every place's reason."""
    blocker = os.path.join(work, "state-file")
    for path in (blocker, os.path.join(work, ".local"), os.path.join(work, ".vespad")):
        with open(path, "w") as f:
            f.write("not a directory")
    status, out, err = run(vespad, work, "--sessions", env={"XDG_STATE_HOME": blocker})
    check_equal((status, err),
                (1, f"vespad: {blocker}/vespad: not a directory\n"
                    f"vespad: {work}/.local/state/vespad: not a directory\n"
                    f"vespad: {work}/.vespad: not a directory\n"),
                "--sessions names every place and its reason")
    t = tmux_at_home(work, "plain")
    t.env["XDG_STATE_HOME"] = blocker
    with vespad_on(t, vespad):
        t.wait_text(lambda r: r[23] == MAIN_PROMPT and r[24] == (
                    "NOT KEPT: no folder for sessions can be used (vespad --sessions says why)"),
                    "the word before any key")
        said = t.last_screen[24]
        enter_load(t, 50, "a load point")
        t.send("x")  # the notice of the change goes at the next key; the word stays
        t.wait_text(lambda r: r[24] == said, "the word stands after the change")
        t.send("q")
        check_equal(t.wait_status(), 1, "the status of a run whose work is lost")
        wait_said(t, "the changes of this run are lost", "stderr says what is lost")


@test("resume_into_new_file")
def resume_into_new_file(vespad, work):
    """--resume FILE writes the session's work into the new FILE at once and
    keeps it there; the session goes. FILE that exists, and a session owing
    a save to another file, are refused, nothing written."""
    a_plain_run_with_a_load(vespad, work, "first", "the plain run's status")
    (session,) = sessions_in(work)

    existing = os.path.join(work, "old.toml")
    with open(existing, "w") as f:
        f.write("format = 1\n")
    status, out, err = run(vespad, work, "--resume", "old.toml")
    check_equal((status, err), (1, "vespad: old.toml: already exists; --resume FILE keeps a "
                                "session's work in a new file only (vespad old.toml opens it)\n"),
                "--resume over a file that exists")
    check_equal(read_file(existing), b"format = 1\n", "the file that exists")

    with vespad_on(tmux_at_home(work, "second"), vespad, "--resume=1 tower.toml") as t:
        t.wait_text(lambda r: r[1].startswith("tower.toml") and r[19] == load_row(1, 50)
                    and r[23] == MAIN_PROMPT, "the session's work under its new name")
        status, out, err = run(vespad, t.workdir, "--csv", "tower.toml")
        check_equal(out.decode().split("\r\n")[1].split(",")[:3], ["1", "1.000", "50.00"],
                    "FILE written at once")
        check_equal(sessions_in(work), [], "the session gone once FILE has the work")
        t.type("L21\r60\r0\r\r")
        t.wait_text(lambda r: r[20].startswith("|    1.000 |    60.00 |") and r[23] == MAIN_PROMPT,
                    "a second load point")
        t.send("q")
        check_equal(t.wait_status(), 0, "the status")
    status, out, err = run(vespad, os.path.join(work, "second"), "--csv", "tower.toml")
    check_equal([row.split(",")[:3] for row in out.decode().split("\r\n")[1:3]],
                [["1", "1.000", "50.00"], ["2", "1.000", "60.00"]], "both load points in FILE")

    # A session owing a save to another file keeps that debt.
    os.makedirs(sessions_dir(work), exist_ok=True)
    owing = os.path.join(sessions_dir(work), "20270101T000000.000Z-5.toml")
    with open(owing, "w") as f:
        f.write(f'# vespad session: owed save of "{work}/elsewhere.toml"\nformat = 1\n')
    status, out, err = run(vespad, work, "--resume", "new.toml")
    check_equal((status, err), (1, f"vespad: the session owes a save to {work}/elsewhere.toml: "
                                "vespad --resume without FILE writes it there\n"),
                "--resume FILE of a session owing another file")
    check(not os.path.exists(os.path.join(work, "new.toml")), "nothing written")
    check(os.path.exists(owing), "the session kept")


@test("future_dated_sessions_prune_nothing_of_the_present")
def future_dated_sessions_prune_nothing_of_the_present(vespad, work):
    """Thirty sessions named in 2099 (a clock once ahead): a run's session
    is still there after the next starts, the 2099 names are gone (named
    again by the time they were seen), and each session is private."""
    d = sessions_dir(work)
    os.makedirs(d, mode=0o700)
    for k in range(30):
        with open(os.path.join(d, f"20990101T0000{k:02}.000Z-{200 + k}.toml"), "w") as f:
            f.write("format = 1\nz0 = 75.0\n")
    a_plain_run_with_a_load(vespad, work, "plain", "the run's status")
    mine = [p for p in sessions_in(work) if b"50.0" in read_file(p)]
    check_equal(len(mine), 1, "the run's session")
    check_equal(stat.S_IMODE(os.stat(mine[0]).st_mode), 0o600, "its mode")
    for start in range(2):
        status, out, err = run(vespad, work, "--sessions")  # each start tidies
        check_equal((status, err), (0, ""), f"--sessions {start + 1}")
    check(os.path.exists(mine[0]), "the run's session outlived the next starts")
    names = os.listdir(d)
    check(not any(n.startswith("2099") for n in names), f"still named in 2099: {names}")
    check_equal(len([n for n in names if n.endswith(".toml")]), 30, "the newest 30 kept")
    check(out.decode().startswith("1  ") and out.decode().splitlines()[0].endswith(mine[0]),
          f"the run's session listed first: {out!r}")
