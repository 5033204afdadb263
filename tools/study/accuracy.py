"""How far the report is from the heat equation: the difference at every node and step, its
largest value a step, its turns, and each node's own peak. See docs/analysis.md, "How close the
report is to the heat equation"."""

import functools
import math

import numpy as np

from . import exact, forms, scheme


def differences(rod, report):
    """REPORT (row n - 1 is step n) minus the heat equation at the same nodes and times."""
    return report - exact.at_nodes(rod, range(1, rod.steps + 1))


def summary(rod, report):
    """REPORT's difference from the heat equation, its largest size after each step and the
    node where it is, and the steps shown: the first, the largest of all, and a spread."""
    difference = differences(rod, report)
    sizes, where = largest(difference)
    return difference, sizes, where, shown_steps(rod, peak(sizes))


@functools.cache
def of_report(rod):
    """The summary of the program's report, worked out once; not to be changed."""
    return summary(rod, scheme.report(rod))


def largest(difference):
    """The largest |difference| after each step, and the node (from 1) where it is."""
    where = np.abs(difference).argmax(axis=1)
    return np.abs(difference).max(axis=1), where + 1


def peak(sizes):
    """The step where SIZES, the largest difference after each step, is largest of all."""
    return int(sizes.argmax()) + 1


def turns(sizes):
    """The steps of the first peak, the dip after it and the second peak of SIZES, the largest
    difference a step: each turn where it stops rising or falling, the last step at the latest."""
    found, n = [], 0
    for rising in (True, False, True):
        while n + 1 < len(sizes) and (sizes[n + 1] > sizes[n] if rising else sizes[n + 1] < sizes[n]):
            n += 1
        found.append(n + 1)
    return found


def peaks(difference):
    """The step after which each node's |difference| is largest: entry i - 1 is node i."""
    return np.abs(difference).argmax(axis=0) + 1


def ends_followed(rod):
    """The nodes next to each end that the study follows: four, or as many as a short rod has."""
    return 4 if rod.interior >= 8 else rod.interior // 2


def followed(rod):
    """Those nodes, the hot end's from the end inwards, then the cold end's; a single interior
    node, next to both, on its own."""
    k = range(1, ends_followed(rod) + 1)
    return [rod.interior - m + 1 for m in k] + list(k) or [1]


def layered(rod, i):
    """Whether a layer passes followed node I: whether its end jumps from the start. Next to an
    end that does not, what is left of the difference is the rounding of the sums."""
    return ("hot" if 2 * i > rod.interior else "cold") not in rod.still_ends


def shown_steps(rod, peak):
    """The steps the picture and the accuracy table show: the first, the one where the difference
    is largest, and four spread over the run, the last among them; in order, each once."""
    spread = [int(f * rod.steps + 0.5) for f in (1 / 9, 1 / 3, 2 / 3)]
    return sorted({1, peak, rod.steps, *spread} - {0})


def near_the_ends(rod):
    """What one step does at the nodes next to the ends, and the width of the layers."""
    lost, gained = rod.mnoj * (rod.Tstart - rod.Tmin), rod.mnoj * (rod.Tmax - rod.Tstart)
    moved = float(np.abs(exact.solution(rod, [rod.L, rod.interior * rod.L], rod.time) - rod.Tstart).max())
    width = math.sqrt(rod.a * rod.time)
    # A change below the rounding of a double near the start is bounded by that rounding.
    found = {"lost": (lost, forms.plain), "gained": (gained, forms.plain),
             "exact_moved": (max(moved, 2 ** -52 * max(abs(rod.Tstart), 1)), forms.bound(2, "up"))}
    claims = {"ahead": (abs(lost) > moved and abs(gained) > moved, "after one step the report has moved next "
                        "to the ends more than the heat equation",
                        "the report by %g and %g, the heat equation by %g" % (lost, gained, moved)),
              "layer_thin": (width <= rod.L / 2, "the layer one step in is much thinner than the spacing",
                             "it is %g wide, the spacing %g, and it must be at most half" % (width, rod.L))}
    return found, claims


