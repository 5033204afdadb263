# The exact solution of the heat equation that the heat program's report approximates, for the
# scripts in tools/ to load after rod.gp: exact(x, t), its series summed to as many terms as the
# time t needs, at most `terms`, and steady(x), the straight line it settles to. See
# docs/analysis.md, "The heat equation and its exact solution", for the series and why `terms`
# terms are enough from the first report line on.

# Enough terms for the first report line, one time step in, where the series converges most
# slowly: the first term left out has decayed below 1e-17 of its size, in whole hundreds.
terms = 100 * ceil(len / (100 * pi) * sqrt(log(1e17) / (a * time_step)))
# More terms, for figures.gp to show that they change nothing.
more_terms = 1000 * ceil(3 * terms / 1000.0)

b(n) = 2.0 / (n * pi) * ((Tstart - Tmin) - (Tstart - Tmax) * (-1)**n)
steady(x) = Tmin + (Tmax - Tmin) * x / len
# Each term's coefficient and decay rate, computed once.
array coefficient[more_terms]
array rate[more_terms]
do for [n = 1:more_terms] {
    coefficient[n] = b(n)
    rate[n] = -a * (n * pi / len)**2
}
series(x, t, count) = steady(x) + sum [n = 1:count] \
    coefficient[n] * sin(n * pi * x / len) * exp(rate[n] * t)
# The terms that the time t needs: every one whose decay factor is still above 1e-17, which are
# all `terms` one time step in and fewer later; what the rest add is below the rounding of a sum.
count_for(t) = t <= 0 ? terms : \
    (ceil(len / pi * sqrt(log(1e17) / (a * t))) < terms ? int(ceil(len / pi * sqrt(log(1e17) / (a * t)))) : terms)
exact(x, t) = series(x, t, count_for(t))
