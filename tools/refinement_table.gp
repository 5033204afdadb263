# Prints how the scheme converges to the heat equation as the grid is refined, the spacing halved
# again and again with the program's mnoj, as the rows of a Markdown table; a grid on which that
# mnoj is unstable is marked so:
#     gnuplot tools/refinement_table.gp
# See docs/analysis.md, "Refinement".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"

load here . "refinement.gp"

set print $out
print sprintf("| spacing L | nodes | time step | steps to t = %g | largest difference from the heat equation | observed order |", moment)
print "|---:|---:|---:|---:|---:|---:|"
do for [k = 1:grids] {
    difference = refined_stable(k) ? sprintf("%.3g", refined_largest[k]) : "unstable"
    order = k > 1 && refined_stable(k - 1) && refined_stable(k) ? sprintf("%.2f", refined_order(k)) : "-"
    print sprintf("| %g | %d | %g | %d | %s | %s |", refined_spacing[k], refined_nodes[k], \
        refined_step[k], refined_count[k], difference, order)
}
load here . "emit.gp"
