"""The schemes a user would pick instead of the program's FTCS: the theta family (FTCS at
theta = 0, as main.cpp groups it; BTCS at 1; Crank-Nicolson at 1/2), Crank-Nicolson after a start
of four backward-Euler half steps (Rannacher's), and TR-BDF2. Each is stepped with the ends held,
an implicit step a tridiagonal solve by Thomas elimination, and each has its closed form through
the grid's sine modes. See docs/analysis.md, "The schemes a user would pick instead"."""

import functools
import math

import numpy as np

from . import Refused, exact, refinement, report, scheme, settling

NAMES = ("ftcs", "btcs", "cn", "cn-rannacher", "tr-bdf2")
# Each theta scheme's weight of the new level; Crank-Nicolson's after Rannacher's start too.
THETA = {"ftcs": 0.0, "btcs": 1.0, "cn": 0.5, "cn-rannacher": 0.5}
# TR-BDF2: a trapezoidal stage to gamma dt, then BDF2 through it and the old level to dt, which
# weighs the new stage by 1 / (gamma (2 - gamma)), the old level by -(1 - gamma)^2 over the same,
# and the new level's second difference by (1 - gamma) / (2 - gamma).
GAMMA = 2 - math.sqrt(2)
STAGE, OLD, LATE = (
    1 / (GAMMA * (2 - GAMMA)),
    -((1 - GAMMA) ** 2) / (GAMMA * (2 - GAMMA)),
    (1 - GAMMA) / (2 - GAMMA),
)
# The r the tables aim at, after the program's own, and those the figures try, each run to the
# last moment of the tables.
SHOWN = (0.5, 1, 2, 5, 10)
TRIED = (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)
# The time step halved this often for the observed order, from r about 10.
HALVINGS = 8


