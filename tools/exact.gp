# The exact solution of the heat equation that the heat program's report approximates, for the
# scripts beside this one to load after rod.gp.
#
# The rod runs from x = 0 (node 0) to x = len (node 19), node i at x = i * L, and obeys
#     u_t = a * u_xx,    a = K / C,
# with u(0, t) = Tmin, u(len, t) = Tmax and u(x, 0) = Tstart inside. Line n of the report is the
# time t = n * time_step. The solution is the straight line it settles to plus sine modes that die
# away, each at its own rate:
#     u(x, t) = Tmin + (Tmax - Tmin) * x / len
#               + sum over n >= 1 of b(n) * sin(n pi x / len) * exp(-a (n pi / len)^2 t),
#     b(n) = 2 / (n pi) * ((Tstart - Tmin) - (Tstart - Tmax) * (-1)^n),
# where b(n) are the sine coefficients of the starting difference from that line,
# Tstart - Tmin - (Tmax - Tmin) * x / len.

# |b(n)| <= 600 / (n pi), and already at the first report line (t = 20) the factor
# exp(-a (n pi / len)^2 t) is exp(-4.374e-4 n^2): the terms past 300 add up to less than 2e-17,
# far below what the sum's own rounding leaves, and 1000 terms give the same doubles. Later lines
# converge faster still. Before the first line (t near 0) the sum needs more terms.
terms = 300

b(n) = 2.0 / (n * pi) * ((Tstart - Tmin) - (Tstart - Tmax) * (-1)**n)
steady(x) = Tmin + (Tmax - Tmin) * x / len
exact(x, t) = steady(x) + sum [n = 1:terms] \
    b(n) * sin(n * pi * x / len) * exp(-a * (n * pi / len)**2 * t)
