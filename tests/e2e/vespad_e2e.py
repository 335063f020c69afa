#!/usr/bin/env python3
"""End-to-end tests: the real vespad binary in a real terminal.

Each test starts its own tmux server on a private socket in a fresh working
directory, drives vespad with send-keys and reads what the terminal shows
with capture-pane. Nothing sleeps for a fixed time: every step polls for the
screen (or file, or process state) it expects, quickly, up to a generous
deadline, so a passing run is fast and a slow machine is not a failure.

    vespad_e2e.py --vespad build/vespad TEST
    vespad_e2e.py --list

Exit status: 0 passed, 1 failed, 77 skipped (tmux missing).
"""

import glob
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402

for path in sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases_*.py"))):
    importlib.import_module(os.path.splitext(os.path.basename(path))[0])

if __name__ == "__main__":
    sys.exit(harness.main(__doc__))
