# How far the report is from the heat equation, for the scripts in tools/ to load after exact.gp
# with the report in $history, one line a step with the fixed ends around the interior values, as
# report.gp hands it on: largest[s], the largest difference over the interior nodes after step s,
# where[s], its node, and `peak`, the step where it is largest of all. The values are read as
# doubles, as they are printed. The fixed end nodes agree with the series exactly, so the largest
# is always at an interior node.

load here . "equation.gp"
array largest[steps]
array where[steps]
peak = 1
do for [s = 1:steps] {
    largest[s] = -1
    do for [i = 1:interior] {
        d = abs(real(word($history[s], i + 1)) - equation[at(s, i)])
        if (d > largest[s]) {
            largest[s] = d
            where[s] = i
        }
    }
    if (largest[s] > largest[peak]) {
        peak = s
    }
}
