# The scheme's difference from the heat equation at every interior node after every step, for the
# scripts in tools/ to load after rod.gp and exact.gp: difference[at(n, i)] is node i after step
# n, the scheme time-stepped as the program does it (stepped.gp) minus the exact solution's series
# (equation.gp).

load here . "stepped.gp"
load here . "equation.gp"
array difference[steps * interior]
do for [n = 1:steps] {
    do for [i = 1:interior] {
        difference[at(n, i)] = stepped[at(n, i)] - equation[at(n, i)]
    }
}