def the_turns(rod):
    """The largest difference's turns and peak, the layers then, and the two ends compared."""
    difference, sizes, where, shown = of_report(rod)
    turned = turns(sizes)
    found = {}
    for name, n in zip(("first_peak", "dip", "second_peak"), turned):
        found.update({name: (sizes[n - 1], forms.digits(3)), name + "_node": (where[n - 1], forms.whole),
                      name + "_step": (n, forms.whole)})
    first, dip, second = turned
    top = peak(sizes)
    # Both ends after a step early in the run, the third step shown.
    compared = shown[min(2, len(shown) - 1)]
    hot, cold = difference[compared - 1, -1], difference[compared - 1, 0]
    jumps = (rod.Tmax - rod.Tstart) / (rod.Tstart - rod.Tmin) if rod.Tstart != rod.Tmin else math.inf
    ratio = -hot / cold if cold != 0 else math.inf
    found.update({"shown_steps": (shown, forms.listed(forms.whole)), "largest_step": (top, forms.whole),
                  "layer_first": (math.sqrt(rod.a * rod.time), forms.digits(2)),
                  "layer_peak": (math.sqrt(rod.a * top * rod.time), forms.digits(2)),
                  "layer_last": (math.sqrt(rod.a * rod.steps * rod.time), forms.digits(2)),
                  "last": (sizes[-1], forms.digits(3)), "last_node": (where[-1], forms.whole),
                  "compared_step": (compared, forms.whole), "hot_at_compared": (hot, forms.digits(3)),
                  "cold_at_compared": (cold, forms.digits(3))})
    # Every turn of it: after the second peak it must fall to the last step without rising again.
    after = np.diff(sizes[second - 1:])
    rises = [second + k + 1 for k in np.flatnonzero(after > 0)]
    claims = {
        "turns": (1 < first < dip < second < rod.steps and sizes[second - 1] < sizes[first - 1] and not rises,
                  "the largest difference rises to a peak, falls to a dip, rises to a second, lower peak "
                  "and falls from there to the last step", "it turns after steps %d, %d and %d of %d, at %.3g, "
                  "%.3g and %.3g%s" % (first, dip, second, rod.steps, *sizes[np.array(turned) - 1],
                                       ", and rises again after step %d" % rises[0] if rises else "")),
        "early_near_end": (top <= rod.steps / 3 and where[top - 1] in (1, rod.interior),
                           "the difference is largest early, and next to an end",
                           "it is largest after step %d of %d, at node %d" % (top, rod.steps, where[top - 1])),
        "proportion": (math.isfinite(jumps) and abs(ratio - jumps) <= 0.01 * abs(jumps),
                       "the differences next to the two ends are in proportion to their jumps",
                       "the %s end does not jump from the start" % " and the ".join(rod.still_ends)
                       if rod.still_ends else
                       "they are in the ratio %.3g, the jumps %.3g, and must agree within 1%%" % (ratio, jumps))}
    return found, claims


def the_peaks(rod):
    """Each node near an end peaks later than its neighbour nearer the end, the next node in
    making the largest difference's second peak; the two ends alike; and the series' rounding
    below every difference shown."""
    difference, sizes, where, shown = of_report(rod)
    peak_at, ends = peaks(difference), ends_followed(rod)
    # The first peak next to an end, the second one node further in from either.
    first, _, second = turns(sizes)
    broken = "" if ends > 1 and where[first - 1] in (1, rod.interior) and where[second - 1] in (2, rod.interior - 1) \
        else "the first peak is at node %d, the second at node %d" % (where[first - 1], where[second - 1])
    # Later, or both still growing at the last step.
    for k in range(2, ends + 1):
        for i, j in ((k, k - 1), (rod.interior - k + 1, rod.interior - k + 2)):
            if not (peak_at[i - 1] > peak_at[j - 1] or peak_at[i - 1] == peak_at[j - 1] == rod.steps):
                broken = "node %d peaks after step %d, node %d after step %d" % (i, peak_at[i - 1], j, peak_at[j - 1])
    same = all(peak_at[k - 1] == peak_at[rod.interior - k] for k in range(1, ends + 1))
    # A node has a peak of its own as the front of a layer passes it: only where its end jumps.
    flat = rod.still_ends
    if flat:
        broken = "the %s end does not jump from the start, so no layer passes its nodes" % " and the ".join(flat)
    # The smallest difference the study shows: of the accuracy table's steps and the peaks.
    smallest = min([sizes[n - 1] for n in shown] +
                   [abs(difference[peak_at[i - 1] - 1, i - 1]) for i in followed(rod) if layered(rod, i)])
    rounding = exact.reordered(rod)
    return {}, {
        "peaks_inward": (not broken, "each node near an end peaks later than its neighbour nearer the end, "
                         "or is still growing, and the next node in makes the second peak", broken),
        "same_steps": (same and not flat, "the cold end's nodes peak after the same steps as the hot end's",
                       broken if flat else "node 1 peaks after step %d, node %d after step %d"
                       % (peak_at[0], rod.interior, peak_at[-1])),
        "rounding_below": (rounding < 1e-6 * smallest, "the rounding of the series is far below every "
                           "difference shown", "it is %g, the smallest difference shown %g, and must be a "
                           "millionth of it" % (rounding, smallest))}
