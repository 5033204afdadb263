# Prints where the heat program's scheme stops being stable on the rod's grid, as the rows of a
# Markdown table:
#     gnuplot tools/limit_table.gp
# The limit is rounded down, so that every time step it gives is stable. See docs/analysis.md,
# "Stability", for the limit and why it lies where it does.

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "scheme.gp"

set print $out
print "| | mnoj | time step |"
print "|---|---:|---:|"
print sprintf("| the program | %g | %g |", mnoj, time_step)
print sprintf("| all weights non-negative, on any grid: mnoj <= 1/2 | %g | %g |", 0.5, step_for(0.5))
print sprintf("| this grid's limit, every abs(g_j) <= 1: mnoj <= 1 / (2 cos^2(pi / %d)) | %g | %g |", \
    2 * (nodes - 1), down_to(limit_mnoj, 6), down_to(step_for(limit_mnoj), 6))
load here . "emit.gp"
