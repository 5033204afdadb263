# How far the report is from the heat equation, for the scripts in tools/ to load after
# report.gp and exact.gp: largest[s], the largest difference over the interior nodes after step
# s, where[s], its node, and `peak`, the step where it is largest of all. The fixed end nodes
# agree with the series exactly, so the largest is always at an interior node.

array largest[steps]
array where[steps]
peak = 1
do for [s = 1:steps] {
    stats $history matrix every :::(s - 1)::(s - 1) \
        using (abs($3 - exact($1 * L, s * time_step))) nooutput
    largest[s] = STATS_max
    where[s] = STATS_index_max_x
    if (largest[s] > largest[peak]) {
        peak = s
    }
}
