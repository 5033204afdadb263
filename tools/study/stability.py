"""Where the scheme stops being stable on the rod's grid: each mode's factor g_j against the time
step, the limit where the shortest reaches -1, and the rod under time steps below, at and above
it. See docs/analysis.md, "Stability"."""

import decimal
import functools

import numpy as np

from . import forms, scheme

# The stability picture's rod after this many steps, and its distances over this many.
AFTER = 50
RUNS = 600


def limit_step(rod):
    return rod.step_for(rod.limit)


def shown_limit(rod):
    """The limit's mnoj and time step as the study states them: rounded down to six digits, so
    that every time step they give is stable."""
    return forms.rounded(rod.limit, 6, decimal.ROUND_FLOOR), forms.rounded(
        limit_step(rod), 6, decimal.ROUND_FLOOR
    )


def tried(rod):
    """The time steps the picture tries: a little below the limit and a little above it, in
    round numbers that stay on their side, and the limit itself, drawn last."""
    below = forms.rounded(0.96 * limit_step(rod), 2, decimal.ROUND_FLOOR)
    above = forms.rounded(1.04 * limit_step(rod), 2, decimal.ROUND_CEILING)
    return below, above, limit_step(rod)


@functools.cache
def runs(rod):
    """For each tried time step, and last the program's own: the rod at every node after AFTER
    steps, and its largest distance from the straight line after every fourth step up to RUNS;
    found once, for the figures and the picture alike."""
    every = np.arange(0, RUNS + 1, 4)
    results = []
    for dt in tried(rod) + (rod.time,):
        mnoj = rod.factor_for(dt)
        profile = np.concatenate(
            ([rod.Tmin], scheme.closed_form(rod, [AFTER], mnoj)[0], [rod.Tmax])
        )
        distance = np.abs(scheme.closed_form(rod, every, mnoj) - rod.line[1:-1]).max(axis=1)
        results.append((dt, profile, every, distance))
    return results


def outside(rod, profile):
    """The interior nodes of PROFILE outside the range the run starts in, of the ends and the
    start."""
    low, high = rod.range
    inner = profile[1:-1]
    return int(((inner < low) | (inner > high)).sum())


def figures(rod):
    """This grid's limit, whether the program's time step is within it, and the time steps the
    picture tries, with the run above the limit after AFTER steps."""
    below, above, _ = tried(rod)
    limit, step = shown_limit(rod)
    return {
        "cos2": 1 / (2 * rod.limit),
        "limit_mnoj": limit,
        "limit_step": step,
        # Whether six digits show the limit above the time step of r = 1/2, which they do not
        # on a fine grid.
        "limit_room": step > forms.rounded(rod.step_for(0.5), 6, decimal.ROUND_CEILING),
        "stable": rod.mnoj <= rod.limit,
        "below_limit": below,
        "above_limit": above,
        "after": AFTER,
        "runs": RUNS,
        "outside": outside(rod, runs(rod)[1][1]),
    }
