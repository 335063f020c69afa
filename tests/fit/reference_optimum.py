#!/usr/bin/python3
"""The fit against an independent optimiser.

Each problem is written as a network file and fitted by `vespad --fit`; the
fitted values it writes are judged here by a calculation of this script's
own (the ladder walked from the load with its voltage and current, numpy),
and compared with the optimum that scipy finds for the same problem:
differential evolution over ln(X/X0) within the bounds (several seeds, the
efficiency floor as its constraint), each end polished by SLSQP on the
epigraph of the worst reflection. Nothing of vespad's search or its
calculation is used here.

    reference_optimum.py --vespad PATH --fixed          the handful run in CI
    reference_optimum.py --vespad PATH --random 300     random problems (slow;
                                                        --jobs, --seed)

Exits 0 when every fit is within the tolerance of the reference (0.002 of
VSWR), meets its floor and says its figures right; 1 otherwise, each
failure told on standard error; 77 when scipy is missing (a skipped test).
"""

import argparse
import functools
import math
import os
import random
import re
import subprocess
import sys
import tempfile

import warnings

# scipy's notes on its own steps (a vectorised search's updating, a step
# clipped to the bounds) say nothing about the figures.
warnings.filterwarnings("ignore", category=UserWarning)
warnings.filterwarnings("ignore", category=RuntimeWarning)

try:
    import tomllib
    import numpy as np
    from scipy.optimize import NonlinearConstraint, differential_evolution, minimize
except ImportError as e:  # pragma: no cover - the tool chain installs them
    print(f"reference_optimum: {e}: install python3-scipy (tools/install-deps check)")
    sys.exit(77)

BOUND = math.log(20.0)
TOLERANCE = 0.002  # of VSWR
RATIO_TOLERANCE = 0.003  # of limit ratio
TIE = 1e-4  # figures within this are as good: the higher efficiency should win


class Problem:
    """A network, its load and what the fit looks at.

    parts: load side first, each (series, x_ohms, freq_mhz, q, fixed).
    loads: the load points, (freq_mhz, r, x). over: "points" or "band".
    as_parts: reactances follow frequency (always over the band).
    floor: the file's fit_min_efficiency_pct, or None (absent: the default).
    load_curve: over the band, the load as a function of frequency, which
    the load points sample exactly (a quadratic in frequency).
    carrier_limit, band_limits: VSWR limits (0: none; band_limits one per
    offset, both sides), judged at the transmitter: through the line of
    line_degrees (at the carrier, in proportion to frequency) and line_z0
    (0: z0) when one is set.
    """

    def __init__(self, name, parts, loads, z0=50.0, over="points", as_parts=True,
                 floor=None, load_curve=None, offsets=(5.0, 10.0, 15.0), carrier_limit=0.0,
                 band_limits=(), line_degrees=0.0, line_z0=0.0):
        self.carrier_limit = carrier_limit
        self.band_limits = tuple(band_limits)
        self.line_degrees = line_degrees
        self.line_z0 = line_z0
        self.name = name
        self.parts = parts
        self.loads = loads
        self.z0 = z0
        self.over = over
        self.as_parts = as_parts or over == "band"
        self.floor = floor
        self.load_curve = load_curve
        self.offsets = offsets

    def limited(self):
        return self.over == "band" and (self.carrier_limit > 1 or
                                        any(l > 1 for l in self.band_limits))

    def targets(self, all_band=False):
        """(f, z, limit) of each frequency the fit looks at (limit 0 without
        limits); `all_band`: every frequency of the band, as the worst VSWR
        is told."""
        if self.over == "points":
            return [(f, complex(r, x), 0.0) for f, r, x in self.loads]
        carrier = self.loads[0][0]
        out = []
        if self.limited() and not all_band:
            limits = {0.0: self.carrier_limit} if self.carrier_limit > 1 else {}
            for o, l in zip(self.offsets, self.band_limits):
                if l > 1:
                    for side in (o, -o):
                        limits[side] = min(l, limits.get(side, l))
            for o in sorted(limits):
                f = carrier + o / 1000
                out.append((f, self.load_curve(f), limits[o]))
            return out
        for o in sorted({0.0, *self.offsets, *(-o for o in self.offsets)}):
            f = carrier + o / 1000
            out.append((f, self.load_curve(f), 0.0))
        return out

    def lossy(self):
        return any(p[3] > 0 for p in self.parts)

    def free(self):
        return [k for k, p in enumerate(self.parts) if not p[4]]

    def network_file(self):
        t = ["format = 1", f"z0 = {self.z0!r}",
             f"follow_frequency = {'true' if self.as_parts else 'false'}"]
        if self.floor is not None:
            t.append(f"fit_min_efficiency_pct = {self.floor!r}")
        if self.carrier_limit:
            t.append(f"carrier_limit_vswr = {self.carrier_limit!r}")
        if self.band_limits:
            t.append(f"band_limits_vswr = [{', '.join(repr(float(l)) for l in self.band_limits)}]")
        if self.line_degrees:
            t.append(f"line_degrees = {self.line_degrees!r}")
        if self.line_z0:
            t.append(f"line_z0 = {self.line_z0!r}")
        for k, (f, r, x) in enumerate(self.loads):
            t += ["", "[[load]]", f"point = {k + 1}", f"freq_mhz = {f!r}", f"r = {r!r}",
                  f"x = {x!r}"]
        for series, x, f, q, fixed in self.parts:
            t += ["", "[[element]]", f"kind = \"{'series' if series else 'parallel'}\"",
                  f"x = {x!r}", f"freq_mhz = {f!r}", f"fixed = {'true' if fixed else 'false'}"]
            if q > 0:
                t.append(f"q = {q!r}")
        return "\n".join(t) + "\n"


