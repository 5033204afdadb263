#!/usr/bin/env bash
# Checks the gnuplot scripts in tools/ the way the README uses them, from the program's real
# report. One case a run:
#     plot_test.sh CASE HEAT TOOLS BASE README
# Each run works in a new folder under BASE, removed at its end, so that runs at the same time
# never share one. Exits 77 (skipped) when gnuplot is not installed.
set -euo pipefail
case=$1 heat=$2 tools=$3 base=$4 readme=$5
stored=$(dirname "$0")/report.txt

if ! command -v gnuplot >/dev/null; then
    echo "gnuplot is not installed"
    exit 77
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$base" || fail "cannot create $base"
work=$(mktemp -d "$base/$case.XXXXXX") || fail "cannot create a folder in $base"
trap 'rm -rf "$work"' EXIT
report=$work/report.txt
"$heat" >"$report" || fail "$heat exited with status $?"

# The series the scripts draw against agrees with two facts that do not depend on it: near an end,
# early on, the rod behaves like a half-infinite one, whose solution is an error function; late,
# it has settled on the straight line between its ends. The rows at t = 20, the first report line,
# are where the series converges most slowly: cut well short, it misses them by far more than the
# tolerance.
exact_solution() {
    cat >"$work/exact_test.gp" <<'EOF'
script = "exact_test.gp"
load ARG1 . "rod.gp"
load here . "exact.gp"
set print "-"
$cases << EOD
cold 5 20
cold 2.5 20
hot 90 20
hot 94 20
hot 94.5 20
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
    gnuplot -c "$work/exact_test.gp" "$tools/"
}

# png_size FILE: the width and height a PNG's header gives, as WIDTHxHEIGHT.
png_size() {
    local signature bytes
    read -r -a signature <<<"$(od -An -tx1 -N8 "$1")"
    [ "${signature[*]:-}" = "89 50 4e 47 0d 0a 1a 0a" ] || fail "$1 is not a PNG: ${signature[*]:-empty}"
    # The IHDR chunk follows the signature: width and height as big-endian 32-bit numbers.
    read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}

# draw SCRIPT INPUT PICTURE: the drawing script run on the file INPUT as the README runs it;
# it must succeed silently.
draw() {
    gnuplot -c "$tools/$1" "$3" <"$2" >"$work/out" 2>"$work/err" ||
        fail "$1 failed on $2: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "$1 complained: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$1 wrote to standard output"
}

# expect_size PICTURE SCRIPT: PICTURE is a PNG of the size that SCRIPT's terminal line asks for.
expect_size() {
    local size
    size=$(sed -n 's/^set terminal pngcairo size \([0-9]*\),\([0-9]*\) .*/\1x\2/p' "$tools/$2")
    [ -n "$size" ] || fail "no pngcairo size in $2"
    [ "$(png_size "$1")" = "$size" ] || fail "the picture is $(png_size "$1"), not $size"
    echo "a $size PNG"
}

# The real report gives a PNG of the size the script asks for, and gnuplot says nothing.
picture() {
    draw plot.gp "$report" "$work/temperature.png"
    expect_size "$work/temperature.png" plot.gp
}

