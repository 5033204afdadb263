# The exact solution of the heat equation on the rod, the tests' own, for the awk programs that
# load this file first: exact(x, t) sums the series from its smallest term up to its largest, with
# every term whose decay factor is above 1e-20, however many that are. rod() sets up the rod from
# the parameters, given as N, L, C, K, dt, Tmin, Tmax and Tstart.

function rod() {
    pi = atan2(0, -1)
    M = N - 1
    interior = N - 2
    len = M * L
    a = K / C
    r = dt * K / (C * L * L)
}
function b(k) { return 2 / (k * pi) * ((Tstart - Tmin) - (Tstart - Tmax) * (k % 2 ? -1 : 1)) }
function exact(x, t,    k, top, sum) {
    top = int(len / pi * sqrt(46 / (a * t))) + 1
    sum = 0
    for (k = top; k >= 1; k--) {
        sum += b(k) * sin(k * pi * x / len) * exp(-a * (k * pi / len) ^ 2 * t)
    }
    return Tmin + (Tmax - Tmin) * x / len + sum
}
