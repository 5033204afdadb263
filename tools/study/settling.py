"""How long the rod takes to settle to the straight line: the slowest mode's time constant in the
heat equation and in the scheme, and the steps or the time after which every node is within a
distance of the line. See docs/analysis.md, "The time scales"."""

import math

import numpy as np

from . import exact, scheme


def time_constant(rod):
    """The heat equation's slowest mode, k = 1, falls by e in len^2 / (a pi^2)."""
    return rod.length ** 2 / (rod.a * math.pi ** 2)


def scheme_time_constant(rod):
    """The steps in which the scheme's slowest mode, j = 1, falls by e."""
    return -1 / math.log(scheme.factors(rod)[0])


def spacing_factor(rod):
    """The second difference's curvature of the slowest sine against the true one."""
    theta = math.pi / (2 * rod.M)
    return (math.sin(theta) / theta) ** 2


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
    line = exact.steady(rod, rod.x)
    return first_within(lambda t: np.abs(exact.solution(rod, rod.x, t) - line).max() - distance,
                        float(rod.time), 0.01)