# Anything but a whole report is refused with one line on standard error naming the fault, and
# nothing is written: an earlier picture stays as it was, and none is made where there was none.
# Each row: a name, a shell command that writes the input (with $report the real report), and
# the line on standard error after "plot.gp: ".
refused() {
    local cases=(
        "garbage|echo garbage|line 1 holds garbage, not a number"
        "three numbers|echo 1 2 3|line 1 holds 3 values, not 18"
        "empty input|true|no report on standard input"
        "blank lines only|printf '\n\n'|line 1 is empty"
        "cut short|head -30 \"\$report\"|it ends after 30 lines, not 90"
        "a line too many|cat \"\$report\"; head -1 \"\$report\"|more than 90 lines"
        "a blank line inside|sed '5s/.*//' \"\$report\"|line 5 is empty"
        "a blank line at the end of a short report|head -89 \"\$report\"; echo|line 90 is empty"
        "infinite value|sed '3s/^[^ ]*/1e999/' \"\$report\"|line 3 holds 1e999, outside the range 100 to 400 of every report"
        "huge value|sed '4s/^[^ ]*/1e300/' \"\$report\"|line 4 holds 1e300, outside the range 100 to 400 of every report"
        "negative value|sed '7s/^[^ ]*/-1e6/' \"\$report\"|line 7 holds -1e6, outside the range 100 to 400 of every report"
        "value above the hot end|sed '9s/ [^ ]* \$/ 500 /' \"\$report\"|line 9 holds 500, outside the range 100 to 400 of every report"
        "value below the cold end|sed '90s/^[^ ]*/99.99/' \"\$report\"|line 90 holds 99.99, outside the range 100 to 400 of every report"
        "not a number|sed '2s/^[^ ]*/nan/' \"\$report\"|line 2 holds nan, not a number"
        "double quotes|sed '6s/^[^ ]*/\"ab\"/' \"\$report\"|line 6 holds \"ab\", not a number"
        "NUL and control bytes|sed '2s/^[^ ]*/1\\x00\\x01\\x1b[31m/' \"\$report\"|line 2 holds 1\\x00\\x01\\x1b[31m, not a number"
        "a carriage return inside a line|sed '2s/ / \\r/' \"\$report\"|line 2 holds \\x0d199.974, not a number"
        "a long word|sed '1s/^[^ ]*/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/' \"\$report\"|line 1 holds xxxxxxxxxxxxxxxxxxxx..., not a number"
        "endless zero bytes|cat /dev/zero|65536 bytes or more, longer than any report"
        "endless lines of values|yes \"\$(head -1 \"\$report\")\"|more than 90 lines"
    )
    local entry name input why status before
    printf 'an earlier picture\n' >"$work/earlier.png"
    before=$(cksum <"$work/earlier.png")
    for entry in "${cases[@]}"; do
        IFS='|' read -r name input why <<<"$entry"
        status=0
        gnuplot -c "$tools/plot.gp" "$work/earlier.png" < <(eval "$input" 2>/dev/null) \
            >"$work/out" 2>"$work/err" || status=$?
        expect_refusal "$name" "$status" "plot.gp: $why"
        [ "$(cksum <"$work/earlier.png")" = "$before" ] || fail "$name: the earlier picture changed"
        status=0
        gnuplot -c "$tools/plot.gp" "$work/none.png" < <(eval "$input" 2>/dev/null) \
            >"$work/out" 2>"$work/err" || status=$?
        expect_refusal "$name" "$status" "plot.gp: $why"
        [ ! -e "$work/none.png" ] || fail "$name: a picture was made"
        status=0
        gnuplot "$tools/accuracy.gp" < <(eval "$input" 2>/dev/null) >"$work/out" 2>"$work/err" ||
            status=$?
        expect_refusal "$name" "$status" "accuracy.gp: $why"
    done
    echo "${#cases[@]} inputs refused"
}

# expect_refusal NAME STATUS LINE: the run just made exited 1, wrote nothing on standard output
# and exactly LINE on standard error.
expect_refusal() {
    [ "$2" -eq 1 ] || fail "$1: exit status $2, not 1: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$1: something on standard output"
    [ "$(cat "$work/err")" = "$3" ] || fail "$1: standard error holds \"$(cat "$work/err")\", not \"$3\""
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: not one line on standard error"
}

# The ways a report may reach the scripts changed without changing a value are drawn and
# tabulated exactly as the report itself is.
accepted() {
    local cases=(
        "lines without their trailing space|sed 's/ \$//'"
        "CRLF line endings|sed 's/\$/\\r/'"
        "blank lines after the report|cat; printf '\n \n\n'"
        "no line break after the last line|head -c -1"
        "tabs and runs of spaces between values|sed 's/ /\\t/; s/ /   /g'"
    )
    local entry name input
    draw plot.gp "$report" "$work/report.png"
    run_script accuracy.gp "$report"
    for entry in "${cases[@]}"; do
        IFS='|' read -r name input <<<"$entry"
        eval "$input" <"$report" >"$work/variant.txt"
        ! cmp -s "$work/variant.txt" "$report" || fail "$name: the input is the report itself"
        draw plot.gp "$work/variant.txt" "$work/variant.png"
        cmp "$work/variant.png" "$work/report.png" >&2 || fail "$name: drawn differently"
        gnuplot "$tools/accuracy.gp" <"$work/variant.txt" >"$work/variant.md" 2>"$work/err" ||
            fail "$name: accuracy.gp failed: $(cat "$work/err")"
        cmp "$work/variant.md" "$work/accuracy.gp.out" >&2 || fail "$name: tabulated differently"
    done
    echo "${#cases[@]} variants drawn as the report"
}

# Without awk or head the report cannot be checked, and the scripts say so in one line; so they do
# when the picture's path is missing.
missing() {
    local gnuplot status
    gnuplot=$(command -v gnuplot)
    mkdir "$work/bin"
    ln -s "$(command -v head)" "$work/bin/head"
    status=0
    PATH=$work/bin "$gnuplot" -c "$tools/plot.gp" "$work/none.png" <"$report" \
        >"$work/out" 2>"$work/err" || status=$?
    expect_refusal "no awk" "$status" \
        "plot.gp: awk and head are needed to check the report, and one of them is missing"
    [ ! -e "$work/none.png" ] || fail "no awk: a picture was made"
    status=0
    gnuplot "$tools/plot.gp" <"$report" >"$work/out" 2>"$work/err" || status=$?
    expect_refusal "no picture path" "$status" \
        "usage: ./build/heat | gnuplot -c $tools/plot.gp PICTURE.png"
    echo "both refused"
}

