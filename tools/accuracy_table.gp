# Prints how far the heat program's report is from the exact solution of the heat equation, as
# the rows of a Markdown table:
#     ./build/heat | gnuplot tools/accuracy_table.gp
# For the steps that the report's picture shows, the step where it is largest last, the largest
# difference over the interior nodes and the node where it occurs. See docs/analysis.md, "How
# close the report is to the heat equation".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"
load here . "report.gp"

load here . "furthest.gp"
load here . "shown.gp"

# Three significant digits, as the study states every difference.
row(label, s) = sprintf("| %s | %g | %.3g | %d |", label, s * time_step, largest[s], where[s])
set print $out
print "| after step | time | largest difference from the exact solution | at node |"
print "|---:|---:|---:|---:|"
do for [i = 1:words(shown)] {
    if (int(word(shown, i)) != peak) {
        print row(word(shown, i), int(word(shown, i)))
    }
}
print row(sprintf("%d, the largest of all %d", peak, steps), peak)
load here . "emit.gp"