def walk(problem, xs, all_band=False):
    """The value (|Γ| at the input, or with limits the limit ratio at the
    transmitter) and the efficiency at every target for reactances xs (a
    list per part of arrays of S values each): arrays of shape (targets,
    S)."""
    gammas, effs = [], []
    carrier = problem.loads[0][0]
    for f, zl, limit in problem.targets(all_band):
        v = np.full(np.shape(xs[0]), zl, dtype=complex)
        i = np.ones_like(v)
        for (series, x0, f0, q, _), x in zip(problem.parts, xs):
            if problem.as_parts:
                x = x * (f / f0) if x0 > 0 else x * (f0 / f)
            zp = (np.abs(x) / q if q > 0 else 0.0) + 1j * x
            if series:
                v = v + zp * i
            else:
                i = i + v / zp
        zin = v / i
        if limit > 0 and problem.line_degrees > 0:
            zc = problem.line_z0 or problem.z0
            th = math.radians(problem.line_degrees * f / carrier)
            zin = zc * (zin * math.cos(th) + 1j * zc * math.sin(th)) / \
                (zc * math.cos(th) + 1j * zin * math.sin(th))
        g = np.abs((zin - problem.z0) / (zin + problem.z0))
        if limit > 0:
            g = np.where(g < 1, 2 * g / ((1 - np.minimum(g, 1 - 1e-300)) * (limit - 1)), np.inf)
        gammas.append(g)
        p_in = np.real(v * np.conj(i))
        effs.append(np.where(p_in > 0, zl.real / np.where(p_in > 0, p_in, 1), 1.0))
    return np.array(gammas), np.array(effs)


def values_of(problem, u):
    """The parts' reactances for ln(X/X0) u of the free parts (shape (n,) or
    (n, S))."""
    u = np.asarray(u, dtype=float)
    xs, k = [], 0
    for series, x0, f0, q, fixed in problem.parts:
        if fixed:
            xs.append(np.full(u.shape[1:], x0, dtype=float))
        else:
            xs.append(x0 * np.exp(u[k]))
            k += 1
    return xs


