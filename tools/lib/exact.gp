# The exact solution of the heat equation that the heat program's report approximates, for the
# scripts in tools/ to load after rod.gp: exact(x, t), its series summed to as many terms as the
# time t needs, at most `terms`, or the same solution as images where that costs less, and
# steady(x), the straight line it settles to. See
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
# Early on, when the series needs many terms, the same solution is quicker summed as images: the
# start's difference from the line, A + B y on the rod, reflected oddly at both ends and repeated
# every 2 len, each piece spread by the heat kernel of width s = 2 sqrt(a t), which the error
# function gives in closed form. spread(z, s) is the piece on the rod, int_0^len G(z - y) (A + B y)
# dy, and reflected(z, s) its mirror at x = 0, int_0^len G(z + y) (A + B y) dy; images farther
# than eight widths from the rod add nothing a double can hold.
image_A = Tstart - Tmin
image_B = -(Tmax - Tmin) / len
spread(z, s) = (image_A + image_B * z) / 2 * (erf((len - z) / s) - erf(-z / s)) + \
    image_B * s / (2 * sqrt(pi)) * (exp(-(z / s)**2) - exp(-((len - z) / s)**2))
reflected(z, s) = (image_A - image_B * z) / 2 * (erf(-z / s) - erf((-len - z) / s)) - \
    image_B * s / (2 * sqrt(pi)) * (exp(-((-len - z) / s)**2) - exp(-(z / s)**2))
images_for(t) = int(ceil((len + 16 * sqrt(a * t)) / (2 * len)))
by_images(x, t, m) = steady(x) + sum [k = -m:m] (spread(x - 2 * k * len, 2 * sqrt(a * t)) - \
    reflected(x - 2 * k * len, 2 * sqrt(a * t)))
# Whichever costs less at the time t: the images, a few error functions each, or the series.
exact(x, t) = t > 0 && count_for(t) > 4 * (2 * images_for(t) + 1) ? \
    by_images(x, t, images_for(t)) : series(x, t, count_for(t))
