# The heat program's scheme solved in closed form, for the scripts in tools/ to load after
# rod.gp: scheme(i, n), node i after step n, without time stepping, and each mode's factor per
# step. It is set up for the grid of `grid_nodes` nodes and the factor `grid_mnoj`, the program's
# own unless they were set before; load it again after changing them. See docs/analysis.md, "The
# scheme's closed form".

if (!exists("grid_nodes")) {
    grid_nodes = nodes
}
if (!exists("grid_mnoj")) {
    grid_mnoj = mnoj
}
M = grid_nodes - 1

grid_line(i) = Tmin + (Tmax - Tmin) * i / M
# Mode j's factor per step with the factor f.
gain(j, f) = 1 - 4 * f * sin(j * pi / (2 * M))**2
# The factor at which the shortest mode's factor reaches -1: this grid's stability limit.
limit_mnoj = limit_for(grid_nodes)

# beta_j = 2/M sum over i of (Tstart - grid_line(i)) sin(j pi i / M), summed in closed form: with
# theta = j pi / M, the sines add up to cot(theta / 2) for odd j and to 0 for even j, and the sines
# times i to -(-1)^j (M / 2) cot(theta / 2). So each coefficient costs the same on any grid.
array beta[M - 1]
array g[M - 1]
do for [j = 1:M - 1] {
    beta[j] = 2.0 / M * ((j % 2 ? Tstart - Tmin : 0) + (Tmax - Tmin) * (j % 2 ? -0.5 : 0.5)) * \
        cos(j * pi / (2 * M)) / sin(j * pi / (2 * M))
    g[j] = gain(j, grid_mnoj)
}

# Node i after step n.
scheme(i, n) = grid_line(i) + sum [j = 1:M - 1] beta[j] * sin(j * pi * i / M) * g[j]**n
