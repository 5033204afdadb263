# The exact solution of the heat equation that the heat program's report approximates, for the
# scripts beside this one to load after rod.gp: exact(x, t), its series summed to `terms` terms,
# and steady(x), the straight line it settles to. See docs/analysis.md, "The heat equation and its
# exact solution", for the series and why 300 terms are enough from the first report line on.

terms = 300

b(n) = 2.0 / (n * pi) * ((Tstart - Tmin) - (Tstart - Tmax) * (-1)**n)
steady(x) = Tmin + (Tmax - Tmin) * x / len
# Each term's coefficient and decay rate, computed once; figures.gp sums up to 1000 terms.
array coefficient[1000]
array rate[1000]
do for [n = 1:1000] {
    coefficient[n] = b(n)
    rate[n] = -a * (n * pi / len)**2
}
series(x, t, count) = steady(x) + sum [n = 1:count] \
    coefficient[n] * sin(n * pi * x / len) * exp(rate[n] * t)
exact(x, t) = series(x, t, terms)
