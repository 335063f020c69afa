#!/usr/bin/python3
"""The optimum of a network file's fit, found without vespad.

    independent_optimum.py FILE points|band [FITTED]

Reads FILE (z0, follow_frequency, the load points, the elements with their
Q and `fixed`, band_offsets_khz, the VSWR limits, the line and
fit_min_efficiency_pct), walks the ladder from the load with its voltage and
current (losses X/Q in series with each part, the line by its own formula),
and searches ln(X/X0) within 1/20..20 of each free element by scipy's
differential evolution (five seeds, each end refined by Nelder-Mead) and by
Nelder-Mead from twenty spread starts, the efficiency floor as a penalty.
Prints the start's figure, the optimum's (the worst VSWR, or with limits the
largest limit ratio at the transmitter), its lowest efficiency and each
element's ratio to its start; given FITTED (what `vespad --fit -o` wrote),
its figures too. Over the band the load is the quadratic through the load
points, as the band page has it. Nothing of vespad's code is used.

The figures of tests/fit/six_ladder.toml in fit_test.cpp come from here.
"""
import math
import sys
import tomllib

import numpy as np
from scipy.optimize import differential_evolution, minimize

BOUND = math.log(20.0)


def read(path):
    with open(path, "rb") as f:
        return tomllib.load(f)


class Problem:
    def __init__(self, d, over):
        self.z0 = d["z0"]
        self.over = over
        self.follow = d.get("follow_frequency", True) or over == "band"
        loads = sorted(d.get("load", []), key=lambda l: l["point"])
        self.loads = [(l["freq_mhz"], complex(l["r"], l["x"])) for l in loads]
        self.parts = [(e["kind"] == "series", e["x"], e["freq_mhz"], e.get("q", 0.0),
                       e.get("fixed", False)) for e in d["element"]]
        self.offsets = d.get("band_offsets_khz", [5.0, 10.0, 15.0])
        self.carrier_limit = d.get("carrier_limit_vswr", 0.0)
        self.band_limits = d.get("band_limits_vswr", [])
        self.line_degrees = d.get("line_degrees", 0.0)
        self.line_z0 = d.get("line_z0", 0.0) or self.z0
        self.limited = over == "band" and (self.carrier_limit > 1 or
                                           any(l > 1 for l in self.band_limits))
        self.targets = self.targets_of(self.limited)
        lossy = any(p[3] > 0 for p in self.parts)
        floor = d.get("fit_min_efficiency_pct")
        if not lossy:
            self.floor = 0.0
        elif floor is not None:
            self.floor = floor
        else:
            self.floor = min(95.0, self.efficiency([p[1] for p in self.parts]))

    def load_at(self, f):
        """The quadratic (linear, constant) through the distinct points."""
        points = {}
        for fp, z in self.loads:
            points.setdefault(fp, z)
        fs = sorted(points)
        z = 0
        for a in fs:
            w = 1.0
            for b in fs:
                if a != b:
                    w *= (f - b) / (a - b)
            z += w * points[a]
        return z

    def targets_of(self, limited):
        """(f, load, limit) of each frequency the fit looks at."""
        if self.over == "points":
            return [(f, z, 0.0) for f, z in self.loads]
        carrier = self.loads[0][0]
        if limited:
            limits = {0.0: self.carrier_limit} if self.carrier_limit > 1 else {}
            for o, l in zip(self.offsets, self.band_limits):
                if l > 1:
                    for side in (o, -o):
                        limits[side] = min(l, limits.get(side, l))
            return [(carrier + o / 1000, self.load_at(carrier + o / 1000), limits[o])
                    for o in sorted(limits)]
        offsets = sorted({0.0, *self.offsets, *(-o for o in self.offsets)})
        return [(carrier + o / 1000, self.load_at(carrier + o / 1000), 0.0) for o in offsets]

    def walk(self, xs, f, zl):
        """The input impedance and the efficiency."""
        v, i = zl, 1.0 + 0j
        for (series, x0, f0, q, _), x in zip(self.parts, xs):
            if self.follow:
                x = x * f / f0 if x0 > 0 else x * f0 / f
            z = (abs(x) / q if q > 0 else 0.0) + 1j * x
            if series:
                v = v + z * i
            else:
                i = i + v / z
        p_in = (v * i.conjugate()).real
        return v / i, (zl.real / p_in if p_in > 0 else 1.0)

    def figure(self, xs, targets=None):
        """The worst VSWR, or with limits the largest limit ratio."""
        worst = 0.0
        carrier = self.loads[0][0]
        for f, zl, limit in targets or self.targets:
            z, _ = self.walk(xs, f, zl)
            if limit > 0 and self.line_degrees > 0:
                th = math.radians(self.line_degrees * f / carrier)
                zc = self.line_z0
                z = zc * (z * math.cos(th) + 1j * zc * math.sin(th)) / \
                    (zc * math.cos(th) + 1j * z * math.sin(th))
            g = abs((z - self.z0) / (z + self.z0))
            if not g < 1:
                return math.inf
            s = (1 + g) / (1 - g)
            worst = max(worst, (s - 1) / (limit - 1) if limit > 0 else s)
        return worst

    def worst_vswr(self, xs):
        """The worst VSWR at the input over every frequency of the band."""
        return self.figure(xs, self.targets_of(False))

    def efficiency(self, xs):
        return 100 * min(self.walk(xs, f, zl)[1] for f, zl, _ in self.targets)

    def values(self, u):
        out, k = [], 0
        for p in self.parts:
            if p[4]:
                out.append(p[1])
            else:
                out.append(p[1] * math.exp(min(BOUND, max(-BOUND, u[k]))))
                k += 1
        return out

    def objective(self, u):
        xs = self.values(u)
        value = self.figure(xs)
        if self.floor > 0:
            e = self.efficiency(xs)
            if e < self.floor:
                value += 10 + 1000 * (self.floor - e)
        return value


