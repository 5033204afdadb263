# Prints, for the four nodes next to each end, or fewer on a short rod, the largest difference
# between the scheme and the heat equation and the step where it occurs, as the rows of a Markdown
# table:
#     gnuplot tools/peaks_table.gp
# See docs/analysis.md, "How close the report is to the heat equation".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"
load here . "scheme.gp"
load here . "difference.gp"

set print $out
print "| node | its largest difference | after step |"
print "|---:|---:|---:|"
# The hot end's four nodes, from the end inwards, then the cold end's.
# Four nodes at each end, or as many as a shorter rod has at each.
ends = interior >= 8 ? 4 : int(interior / 2)
do for [k = 1:2 * ends] {
    i = k <= ends ? interior - k + 1 : k - ends
    best = 1
    do for [n = 2:steps] {
        best = abs(difference[at(n, i)]) > abs(difference[at(best, i)]) ? n : best
    }
    print sprintf("| %d | %.3g%s | %d |", i, abs(difference[at(best, i)]), \
        best == steps ? ", still growing" : "", best)
}
load here . "emit.gp"
