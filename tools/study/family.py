"""The family of grids that refinement walks, the spacing halved again and again with r kept: each
grid's stability limit 1 / (2 cos^2(pi / (2 M))), which falls toward the 1/2 that convergence needs,
and the work of reaching the report's last time, which grows eightfold a halving: the time step
falls with dx^2, below dx^2 / (2 a), and the nodes grow with 1 / dx."""

from . import refinement

# The grids of M, 2 M, 4 M and 8 M intervals: the program's and three halvings of its spacing.
FAMILY = 4


def family(rod):
    """The program's grid and its halvings, with r the same double as the program's."""
    return [rod.with_grid(k, rod.time) for k in range(FAMILY)]


def work(rod):
    """The node-steps that each of refinement's grids takes to reach the report's last time."""
    return [grid.interior * count for grid, count, _ in refinement.grids(rod)]


def figures(rod):
    """Each grid's limit and largest stable time step under r <= 1/2, whether the program's r is
    stable on this grid but not on the family, the first grid of it where it is not, and the work.
    """
    grids = family(rod)
    unstable = [grid.N for grid in grids if grid.mnoj > grid.limit]
    done = work(rod)
    return {
        "family_limits": [grid.limit for grid in grids],
        "family_half_steps": [grid.step_for(0.5) for grid in grids],
        "grid_only": 0.5 < rod.mnoj <= rod.limit,
        "family_unstable_nodes": unstable[0] if unstable else None,
        "work": done,
        "work_ratios": [later / earlier for earlier, later in zip(done, done[1:])],
    }
