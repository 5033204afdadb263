"""How far the printed report is from the heat equation: its largest difference after each step,
where it is, whether it is more than the report's own rounding, and what the first step does next
to the ends. See docs/analysis.md, "How close the report is to the heat equation"."""

import dataclasses
import functools
import math

import numpy as np

from . import exact, report, scheme


@dataclasses.dataclass(frozen=True)
class Summary:
    """The largest difference after each step, its node (from 1), whether it is more than the
    rounding of the report's six digits there; the step where it is largest of all, the steps
    shown, and the difference after each of them."""

    sizes: np.ndarray
    where: np.ndarray
    resolved: np.ndarray
    peak: int
    shown: list
    rows: np.ndarray


def summary(rod, history):
    """The summary of the printed report HISTORY (row n - 1 is step n), a few steps at a time,
    keeping no difference but those of the steps shown."""
    sizes, where, resolved = (
        np.empty(rod.steps),
        np.empty(rod.steps, int),
        np.empty(rod.steps, bool),
    )
    for first in range(0, rod.steps, 256):
        steps = np.arange(first + 1, min(first + 256, rod.steps) + 1)
        size = np.abs(history[steps - 1] - exact.at_nodes(rod, steps))
        # A difference that is not a number, of a run grown beyond a double, counts as the largest.
        i = np.argmax(np.nan_to_num(size, nan=np.inf), axis=1)
        sizes[steps - 1], where[steps - 1] = size[np.arange(len(steps)), i], i + 1
        resolved[steps - 1] = ~(
            sizes[steps - 1] <= report.six_digits(history[steps - 1, i]) + exact.rounding(rod)
        )
    peak = int(np.argmax(np.nan_to_num(sizes, nan=np.inf))) + 1
    shown = shown_steps(rod, peak)
    return Summary(
        sizes,
        where,
        resolved,
        peak,
        shown,
        history[np.array(shown) - 1] - exact.at_nodes(rod, shown),
    )


@functools.cache
def of_report(rod):
    """The summary of the program's report as it prints it, worked out once; not to be changed."""
    return summary(rod, report.printed(scheme.report(rod), report.text(rod)))


def shown_steps(rod, peak):
    """The steps the picture and the accuracy table show: the first, the one where the difference
    is largest, and four spread over the run, the last among them, evenly, or beyond a hundred
    steps evenly on a logarithmic scale, as the picture's colour map shows them; in order, each
    once."""
    spread = (
        [int(rod.steps ** (k / 5) + 0.5) for k in range(1, 5)]
        if rod.steps > 100
        else [int(f * rod.steps + 0.5) for f in (1 / 9, 1 / 3, 2 / 3)]
    )
    return sorted({1, peak, rod.steps, *spread} - {0})


def figures(rod):
    """Where the difference is largest, whether that is early and next to an end, and what the
    first step does there: the scheme's move, the heat equation's, and the width of its layer."""
    found = of_report(rod)
    top = found.peak
    moved = float(
        np.abs(exact.solution(rod, [rod.L, rod.interior * rod.L], rod.time) - rod.Tstart).max()
    )
    return {
        "shown_steps": found.shown,
        "largest_step": top,
        "largest_node": found.where[top - 1],
        "largest": found.sizes[top - 1],
        "largest_resolved": bool(found.resolved[top - 1]),
        # Next to an end, while the heat equation's layer there is thinner than the spacing.
        "early_near_end": found.where[top - 1] in (1, rod.interior)
        and math.sqrt(rod.a * top * rod.time) < rod.L
        and rod.start_distance > 0
        and bool(found.resolved[top - 1]),
        "layer_first": math.sqrt(rod.a * rod.time),
        "first_move": float(np.abs(scheme.report(rod)[0] - rod.Tstart).max()),
        # A change below the rounding of a double near the start is bounded by that rounding.
        "exact_moved": max(moved, 2**-52 * max(abs(rod.Tstart), 1)),
    }
