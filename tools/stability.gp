# Prints where the heat program's scheme stops being stable on the rod's grid, as the rows of a
# Markdown table:
#     gnuplot tools/stability.gp
# Each step multiplies grid mode j, sin(j pi i / 19) for j = 1 .. 18, by
#     g_j = 1 - 4 mnoj sin^2(j pi / 38),
# and the scheme is stable while every |g_j| <= 1. g_j falls with mnoj, so the limit is where the
# shortest mode, j = 18, reaches g = -1: mnoj = 1 / (2 sin^2(18 pi / 38)) = 1 / (2 cos^2(pi / 38)).
# On an unbounded grid the shortest wave has sin^2 = 1, which gives 1/2, the bound that holds on
# every grid and that also keeps all three weights of the update non-negative.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : ""
caller = ARG0
load dir(ARG0) . "rod.gp"
load here . "scheme.gp"

set print $out
print "| | mnoj | time step |"
print "|---|---:|---:|"
print sprintf("| the program | %g | %g |", mnoj, time_step)
print sprintf("| all weights non-negative, on any grid: mnoj <= 1/2 | %g | %g |", 0.5, step_for(0.5))
print sprintf("| this grid's limit, every abs(g_j) <= 1: mnoj <= 1 / (2 cos^2(pi / %d)) | %g | %g |", \
    2 * (nodes - 1), limit_mnoj, step_for(limit_mnoj))
load here . "emit.gp"
