"""Two sizes of a difference over the nodes: its largest, the maximum norm, and the discrete L2
norm, sqrt(dx / len * sum of squares), the root mean square over the rod, a temperature as the
largest is. A difference some nodes wide, as the start's jumps leave next to the ends, is as large
on every grid in the first and shrinks like dx^(1/2) in the second; a smooth one shrinks alike in
both. The refinement grids' differences in the second, beside the tables' first."""

import numpy as np

from . import refinement


def l2(grid, difference):
    """The discrete L2 norm of DIFFERENCE at GRID's interior nodes, along its last axis."""
    return np.sqrt(np.square(difference).sum(axis=-1) / grid.M)


def refined(rod, mnoj=None):
    """refinement's grids, each with its difference's L2 norm in place of its largest."""
    return [
        (grid, count, None if d is None else float(l2(grid, refinement.difference(grid, count))))
        for grid, count, d in refinement.grids(rod, mnoj)
    ]


def figures(rod):
    """The L2 differences and their orders, with r the program's and 1/6."""
    found = {}
    for name, mnoj in (("spacing", None), ("sixth", refinement.SIXTH)):
        grids = refined(rod, mnoj)
        found[name + "_l2"] = [d for _, _, d in grids]
        found[name + "_l2_orders"] = refinement.orders(grids)
        # Order 2 in this norm too, each order within a tenth of it.
        found[name + "_l2_order"] = all(
            o is not None and abs(o - 2) <= 0.2 for o in found[name + "_l2_orders"]
        )
    return found
