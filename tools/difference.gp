# The scheme minus the heat equation at every interior node after every step, for the scripts
# beside this one to load after rod.gp, exact.gp and scheme.gp: difference[at(n, i)] is node i
# after step n, from the scheme's closed form and the exact solution's series.

interior = nodes - 2
array difference[steps * interior]
at(n, i) = (n - 1) * interior + i
do for [n = 1:steps] {
    do for [i = 1:interior] {
        difference[at(n, i)] = scheme(i, n) - exact(i * L, n * time_step)
    }
}
