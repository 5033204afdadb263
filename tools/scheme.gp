# The heat program's scheme solved in closed form, for the scripts beside this one to load after
# rod.gp. It is set up for the grid of `grid_nodes` nodes and the factor `grid_mnoj`, the
# program's own unless they were set before; load it again after changing them.
#
# With both ends fixed, the difference between the temperatures and the straight line s_i between
# the ends is a sum of the grid's sine modes, sin(j pi i / M) for j = 1 .. M - 1 with M the number
# of intervals, and the update multiplies mode j by the same factor at every step:
#     T_i^n = s_i + sum over j of beta_j * sin(j pi i / M) * g_j^n,
#     g_j = 1 - 4 mnoj sin^2(j pi / (2 M)),
# where beta_j are the discrete sine coefficients of the starting difference Tstart - s_i. This is
# the time stepping's exact result, computed without stepping.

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
# Stable while every |g_j| <= 1: g_j falls with the factor, and the shortest mode, j = M - 1, is
# the first to reach -1.
limit_mnoj = 1 / (2 * sin((M - 1) * pi / (2 * M))**2)

array beta[M - 1]
array g[M - 1]
do for [j = 1:M - 1] {
    beta[j] = 2.0 / M * sum [i = 1:M - 1] (Tstart - grid_line(i)) * sin(j * pi * i / M)
    g[j] = gain(j, grid_mnoj)
}

# Node i after step n.
scheme(i, n) = grid_line(i) + sum [j = 1:M - 1] beta[j] * sin(j * pi * i / M) * g[j]**n
