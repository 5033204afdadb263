# The rod of the heat program, shared by the scripts beside this one. Each of them loads it first,
# with its own file name in `script`, so that it is found wherever the scripts are run from:
#     script = "plot.gp"
#     load ARG0[:strlen(ARG0) - strlen(script)] . "rod.gp"
# Afterwards `here` is the folder of the scripts, for loading the others.

here = ARG0[:strlen(ARG0) - strlen("rod.gp")]

Tmin = 100.0
Tmax = 400.0
Tstart = 200.0
nodes = 20
L = 5.0
C = 0.46
K = 0.0092
time_step = 20.0
steps = 90

# Node i lies at x = i * L, so the rod runs from x = 0 to x = len.
len = (nodes - 1) * L
# The heat equation's diffusivity, and the factor of the scheme's update for a time step dt, and
# the time step for a factor f.
a = K / C
factor_for(dt) = dt * K / (C * L * L)
step_for(f) = f * C * L * L / K
mnoj = factor_for(time_step)

# The larger of two values: gnuplot has no max.
larger(p, q) = p > q ? p : q