# Copied to a folder whose path holds a quote, double quotes, spaces and a backslash, and run
# from another folder, the scripts give what they give in place.
any_path() {
    local odd="$work/it's a \"tool\" \\ folder/tools"
    mkdir -p "$odd" "$work/elsewhere"
    cp "$tools"/*.gp "$tools"/*.awk "$odd/"
    draw plot.gp "$report" "$work/report.png"
    run_script accuracy.gp "$report"
    (cd "$work/elsewhere" && gnuplot -c "$odd/plot.gp" ../odd.png <"$report") ||
        fail "plot.gp failed from $odd"
    cmp "$work/odd.png" "$work/report.png" >&2 || fail "drawn differently from $odd"
    (cd "$work/elsewhere" && gnuplot "$odd/accuracy.gp" <"$report") >"$work/odd.md" ||
        fail "accuracy.gp failed from $odd"
    cmp "$work/odd.md" "$work/accuracy.gp.out" >&2 || fail "tabulated differently from $odd"
    tools=$odd exact_solution
}

# readme_table NAME FILE: the Markdown table in FILE, printed by the command NAME, stands in the
# README as it is, line for line.
readme_table() {
    local rows
    rows=$(wc -l <"$2")
    [ "$rows" -ge 3 ] || fail "$1 printed $rows lines, not a table: $(cat "$2")"
    grep -F -x -A $((rows - 1)) "$(head -1 "$2")" "$readme" >"$work/readme.md" ||
        fail "the README has no table headed like the one $1 prints"
    diff "$2" "$work/readme.md" >&2 || fail "the README's table is not the one $1 prints"
    cat "$2"
}

# run_script NAME [INPUT]: gnuplot runs tools/NAME, on INPUT if given, into $work/NAME.out; it
# must succeed silently.
run_script() {
    gnuplot "$tools/$1" <"${2:-/dev/null}" >"$work/$1.out" 2>"$work/$1.err" ||
        fail "$1 failed: $(cat "$work/$1.err")"
    [ ! -s "$work/$1.err" ] || fail "$1 complained: $(cat "$work/$1.err")"
}

# The README's accuracy table is the one the accuracy script prints from the real report.
accuracy_table() {
    run_script accuracy.gp "$report"
    [ "$(wc -l <"$work/accuracy.gp.out")" -eq 8 ] || fail "not 8 lines: $(cat "$work/accuracy.gp.out")"
    readme_table accuracy.gp "$work/accuracy.gp.out"
}

# The README's refinement and stability tables are the ones their scripts print.
refinement_table() {
    run_script refinement.gp
    readme_table refinement.gp "$work/refinement.gp.out"
}

stability_table() {
    run_script stability.gp
    readme_table stability.gp "$work/stability.gp.out"
}

# Every figure the figures script prints stands in the README in the same words, wherever its
# lines break: both are compared with code marks dropped, runs of white space made one space and
# capitals made small.
readme_figures() {
    local text line missing=0
    run_script figures.gp
    text=$(tr -d '`' <"$readme" | tr -s ' \t\n' '   ' | tr '[:upper:]' '[:lower:]')
    while IFS= read -r line; do
        line=$(printf '%s' "$line" | tr -s ' \t' '  ' | tr '[:upper:]' '[:lower:]')
        if [[ "$text" != *"$line"* ]]; then
            echo "not in the README: $line" >&2
            missing=$((missing + 1))
        fi
    done <"$work/figures.gp.out"
    [ "$missing" -eq 0 ] || fail "$missing of the figures are not in the README"
    echo "$(wc -l <"$work/figures.gp.out") figures in the README"
}

# The scheme's closed form, which does no time stepping, prints the program's report byte for
# byte, the stored one too.
closed_form() {
    run_script closed_form.gp
    cmp "$work/closed_form.gp.out" "$report" >&2 || fail "the closed form is not the program's report"
    cmp "$work/closed_form.gp.out" "$stored" >&2 || fail "the closed form is not tests/report.txt"
    echo "$(wc -l <"$report") lines, the same"
}

# The stability picture: a PNG of the size its script asks for, made silently, and a usage line
# without the picture's path.
stability_picture() {
    local status=0
    draw stability_plot.gp /dev/null "$work/stability.png"
    gnuplot "$tools/stability_plot.gp" >"$work/out" 2>"$work/err" </dev/null || status=$?
    expect_refusal "no picture path" "$status" "usage: gnuplot -c $tools/stability_plot.gp PICTURE.png"
    expect_size "$work/stability.png" stability_plot.gp
}

case $case in
exact_solution | picture | refused | accepted | missing | any_path | accuracy_table | \
    refinement_table | stability_table | readme_figures | closed_form | stability_picture) "$case" ;;
*) fail "no case $case" ;;
esac
