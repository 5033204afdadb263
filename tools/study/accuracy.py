"""How far the report is from the heat equation: the difference at every node and step, its
largest value a step, its turns, and each node's own peak. See docs/analysis.md, "How close the
report is to the heat equation"."""

import numpy as np

from . import exact


def differences(rod, report):
    """REPORT (row n - 1 is step n) minus the heat equation at the same nodes and times."""
    return report - exact.at_nodes(rod, range(1, rod.steps + 1))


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
    """Those nodes, the hot end's from the end inwards, then the cold end's."""
    k = range(1, ends_followed(rod) + 1)
    return [rod.interior - m + 1 for m in k] + list(k)


def shown_steps(rod, peak):
    """The steps the picture and the accuracy table show: the first, the one where the difference
    is largest, and four spread over the run, the last among them; in order, each once."""
    spread = [int(f * rod.steps + 0.5) for f in (1 / 9, 1 / 3, 2 / 3)]
    return sorted({1, peak, rod.steps, *spread} - {0})
