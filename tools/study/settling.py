"""How long the rod takes to settle to the straight line: the slowest mode's time constant in the
heat equation and in the scheme, and the steps or the time after which every node is within a
distance of the line. See docs/analysis.md, "The time scales"."""

import math

import numpy as np

from . import exact, scheme


def time_constant(rod):
    """The heat equation's slowest mode, k = 1, falls by e in len^2 / (a pi^2)."""
    return rod.length**2 / (rod.a * math.pi**2)


def scheme_time_constant(rod):
    """The steps in which the scheme's slowest mode, j = 1, falls by e."""
    return -1 / math.log(scheme.factors(rod)[0])


def spacing_factor(rod):
    """The second difference's curvature of the slowest sine against the true one."""
    return rod.waves[0] / (math.pi / (2 * rod.M)) ** 2


def time_factor(rod):
    """The forward step's decay of the slowest grid mode, 1 - y, against exp(-y)."""
    y = 1 - scheme.factors(rod)[0]
    return -math.log(1 - y) / y


def settles(rod):
    return bool((np.abs(scheme.factors(rod)) < 1).all())


def first_within(far, start, resolution):
    """The first point where FAR, a distance that falls for good once it starts to, is below 0,
    found by doubling from START and then halving to RESOLUTION, or to what a double tells apart
    at so large a point."""
    low, high = 0, start
    while far(high) >= 0:
        low, high = high, 2 * high
    while high - low > max(resolution, 1e-12 * high):
        middle = (low + high) / 2 if resolution < 1 else (low + high) // 2
        low, high = (low, middle) if far(middle) < 0 else (middle, high)
    return high


def scheme_within(rod, distance):
    """The first step after which the scheme is within DISTANCE of the line at every node."""
    line = rod.line[1:-1]
    return first_within(
        lambda n: np.abs(scheme.closed_form(rod, [n])[0] - line).max() - distance, 1, 1
    )


def equation_within(rod, distance):
    """The first time, to a hundredth, after which the heat equation is within DISTANCE."""
    line = rod.steady(rod.x)
    return first_within(
        lambda t: np.abs(exact.solution(rod, rod.x, t) - line).max() - distance,
        float(rod.time),
        0.01,
    )


def figures(rod):
    """The slowest modes' time constants and the two factors of the scheme's, and how long the
    rod takes to come within a tenth and a hundredth of the start's largest distance from the
    straight line: the scheme in steps, the heat equation in time and in steps."""
    g = scheme.factors(rod)
    tau, g1 = time_constant(rod), g[0]
    found = {
        "tau": tau,
        "tau_steps": tau / rod.time,
        "cover": rod.steps * rod.time / tau,
        # The report's last time in the units the heat equation's own scales give.
        "fourier_time": rod.a * rod.steps * rod.time / rod.length**2,
        # The heat equation's slowest mode has fallen by less than two thirds by then.
        "early_transient": rod.a * rod.steps * rod.time / rod.length**2 < 0.1,
        "g1": g1,
        "slowest_is_1": abs(g1) == np.abs(g).max(),
        "scheme_tau": scheme_time_constant(rod) if 0 < g1 < 1 else None,
        "space_factor": spacing_factor(rod),
        "time_factor": time_factor(rod) if 0 < g1 < 1 else None,
        "settles": settles(rod),
    }
    found["spacing_wins"] = (
        found["time_factor"] is not None and found["space_factor"] * found["time_factor"] < 1
    )
    start, later = rod.start_distance, []
    for name, share in (("tenth", 0.1), ("hundredth", 0.01)):
        t = equation_within(rod, share * start) if start else 0
        steps = scheme_within(rod, share * start) if start and found["settles"] else None
        found.update({name + "_steps": steps, name + "_time": t, name + "_equation": t / rod.time})
        later.append(steps is not None and steps >= t / rod.time)
    found["settles_later"] = all(later)
    return found
