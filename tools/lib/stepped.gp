# The scheme time-stepped as the program does it, the same update in the same double arithmetic,
# for the scripts in tools/ to load after rod.gp: stepped[at(n, i)] is node i after step n. The
# scripts' one time stepping, computed once however often it is loaded.

if (!exists("stepped_ready")) {
    array stepped[steps * interior]
    # gnuplot counts array elements from 1, so node i is T[i + 1].
    array T[nodes]
    array NewT[nodes]
    do for [i = 2:nodes - 1] {
        T[i] = Tstart
    }
    do for [n = 1:steps] {
        T[1] = Tmin
        T[nodes] = Tmax
        do for [i = 2:nodes - 1] {
            NewT[i] = ((T[i - 1] - 2 * T[i]) + T[i + 1]) * mnoj + T[i]
        }
        do for [i = 2:nodes - 1] {
            T[i] = NewT[i]
            stepped[at(n, i - 1)] = T[i]
        }
    }
    stepped_ready = 1
}