def vswr(g):
    return (1 + g) / (1 - g) if g < 1 else math.inf


def figure_of(problem, value):
    """The figure of a worst value: the VSWR, or with limits the ratio."""
    return value if problem.limited() else vswr(value)


def value_of(problem, figure):
    return figure if problem.limited() else (figure - 1) / (figure + 1)


def figures(problem, xs):
    """The figure the fit minimises (the worst VSWR, or with limits the
    largest limit ratio), the lowest efficiency (%) over the frequencies it
    looks at, and the worst VSWR at the input over the whole band (the
    same as the first without limits) of reactances xs."""
    one = [np.array([x]) for x in xs]
    g, e = walk(problem, one)
    all_g, _ = walk(problem, one, all_band=True)
    return figure_of(problem, float(g.max())), 100 * float(e.min()), vswr(float(all_g.max()))


def floor_of(problem):
    """The floor the fit holds, in % (0: none), as the network file asks it."""
    if not problem.lossy():
        return 0.0
    if problem.floor is not None:
        return problem.floor
    _, lowest, _ = figures(problem, [p[1] for p in problem.parts])
    return min(95.0, lowest)


def reference(problem, seeds=(1, 2, 3), maxiter=400):
    """The lowest figure (worst VSWR, or largest limit ratio) within the
    bounds and the floor, and the highest lowest efficiency among values
    within TIE of it: (figure, eff %, u)."""
    n = len(problem.free())
    floor = floor_of(problem) / 100
    bounds = [(-BOUND, BOUND)] * n

    def worst(u):
        g, _ = walk(problem, values_of(problem, u))
        return g.max(axis=0)

    def lowest_eff(u):
        _, e = walk(problem, values_of(problem, u))
        return e.min(axis=0)

    # A constraint gives (M,) for one vector, (M, S) for S of them.
    def eff_constraint(u):
        return np.asarray(lowest_eff(u))[None]

    def worst_constraint(u):
        return np.asarray(worst(u))[None]

    constraints = [NonlinearConstraint(eff_constraint, floor, np.inf)] if floor > 0 else []
    best = None
    for seed in seeds:
        r = differential_evolution(worst, bounds, seed=seed, popsize=25, maxiter=maxiter,
                                   tol=1e-10, atol=0, mutation=(0.5, 1.0), recombination=0.9,
                                   polish=False, vectorized=True, constraints=constraints,
                                   init="sobol", updating="deferred")
        u = polish_epigraph(problem, r.x, floor)
        for cand in (r.x, u):
            g, e = float(worst(cand)), float(lowest_eff(cand))
            if e >= floor - 1e-9 and (best is None or g < best[0]):
                best = (g, e, np.array(cand))
    if best is None:
        return None
    g, e, u = best
    if problem.lossy():
        # Among values as good, the highest lowest efficiency.
        gcap = value_of(problem, figure_of(problem, g) + TIE / 2)
        r = differential_evolution(lambda v: -lowest_eff(v), bounds, seed=seeds[0], popsize=25,
                                   maxiter=maxiter, tol=1e-10, atol=0, polish=False,
                                   vectorized=True, init="sobol",
                                   constraints=[NonlinearConstraint(worst_constraint, -np.inf, gcap)],
                                   updating="deferred")
        for cand in (r.x, polish_efficiency(problem, r.x, gcap),
                     polish_efficiency(problem, u, gcap)):
            gc, ec = float(worst(cand)), float(lowest_eff(cand))
            if gc <= gcap + 1e-12 and ec > e:
                e, u = ec, np.array(cand)
    return figure_of(problem, g), 100 * e, u


