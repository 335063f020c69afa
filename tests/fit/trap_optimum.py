#!/usr/bin/python3
"""A trap's fit, its resonance kept or freed, against an independent optimiser.

    trap_optimum.py --vespad PATH

Each network holds a tank or a resonant branch beside classic elements. It
is written twice, once as it is (the fit keeps the trap's L*C) and once with
`resonance_free = true`, and each is fitted by `vespad --fit=points`. The
fitted coils and capacitors are judged here by a calculation of this
script's own (numpy: the ladder walked from the load, each part's loss
|X|/Q in series with it, a tank's two parts in parallel, a branch's in
series), against the optimum scipy finds for the same problem: differential
evolution over ln(value/start) within 1/20..20 (several seeds), each end
refined by Nelder-Mead. Kept, the trap has one variable (L times s, C over
s); freed, two (L and C each on its own). Nothing of vespad's search or its
calculation is used here.

Holds, for every network: vespad's kept fit keeps L*C to 1e-12 relative and
is within 0.002 of VSWR of scipy's kept optimum; its freed fit keeps every
value within its bounds and is within 0.002 of scipy's freed optimum; and
where the networks are chosen so that moving the resonance helps, scipy's
freed optimum is better than its kept one by more than the tolerance, and so
is vespad's. Exits 0 when all hold, 1 otherwise (each failure on standard
error), 77 when scipy is missing (a skipped test).
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile
import warnings

warnings.filterwarnings("ignore", category=UserWarning)
warnings.filterwarnings("ignore", category=RuntimeWarning)

try:
    import tomllib
    import numpy as np
    from scipy.optimize import differential_evolution, minimize
except ImportError as e:  # pragma: no cover - the tool chain installs them
    print(f"trap_optimum: {e}: install python3-scipy (tools/install-deps check)")
    sys.exit(77)

BOUND = math.log(20.0)
TOLERANCE = 0.002  # of VSWR
TWO_PI = 2 * math.pi


class Network:
    """z0, the load points (f MHz, R, X), and elements load side first: each
    a dict of kind ("series"/"parallel") and either x, freq_mhz (a classic
    element, seen as the coil or capacitor it is) or form, l_uh, c_pf,
    freq_mhz and q_l (a tank or a branch)."""

    def __init__(self, name, z0, loads, elements, helps):
        self.name = name
        self.z0 = z0
        self.loads = loads
        self.elements = elements
        self.helps = helps  # moving the resonance should lower the optimum

    def file(self, resonance_free):
        t = ["format = 2", f"z0 = {self.z0!r}", "follow_frequency = true",
             "fit_min_efficiency_pct = 0.0"]
        for k, (f, r, x) in enumerate(self.loads):
            t += ["", "[[load]]", f"point = {k + 1}", f"freq_mhz = {f!r}", f"r = {r!r}",
                  f"x = {x!r}"]
        for e in self.elements:
            t += ["", "[[element]]", f"kind = \"{e['kind']}\""]
            if "form" in e:
                t += [f"form = \"{e['form']}\"", f"l_uh = {e['l_uh']!r}", f"c_pf = {e['c_pf']!r}",
                      f"freq_mhz = {e['freq_mhz']!r}"]
                if e.get("q_l"):
                    t.append(f"q_l = {e['q_l']!r}")
                if resonance_free:
                    t.append("resonance_free = true")
            else:
                t += [f"x = {e['x']!r}", f"freq_mhz = {e['freq_mhz']!r}"]
        return "\n".join(t) + "\n"


def element_z(e, f):
    """The element's impedance at f MHz."""
    w = TWO_PI * f * 1e6
    if "form" in e:
        xl = w * e["l_uh"] * 1e-6
        xc = -1 / (w * e["c_pf"] * 1e-12)
        q = e.get("q_l", 0.0)
        zl = complex(xl / q if q else 0.0, xl)
        zc = complex(0.0, xc)
        return zl * zc / (zl + zc) if e["form"] == "tank" else zl + zc
    x = e["x"] * f / e["freq_mhz"] if e["x"] > 0 else e["x"] * e["freq_mhz"] / f
    return complex(0.0, x)


def worst_vswr(net, elements):
    worst = 0.0
    for f, r, x in net.loads:
        z = complex(r, x)
        for e in elements:
            ze = element_z(e, f)
            z = z + ze if e["kind"] == "series" else z * ze / (z + ze)
        worst = max(worst, abs((z - net.z0) / (z + net.z0)))
    return (1 + worst) / (1 - worst) if worst < 1 else math.inf


def values_of(net, u, resonance_free):
    """The elements with the search's variables u (ln of each value over its
    start) applied."""
    out, k = [], 0
    for e in net.elements:
        e = dict(e)
        if "form" in e:
            if resonance_free:
                e["l_uh"] *= math.exp(u[k])
                e["c_pf"] *= math.exp(u[k + 1])
                k += 2
            else:
                e["l_uh"] *= math.exp(u[k])
                e["c_pf"] /= math.exp(u[k])
                k += 1
        else:
            e["x"] *= math.exp(u[k])
            k += 1
        out.append(e)
    return out


def optimum(net, resonance_free):
    n = len(net.elements) + (1 if resonance_free else 0)

    def objective(u):
        return worst_vswr(net, values_of(net, np.clip(u, -BOUND, BOUND), resonance_free))

    best = None
    for seed in (1, 2, 3, 4, 5):
        r = differential_evolution(objective, [(-BOUND, BOUND)] * n, seed=seed, tol=1e-12,
                                   maxiter=400, popsize=30, polish=False)
        m = minimize(objective, r.x, method="Nelder-Mead",
                     options={"xatol": 1e-12, "fatol": 1e-13, "maxiter": 20000})
        u = np.clip(m.x, -BOUND, BOUND)
        v = objective(u)
        if best is None or v < best:
            best = v
    return best


