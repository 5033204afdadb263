#!/usr/bin/env bash
# Checks the gnuplot scripts in tools/ the way the README uses them, from the program's real
# report. One case a run:
#     plot_test.sh CASE HEAT TOOLS WORK README
# Exits 77 (skipped) when gnuplot is not installed.
set -euo pipefail
case=$1 heat=$2 tools=$3 work=$4 readme=$5

if ! command -v gnuplot >/dev/null; then
    echo "gnuplot is not installed"
    exit 77
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work"

# The series the scripts draw against agrees with two facts that do not depend on it: near an end,
# early on, the rod behaves like a half-infinite one, whose solution is an error function; late,
# it has settled on the straight line between its ends.
exact_solution() {
    cat >"$work/exact_test.gp" <<'EOF'
set print "-"
$cases << EOD
cold 5 200
cold 10 600
hot 90 200
hot 85 600
line 20 1000000
line 47.5 1000000
EOD
# A rod from 0 to 95, diffusivity 0.02, ends at 100 and 400, 200 inside at the start.
cold(x, t) = 100 + 100 * erf(x / (2 * sqrt(0.02 * t)))
hot(x, t) = 400 - 200 * erf((95 - x) / (2 * sqrt(0.02 * t)))
line(x) = 100 + 300 * x / 95
expected(kind, x, t) = kind eq "cold" ? cold(x, t) : kind eq "hot" ? hot(x, t) : line(x)
failures = 0
do for [i = 1:|$cases|] {
    kind = word($cases[i], 1)
    position = real(word($cases[i], 2))
    moment = real(word($cases[i], 3))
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
    gnuplot -e "load '$tools/exact.gp'" "$work/exact_test.gp"
}

# The real report gives a PNG of the size the script asks for, and gnuplot says nothing.
picture() {
    local png=$work/temperature.png size
    "$heat" | gnuplot "$tools/plot.gp" >"$png" 2>"$work/plot.err" ||
        fail "the pipeline failed: $(cat "$work/plot.err")"
    [ ! -s "$work/plot.err" ] || fail "gnuplot complained: $(cat "$work/plot.err")"

    read -r -a signature <<<"$(od -An -tx1 -N8 "$png")"
    [ "${signature[*]:-}" = "89 50 4e 47 0d 0a 1a 0a" ] || fail "not a PNG: ${signature[*]:-empty}"
    # The IHDR chunk follows the signature: width and height as big-endian 32-bit numbers.
    read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$png")"
    width=$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))
    height=$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))
    size=$(sed -n 's/^set terminal pngcairo size \([0-9]*\),\([0-9]*\) .*/\1x\2/p' "$tools/plot.gp")
    [ -n "$size" ] || fail "no pngcairo size in plot.gp"
    [ "${width}x$height" = "$size" ] || fail "the picture is ${width}x$height, not $size"
    echo "a ${width}x$height PNG"
}

# Anything but a whole report is refused with one line on standard error and nothing drawn.
refused() {
    { "$heat" || true; } | head -30 >"$work/short.txt"
    local cases=(
        "garbage|garbage|line 1 holds 1 value, not 18"
        "a line of 3 numbers|1 2 3|line 1 holds 3 values, not 18"
        "empty input||no report on standard input"
    )
    local entry name input why status
    for entry in "${cases[@]}"; do
        IFS='|' read -r name input why <<<"$entry"
        status=0
        if [ -n "$input" ]; then
            printf '%s\n' "$input" | gnuplot "$tools/plot.gp" >"$work/out" 2>"$work/err" || status=$?
        else
            gnuplot "$tools/plot.gp" </dev/null >"$work/out" 2>"$work/err" || status=$?
        fi
        expect_refusal "$name" "$status" "$why"
    done
    status=0
    gnuplot "$tools/plot.gp" <"$work/short.txt" >"$work/out" 2>"$work/err" || status=$?
    expect_refusal "a report cut short" "$status" "it ends after 30 lines, not 90"
    echo "every input refused"
}

# expect_refusal NAME STATUS WHY: the run just made exited 1 with one line naming WHY.
expect_refusal() {
    [ "$2" -eq 1 ] || fail "$1: exit status $2, not 1"
    [ ! -s "$work/out" ] || fail "$1: something on standard output"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: not one line on standard error: $(cat "$work/err")"
    grep -q "^plot.gp: .*$3\$" "$work/err" || fail "$1: the line does not say \"$3\": $(cat "$work/err")"
}

# The README's accuracy table is the one the accuracy script prints from the real report.
accuracy_table() {
    "$heat" | gnuplot "$tools/accuracy.gp" >"$work/accuracy.md" 2>"$work/accuracy.err" ||
        fail "the pipeline failed: $(cat "$work/accuracy.err")"
    [ ! -s "$work/accuracy.err" ] || fail "gnuplot complained: $(cat "$work/accuracy.err")"
    local rows
    rows=$(wc -l <"$work/accuracy.md")
    [ "$rows" -eq 8 ] || fail "$rows lines, not 8: $(cat "$work/accuracy.md")"
    grep -F -x -A $((rows - 1)) "$(head -1 "$work/accuracy.md")" "$readme" >"$work/readme.md" ||
        fail "the README has no accuracy table"
    diff "$work/accuracy.md" "$work/readme.md" >&2 || fail "the README's accuracy table is not the computed one"
    cat "$work/accuracy.md"
}

case $case in
exact_solution | picture | refused | accuracy_table) "$case" ;;
*) fail "no case $case" ;;
esac
