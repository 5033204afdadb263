# The scheme on finer and finer grids, the spacing halved again and again with the program's mnoj,
# for the scripts in tools/ to load after exact.gp: for grid k, from 1, the rod itself, to
# `grids`, refined_spacing[k], refined_nodes[k], refined_step[k], the time step, refined_count[k],
# the steps to the last step's time `moment`, and refined_largest[k], the largest difference from
# the heat equation then over the grid's nodes, or -1 where mnoj is above that grid's own
# stability limit and its shortest mode grows without end. The grids are not time-stepped: each
# takes the scheme's closed form (scheme.gp), which is left set up for the rod afterwards.

moment = steps * time_step
grids = 5
array refined_spacing[grids]
array refined_nodes[grids]
array refined_step[grids]
array refined_count[grids]
array refined_largest[grids]
do for [k = 1:grids] {
    refined_spacing[k] = L / 2**(k - 1)
    refined_nodes[k] = (nodes - 1) * 2**(k - 1) + 1
    refined_step[k] = mnoj * C * refined_spacing[k]**2 / K
    refined_count[k] = int(moment / refined_step[k] + 0.5)
    refined_largest[k] = -1
    if (mnoj <= limit_for(refined_nodes[k])) {
        grid_nodes = refined_nodes[k]
        grid_mnoj = mnoj
        load here . "scheme.gp"
        # Only the modes that have not yet decayed below 1e-17 of the largest coefficient count
        # after so many steps: on a fine grid, most have gone long before.
        n = refined_count[k]
        biggest = 0
        do for [j = 1:M - 1] {
            biggest = larger(biggest, abs(beta[j]))
        }
        array live[M - 1]
        live_count = 0
        do for [j = 1:M - 1] {
            if (abs(beta[j]) * abs(g[j])**n > 1e-17 * biggest) {
                live_count = live_count + 1
                live[live_count] = j
            }
        }
        refined_largest[k] = 0
        do for [i = 1:grid_nodes - 2] {
            value = grid_line(i) + (live_count == 0 ? 0 : sum [q = 1:live_count] \
                beta[live[q]] * sin(live[q] * pi * i / M) * g[live[q]]**n)
            refined_largest[k] = larger(refined_largest[k], \
                abs(value - exact(i * refined_spacing[k], moment)))
        }
    }
}
# The order observed from grid k - 1 to grid k, where both are stable: log2 of the ratio of their
# differences.
refined_stable(k) = refined_largest[k] >= 0
refined_order(k) = log(refined_largest[k - 1] / refined_largest[k]) / log(2)
grid_nodes = nodes
grid_mnoj = mnoj
load here . "scheme.gp"