def polish_epigraph(problem, u0, floor):
    """SLSQP on min t with |Γ_k(u)| <= t and e_k(u) >= floor, from u0."""
    n = len(u0)

    def cons(w):
        g, e = walk(problem, values_of(problem, np.asarray(w[:n])[:, None]))
        c = [w[n] - g[:, 0]]
        if floor > 0:
            c.append(e[:, 0] - floor)
        return np.concatenate(c)

    g0 = float(walk(problem, values_of(problem, np.asarray(u0)[:, None]))[0].max())
    w0 = np.append(u0, g0)
    r = minimize(lambda w: w[n], w0, method="SLSQP",
                 bounds=[(-BOUND, BOUND)] * n + [(0, None if problem.limited() else 1)],
                 constraints=[{"type": "ineq", "fun": cons}],
                 options={"ftol": 1e-14, "maxiter": 500})
    return np.clip(r.x[:n], -BOUND, BOUND)


def polish_efficiency(problem, u0, gcap):
    """SLSQP on max t with e_k(u) >= t and |Γ_k(u)| <= gcap, from u0."""
    n = len(u0)

    def cons(w):
        g, e = walk(problem, values_of(problem, np.asarray(w[:n])[:, None]))
        return np.concatenate([e[:, 0] - w[n], gcap - g[:, 0]])

    e0 = float(walk(problem, values_of(problem, np.asarray(u0)[:, None]))[1].min())
    r = minimize(lambda w: -w[n], np.append(u0, e0), method="SLSQP",
                 bounds=[(-BOUND, BOUND)] * n + [(0, 1)],
                 constraints=[{"type": "ineq", "fun": cons}],
                 options={"ftol": 1e-14, "maxiter": 500})
    return np.clip(r.x[:n], -BOUND, BOUND)


