"""The scheme on finer and finer grids: the spacing halved again and again with mnoj kept, the
program's or another, and the time step alone halved on the program's grid; and the order of
convergence observed between them. See docs/analysis.md, "Refinement"."""

import functools
import math

import numpy as np

from . import exact, scheme

GRIDS = 5
# Where the leading terms of the truncation error cancel.
SIXTH = 1 / 6


@functools.cache
def grids(rod, mnoj=None):
    """Each grid: its rod, its steps, and its largest difference from the heat equation at one
    time for all, or None where mnoj (the program's unless given) is above that grid's
    stability limit. Each grid halves the spacing and quarters the time step of the one before,
    exactly, so that mnoj stays the same double. The time is the program's last, or the nearest
    that the coarsest grid's time step reaches, so that every grid's steps reach it exactly."""
    step = rod.time if mnoj is None else rod.step_for(mnoj)
    count = max(1, round(rod.steps * rod.time / step))
    found = []
    for k in range(GRIDS):
        grid = rod.with_grid(k, step)
        largest = None
        if grid.mnoj <= grid.limit:
            largest = float(np.abs(difference(grid, count * 4**k)).max())
        found.append((grid, count * 4**k, largest))
    return found


def continuous(rod, t):
    """The grid's own solution continuous in time at t, line + sum of beta_j sin(j pi i / M)
    exp(-mu_j t)."""
    return rod.line[1:-1] + scheme.sine(
        scheme.coefficients(rod) * np.exp(-scheme.grid_rates(rod) * t)
    )


@functools.cache
def difference(grid, count):
    """The scheme's values less the heat equation's at GRID's interior nodes after COUNT steps,
    from the closed form; kept for the norms that measure it, and not to be changed."""
    return scheme.closed_form(grid, [count])[0] - exact.solution(grid, grid.x, count * grid.time)


@functools.cache
def alone(rod):
    """The time step alone halved on the program's grid: each run's rod, its steps, and its values
    at the program's last time, from the closed form; None where the run is unstable."""
    found = []
    for k in range(GRIDS):
        run = rod.with_time_step(rod.time / 2**k)
        values = scheme.closed_form(run, [rod.steps * 2**k])[0] if run.mnoj <= run.limit else None
        found.append((run, rod.steps * 2**k, values))
    return found


@functools.cache
def in_time(rod):
    """Each run of `alone`, its largest difference from the grid's own solution continuous in time
    in place of its values; None where the run is unstable."""
    own = continuous(rod, rod.steps * rod.time)
    return [
        (run, n, None if values is None else float(np.abs(values - own).max()))
        for run, n, values in alone(rod)
    ]


def moment(found):
    """The one time at which all the grids of FOUND are compared."""
    grid, count, _ = found[0]
    return count * grid.time


def orders(found):
    """log2 of the ratio between each grid's difference and the next one's, None where either
    grid is unstable, and NaN where a difference is below the rounding of its sums, or beyond a
    double's range, so that it cannot be measured."""

    def measured(d):
        return exact.rounding(found[0][0]) < d < math.inf

    return [
        None
        if d0 is None or d1 is None
        else math.log2(d0) - math.log2(d1)
        if measured(d0) and measured(d1)
        else math.nan
        for (_, _, d0), (_, _, d1) in zip(found, found[1:])
    ]


def figures(rod):
    """The observed orders of each refinement, and whether each is within a tenth of the order
    it shows where the solution is smooth enough: 2 in the spacing, 1 in the time step alone."""
    # The time step alone halved, against the heat equation rather than the grid's own solution.
    t = rod.steps * rod.time
    u = exact.solution(rod, rod.x, t)
    heat = [
        None if values is None else float(np.abs(values - u).max()) for _, _, values in alone(rod)
    ]
    stays = None not in heat and max(heat) <= 1.1 * min(heat) and min(heat) > exact.rounding(rod)
    found = {
        "sixth_moment": moment(grids(rod, SIXTH)),
        "time_alone_heat": heat,
        "time_alone_stays": stays,
    }
    for name, grid_set, expected in (
        ("spacing", grids(rod), 2),
        ("sixth", grids(rod, SIXTH), 2),
        ("time", in_time(rod), 1),
    ):
        seen = orders(grid_set)
        found.update(
            {
                name + "_orders": seen,
                name + "_unstable": None in seen,
                name
                + "_order": all(
                    o is not None and abs(o - expected) <= 0.1 * expected for o in seen
                ),
            }
        )
    return found
