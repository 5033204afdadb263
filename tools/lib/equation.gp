# The heat equation at every interior node after every step, for the scripts in tools/ to load
# after exact.gp: equation[at(n, i)] is node i after step n, from the exact solution's series.
# Computed once however often it is loaded.

if (!exists("equation_ready")) {
    array equation[steps * interior]
    do for [n = 1:steps] {
        do for [i = 1:interior] {
            equation[at(n, i)] = exact(i * L, n * time_step)
        }
    }
    equation_ready = 1
}
