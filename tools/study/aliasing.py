"""The split's coefficients and its modes beyond the grid as two halves of one aliasing difference.
At the nodes the heat equation's mode k >= M is a grid mode, sin((2 m M +- j) pi i / M) =
+-sin(j pi i / M), so the grid's coefficients are the series' with those folded in:
beta_j - b_j = sum over m >= 1 of (b_(2 m M + j) - b_(2 m M - j)). At t = 0 the two parts are
that difference with opposite signs and cancel; later each decays at its own modes' rates."""

import numpy as np

from . import sources


def figures(rod):
    """At t = 0, at the node where the coefficients' part is largest, it and the part beyond the
    grid; after step 1, at the node where the coefficients' part is then largest, the two parts and
    the scheme's whole difference."""
    parts = sources.split(rod, [0, 1])
    start, first = parts[:, 0], parts[:, 1]
    node, later = int(np.abs(start[0]).argmax()), int(np.abs(first[0]).argmax())
    return {
        "alias_node": node + 1,
        "alias_coefficients": start[0, node],
        "alias_beyond": start[3, node],
        "first_alias_node": later + 1,
        "first_coefficients": first[0, later],
        "first_beyond": first[3, later],
        "first_whole": first[:, later].sum(),
    }
