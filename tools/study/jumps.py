"""What the start's jumps at the ends do to the order. beta_j is the trapezoidal rule's value of the
integral that gives b_j, and the integrand f(x) sin(j pi x / len), f the start less the line,
vanishes at the ends but its slope does not where f jumps: by Euler-Maclaurin
beta_j - b_j = -(j pi dx / len)^2 / 12 b_j + O(dx^4), fixed at t = 0 whatever r. A start that
agrees with the ends, the line plus the start's largest distance from it times sin(pi x / len),
has no such part: at r = 1/6, where the rates' leading error cancels too, its order is 4."""

import math

import numpy as np

from . import exact, refinement, scheme


def end_correction(grid, j):
    """Euler-Maclaurin's leading term of beta_j - b_j on GRID, where j pi dx / len = j pi / M."""
    return -((j * math.pi / grid.M) ** 2) / 12 * exact.coefficient(grid, j)


def end_corrections(rod):
    """On each of refinement's grids: beta_1 - b_1, its Euler-Maclaurin term, and their ratio, NaN
    where the difference is within the rounding of the sums and so cannot be measured."""
    found = []
    for grid, _, _ in refinement.grids(rod):
        actual = scheme.coefficients(grid)[0] - exact.coefficient(grid, 1)
        predicted = end_correction(grid, 1)
        measured = abs(actual) > exact.rounding(rod) and predicted != 0
        found.append(
            (float(actual), float(predicted), actual / predicted if measured else math.nan)
        )
    return found


def compatible(rod, grid):
    """The start that agrees with the ends, at GRID's interior nodes: one sine above the line."""
    return grid.line[1:-1] + rod.start_distance * np.sin(np.pi * grid.x / grid.length)


def compatible_grids(rod, mnoj=None):
    """refinement's grids with the compatible start: each grid, its steps, and its largest
    difference from the heat equation, which keeps the one sine, decaying at mode 1's rate; None
    where the grid is unstable."""
    found = []
    for grid, count, d in refinement.grids(rod, mnoj):
        if d is not None:
            line, start = grid.line[1:-1], compatible(rod, grid)
            kept = line + (start - line) * math.exp(-exact.rate(grid, 1) * count * grid.time)
            d = float(np.abs(scheme.closed_form(grid, [count], start=start)[0] - kept).max())
        found.append((grid, count, d))
    return found


def near(orders, expected):
    """Whether every order is within a tenth of EXPECTED."""
    return all(o is not None and abs(o - expected) <= 0.1 * expected for o in orders)


def figures(rod):
    """The Euler-Maclaurin series over refinement's grids, and whether it tends to the difference;
    the compatible start's orders at r = 1/6, where rounding lets them be measured, and at the
    program's r."""
    corrections = end_corrections(rod)
    ratios = [ratio for _, _, ratio in corrections]
    sixth = refinement.orders(compatible_grids(rod, refinement.SIXTH))
    measured = [o for o in sixth if not math.isnan(o)]
    program = refinement.orders(compatible_grids(rod))
    return {
        "em_actual": [actual for actual, _, _ in corrections],
        "em_predicted": [predicted for _, predicted, _ in corrections],
        "em_ratios": ratios,
        # Measured on every grid, within a tenth of 1 on each and a hundredth on the finest.
        "em_follows": all(abs(ratio - 1) <= 0.1 for ratio in ratios)
        and abs(ratios[-1] - 1) <= 0.01,
        "compatible_sixth_orders": sixth,
        "compatible_sixth_measured": len(measured),
        "compatible_sixth_order": bool(measured) and near(measured, 4),
        "compatible_orders": program,
        "compatible_order": near(program, 2),
    }