def run_vespad(vespad, problem, work):
    """vespad's fit of the problem: (status, stderr, fitted reactances)."""
    path = os.path.join(work, "net.toml")
    out = os.path.join(work, "fitted.toml")
    with open(path, "w") as f:
        f.write(problem.network_file())
    if os.path.exists(out):
        os.unlink(out)
    env = dict(os.environ, HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
    p = subprocess.run([vespad, f"--fit={problem.over}", path, "-o", out], capture_output=True,
                       env=env, timeout=120)
    err = p.stderr.decode(errors="replace")
    if p.returncode != 0:
        return p.returncode, err, None
    with open(out, "rb") as f:
        fitted = tomllib.load(f)
    return 0, err, [e["x"] for e in fitted["element"]]


def check(vespad, problem, work, expect=None):
    """Fails (a list of what is wrong) unless vespad's fit is within
    TOLERANCE of the reference (of VSWR, or with limits RATIO_TOLERANCE of
    ratio), meets its floor, keeps kinds, signs, bounds and fixed elements,
    and its line says the figures it reached. `expect` may name figures the
    problem must show: before, eff_before (%), reference."""
    expect = expect or {}
    wrong = []
    what = "ratio" if problem.limited() else "VSWR"
    tolerance = RATIO_TOLERANCE if problem.limited() else TOLERANCE
    start = [p[1] for p in problem.parts]
    before, eff_before, vswr_before = figures(problem, start)
    floor = floor_of(problem)
    ref = reference(problem)
    status, err, xs = run_vespad(vespad, problem, work)
    for key, value, within in (("before", before, 0.0005 if before < 10 else 0.05),
                               ("eff_before", eff_before, 0.05)):
        if key in expect and abs(expect[key] - value) > within:
            wrong.append(f"{key} is {value:.4f}, the problem was made for {expect[key]}")
    if ref is None:
        if status != 1 or "efficiency floor" not in err:
            wrong.append(f"the floor {floor:.1f}% is out of reach, but vespad said {err!r}")
        return wrong, before, None, None
    ref_figure, ref_eff, _ = ref
    if "reference" in expect and abs(expect["reference"] - ref_figure) > RATIO_TOLERANCE:
        wrong.append(f"reference {ref_figure:.4f}, expected about {expect['reference']}")
    if status != 0:
        wrong.append(f"vespad refused ({status}): {err.strip()}")
        return wrong, before, ref_figure, None
    for k, ((series, x0, f0, q, fixed), x) in enumerate(zip(problem.parts, xs)):
        ratio = x / x0
        if fixed and x != x0:
            wrong.append(f"element {k + 1} is fixed, but moved from {x0} to {x}")
        if not (1 / 20 * (1 - 1e-9) <= ratio <= 20 * (1 + 1e-9)):
            wrong.append(f"element {k + 1} left its bounds: {x0} -> {x}")
    after, eff_after, vswr_after = figures(problem, xs)
    if after > ref_figure + tolerance:
        wrong.append(f"{what} {after:.4f}, where {ref_figure:.4f} exists")
    if floor > 0 and eff_after < floor - 1e-6:
        wrong.append(f"efficiency {eff_after:.3f}% is below the floor {floor:.3f}%")
    if after > before + 1e-9 and eff_before >= floor:
        wrong.append(f"{what} {after:.4f} is worse than the start's {before:.4f}")
    if abs(after - ref_figure) <= TIE and problem.lossy() and eff_after < ref_eff - 0.5:
        wrong.append(f"efficiency {eff_after:.2f}% where {ref_eff:.2f}% is as good")
    said = re.search(r"worst VSWR (\S+) -> (\S+) ", err)
    if not said or not all(says(t, v) for t, v in zip(said.groups(), (vswr_before, vswr_after))):
        wrong.append(f"the line says {err.strip()!r}, not VSWR {vswr_before:.4f} -> "
                     f"{vswr_after:.4f}")
    if problem.limited():
        said = re.search(r"largest limit ratio (\S+) -> ([^\s,;]+)", err)
        if not said or not all(says(t, v) for t, v in zip(said.groups(), (before, after))):
            wrong.append(f"the line says {err.strip()!r}, not ratio {before:.4f} -> {after:.4f}")
    return wrong, before, ref_figure, (after, eff_after, ref_eff)


def says(text, value):
    """Whether a figure as vespad prints it (at most five characters:
    1.186, 20.53, 123.4, 4567, >1e5, inf) is `value`, to its last digit."""
    if text == "inf":
        return value == math.inf
    if text == ">1e5":
        return value >= 99999.5
    decimals = len(text.partition(".")[2])
    return abs(float(text) - value) <= 0.5 * 10 ** -decimals + 1e-6 * value


# ---------------------------------------------------------------------------
# The problems.

def tower(f):
    dk = (f - 1.0) * 1000
    return complex(36 + 0.10 * dk, 0.72 * dk)


def tower_tee(over, q_coil=0.0, q_cap=0.0, floor=None):
    parts = [(True, 42.43, 1.0, q_coil, False), (False, -42.43, 1.0, q_cap, False),
             (True, 42.43, 1.0, q_coil, False), (True, 450.0, 1.0, q_coil, False),
             (True, -450.0, 1.0, q_cap, False)]
    loads = [(f, tower(f).real, tower(f).imag) for f in (1.0, 0.99, 1.01)]
    return Problem(f"tower tee over the {over}" + (" lossy" if q_coil else ""), parts, loads,
                   over=over, floor=floor, load_curve=tower)


def fixed_problems():
    """The handful run in CI: (problem, expected figures)."""
    cases = [
        (tower_tee("points"), {"before": 1.098}),
        (tower_tee("band"), {"before": 1.186}),
    ]
    # A six-element band fit of seven frequencies: the tee, the series pair
    # and a shunt capacitor at the input.
    six = tower_tee("band")
    six.parts = six.parts + [(False, -2000.0, 1.0, 0.0, False)]
    six.name = "six elements over the band"
    cases.append((six, {}))
    # Held to limits at the transmitter: 1.05 at the carrier, 1.2 at 10 kHz
    # and 1.4 at 15 kHz either side. Without a line the start's largest
    # ratio is 0.489 and about 0.248 can be reached; through a line of 120
    # degrees and 75 ohms, 20.5 and about 0.267.
    limited = tower_tee("band")
    limited.name = "tower tee against its limits"
    limited.carrier_limit, limited.band_limits = 1.05, (0.0, 1.2, 1.4)
    cases.append((limited, {"before": 0.489, "reference": 0.248}))
    lined = tower_tee("band")
    lined.name = "tower tee against its limits through a line"
    lined.carrier_limit, lined.band_limits = 1.05, (0.0, 1.2, 1.4)
    lined.line_degrees, lined.line_z0 = 120.0, 75.0
    cases.append((lined, {"before": 20.5, "reference": 0.267}))
    # Lossy: Q 200 coils, 2000 capacitors, the default floor.
    cases.append((tower_tee("band", 200.0, 2000.0), {}))
    cases += lossy_problems()
    cases += found_misses()
    return cases


def lossy_problems():
    """Where a low VSWR is bought with loss: three elements on two points
    (Q 200 coils, 2000 capacitors), a series coil and capacitor and a shunt
    capacitor that its bound keeps from the match. Without a floor the
    optimum takes the coil to its 20x bound against the capacitor, a
    resonant pair whose loss resistance is most of the match: VSWR 9.681 ->
    4.894 at 60 % and 64 %, from 96.8 % and 97.3 %. With the default floor
    (95 %, below the start's) the optimum is 6.577 at 95.0 %: the floor
    binds."""
    parts = [(True, 30.0, 1.0, 200.0, False), (True, -30.0, 1.0, 2000.0, False),
             (False, -1500.0, 1.0, 2000.0, False)]
    loads = [(1.0, 5.0, 0.0), (1.02, 6.0, 10.0)]
    out = [
        (Problem("the loss bought without a floor", parts, loads, floor=0.0),
         {"before": 9.681, "eff_before": 96.8, "reference": 4.894}),
        (Problem("the default floor binds", parts, loads),
         {"before": 9.681, "reference": 6.577}),
        (Problem("a floor of 97 % binds", parts, loads, floor=97.0), {}),
    ]
    # A match many values reach, at efficiencies from about 88 % (near the
    # start) to 99 % (the coil and capacitor small): the fit must take one
    # of the most efficient.
    parts = [(True, 300.0, 1.0, 200.0, False), (True, -290.0, 1.0, 2000.0, False),
             (False, -25.0, 1.0, 2000.0, False)]
    out.append((Problem("a match of many efficiencies", parts, [(1.0, 10.0, 5.0)], floor=0.0),
                {"reference": 1.0}))
    # Out of reach: 99.9 % on a 2-ohm load through a Q 200 coil.
    parts = [(True, 60.0, 1.0, 200.0, False), (False, -30.0, 1.0, 2000.0, False)]
    out.append((Problem("a floor out of reach", parts, [(1.0, 2.0, 0.0)], floor=99.9), {}))
    return out


HERE = os.path.dirname(os.path.abspath(__file__))


def problem_of_file(name, over, title):
    """The problem of a network file beside this script (a fit once missed
    on a random problem, kept as it was drawn)."""
    with open(os.path.join(HERE, name), "rb") as f:
        d = tomllib.load(f)
    loads = [(l["freq_mhz"], l["r"], l["x"]) for l in sorted(d["load"], key=lambda l: l["point"])]
    parts = [(e["kind"] == "series", e["x"], e["freq_mhz"], e.get("q", 0.0), e.get("fixed", False))
             for e in d["element"]]

    def curve(f):  # the quadratic through the load points, as the band page has it
        z = 0
        for a, (fa, ra, xa) in enumerate(loads):
            w = 1.0
            for b, (fb, _, _) in enumerate(loads):
                if a != b:
                    w *= (f - fb) / (fa - fb)
            z += w * complex(ra, xa)
        return z

    return Problem(title, parts, loads, z0=d["z0"], over=over,
                   as_parts=d.get("follow_frequency", True),
                   floor=d.get("fit_min_efficiency_pct"), load_curve=curve,
                   offsets=tuple(d.get("band_offsets_khz", (5.0, 10.0, 15.0))),
                   carrier_limit=d.get("carrier_limit_vswr", 0.0),
                   band_limits=d.get("band_limits_vswr", ()),
                   line_degrees=d.get("line_degrees", 0.0), line_z0=d.get("line_z0", 0.0))


def found_misses():
    """Random problems a fit once ended above the optimum on, kept as
    network files: (problem, expected figures)."""
    # Six lossy elements as entered over three points, no floor: the
    # optimum (1.4644) is a ridge of equal figures along a flat curved
    # valley floor, which one polish of 200 steps does not go down to its
    # end (1.4673).
    # Five lossy elements as entered over two points, no floor, a shunt
    # coil and capacitor side by side: the optimum (1.0024) takes them to
    # near resonance at about 1 ohm each, a lossy tank in a valley far too
    # narrow for a spread of samples (1.0060 where it was missed).
    return [(problem_of_file("lossy_flat_valley.toml", "points",
                             "six lossy elements on a flat valley floor"),
             {"before": 115.5, "reference": 1.4644}),
            (problem_of_file("lossy_tank.toml", "points", "a lossy tank near resonance"),
             {"before": 68.94, "reference": 1.0024}),
            # Six lossy elements as entered over three points, no floor,
            # three shunt parts side by side: the optimum (1.0374, at 7 %)
            # takes both capacitors to 1/20 and the coil with them, the
            # far end of the ridge along which the three keep their total
            # susceptance (1.136, then 1.045, where it was missed).
            (problem_of_file("lossy_shunt_run.toml", "points",
                             "three lossy shunt parts at the end of their ridge"),
             {"before": 4.427, "reference": 1.0374}),
            # Five lossless elements over the band, three series parts side
            # by side: starts near their resonance must not crowd out the
            # spread's own (1.8939, and 5.211 when they did, where 1.8898
            # exists).
            (problem_of_file("series_run.toml", "band", "three series parts side by side"),
             {"before": 18.31, "reference": 1.8898}),
            # Five lossy elements over three points, no two side by side, the
            # default floor under 1 %: the optimum takes the series
            # capacitor to 20x, a valley beyond the one the search finds
            # first (1.0176 where 1.0147 exists).
            (problem_of_file("lossy_against_a_bound.toml", "points",
                             "a lossy ladder whose optimum lies against a bound"),
             {"before": 1741.58, "reference": 1.0147})]


def random_problem(rng, index):
    n = rng.randint(2, 6)
    over = rng.choice(["points", "points", "band"])
    lossy = rng.random() < 0.4
    z0 = rng.choice([50.0, 50.0, 75.0])
    parts = []
    for k in range(n):
        series = rng.random() < 0.5
        x = math.exp(rng.uniform(math.log(5), math.log(2000))) * rng.choice([1, -1])
        q = (200.0 if x > 0 else 2000.0) if lossy else 0.0
        fixed = n > 2 and rng.random() < 0.1
        parts.append((series, round(x, 3), 1.0, q, fixed))
    if all(p[4] for p in parts):
        parts[0] = parts[0][:4] + (False,)
    r0, x0 = math.exp(rng.uniform(math.log(5), math.log(500))), rng.uniform(-300, 300)
    # R stays above half of r0 15 kHz either side.
    dr, dx = rng.uniform(-1, 1) * r0 / 60, rng.uniform(-2, 2)
    cr, cx = rng.uniform(-1, 1) * r0 / 900, rng.uniform(-0.05, 0.05)

    def curve(f, r0=r0, x0=x0, dr=dr, dx=dx, cr=cr, cx=cx):
        dk = (f - 1.0) * 1000
        return complex(r0 + dr * dk + cr * dk * dk, x0 + dx * dk + cx * dk * dk)

    if over == "band":
        freqs = (1.0, 0.985, 1.015)
    else:
        freqs = (1.0, 0.99, 1.01)[:rng.randint(1, 3)]
    loads = [(f, round(curve(f).real, 6), round(curve(f).imag, 6)) for f in freqs]

    def exact(f, loads=loads):  # the quadratic through the points, as rounded
        fs = [l[0] for l in loads]
        zs = [complex(l[1], l[2]) for l in loads]
        z = 0
        for a in range(3):
            w = 1.0
            for b in range(3):
                if a != b:
                    w *= (f - fs[b]) / (fs[a] - fs[b])
            z += w * zs[a]
        return z

    floor = None if lossy and rng.random() < 0.6 else (rng.choice([0.0, 80.0]) if lossy else None)
    p = Problem(f"random {index}: {n} elements over the {over}", parts, loads, z0=z0,
                over=over, as_parts=rng.random() < 0.5, floor=floor, load_curve=exact)
    if over == "band" and rng.random() < 0.6:
        # Limits, sometimes through a line to the transmitter.
        p.name += " against limits"
        p.carrier_limit = rng.choice([0.0, 1.05, 1.1])
        p.band_limits = tuple(rng.choice([0.0, 1.2, 1.4, 1.5]) for _ in p.offsets)
        if not p.limited():
            p.band_limits = (0.0, 1.2, 1.4)
        if rng.random() < 0.5:
            p.line_degrees = rng.choice([45.0, 90.0, 120.0, 200.0])
            p.line_z0 = rng.choice([0.0, 75.0, 100.0])
    return p


def case_of(kind, index, seed):
    """The problem of a job, made again in the process that runs it."""
    if kind == "fixed":
        return fixed_problems()[index]
    rng = random.Random(seed)
    for k in range(index):
        random_problem(rng, k)
    return random_problem(rng, index), {}


def run_case(vespad, job):
    problem, expect = case_of(*job)
    with tempfile.TemporaryDirectory(prefix="vespad-fit-") as work:
        try:
            return problem.name, check(vespad, problem, work, expect)
        except Exception as e:  # a crash of the check itself counts as a failure
            return problem.name, ([f"the check failed: {e!r}"], None, None, None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vespad", required=True)
    ap.add_argument("--fixed", action="store_true")
    ap.add_argument("--random", type=int, default=0)
    ap.add_argument("--seed", type=int, default=29)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--show", action="store_true", help="print every problem's figures")
    ap.add_argument("--table", action="store_true", help="print a row of the README's table")
    a = ap.parse_args()
    jobs = [("fixed", k, a.seed) for k in range(len(fixed_problems()) if a.fixed else 0)]
    jobs += [("random", k, a.seed) for k in range(a.random)]
    one = functools.partial(run_case, a.vespad)
    if a.jobs > 1 and len(jobs) > 1:
        # Processes: the reference is Python, held by one lock in threads.
        from concurrent.futures import ProcessPoolExecutor
        with ProcessPoolExecutor(a.jobs) as pool:
            results = list(pool.map(one, jobs))
    else:
        results = [one(j) for j in jobs]
    failed = 0
    for name, (wrong, before, ref, got) in results:
        if a.show:
            got_text = "refused" if got is None else \
                f"vespad {got[0]:.4f} at {got[1]:.2f}% (best efficiency as good {got[2]:.2f}%)"
            print(f"{name}: start {before}, reference {ref}, {got_text}")
        if wrong:
            failed += 1
            for w in wrong:
                print(f"{name}: {w}", file=sys.stderr)
    if a.table:
        print(f"| The fit against an independent optimiser: {len(results)} random problems of 2 to 6 "
              f"elements (points, band, limits, lines, losses, floors; tests/fit/reference_optimum.py) "
              f"| {len(results) - failed} of {len(results)} within {TOLERANCE} of VSWR "
              f"({RATIO_TOLERANCE} of ratio), the floor kept | scipy's differential evolution, best "
              f"of 3 seeds, polished by SLSQP | {(len(results) - failed) / len(results):.2f} |")
    else:
        print(f"reference_optimum: {len(results) - failed} of {len(results)} fits agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
