"""Where the difference from the heat equation comes from. Both solutions are the straight line
plus sine modes; mode j of the scheme is beta_j sin(j pi i / M) g_j^n, of the heat equation
b_j sin(j pi x / len) exp(-lambda_j t). Their difference at the nodes splits into four parts:

    the coefficients      (beta_j - b_j) g_j^n
    the time stepping     b_j (g_j^n - exp(-mu_j t)),  mu_j = 4 a sin^2(j pi / (2 M)) / dx^2
    the spacing           b_j (exp(-mu_j t) - exp(-lambda_j t)),  lambda_j = a (j pi / len)^2
    beyond the grid       minus the heat equation's modes k >= M,

where exp(-mu_j t) is the grid's own decay, continuous in time. See docs/analysis.md, "Where the
difference comes from"."""

import math

import numpy as np

from . import accuracy, exact, forms, refinement, scheme, settling

PARTS = ("coefficients", "time stepping", "spacing", "beyond the grid")


def split(rod, steps, start=None, series=None):
    """The four parts after each of STEPS, an array (part, step, node). The start is the
    program's unless its interior values START are given, and then SERIES gives the heat
    equation's coefficients b_1, b_2, ... for it, and it has no others."""
    n = np.asarray(steps, dtype=float)[:, None]
    t = n * rod.time
    j = np.arange(1, rod.M)
    beta = scheme.coefficients(rod, start)
    if series is None:
        b = exact.coefficient(rod, j)
    else:
        b = np.zeros(rod.M - 1)
        b[:min(len(series), rod.M - 1)] = series[:rod.M - 1]
    g, mu, lam = scheme.factors(rod) ** n, np.exp(-scheme.grid_rates(rod) * t), np.exp(-exact.rate(rod, j) * t)
    modes = scheme.modes(rod)
    parts = [((beta - b) * g) @ modes, (b * (g - mu)) @ modes, (b * (mu - lam)) @ modes]
    line = rod.line[1:-1]
    if series is None:
        # What the heat equation holds beyond the grid's modes: all of it, less those.
        within = line + (b * lam) @ modes
        beyond = within - exact.at_nodes(rod, steps)
    else:
        k = np.arange(rod.M, len(series) + 1)
        beyond = -(np.asarray(series[rod.M - 1:]) * np.exp(-exact.rate(rod, k) * t)) @ \
            np.sin(np.pi * np.outer(k, rod.x / rod.length)) if len(k) else np.zeros((len(steps), rod.interior))
    return np.array(parts + [beyond])


def largest(part):
    """The largest size of a part after each step, and its node (from 1)."""
    where = np.abs(part).argmax(axis=1)
    return part[np.arange(len(part)), where], where + 1


def first_and_last(rod):
    """The coefficient part against the modes beyond the grid after the first step, and against
    the rate parts after the last, each at the node where the coefficient part is largest."""
    (coefficients, time, spacing, beyond) = split(rod, [1, rod.steps])
    first = int(np.abs(coefficients[0]).argmax())
    last = int(np.abs(coefficients[1]).argmax())
    rates, whole = time[1, last] + spacing[1, last], accuracy.of_report(rod)[0][-1, last]
    found = {"first_coefficients": (coefficients[0, first], forms.digits(3)),
             "first_beyond": (beyond[0, first], forms.digits(3)), "first_node": (first + 1, forms.whole),
             "last_coefficients": (coefficients[1, last], forms.digits(3)), "last_rates": (rates, forms.digits(3)),
             "last_whole": (whole, forms.digits(3)), "last_split_node": (last + 1, forms.whole),
             "six_r": (6 * rod.mnoj, forms.plain)}
    claims = {
        "beyond_cancels_early": (abs(coefficients[0, first] + beyond[0, first]) < 0.25 * abs(coefficients[0, first]),
                                 "after the first step the modes beyond the grid nearly cancel the coefficient part",
                                 "at node %d they are %.3g and %.3g, and must cancel to within a quarter"
                                 % (first + 1, beyond[0, first], coefficients[0, first])),
        "cancel_last": (min(abs(coefficients[1, last]), abs(rates)) > abs(whole) and abs(coefficients[1, last] + rates)
                        < 0.5 * min(abs(coefficients[1, last]), abs(rates)),
                        "after the last step the coefficient part and the rate part are each larger than the "
                        "difference, and largely cancel", "at node %d they are %.3g and %.3g, the difference %.3g, "
                        "and must cancel to within half the smaller" % (last + 1, coefficients[1, last], rates, whole)),
        "time_smallest": (np.abs(time[1]).max() < np.abs(spacing[1]).max(),
                          "after the last step the time stepping's part is smaller than the spacing's",
                          "they reach %.3g and %.3g" % (np.abs(time[1]).max(), np.abs(spacing[1]).max())),
        "time_part": (6 * rod.mnoj < 0.5, "nearly all of the difference comes from the spacing",
                      "the time step's part is %g of the spacing's, and must be below a half" % (6 * rod.mnoj))}
    return found, claims


