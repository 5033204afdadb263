"""The difference from the heat equation through the whole run, on the family's grids with r kept.
Next to an end a jump leaves the same difference on every grid after the same count of steps:
there the start less the line is the jump and a slope through zero at the end, which is steady in
both the scheme and the heat equation, so both see only the jump, r, the step and the node. So the largest difference of the run does not
converge, and its L2 norm, a few nodes wide, falls only like dx^(1/2). At a fixed time t > 0,
once the layers are a spacing wide and before the slowest modes are left alone, the difference is
about C dx^2 / t: order 2 means order 2 at a fixed time."""

import functools
import math

import numpy as np

from . import exact, family, norms, refinement, scheme

# A run is measured after each of its first DENSE steps, where its difference peaks, and then
# after PER_DOUBLING steps spread evenly on a logarithmic scale over each doubling, the last
# step among them: its peak in full, and the rest of it as the law and a picture need.
DENSE = 64
PER_DOUBLING = 8
# The law's times: while a t <= len^2 / LATE, where many modes still share the difference.
LATE = 100
# The law holds where there are two products or more, the largest within this factor of the
# smallest.
BAND = 1.2


def measured_steps(total):
    """The steps of a run of TOTAL steps at which it is measured."""
    dense = np.arange(1, min(total, DENSE) + 1, dtype=float)
    if total <= DENSE:
        return dense
    count = math.ceil(PER_DOUBLING * math.log2(total / DENSE)) + 1
    return np.unique(np.concatenate((dense, np.round(np.geomspace(DENSE, total, count)))))


@functools.cache
def run(grid, total):
    """After each measured step of a run of TOTAL steps on GRID: the largest difference of the
    scheme's values from the heat equation's over the nodes, its node (from 1), its L2 norm, and
    the difference at the node next to the end whose jump is the larger; a few steps at a time."""
    steps = measured_steps(total)
    largest, where, l2, near = (np.empty(len(steps)) for _ in range(4))
    end = 0 if abs(grid.Tstart - grid.Tmin) >= abs(grid.Tstart - grid.Tmax) else -1
    size = max(1, min(64, 10**5 // grid.N))
    for first in range(0, len(steps), size):
        chunk = slice(first, first + size)
        d = scheme.closed_form(grid, steps[chunk]) - exact.at_nodes(grid, steps[chunk])
        where[chunk] = np.abs(d).argmax(axis=1) + 1
        largest[chunk] = np.abs(d).max(axis=1)
        l2[chunk], near[chunk] = norms.l2(grid, d), d[:, end]
    return steps, largest, where.astype(int), l2, near


def runs(rod):
    """Each grid of the family, and its run to the report's last time, None where unstable."""
    return [
        (grid, run(grid, rod.steps * 4**k) if grid.mnoj <= grid.limit else None)
        for k, grid in enumerate(family.family(rod))
    ]


def worst(rod):
    """Each grid's largest difference of the run: its size, step and node, and the largest L2
    norm; None where the grid is unstable."""
    found = []
    for grid, measured in runs(rod):
        if measured is None:
            found.append((grid, None, None, None, None))
            continue
        steps, largest, where, l2, _ = measured
        top = int(largest.argmax())
        found.append((grid, float(largest[top]), int(steps[top]), int(where[top]), float(l2.max())))
    return found


def law(rod):
    """The law's times: up to four, each half the next, the last the report's last or the latest
    step with a t <= len^2 / LATE; and the difference times t / dx^2 on each stable grid of the
    family at each of them where the layers are at least a spacing wide, a t >= dx^2, and the
    difference is more than the rounding of its sums."""
    last = min(rod.steps, math.floor(rod.length**2 / (LATE * rod.a * rod.time)))
    steps = sorted({last // 2**m for m in range(4)} - {0})
    products = []
    for k, grid in enumerate(family.family(rod)):
        for n in steps:
            t = n * rod.time
            if grid.mnoj <= grid.limit and grid.a * t >= grid.L**2:
                d = float(np.abs(refinement.difference(grid, n * 4**k)).max())
                if d > exact.rounding(rod):
                    products.append(d * t / grid.L**2)
    return [n * rod.time for n in steps], products


def figures(rod):
    """The worst of each grid's run and whether it stays, at one step next to an end; the L2
    worst's orders; and the law's products, their band and whether it holds."""
    found = worst(rod)
    sizes = [size for _, size, _, _, _ in found]
    stays = None not in sizes and min(sizes) >= 0.99 * max(sizes) > exact.rounding(rod)
    l2_orders = refinement.orders([(grid, 0, l2) for grid, _, _, _, l2 in found])
    times, products = law(rod)
    return {
        "worst": sizes,
        "worst_steps": [step for _, _, step, _, _ in found],
        "worst_at": [node for _, _, _, node, _ in found],
        "worst_l2": [l2 for _, _, _, _, l2 in found],
        "worst_l2_orders": l2_orders,
        "worst_stays": stays,
        "worst_one_step": stays and len({step for _, _, step, _, _ in found}) == 1,
        "worst_next_to_end": stays
        and all(node in (1, grid.interior) for grid, _, _, node, _ in found),
        "worst_l2_half": all(o is not None and abs(o - 0.5) <= 0.05 for o in l2_orders),
        "law_times": times,
        "law_count": len(products),
        "law_low": min(products) if products else None,
        "law_high": max(products) if products else None,
        "law_holds": len(products) > 1 and max(products) <= BAND * min(products),
    }
