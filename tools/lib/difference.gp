# The scheme's difference from the heat equation at every interior node after every step, for the
# scripts in tools/ to load after rod.gp and exact.gp: difference[at(n, i)] is node i after step
# n, the scheme time-stepped as the program does it (stepped.gp) minus the exact solution's series
# (equation.gp). peak_at[i] is the step after which node i's difference is largest, and `ends`
# the count of nodes next to each end that the study follows: four, or as many as a shorter rod
# has at each.

load here . "stepped.gp"
load here . "equation.gp"
array difference[steps * interior]
do for [n = 1:steps] {
    do for [i = 1:interior] {
        difference[at(n, i)] = stepped[at(n, i)] - equation[at(n, i)]
    }
}
array peak_at[interior]
do for [i = 1:interior] {
    peak_at[i] = 1
    do for [n = 2:steps] {
        peak_at[i] = abs(difference[at(n, i)]) > abs(difference[at(peak_at[i], i)]) ? n : peak_at[i]
    }
}
ends = interior >= 8 ? 4 : int(interior / 2)
