# The heat equation and the scheme's difference from it at every interior node after every step,
# for the scripts in tools/ to load after rod.gp, exact.gp and scheme.gp: equation[at(n, i)]
# and difference[at(n, i)] are node i after step n, from the exact solution's series and the
# scheme's closed form.

interior = nodes - 2
array equation[steps * interior]
array difference[steps * interior]
at(n, i) = (n - 1) * interior + i
do for [n = 1:steps] {
    do for [i = 1:interior] {
        equation[at(n, i)] = exact(i * L, n * time_step)
        difference[at(n, i)] = scheme(i, n) - equation[at(n, i)]
    }
}