def optimum(p, seeds=(1, 2, 3, 4, 5), starts=20):
    n = sum(1 for q in p.parts if not q[4])
    nm = {"xatol": 1e-10, "fatol": 1e-12, "maxiter": 20000, "maxfev": 20000, "adaptive": True}
    best = (math.inf, None)
    candidates = []
    for seed in seeds:
        r = differential_evolution(p.objective, [(-BOUND, BOUND)] * n, seed=seed, popsize=30,
                                   maxiter=600, tol=1e-12, polish=False, init="sobol")
        candidates += [r.x, minimize(p.objective, r.x, method="Nelder-Mead", options=nm).x]
    rng = np.random.default_rng(7)
    for k in range(starts):
        x0 = rng.uniform(-BOUND, BOUND, n) if k else np.zeros(n)
        candidates.append(minimize(p.objective, x0, method="Nelder-Mead", options=nm).x)
    for u in candidates:
        u = np.clip(u, -BOUND, BOUND)
        v = p.objective(u)
        if v < best[0]:
            best = (v, u)
    return p.values(best[1])


def show(p, what, xs):
    start = [q[1] for q in p.parts]
    ratios = ", ".join(f"{x / s:.4g}" for x, s in zip(xs, start))
    print(f"{what}: {'largest limit ratio' if p.limited else 'worst VSWR'} {p.figure(xs):.5f}, "
          f"worst VSWR at the input {p.worst_vswr(xs):.5f}, lowest efficiency "
          f"{p.efficiency(xs):.3f}%, x/x0 {ratios}")


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in ("points", "band"):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    p = Problem(read(sys.argv[1]), sys.argv[2])
    show(p, "start", [q[1] for q in p.parts])
    if p.floor > 0:
        print(f"efficiency floor {p.floor:.3f}%")
    if len(sys.argv) == 4:
        show(p, "fitted", [e["x"] for e in read(sys.argv[3])["element"]])
    xs = optimum(p)
    if p.floor > 0 and p.efficiency(xs) < p.floor - 1e-9:
        print(f"no values within the bounds reach the floor (best found {p.efficiency(xs):.3f}%)")
        return 1
    show(p, "optimum", xs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
