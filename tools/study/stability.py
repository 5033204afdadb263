"""Where the scheme stops being stable on the rod's grid: each mode's factor g_j against the time
step, the limit where the shortest reaches -1, and the rod under time steps below, at and above
it. See docs/analysis.md, "Stability"."""

import numpy as np

from . import forms, rounding, scheme

# The stability picture's rod after this many steps, and its distances over this many.
AFTER = 50
RUNS = 600


def limit_step(rod):
    return rod.step_for(rod.limit)


def shown_limit(rod):
    """The limit's mnoj and time step as the study states them: rounded down to six digits, so
    that every time step they give is stable."""
    return rounding.significant(rod.limit, 6, "down"), rounding.significant(limit_step(rod), 6, "down")


def tried(rod):
    """The time steps the picture tries: a little below the limit and a little above it, in
    round numbers that stay on their side, and the limit itself, drawn last."""
    below = float(rounding.significant(0.96 * limit_step(rod), 2, "down"))
    above = float(rounding.significant(1.04 * limit_step(rod), 2, "up"))
    return below, above, limit_step(rod)


def runs(rod):
    """For each tried time step: the rod at every node after AFTER steps, and its largest
    distance from the straight line after every fourth step up to RUNS."""
    every = np.arange(0, RUNS + 1, 4)
    results = []
    for dt in tried(rod):
        mnoj = rod.factor_for(dt)
        profile = np.concatenate(([rod.Tmin], scheme.closed_form(rod, [AFTER], mnoj)[0], [rod.Tmax]))
        distance = np.abs(scheme.closed_form(rod, every, mnoj) - rod.line[1:-1]).max(axis=1)
        results.append((dt, profile, every, distance))
    return results


def outside(rod, profile):
    """The interior nodes of PROFILE outside the range of the ends."""
    low, high = sorted((rod.Tmin, rod.Tmax))
    inner = profile[1:-1]
    return int(((inner < low) | (inner > high)).sum())


def the_limit(rod):
    """This grid's limit against mnoj = 1/2, and the time steps the picture tries."""
    half = rod.step_for(0.5)
    below, above, _ = tried(rod)
    limit, step = shown_limit(rod)
    return {"cos2": (1 / (2 * rod.limit), forms.decimals(6)), "half_step": (half, forms.plain),
            "half_ratio": (half / rod.time, forms.plain), "limit_mnoj": (limit, forms.plain),
            "limit_step": (step, forms.plain), "below_limit": (below, forms.plain),
            "above_limit": (above, forms.plain), "stability_after": (AFTER, forms.whole),
            "runs": (RUNS, forms.whole)}, {
        "little_above": (rod.step_for(rod.limit) < 1.1 * half,
                         "this grid's limit lies a little above the time step of mnoj = 1/2",
                         "it is %g, %.3g times %g, and must be below 1.1 times" % (rod.step_for(rod.limit),
                                                                                 rod.limit / 0.5, half))}


def the_runs(rod):
    """The rod under the time steps tried, as the picture shows it: against the ends' difference
    that its axis spans, smooth where no second difference reaches a twentieth of it, near where
    within a fifth."""
    (_, below, _, below_far), (above_step, above, _, above_far), (_, limit, _, limit_far) = runs(rod)
    apart, jump = float(np.abs(below - limit).max()), abs(rod.Tmax - rod.Tmin)
    wiggle = max(float(np.abs(np.diff(run, 2)).max()) for run in (below, limit))
    near = max(float(np.abs(run - rod.line).max()) for run in (below, limit))
    count = outside(rod, above)
    # At the limit the shortest mode keeps its size, so the distance settles at it.
    size = abs(scheme.coefficients(rod)[-1]) * np.abs(scheme.modes(rod)[-1]).max()
    return {"outside": (count, forms.whole)}, {
        "runs_together": (apart < jump / 50, "the runs below and at the limit lie almost on each other",
                          "after %d steps they are up to %g apart, and must be within a fiftieth of the ends' "
                          "difference, %g" % (AFTER, apart, jump)),
        "smooth_near_line": (wiggle <= jump / 20 and near <= jump / 5,
                             "below and at the limit the rod is smooth and near the straight line",
                             "after %d steps its second differences reach %g and it is %g from the line, "
                             "and they must be within a twentieth and a fifth of the ends' difference, %g"
                             % (AFTER, wiggle, near, jump)),
        "sawtooth": (count > 0, "above the limit the rod has left the range of the ends",
                     "after %d steps of time step %g it is within %g to %g" % (AFTER, above_step, rod.Tmin, rod.Tmax)),
        "settles_at_mode": (abs(limit_far[-1] - size) <= 0.05 * size and below_far[-1] < below_far[0]
                            and above_far[-1] > above_far[0], "the distance falls below the limit, settles at "
                            "the size of the shortest mode at it, and grows above it",
                            "at the limit it ends at %g where the shortest mode is %g, and must be within 5%%; "
                            "below it ends at %g, above at %g" % (limit_far[-1], size, below_far[-1], above_far[-1]))}
