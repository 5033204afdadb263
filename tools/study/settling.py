"""How long the rod takes to settle to the straight line: the slowest mode's time constant in the
heat equation and in the scheme, and the steps or the time after which every node is within a
distance of the line. See docs/analysis.md, "The time scales"."""

import math

import numpy as np

from . import exact, forms, scheme


def time_constant(rod):
    """The heat equation's slowest mode, k = 1, falls by e in len^2 / (a pi^2)."""
    return rod.length ** 2 / (rod.a * math.pi ** 2)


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
    found by doubling from START and then halving to RESOLUTION."""
    low, high = 0, start
    while far(high) >= 0:
        low, high = high, 2 * high
    while high - low > resolution:
        middle = (low + high) / 2 if resolution < 1 else (low + high) // 2
        low, high = (low, middle) if far(middle) < 0 else (middle, high)
    return high


def scheme_within(rod, distance):
    """The first step after which the scheme is within DISTANCE of the line at every node."""
    line = rod.line[1:-1]
    return first_within(lambda n: np.abs(scheme.closed_form(rod, [n])[0] - line).max() - distance, 1, 1)


def equation_within(rod, distance):
    """The first time, to a hundredth, after which the heat equation is within DISTANCE."""
    line = rod.steady(rod.x)
    return first_within(lambda t: np.abs(exact.solution(rod, rod.x, t) - line).max() - distance,
                        float(rod.time), 0.01)


def figures(rod):
    """The slowest modes' time constants, their two factors, and how long the rod takes to come
    within 10 and within 1 of the straight line."""
    g = scheme.factors(rod)
    factors, tau, g1 = np.abs(g), time_constant(rod), g[0]
    scheme_tau = scheme_time_constant(rod) if 0 < g1 < 1 else math.inf
    space, time = spacing_factor(rod), time_factor(rod) if g1 > 0 else math.inf
    found = {"tau": (tau, forms.rounded), "tau_steps": (tau / rod.time, forms.rounded),
             "cover": (rod.steps * rod.time / tau, forms.percent), "g1": (g1, forms.decimals(6)),
             "scheme_tau": (scheme_tau, forms.rounded), "space_factor": (space, forms.decimals(5)),
             "time_factor": (time, forms.decimals(5))}
    claims = {"slower": (tau / rod.time < scheme_tau <= 1.1 * tau / rod.time, "the scheme's slowest mode decays a "
                         "little more slowly than the heat equation's", "it takes %.6g steps to fall by e, the heat "
                         "equation %.6g, and the first must be above the second by at most a tenth"
                         % (scheme_tau, tau / rod.time)),
              "slowest_is_1": (abs(g1) == factors.max(), "the scheme's slowest mode is j = 1",
                               "mode %d is multiplied by %g a step, mode 1 by %g" % (
                                   int(np.argmax(factors)) + 1, factors.max(), g1)),
              "spacing_wins": (space * time < 1, "the spacing's part wins",
                               "the two factors are %.5f and %.5f" % (space, time))}
    for distance in (10, 1):
        t = equation_within(rod, distance)
        equation = t / rod.time
        steps = scheme_within(rod, distance) if settles(rod) else None
        found.update({"within_%d_steps" % distance: (steps, forms.grouped),
                      "within_%d_time" % distance: (t, forms.rounded),
                      "within_%d_equation" % distance: (equation, forms.rounded)})
        claims["later_%d" % distance] = (
            steps is not None and equation <= steps <= max(1.1 * equation, math.ceil(equation)),
            "the scheme comes within %d of the straight line a little later than the heat equation" % distance,
            "the scheme after %s steps, the heat equation after %.6g, and the first must be at least the second "
            "and above it by at most a tenth or the step that reaches it" % (steps, equation)
            if steps is not None else "the scheme never settles")
    return found, claims
