# Prints how far the heat program's report is from the exact solution of the heat equation, as
# the rows of a Markdown table:
#     ./build/heat | gnuplot tools/accuracy.gp
# For a few steps, and for the step where it is largest, the largest difference over the interior
# nodes and the node where it occurs. See docs/analysis.md, "How close the report is to the heat
# equation".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : ""
caller = ARG0
load dir(ARG0) . "rod.gp"
load here . "exact.gp"
load here . "report.gp"

shown = "1 10 30 60 90"

# The largest difference after step s, and its node, from the report as printed. The fixed end
# nodes agree with the series exactly, so the largest is always at an interior node.
array largest[steps]
array where[steps]
worst = 1
do for [s = 1:steps] {
    stats $history matrix every :::(s - 1)::(s - 1) \
        using (abs($3 - exact($1 * L, s * time_step))) nooutput
    largest[s] = STATS_max
    where[s] = STATS_index_max_x
    if (largest[s] > largest[worst]) {
        worst = s
    }
}

row(label, s) = sprintf("| %s | %g | %.1f | %d |", label, s * time_step, largest[s], where[s])
set print $out
print "| after step | time | largest difference from the exact solution | at node |"
print "|---:|---:|---:|---:|"
do for [i = 1:words(shown)] {
    print row(word(shown, i), int(word(shown, i)))
}
print row(sprintf("%d, the largest of all %d", worst, steps), worst)
load here . "emit.gp"