def run_vespad(vespad, text, work):
    path = os.path.join(work, "net.toml")
    out = os.path.join(work, "fitted.toml")
    with open(path, "w") as f:
        f.write(text)
    if os.path.exists(out):
        os.unlink(out)
    env = dict(os.environ, HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    p = subprocess.run([vespad, "--fit=points", path, "-o", out], capture_output=True, env=env,
                       timeout=120)
    if p.returncode != 0:
        raise RuntimeError(f"vespad --fit exited {p.returncode}: {p.stderr.decode(errors='replace')}")
    with open(out, "rb") as f:
        return tomllib.load(f)["element"]


def fitted_elements(net, fitted):
    out = []
    for start, got in zip(net.elements, fitted):
        e = dict(start)
        if "form" in e:
            e["l_uh"], e["c_pf"] = got["l_uh"], got["c_pf"]
        else:
            e["x"] = got["x"]
        out.append(e)
    return out


def within_bounds(start, got):
    return start / 20 * (1 - 1e-12) <= got <= start * 20 * (1 + 1e-12)


def check(vespad, net, work):
    failures = []
    figures = {}
    for freed in (False, True):
        fitted = run_vespad(vespad, net.file(freed), work)
        trap = next(k for k, e in enumerate(net.elements) if "form" in e)
        s, g = net.elements[trap], fitted[trap]
        if freed != bool(g.get("resonance_free", False)):
            failures.append(f"resonance_free {freed} not written back as it was")
        if not freed:
            lc0, lc = s["l_uh"] * s["c_pf"], g["l_uh"] * g["c_pf"]
            if abs(lc - lc0) > 1e-12 * lc0:
                failures.append(f"kept: L*C moved from {lc0!r} to {lc!r}")
        for what in ("l_uh", "c_pf"):
            if not within_bounds(s[what], g[what]):
                failures.append(f"{'freed' if freed else 'kept'}: {what} {g[what]!r} beyond "
                                f"1/20..20 of {s[what]!r}")
        got = worst_vswr(net, fitted_elements(net, fitted))
        ref = optimum(net, freed)
        figures[freed] = (got, ref)
        name = "freed" if freed else "kept"
        if got > ref + TOLERANCE:
            failures.append(f"{name}: vespad's worst VSWR {got:.5f}, scipy's optimum {ref:.5f}")
    if net.helps:
        (kept_got, kept_ref), (free_got, free_ref) = figures[False], figures[True]
        if not free_ref < kept_ref - 10 * TOLERANCE:
            failures.append(f"moving the resonance should help: scipy kept {kept_ref:.5f}, "
                            f"freed {free_ref:.5f}")
        if not free_got < kept_got - 10 * TOLERANCE:
            failures.append(f"vespad: freed {free_got:.5f} not below kept {kept_got:.5f}")
    return failures, figures


def networks():
    # A branch in series with 50 - j100: resonant at 1.2 MHz it is capacitive
    # at 1 MHz; kept it can only shrink, freed it turns inductive and
    # matches. The shunt capacitor beside it is free too.
    l0 = 10.0
    c0 = 1 / (TWO_PI * 1.2e6) ** 2 / (l0 * 1e-6) * 1e12
    branch = Network("branch held capacitive", 50.0, [(1.0, 50.0, -100.0)],
                     [{"kind": "series", "form": "branch", "l_uh": l0, "c_pf": c0,
                       "freq_mhz": 1.0},
                      {"kind": "parallel", "x": -2000.0, "freq_mhz": 1.0}], True)
    # The trap of the worked example (20 uH, 1009.66 pF, resonant at
    # 1.12 MHz, coil Q 200) in series with a load whose reactance falls
    # steeply across three points, a shunt capacitor at the input: the
    # tank's slope is set by its resonance, so only a freed one follows.
    tank = Network("lossy tank against a steep load", 50.0,
                   [(1.0, 30.0, -700.0), (1.01, 30.0, -900.0), (0.99, 30.0, -500.0)],
                   [{"kind": "series", "form": "tank", "l_uh": 20.0, "c_pf": 1009.66,
                     "freq_mhz": 1.0, "q_l": 200.0},
                    {"kind": "parallel", "x": -60.0, "freq_mhz": 1.0}], True)
    # A tank in parallel across a load whose reactance rises with frequency,
    # a series coil at the input: a kept resonance leaves the second point
    # far off, a freed one brings both close.
    plain = Network("tank across a rising load", 50.0,
                    [(1.0, 100.0, 0.0), (1.02, 105.0, 8.0)],
                    [{"kind": "parallel", "form": "tank", "l_uh": 5.0, "c_pf": 3000.0,
                      "freq_mhz": 1.0, "q_l": 150.0},
                     {"kind": "series", "x": 40.0, "freq_mhz": 1.0}], True)
    return [branch, tank, plain]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vespad", required=True)
    ap.add_argument("--show", action="store_true", help="print every network's figures")
    a = ap.parse_args()
    bad = 0
    with tempfile.TemporaryDirectory(prefix="vespad-trap-") as work:
        for net in networks():
            failures, figures = check(a.vespad, net, work)
            if a.show or failures:
                for freed, (got, ref) in sorted(figures.items()):
                    print(f"{net.name}, {'freed' if freed else 'kept'}: vespad {got:.5f}, "
                          f"scipy {ref:.5f}")
            for f in failures:
                print(f"{net.name}: {f}", file=sys.stderr)
            bad += bool(failures)
    print(f"{len(networks()) - bad} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
