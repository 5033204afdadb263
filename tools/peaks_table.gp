# Prints, for the four nodes next to each end, or fewer on a short rod, the largest difference
# between the scheme and the heat equation and the step where it occurs, as the rows of a Markdown
# table:
#     gnuplot tools/peaks_table.gp
# See docs/analysis.md, "How close the report is to the heat equation".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"
load here . "difference.gp"

set print $out
print "| node | its largest difference | after step |"
print "|---:|---:|---:|"
# The hot end's nodes, from the end inwards, then the cold end's.
do for [k = 1:2 * ends] {
    i = k <= ends ? interior - k + 1 : k - ends
    print sprintf("| %d | %.3g%s | %d |", i, abs(difference[at(peak_at[i], i)]), \
        peak_at[i] == steps ? ", still growing" : "", peak_at[i])
}
load here . "emit.gp"
