"""vespad --print of the chart and details pages follows the locale's
character set as the terminal does: the PC's glyphs in UTF-8, ASCII
stand-ins elsewhere."""

import re

from harness import *  # noqa: F401,F403
from cases_files import NETWORK, run, write


@test("print_pages_follow_the_locale", needs_tmux=False)
def print_pages_follow_the_locale(vespad, work):
    write(work, "net.toml", NETWORK.replace(" \u00b5", ""))  # a label of ASCII alone
    c_locale = {"LANG": "C", "LC_ALL": "C"}
    for page in ("details", "chart"):
        status, out, err = run(vespad, work, "--print", f"--page={page}", "net.toml", env=c_locale)
        check_equal((status, err), (0, ""), f"--page={page} under C: status and stderr")
        # Each page's rows (the details page has two); row 25 is the hard
        # copy's dated footer.
        for n, printed in enumerate(out.split(b"\f")[:-1]):
            page_rows = b"\n".join(printed.split(b"\n")[:23])
            high = sorted({b for b in page_rows if b > 127})
            check_equal(high, [], f"--page={page} under C writes its page {n + 1} in ASCII")
    status, out, _ = run(vespad, work, "--print", "--page=details", "net.toml", env=c_locale)
    text = out.decode("utf-8")
    check("G at the input" in text, "Γ stands as G under C")
    check(re.search(r"\d+\.\do\s", text), "° stands as o under C")
    status, out, _ = run(vespad, work, "--print", "--page=details", "net.toml",
                         env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    text = out.decode("utf-8")
    check("\u0393 at the input" in text, "Γ under UTF-8")
    check(re.search(r"\d+\.\d\u00b0", text), "° under UTF-8")