def longest_held(rod):
    """The longest mode that the start holds, its lowest j, and its coefficient part and rate
    part after N steps, as a function of N."""
    j = np.arange(1, rod.M)
    held = np.abs(exact.coefficient(rod, j)) > 1e-9 * (abs(rod.Tstart - rod.Tmin) + abs(rod.Tmax - rod.Tstart))
    m = int(j[held][0]) if held.any() else 1
    beta, b, g = scheme.coefficients(rod)[m - 1], exact.coefficient(rod, m), scheme.factors(rod)[m - 1]
    return m, g, lambda n: ((beta - b) * g ** n, b * (g ** n - math.exp(-exact.rate(rod, m) * n * rod.time)))


def the_longest_mode(rod):
    """In the longest mode the start holds, which part leads after the last step, and when the
    rate part, which grows with the steps relative to the mode, catches up, while both are
    still within a double's range."""
    m, g, parts = longest_held(rod)
    own, rate = parts(rod.steps)
    same, last = None, math.floor(math.log(1e-300) / math.log(abs(g))) if 0 < abs(g) < 1 else 0
    if last > rod.steps and abs(parts(last)[0]) < abs(parts(last)[1]):
        same = settling.first_within(lambda n: abs(parts(n)[0]) - abs(parts(n)[1]), rod.steps, 1)
    found = {"slow_mode": (m, forms.whole), "slow_coefficients": (own, forms.digits(3)),
             "slow_rates": (rate, forms.digits(2)), "catch_up_step": (same, forms.grouped)}
    claims = {
        "longest_coefficients": (abs(own) > 10 * abs(rate), "in the longest mode the start holds the coefficient "
                                 "part leads after the last step", "in mode %d they are %.3g and %.3g, and the first "
                                 "must be ten times the second" % (m, own, rate)),
        "catches_up": (same is not None and same > rod.steps, "the longest mode's rate part catches up with its "
                       "coefficient part after the last step",
                       "it catches up after step %s" % same if same is not None else "it never does")}
    return found, claims


def the_sixth(rod):
    """With r = 1/6 the rates' leading truncation terms cancel, on the grid's own time steps, and
    nearly all of the difference is the coefficient part: the rates' sum below a fifth of it."""
    sixth, count, _ = refinement.grids(rod, refinement.SIXTH)[0]
    c6, t6, s6, b6 = split(sixth, [count])[:, 0]
    rates, whole = np.abs(t6 + s6).max(), np.abs(c6 + t6 + s6 + b6).max()
    return {"sixth_time_step": (sixth.time, forms.plain), "sixth_rates": (rates, forms.digits(2)),
            "sixth_whole": (whole, forms.digits(3))}, {
        "sixth_cancels": (rates < 0.2 * whole, "with r = 1/6 the time stepping and the spacing cancel, and the "
                          "coefficient part is nearly all of the difference",
                          "their sum reaches %.3g, the difference %.3g, and must be below a fifth of it" % (rates, whole))}
