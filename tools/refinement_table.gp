# Prints how the scheme converges to the heat equation as the grid is refined, the spacing halved
# again and again with the program's mnoj, as the rows of a Markdown table; a grid on which that
# mnoj is unstable is marked so:
#     gnuplot tools/refinement_table.gp
# See docs/analysis.md, "Refinement".

dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
caller = ARG0; load dir(ARG0) . "lib/rod.gp"
load here . "exact.gp"

moment = steps * time_step
grids = 5
rod_spacing = L

set print $out
print sprintf("| spacing L | nodes | time step | steps to t = %g | largest difference from the heat equation | observed order |", moment)
print "|---:|---:|---:|---:|---:|---:|"
do for [k = 0:grids - 1] {
    spacing = rod_spacing / 2**k
    grid_nodes = (nodes - 1) * 2**k + 1
    grid_mnoj = mnoj
    dt = grid_mnoj * C * spacing**2 / K
    n = int(moment / dt + 0.5)
    # A grid on which mnoj is above its own stability limit gives no difference worth the name:
    # its shortest mode grows without end.
    if (grid_mnoj > limit_for(grid_nodes)) {
        print sprintf("| %g | %d | %g | %d | unstable | - |", spacing, grid_nodes, dt, n)
        previous = -1
    } else {
        load here . "scheme.gp"
        largest = 0
        do for [i = 1:grid_nodes - 2] {
            largest = larger(largest, abs(scheme(i, n) - exact(i * spacing, moment)))
        }
        order = k == 0 || previous < 0 ? "-" : sprintf("%.2f", log(previous / largest) / log(2))
        print sprintf("| %g | %d | %g | %d | %.3g | %s |", spacing, grid_nodes, dt, n, largest, order)
        previous = largest
    }
}
load here . "emit.gp"
