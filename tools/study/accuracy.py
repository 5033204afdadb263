"""How far the report is from the heat equation: the difference at every node and step, its
largest value a step, and what the first step does next to the ends. See docs/analysis.md, "How
close the report is to the heat equation"."""

import functools
import math

import numpy as np

from . import exact, scheme


def differences(rod, report):
    """REPORT (row n - 1 is step n) minus the heat equation at the same nodes and times."""
    return report - exact.at_nodes(rod, range(1, rod.steps + 1))


def largest(difference):
    """The largest |difference| after each step, and the node (from 1) where it is."""
    return np.abs(difference).max(axis=1), np.abs(difference).argmax(axis=1) + 1


def summary(rod, report):
    """REPORT's difference from the heat equation, its largest size after each step and the
    node where it is, and the steps shown: the first, the largest of all, and a spread."""
    difference = differences(rod, report)
    sizes, where = largest(difference)
    return difference, sizes, where, shown_steps(rod, int(sizes.argmax()) + 1)


@functools.cache
def of_report(rod):
    """The summary of the program's report, worked out once; not to be changed."""
    return summary(rod, scheme.report(rod))


def shown_steps(rod, peak):
    """The steps the picture and the accuracy table show: the first, the one where the difference
    is largest, and four spread over the run, the last among them, evenly, or beyond a hundred
    steps evenly on a logarithmic scale, as the picture's colour map shows them; in order, each
    once."""
    spread = [int(rod.steps ** (k / 5) + 0.5) for k in range(1, 5)] if rod.steps > 100 else \
        [int(f * rod.steps + 0.5) for f in (1 / 9, 1 / 3, 2 / 3)]
    return sorted({1, peak, rod.steps, *spread} - {0})


def figures(rod):
    """Where the difference is largest, whether that is early and next to an end, and what the
    first step does there: the scheme's move, the heat equation's, and the width of its layer."""
    _, sizes, where, shown = of_report(rod)
    top = int(sizes.argmax()) + 1
    ends = [rod.L, rod.interior * rod.L]
    moved = float(np.abs(exact.solution(rod, ends, rod.time) - rod.Tstart).max())
    return {"shown_steps": shown, "largest_step": top, "largest_node": where[top - 1], "largest": sizes[top - 1],
            # Next to an end, while the heat equation's layer there is thinner than the spacing.
            "early_near_end": where[top - 1] in (1, rod.interior) and math.sqrt(rod.a * top * rod.time) < rod.L
            and rod.start_distance > 0,
            "layer_first": math.sqrt(rod.a * rod.time),
            "first_move": rod.mnoj * max(abs(rod.Tstart - rod.Tmin), abs(rod.Tmax - rod.Tstart)),
            # A change below the rounding of a double near the start is bounded by that rounding.
            "exact_moved": max(moved, 2 ** -52 * max(abs(rod.Tstart), 1))}
