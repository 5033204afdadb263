# The scheme's difference from the heat equation at every interior node after every step, for the
# scripts in tools/ to load after rod.gp, exact.gp and scheme.gp: difference[at(n, i)] is node i
# after step n, the scheme's closed form minus the exact solution's series (equation.gp).

load here . "equation.gp"
array difference[steps * interior]
do for [n = 1:steps] {
    do for [i = 1:interior] {
        difference[at(n, i)] = scheme(i, n) - equation[at(n, i)]
    }
}
