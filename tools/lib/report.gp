# Reads the heat program's report from standard input, for the scripts in tools/ to load
# after rod.gp. Anything but a whole report is refused with one line on standard error and exit
# status 1, before anything is drawn or printed; report.awk, beside this file, decides.
#
# Afterwards $history holds one line per step with the temperatures of all the nodes: the fixed
# ends around the interior values of the report.

if (strstrt(system("command -v awk >/dev/null 2>&1 && command -v head >/dev/null 2>&1 && " . \
        "echo found"), "found") == 0) {
    print script . ": awk and head are needed to check the report, and one of them is missing"
    exit status 1
}

check = sprintf("{ head -c %d 2>/dev/null; echo x 2>/dev/null; } | LC_ALL=C script=%s awk -v steps=%d " . \
    "-v values=%d -v lowest=%.17g -v highest=%.17g -v limit=%d -f %s", input_limit, \
    quoted(script), steps, nodes - 2, range_low, range_high, input_limit, quoted(here . "report.awk"))
# With `show_check` set, the command is printed on standard output instead, and nothing is read:
# the tests run it on many inputs without starting gnuplot for each.
if (exists("show_check")) {
    set print $out
    print check
    load here . "emit.gp"
    exit status 0
}

# One datablock line per input line: standard input can be read only once.
set datafile separator "\n"
set datafile commentschars ""
set table $input
plot "< " . check using (strcol(1)) with table
unset table
set datafile separator whitespace
set datafile commentschars "#"

if (|$input| == 0) {
    print script . ": the report could not be checked"
    exit status 1
}
if ($input[1] eq "!") {
    exit status 1
}

set print $history
do for [n = 1:steps] {
    print sprintf("%g %s %g", Tmin, $input[n], Tmax)
}
unset print
