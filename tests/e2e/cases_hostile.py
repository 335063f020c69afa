"""End-to-end cases of hostile files and names: nesting that would overflow
the parser's stack is refused on every reader path, and no control
character of a file's content or of its name reaches the terminal through
a message."""

import os

from harness import *  # noqa: F401,F403
from cases_files import env_without_terminal, run

TOO_DEEP = ("not a network file: keys, tables and arrays nest more than 8 deep "
            "(a network file needs 3)")


def reader_paths(work, name):
    """Every way vespad reads a network file, as (what, arguments, stdin,
    the name the message gives)."""
    with open(os.path.join(work, name), "rb") as f:
        content = f.read()
    session_dir = os.path.join(work, ".local", "state", "vespad", "sessions")
    os.makedirs(session_dir, exist_ok=True)
    session = os.path.join(session_dir, "20261230T095514.123Z-4242.toml")
    with open(session, "wb") as f:
        f.write(content)
    return [("open", [name], b"", name),
            ("--print", ["--print", name], b"", name),
            ("--csv", ["--csv", name], b"", name),
            ("--csv from stdin", ["--csv", "-"], content, "<stdin>"),
            ("--resume=1", ["--resume=1"], b"", session)]


@test("deep_key_file", needs_tmux=False)
def deep_key_file(vespad, work):
    # 500 KB of dotted keys a quarter of a million deep crashed every reader
    # (the parser recurses); 20,000 deep did under a 256 kB stack. Each is
    # refused with the place and status 1, before the terminal is touched.
    cases = [("250000 deep", "format = 1\n" + ".".join(["a"] * 250000) + " = 1\n", None, "2:16"),
             ("20000 deep, 256 kB of stack", "format = 1\n" + ".".join(["a"] * 20000) + " = 1\n",
              256, "2:16"),
             ("arrays 100000 deep", "format = 1\nx = " + "[" * 100000 + "]" * 100000 + "\n",
              None, "2:12")]
    for what, text, stack_kb, place in cases:
        name = what.split(",")[0].replace(" ", "_") + ".toml"
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        for path, args, stdin, shown in reader_paths(work, name):
            argv = args
            if stack_kb:
                # The limit set in a shell that then becomes vespad.
                argv = ["-c", f'ulimit -s {stack_kb} && exec "$0" "$@"', vespad, *args]
                status, out, err = run("/bin/sh", work, *argv, stdin=stdin)
            else:
                status, out, err = run(vespad, work, *argv, stdin=stdin)
            check_equal((status, err), (1, f"vespad: {shown}:{place}: {TOO_DEEP}\n"),
                        f"{what}, {path}")
            check_equal(out, b"", f"{what}, {path}: standard output")


@test("escape_codes_in_keys_and_names", needs_tmux=False)
def escape_codes_in_keys_and_names(vespad, work):
    # A downloaded file whose key sets the clipboard (OSC 52) and clears the
    # screen (CSI 2J as the C1 character and as a raw byte), and file names
    # that do the same: what reaches stderr shows them escaped, and no
    # byte of them acts on the terminal.
    write_key = '"\\u001b]52;c;aGk=\\u0007\\u001b[2J" = 1\n'
    names = ["net\x1b]0;owned\x07.toml", "csi\u009b2J.toml"]
    raw_byte_name = b"raw\x9b2J.toml"
    for name in names:
        with open(os.path.join(work, name), "w") as f:
            f.write("format = 1\n" + write_key)
    with open(os.path.join(work.encode(), raw_byte_name), "wb") as f:
        f.write("format = 1\n\"\u009b2J\" = 1\n".encode())
    escaped_key = '"\\u001B]52;c;aGk=\\u0007\\u001B[2J"'
    cases = [
        (["--csv", names[0]], f"vespad: net\\u001B]0;owned\\u0007.toml:2:1: unknown key "
                              f"{escaped_key}"),
        ([names[0]], f"vespad: net\\u001B]0;owned\\u0007.toml:2:1: unknown key {escaped_key}"),
        (["--print", names[1]], f"vespad: csi\\u009B2J.toml:2:1: unknown key {escaped_key}"),
        ([os.fsdecode(raw_byte_name)], 'vespad: raw\\x9B2J.toml:2:1: unknown key "\\u009B2J"'),
        (["--csv", "gone\x1b[2J.toml"], "vespad: gone\\u001B[2J.toml: "),
        (["nodir\x1b]52;c;aGk=\x07/x.toml"],
         "vespad: nodir\\u001B]52;c;aGk=\\u0007/x.toml: the directory nodir\\u001B]52;c;aGk=\\u0007 "
         "does not exist"),
    ]
    for args, said in cases:
        p = subprocess.run([vespad, *args], capture_output=True, cwd=work,
                           env=env_without_terminal(work), timeout=DEADLINE)
        err = p.stderr
        what = repr(args)
        check_equal(p.returncode, 1, f"{what}: the status")
        for byte in (b"\x1b", b"\x07", b"\x9b"):
            check(byte not in err, f"{what}: {byte!r} reached stderr: {err!r}")
        check(err.decode().startswith(said), f"{what}: stderr {err!r}, expected {said!r}...")
        check_equal(err.count(b"\n"), 1, f"{what}: lines on stderr")