def most_steps(rod):
    """The cap of a stepped run, so that the table and the figures take a fraction of a second:
    10,000 steps, or 200,000 values on a rod of more than 20 interior nodes."""
    return min(10**4, 2 * 10**5 // rod.interior)


def factor(rod, name, r):
    """g_j, each grid mode's factor per step at r: Crank-Nicolson's after Rannacher's start."""
    if name == "ftcs":
        return scheme.factors(rod, r)
    # z_j, each mode's eigenvalue of r times the second difference.
    z = -4 * r * rod.waves
    if name == "tr-bdf2":
        middle = (1 + GAMMA * z / 2) / (1 - GAMMA * z / 2)
        return (STAGE * middle + OLD) / (1 - LATE * z)
    theta = THETA[name]
    return (1 + (1 - theta) * z) / (1 - theta * z)


def start_factor(rod, r):
    """Rannacher's start: each of its two steps, two backward-Euler half steps."""
    return factor(rod, "btcs", r / 2) ** 2


def growth(rod, name, r, steps):
    """Each mode's factor over each of STEPS (an array of step counts), a row each."""
    n = np.asarray(steps, dtype=float)[:, None]
    if name == "cn-rannacher":
        start = np.minimum(n, 2)
        return start_factor(rod, r) ** start * factor(rod, name, r) ** (n - start)
    return factor(rod, name, r) ** n


def closed_form(rod, name, steps, r):
    """The interior after each of STEPS, without time stepping."""
    return rod.line[1:-1] + scheme.sine(scheme.coefficients(rod) * growth(rod, name, r, steps))


def elimination(lower, diagonal, upper):
    """Thomas elimination of the tridiagonal matrix of LOWER, DIAGONAL and UPPER (lower[0] and
    upper[-1] unused): the multipliers and each row's inverse pivot, worked out once for every
    solve with it. Plain Python floats, since the sweep goes node by node."""
    lower, inverse, ratio, above = list(map(float, lower)), [], [], 0.0
    for a, b, c in zip(lower, map(float, diagonal), map(float, upper)):
        inverse.append(1 / (b - a * above))
        above = c * inverse[-1]
        ratio.append(above)
    return lower, inverse, ratio


def solve(eliminated, right):
    """The solution for the right-hand side RIGHT: the forward sweep, then the backward one."""
    lower, inverse, ratio = eliminated
    values, y = right.tolist(), 0.0
    for i, (a, m) in enumerate(zip(lower, inverse)):
        y = values[i] = (values[i] - a * y) * m
    x = 0.0
    for i in range(len(values) - 1, -1, -1):
        x = values[i] = values[i] - ratio[i] * x
    return np.array(values)


def implicit(rod, k):
    """The elimination of I - k A, A the second difference on the interior with the ends at 0."""
    n = rod.interior
    return elimination(np.full(n, -k), np.full(n, 1 + 2 * k), np.full(n, -k))


def explicit(v, k):
    """(I + k A) V, with the ends at 0."""
    held = np.concatenate(([0.0], v, [0.0]))
    return v + k * ((held[:-2] - 2 * v) + held[2:])


def step(name, r, n, v, eliminated):
    """Step N (from 0) of NAME at r from V, the interior's difference from the line; ELIMINATED(k)
    gives the elimination of I - k A."""
    if name == "tr-bdf2":
        middle = solve(eliminated(GAMMA * r / 2), explicit(v, GAMMA * r / 2))
        return solve(eliminated(LATE * r), STAGE * middle + OLD * v)
    if name == "cn-rannacher" and n < 2:
        return solve(eliminated(r / 2), solve(eliminated(r / 2), v))
    theta = THETA[name]
    return solve(eliminated(theta * r), explicit(v, (1 - theta) * r))


def solves(name, steps):
    """The tridiagonal solves of a run of STEPS."""
    return {"ftcs": 0, "tr-bdf2": 2 * steps, "cn-rannacher": steps + min(steps, 2)}.get(name, steps)


def stepped(rod, name, steps, r):
    """The interior after every step of NAME at r, the ends held: row n - 1 is step n. The
    straight line is steady for every scheme, so its difference from the line is stepped, with
    both ends at 0; FTCS as the program steps it."""
    if name == "ftcs":
        return scheme.stepped(rod, steps, r)
    eliminated = functools.cache(lambda k: implicit(rod, k))
    v = np.full(rod.interior, float(rod.Tstart)) - rod.line[1:-1]
    history = np.empty((steps, rod.interior))
    for n in range(steps):
        v = history[n] = step(name, r, n, v, eliminated)
    return rod.line[1:-1] + history


def report_of(rod, name, time_step=None):
    """The report the program would print with NAME, for its count of lines, at its time step
    unless TIME_STEP is given."""
    r = rod.mnoj if time_step is None else rod.factor_for(time_step)
    if not 0 < r < math.inf:
        raise Refused(
            "the time step must be a positive number whose r fits in a double, not %g" % time_step
        )
    return report.format_report(stepped(rod, name, rod.steps, r))


def sure(rod, name, r):
    """Whether NAME at r keeps the range whatever the start, each new value a sum of old ones and
    the ends with non-negative weights: a theta step's while r (1 - theta) <= 1/2, backward-Euler
    half steps' always. TR-BDF2 weighs the old level negatively, by -(1 - gamma)^2 over
    gamma (2 - gamma); its trapezoidal stage is 2 (I - k A)^-1 - I, k = gamma r / 2, whose every
    other weight is positive, so it makes up for that while each diagonal entry of (I - k A)^-1 is
    at least gamma. The least is the first, through the sine modes."""
    if name != "tr-bdf2":
        return r * (1 - THETA[name]) <= 0.5
    modes = np.sin(np.arange(1, rod.M) * math.pi / rod.M) ** 2
    return 2 / rod.M * np.sum(modes / (1 + 2 * GAMMA * r * rod.waves)) >= GAMMA


def beyond(rod, values):
    """How far VALUES go beyond the range of the ends and the start; 0 within its rounding, inf
    or nan for a run grown beyond a double."""
    low, high = rod.range
    far = float(np.max(np.maximum(low - values, values - high), initial=0.0))
    return 0.0 if far <= exact.rounding(rod) else far


def left(rod, name, steps, r):
    """How far a run of STEPS leaves the range: 0 where it is sure not to, by stepping it
    otherwise, and None beyond the cap of a stepped run."""
    if sure(rod, name, r):
        return 0.0
    return beyond(rod, stepped(rod, name, steps, r)) if steps <= most_steps(rod) else None


@functools.cache
def moments(rod):
    """The report's last time, and the time in which the heat equation comes within a tenth of its
    start's distance from the line, where the start is off it."""
    found = [rod.steps * rod.time]
    if rod.start_distance:
        found.append(settling.equation_within(rod, 0.1 * rod.start_distance))
    return found


def counts(rod, t):
    """The step counts n to time t, most first, each once: t / n is at most and about the
    program's time step and those of each r of SHOWN, as far as one step allows."""
    found = set()
    for aim in (rod.time,) + tuple(rod.step_for(r) for r in SHOWN):
        n = math.ceil(t / aim)
        found.add(n + (t / n > aim))
    return sorted(found, reverse=True)


@functools.cache
def rows(rod):
    """For each moment t: t, and for each scheme and count n, a row of the scheme, n, r, the
    largest difference from the heat equation at t, the highest mode's factor (and its start's,
    for Rannacher's), and how far the run leaves the range (None where left out)."""
    found = []
    for t in moments(rod):
        u = exact.solution(rod, rod.x, t)
        runs = []
        for name in NAMES:
            for n in counts(rod, t):
                r = rod.factor_for(t / n)
                d = float(np.abs(closed_form(rod, name, [n], r)[0] - u).max())
                g = (start_factor(rod, r)[-1], factor(rod, name, r)[-1])
                runs.append((name, n, r, d, g, left(rod, name, n, r)))
        found.append((t, runs))
    return found


def in_time(rod, name):
    """The time step halved HALVINGS times at the second moment, from r about 10: each run's rod,
    its steps, and its largest difference from the grid's own solution continuous in time."""
    t = moments(rod)[-1]
    continuous = refinement.continuous(rod, t)
    first = counts(rod, t)[-1]
    found = []
    for k in range(HALVINGS + 1):
        n = first * 2**k
        values = closed_form(rod, name, [n], rod.factor_for(t / n))[0]
        found.append((rod.with_time_step(t / n), n, float(np.abs(values - continuous).max())))
    return found


def orders(rod):
    """Each implicit scheme's observed orders in time, and the r of each run, where the start is
    off the line."""
    if not rod.start_distance:
        return None
    found = {name: refinement.orders(in_time(rod, name)) for name in NAMES[1:]}
    found["r"] = [run.mnoj for run, _, _ in in_time(rod, "btcs")]
    return found


# The arithmetic of a node in a step, counted: about 4 operations for an explicit second difference
# and its sum, about 8 for a Thomas solve with its factors worked out, and 2 for TR-BDF2's weighing
# of its two levels.
EXPLICIT, SOLVE, WEIGH = 4, 8, 2
# The time steps a run's cost is tried at, from r = 1/100 to 1000, evenly on a logarithmic scale.
SWEEP = np.geomspace(0.01, 1000, 51)
# The most steps of a run of the sweep.
SWEEP_MOST = 10**6


def operations(name, steps):
    """The arithmetic of a node over a run of STEPS."""
    explicit_steps = 0 if name == "btcs" else steps - min(steps, 2) * (name == "cn-rannacher")
    return (
        EXPLICIT * explicit_steps
        + SOLVE * solves(name, steps)
        + WEIGH * steps * (name == "tr-bdf2")
    )


@functools.cache
def costs(rod):
    """At the last moment of the tables, for each scheme, a run at each r of SWEEP, FTCS only while
    within this grid's limit: each run's step count, its arithmetic a node and its largest
    difference from the heat equation, fewest steps first."""
    t = moments(rod)[-1]
    u = exact.solution(rod, rod.x, t)
    found = {}
    for name in NAMES:
        runs = []
        for n in sorted({max(1, math.ceil(t / rod.step_for(r))) for r in SWEEP}):
            r = rod.factor_for(t / n)
            if n <= SWEEP_MOST and (name != "ftcs" or r <= rod.limit):
                d = float(np.abs(closed_form(rod, name, [n], r)[0] - u).max())
                runs.append((n, operations(name, n), d))
        found[name] = runs
    return found


def cheapest(rod, target):
    """For each scheme, its cheapest run of costs' from which on every run with more steps stays
    within TARGET of the heat equation, so that no lucky cancellation counts: its steps and its
    arithmetic a node, or None where the run with the most steps is not within it."""
    found = {}
    for name, runs in costs(rod).items():
        within = None
        for n, ops, d in reversed(runs):
            if d > target:
                break
            within = (n, ops)
        found[name] = within
    return found


def targets(rod):
    """Two accuracies to reach at the last moment: twice the spacing's own difference, that of the
    grid's solution continuous in time, which every scheme tends to as its time step shrinks; and
    FTCS's at its largest time step within this grid's limit, or none where it has no run."""
    t, ftcs = moments(rod)[-1], costs(rod)["ftcs"]
    floor = float(np.abs(refinement.continuous(rod, t) - exact.solution(rod, rod.x, t)).max())
    return 2 * floor, ftcs[0][2] if ftcs else -math.inf


def figures(rod):
    """Where each scheme's highest mode's factor turns negative, and Crank-Nicolson's falls below
    -1/2; at which r of TRIED Crank-Nicolson and TR-BDF2 leave the range, run to the tables' last
    moment, and which r's runs are left out, beyond the cap; how far Crank-Nicolson leaves it at
    the largest r shown, and in how few steps BTCS settles there; the observed orders in time."""
    s = rod.waves[-1]
    # Solved from each factor's formula: 1 - 4 r s < 0, (1 - 2 r s) / (1 + 2 r s) < 0 or < -1/2,
    # and TR-BDF2's stage less its old level's weight, where 1 + (1 - gamma)^2 = 2 gamma.
    found = {
        "ftcs_negative_from": 1 / (4 * s),
        "cn_negative_from": 1 / (2 * s),
        "cn_below_half_from": 3 / (2 * s),
        "tr_bdf2_negative_from": (1 + math.sqrt(2)) / (4 * s),
        "most_run_steps": most_steps(rod),
    }
    t = moments(rod)[-1]
    tried = {r: max(1, math.ceil(t / rod.step_for(r))) for r in TRIED}
    found["tried_left_out"] = [r for r, n in tried.items() if n > most_steps(rod)]
    for name in ("cn", "tr-bdf2"):
        found[name.replace("-", "_") + "_leaves_at"] = [
            r for r, n in tried.items() if left(rod, name, n, r)
        ]
    found["tr_bdf2_leaves"] = bool(found["tr_bdf2_leaves_at"])
    last = rows(rod)[-1][1]
    largest = max(r for _, _, r, _, _, _ in last)
    found["largest_r"] = largest
    found["cn_beyond"] = next(
        far for name, _, r, _, _, far in last if name == "cn" and r == largest
    )
    line = rod.line[1:-1]
    found["btcs_settles_in"] = (
        settling.first_within(
            lambda n: np.abs(closed_form(rod, "btcs", [n], largest)[0] - line).max()
            - 0.1 * rod.start_distance,
            1,
            1,
        )
        if rod.start_distance
        else None
    )
    if rod.start_distance:
        for name, target in zip(("cheaper_than_ftcs", "cheaper_beyond_limit"), targets(rod)):
            runs = cheapest(rod, target)
            ftcs = runs["ftcs"][1] if runs["ftcs"] else math.inf
            found[name] = any(runs[other] and runs[other][1] < ftcs for other in NAMES[1:])
    return {**found, **order_figures(rod)}


def order_figures(rod):
    """The observed orders in time and the r of each run, each order that of a run against the
    next, of half its time step; whether the last is within a tenth of the scheme's order, 1 for
    BTCS and 2 for the others, and for Crank-Nicolson every order from a run of r at most 1; and
    the largest Crank-Nicolson shows from a run of r above 1."""
    seen = orders(rod) or {name: [] for name in NAMES[1:] + ("r",)}
    found = {"time_step_r": seen["r"]}
    for name, expected in (("btcs", 1), ("cn", 2), ("cn-rannacher", 2), ("tr-bdf2", 2)):
        held = (
            [o for o, r in zip(seen[name], seen["r"]) if r <= 1]
            if name == "cn"
            else seen[name][-1:]
        )
        found[name.replace("-", "_") + "_orders"] = seen[name]
        found[name.replace("-", "_") + "_order"] = bool(held) and all(
            abs(o - expected) <= 0.1 * expected for o in held
        )
    large = [o for o, r in zip(seen["cn"], seen["r"]) if r > 1 and not math.isnan(o)]
    found["cn_large_r_order"] = max(large, default=None)
    return found
