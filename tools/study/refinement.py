"""The scheme on finer and finer grids, the spacing halved again and again with the program's
mnoj, and the order of convergence observed between them. See docs/analysis.md, "Refinement"."""

import math

import numpy as np

from . import exact, scheme

GRIDS = 5


def grids(rod):
    """Each grid: its rod, its steps to the program's last time, and its largest difference from
    the heat equation then, or None where mnoj is above that grid's stability limit."""
    moment = rod.steps * rod.time
    found = []
    for k in range(GRIDS):
        grid = rod.with_grid(rod.L / 2 ** k, rod.M * 2 ** k + 1)
        count = int(moment / grid.time + 0.5)
        difference = None
        if rod.mnoj <= grid.limit:
            x = grid.L * np.arange(1, grid.N - 1)
            values = scheme.closed_form(grid, [count], rod.mnoj)[0]
            difference = float(np.abs(values - exact.solution(grid, x, moment)).max())
        found.append((grid, count, difference))
    return found


def orders(found):
    """log2 of the ratio between each grid's difference and the next one's, None where either
    grid is unstable, and NaN where a difference is nothing at all."""
    return [None if d0 is None or d1 is None else math.log2(d0 / d1) if d0 > 0 and d1 > 0
            else math.nan for (_, _, d0), (_, _, d1) in zip(found, found[1:])]
