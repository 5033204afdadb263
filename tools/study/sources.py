"""Where the difference from the heat equation comes from. Both solutions are the straight line
plus sine modes; mode j of the scheme is beta_j sin(j pi i / M) g_j^n, of the heat equation
b_j sin(j pi x / len) exp(-lambda_j t). Their difference at the nodes splits into four parts:

    the coefficients      (beta_j - b_j) g_j^n
    the time stepping     b_j (g_j^n - exp(-mu_j t)),  mu_j = 4 a sin^2(j pi / (2 M)) / dx^2
    the spacing           b_j (exp(-mu_j t) - exp(-lambda_j t)),  lambda_j = a (j pi / len)^2
    beyond the grid       minus the heat equation's modes k >= M,

where exp(-mu_j t) is the grid's own decay, continuous in time. See docs/analysis.md, "Where the
difference comes from"."""

import numpy as np

from . import exact, scheme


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
        b[: min(len(series), rod.M - 1)] = series[: rod.M - 1]
    g, mu, lam = (
        scheme.factors(rod) ** n,
        np.exp(-scheme.grid_rates(rod) * t),
        np.exp(-exact.rate(rod, j) * t),
    )
    parts = [scheme.sine((beta - b) * g), scheme.sine(b * (g - mu)), scheme.sine(b * (mu - lam))]
    line = rod.line[1:-1]
    if series is None:
        # What the heat equation holds beyond the grid's modes: all of it, less those.
        within = line + scheme.sine(b * lam)
        beyond = within - exact.at_nodes(rod, steps)
    else:
        k = np.arange(rod.M, len(series) + 1)
        beyond = (
            -(np.asarray(series[rod.M - 1 :]) * np.exp(-exact.rate(rod, k) * t))
            @ np.sin(np.pi * np.outer(k, rod.x / rod.length))
            if len(k)
            else np.zeros((len(steps), rod.interior))
        )
    return np.array(parts + [beyond])


def largest(part):
    """The largest size of a part after each step, and its node (from 1)."""
    where = np.abs(part).argmax(axis=1)
    return part[np.arange(len(part)), where], where + 1


def figures(rod):
    """After the last step, at the node where the coefficient part is largest: that part, the
    rate parts together, and the scheme's whole difference, all four parts."""
    parts = split(rod, [rod.steps])[:, 0]
    node = int(np.abs(parts[0]).argmax())
    return {
        "last_coefficients": parts[0, node],
        "last_rates": parts[1, node] + parts[2, node],
        "last_whole": parts[:, node].sum(),
        "last_split_node": node + 1,
        "six_r": 6 * rod.mnoj,
    }
