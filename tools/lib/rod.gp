# The rod of the heat program, shared by the scripts in the folder above this one. Each of them
# starts with the two lines that find this file from the script's own path, whatever its name and
# wherever it is run from, the only lines they share that cannot live here:
#     dir(path) = strstrt(path, "/") ? path[:strstrt(path, "/")] . dir(path[strstrt(path, "/") + 1:]) : "./"
#     caller = ARG0; load dir(ARG0) . "lib/rod.gp"
# Afterwards `here` is this folder, for loading the other helpers, and `script` the caller's own
# file name, for its messages. The parameters must agree with those in main.cpp.

name_of(path) = strstrt(path, "/") ? name_of(path[strstrt(path, "/") + 1:]) : path
script = name_of(caller)
here = ARG0[:strlen(ARG0) - strlen("rod.gp")]

# A string as one word of the shell, whatever it holds. Halving the string, rather than taking
# one quote at a time, keeps gnuplot's recursion shallow for any number of quotes.
escaped(s) = !strstrt(s, "'") ? s : strlen(s) == 1 ? "'\\''" : \
    escaped(s[:strlen(s) / 2]) . escaped(s[strlen(s) / 2 + 1:])
quoted(s) = "'" . escaped(s) . "'"

# A script named without its folder was found in the current folder, which gnuplot searches first,
# and its helpers are those of ./lib/; or else it was found on GNUPLOT_LIB, and so was this file,
# but the other helpers cannot be told apart from files of the same names in the current folder.
if (!strstrt(caller, "/") && system("[ -f " . quoted(caller) . " ] && echo found") ne "found") {
    print script . ": cannot tell the folder it was loaded from; name it with its folder"
    exit status 1
}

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

# The range that every temperature of a stable run stays in: each new value is a weighted average
# of old ones, and the ends and the start are where it begins.
range_low = Tmin < Tmax ? (Tmin < Tstart ? Tmin : Tstart) : (Tmax < Tstart ? Tmax : Tstart)
range_high = Tmin > Tmax ? (Tmin > Tstart ? Tmin : Tstart) : (Tmax > Tstart ? Tmax : Tstart)

# The most bytes that the scripts read as a report, and a bound on what is read from anything
# else: twice the most that a report can hold, each value at most 13 characters, the longest that
# six significant digits give ("-1.23457e+100"), and a space, and each line its line break.
input_limit = 2 * steps * ((nodes - 2) * 14 + 1)

# A positive value rounded down or up to d significant digits, for bounds that must hold.
digit_unit(v, d) = 10**(floor(log10(v)) - d + 1)
down_to(v, d) = floor(v / digit_unit(v, d)) * digit_unit(v, d)
up_to(v, d) = ceil(v / digit_unit(v, d)) * digit_unit(v, d)

# The stability limit of a grid of n nodes: the factor at which its shortest mode, j = n - 2, is
# multiplied by -1 each step; and the time step that gives it on this rod.
limit_for(n) = 1 / (2 * sin((n - 2) * pi / (2 * (n - 1)))**2)
rod_limit_step = step_for(limit_for(nodes))
# The time steps that the stability picture tries besides the limit: a little below and a little
# above it, in round numbers that stay on their side.
below_limit = down_to(0.96 * rod_limit_step, 2)
above_limit = up_to(1.04 * rod_limit_step, 2)
# The stability picture's rod after this many steps, and its distances over this many.
stability_after = 50
runs = 600

# The interior nodes, and the place of node i after step n in the arrays that hold every step.
interior = nodes - 2
at(n, i) = (n - 1) * interior + i

# The larger of two values: gnuplot has no max.
larger(p, q) = p > q ? p : q
