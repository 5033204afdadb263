#!/usr/bin/env bash
# What each panel of the two pictures plots, against values found here, and the exact solution
# that the temperature picture draws. Run as tests/lib.sh says.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# The series the scripts draw against agrees with two facts that do not depend on it: near an end,
# early on, the rod behaves like a half-infinite one, whose solution is an error function; late,
# it has settled on the straight line between its ends. The rows one time step in, the first
# report line, are where the series converges most slowly: cut well short, it misses them by far
# more than the tolerance. The rod's parameters come from main.cpp, not from the scripts.
exact_solution() {
    local given
    given=$(parameters "$source" | awk '{ printf "p_%s = %s; ", $1, $2 }')
    cat >"$work/exact_test.gp" <<'EOF'
caller = ARG0
load ARG1 . "lib/rod.gp"
load here . "exact.gp"
set print "-"
rod = (p_N - 1) * p_L
diffusivity = p_K / p_C
dt = p_time
# Late enough for the slowest mode to have shrunk by e^-50; early ones, k time steps, no later
# than a layer reaching a tenth of the way to the far end, at a distance, so that it is not felt.
late = 5 * rod**2 / diffusivity
near(far) = (far / 20)**2 / diffusivity
early(k, far) = k * dt < near(far) ? k * dt : near(far)
$cases << EOD
cold p_L dt
cold p_L/2 dt
hot rod-p_L dt
hot rod-p_L/5 dt
hot rod-p_L/10 dt
cold p_L early(10,rod-p_L)
cold rod/8 early(30,rod*7/8)
hot rod-p_L early(10,rod-p_L)
hot rod*7/8 early(30,rod*7/8)
line 4*p_L late
line rod/2 late
EOD
cold(x, t) = p_Tmin + (p_Tstart - p_Tmin) * erf(x / (2 * sqrt(diffusivity * t)))
hot(x, t) = p_Tmax - (p_Tmax - p_Tstart) * erf((rod - x) / (2 * sqrt(diffusivity * t)))
line(x) = p_Tmin + (p_Tmax - p_Tmin) * x / rod
expected(kind, x, t) = kind eq "cold" ? cold(x, t) : kind eq "hot" ? hot(x, t) : line(x)
failures = 0
do for [i = 1:|$cases|] {
    kind = word($cases[i], 1)
    eval "position = " . word($cases[i], 2)
    eval "moment = " . word($cases[i], 3)
    got = exact(position, moment)
    want = expected(kind, position, moment)
    if (abs(got - want) > 1e-6) {
        print sprintf("FAIL: %s: exact(%g, %g) = %.10g, not %.10g", kind, position, moment, got, want)
        failures = failures + 1
    }
}
if (failures > 0) {
    exit status 1
}
print sprintf("%d values agree", |$cases|)
EOF
    gnuplot -e "$given" -c "$work/exact_test.gp" "$tools/"
}

# tabulate SCRIPT [INPUT]: the drawing script writes what each panel plots as tables into
# $work/tables/, instead of drawing; it must succeed silently.
tabulate() {
    local folder=$work/tables
    rm -rf "$folder"
    mkdir "$folder"
    gnuplot -e "tables = $(gnuplot_string "$folder/")" -c "$tools/$1" "$work/unused.png" \
        <"${2:-/dev/null}" >"$folder.out" 2>"$folder.err" || fail "$1 failed: $(cat "$folder.err")"
    [ ! -s "$folder.err" ] && [ ! -s "$folder.out" ] || fail "$1 said: $(cat "$folder.err" "$folder.out")"
    [ ! -e "$work/unused.png" ] || fail "$1 drew a picture while tabulating"
}

# What each panel of the temperature picture plots: the report's values after the steps shown, the
# exact solution at the same times, their difference, and every step of the interior. The same
# values spelt otherwise plot the same tables, and a flat report is drawn; both meanwhile.
temperature_picture() {
    awk '{ for (i = 1; i <= NF; i++) $i = $i == int($i) ? $i / 100 "e2" : "+0" $i; print }' \
        "$report" >"$work/spelled.txt"
    ! cmp -s "$work/spelled.txt" "$report" || fail "the values are spelt as in the report"
    awk 'NR == 1 { value = $1 } { for (i = 1; i <= NF; i++) $i = value; print }' "$report" \
        >"$work/flat.txt"
    # A background job's standard input is its own redirection, not the caller's.
    mkdir "$work/tables.spelled"
    started "$work/spelled" "$work" sh -c 'exec gnuplot -e "tables = $1" -c "$2" "$3" <"$4"' sh \
        "$(gnuplot_string "$work/tables.spelled/")" "$tools/temperature.gp" "$work/unused.png" \
        "$work/spelled.txt"
    started "$work/flat" "$work" sh -c 'exec gnuplot -c "$1" "$2" <"$3"' sh "$tools/temperature.gp" \
        "$work/flat.png" "$work/flat.txt"
    tabulate temperature.gp "$report"
    gnuplot -c "$tests/panels.gp" temperature "$tools/" "$work/tables/" "$report"
    wait
    # The same values spelt otherwise, 2e2 for 200 and +0198.4 for 198.4, plot the same tables.
    [ "$(cat "$work/spelled.status")" -eq 0 ] && [ ! -s "$work/spelled.err" ] && [ ! -s "$work/spelled.out" ] ||
        fail "values spelt otherwise: $(cat "$work/spelled.err" "$work/spelled.out")"
    local table
    for table in "$work/tables"/*.txt; do
        cmp "$table" "$work/tables.spelled/$(basename "$table")" >&2 ||
            fail "values spelt otherwise plot another $(basename "$table")"
    done
    # A flat report, every value the same, is drawn with a colour scale of its own.
    [ "$(cat "$work/flat.status")" -eq 0 ] || fail "a flat report was not drawn: $(cat "$work/flat.err")"
    [ ! -s "$work/flat.err" ] && [ ! -s "$work/flat.out" ] || fail "a flat report: $(cat "$work/flat.err" "$work/flat.out")"
    expect_picture "$work/flat.png" "$tools/temperature.gp"
}

# What each panel of the stability picture plots: every mode's factor, the close-up, and the runs
# below, above and at the limit, against the scheme time-stepped by the test itself.
stability_picture() {
    tabulate stability.gp
    gnuplot -c "$tests/panels.gp" stability "$tools/" "$work/tables/"
}

run_case
