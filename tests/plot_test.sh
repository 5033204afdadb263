#!/usr/bin/env bash
# Checks the gnuplot scripts in tools/ the way the documents use them, from the program's real
# report. One case a run:
#     plot_test.sh CASE HEAT SOURCE BASE
# with SOURCE the top of the repository. Each run works in a new folder under BASE, removed at its
# end, so that runs at the same time never share one. Exits 77 (skipped) without gnuplot.
set -euo pipefail
case=$1 heat=$2 source=$3 base=$4
tools=$source/tools
tests=$source/tests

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
# it has settled on the straight line between its ends. The rows one time step in, the first
# report line, are where the series converges most slowly: cut well short, it misses them by far
# more than the tolerance. The rod's parameters come from main.cpp, not from the scripts.
exact_solution() {
    local given
    given=$(parameters "$source" | awk '{ printf "p_%s = %s; ", $1, $2 }')
    cat >"$work/exact_test.gp" <<'EOF'
caller = ARG0
load ARG1 . "rod.gp"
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

# expect_failure NAME STATUS LINE: the run just made exited 1, wrote nothing on standard output
# and exactly LINE on standard error.
expect_failure() {
    [ "$2" -eq 1 ] || fail "$1: exit status $2, not 1: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$1: something on standard output: $(head -c 200 "$work/out")"
    [ "$(cat "$work/err")" = "$3" ] || fail "$1: standard error holds \"$(cat "$work/err")\", not \"$3\""
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: not one line on standard error"
}

# parameters SOURCE: each parameter of the program as `NAME VALUE`, read from SOURCE/main.cpp, the
# number of steps as `steps`.
parameters() {
    sed -n 's/^ *\(const \)\{0,1\}\(int\|double\) \(Tmin\|Tmax\|Tstart\|N\|L\|C\|K\|time\) = \([^;]*\);.*/\3 \4/p
        s/.*step < \([0-9]*\);.*/steps \1/p' "$1/main.cpp"
}

# The program and the scripts hold the rod's parameters each in a file of its own, and they must
# agree by name: tools/rod.gp's nodes and time_step are the program's N and time.
same_parameters() {
    local name count
    parameters "$source" >"$work/main.txt"
    count=$(cut -d' ' -f1 "$work/main.txt" | sort -u | wc -l)
    [ "$count" -eq 9 ] || fail "main.cpp: $count of the 9 parameters found: $(tr '\n' ' ' <"$work/main.txt")"
    cat >"$work/rod_parameters.gp" <<'EOF'
caller = ARG0
load ARG1 . "rod.gp"
set print "-"
print sprintf("Tmin %.15g\nTmax %.15g\nTstart %.15g\nN %.15g\nL %.15g\nC %.15g\nK %.15g\n" . \
    "time %.15g\nsteps %.15g", Tmin, Tmax, Tstart, nodes, L, C, K, time_step, steps)
EOF
    gnuplot -c "$work/rod_parameters.gp" "$tools/" >"$work/rod.txt" || fail "rod.gp failed"
    awk 'NR == FNR { main[$1] = $2; next }
        !($1 in main) || main[$1] + 0 != $2 + 0 {
            printf "tools/rod.gp: %s = %s, main.cpp: %s = %s\n", $1, $2, $1, main[$1]; wrong++
        }
        END { exit wrong > 0 }' "$work/main.txt" "$work/rod.txt" >&2 ||
        fail "tools/rod.gp and main.cpp hold other parameters"
    echo "$count parameters agree"
}

# What report.gp hands the scripts decides what they draw and tabulate: a whole report passes,
# each line rebuilt with one space between its values, and anything else is refused with one line
# on standard error that names the first fault.
checker() {
    # The cases follow the report and the program's parameters: its steps, its values a line, the
    # fixed ends, and the checker's own input bound.
    local steps values lo hi limit
    cat >"$work/report_check.gp" <<'EOF'
caller = ARG0
load ARG1 . "rod.gp"
load here . "report.gp"
set print "-"
print $history
EOF
    # The checker's command as report.gp runs it, through sh as gnuplot does: its output is what
    # report.gp makes $history of.
    gnuplot -e "show_check = 1" -c "$work/report_check.gp" "$tools/" >"$work/check.sh" </dev/null ||
        fail "report.gp did not show its checker's command"
    grep -q 'report.awk' "$work/check.sh" || fail "not the checker's command: $(cat "$work/check.sh")"
    steps=$(wc -l <"$report")
    values=$(awk 'NR == 1 { print NF }' "$report")
    lo=$(parameters "$source" | sed -n 's/^Tmin //p')
    hi=$(parameters "$source" | sed -n 's/^Tmax //p')
    limit=$(sed -n 's/.* -v limit=\([0-9]*\) .*/\1/p' "$work/check.sh")
    [ -n "$limit" ] || fail "no input bound in the checker's command: $(cat "$work/check.sh")"
    local refused=(
        "garbage|echo garbage|line 1 holds garbage, not a number"
        "three numbers|echo 1 2 3|line 1 holds 3 values, not $values"
        "one more value on every line|sed 's/ \$/ $lo /' \"\$report\"|line 1 holds $((values + 1)) values, not $values"
        "empty input|true|no report on standard input"
        "blank lines only|printf '\n\n'|line 1 is empty"
        "cut short|head -$((steps / 3)) \"\$report\"|it ends after $((steps / 3)) lines, not $steps"
        "one line short|head -$((steps - 1)) \"\$report\"|it ends after $((steps - 1)) lines, not $steps"
        "a line too many|cat \"\$report\"; head -1 \"\$report\"|more than $steps lines"
        "a blank line inside|sed '5s/.*//' \"\$report\"|line 5 is empty"
        "a blank line at the end of a short report|head -$((steps - 1)) \"\$report\"; echo|line $steps is empty"
        "infinite value|sed '3s/^[^ ]*/1e999/' \"\$report\"|line 3 holds 1e999, outside the range $lo to $hi of every report"
        "huge value|sed '4s/^[^ ]*/1e300/' \"\$report\"|line 4 holds 1e300, outside the range $lo to $hi of every report"
        "negative value|sed '7s/^[^ ]*/-1e6/' \"\$report\"|line 7 holds -1e6, outside the range $lo to $hi of every report"
        "value above the hot end|sed '9s/ [^ ]* \$/ $((hi + 100)) /' \"\$report\"|line 9 holds $((hi + 100)), outside the range $lo to $hi of every report"
        "value just above the hot end|sed '9s/ [^ ]* \$/ $hi.0001 /' \"\$report\"|line 9 holds $hi.0001, outside the range $lo to $hi of every report"
        "value below the cold end|sed '\$s/^[^ ]*/$((lo - 1)).99/' \"\$report\"|line $steps holds $((lo - 1)).99, outside the range $lo to $hi of every report"
        "value just below the cold end|sed '\$s/^[^ ]*/$((lo - 1)).9999/' \"\$report\"|line $steps holds $((lo - 1)).9999, outside the range $lo to $hi of every report"
        "not a number|sed '2s/^[^ ]*/nan/' \"\$report\"|line 2 holds nan, not a number"
        "double quotes|sed '6s/^[^ ]*/\"ab\"/' \"\$report\"|line 6 holds \"ab\", not a number"
        "NUL and control bytes|sed '2s/^[^ ]*/1\\x00\\x01\\x1b[31m/' \"\$report\"|line 2 holds 1\\x00\\x01\\x1b[31m, not a number"
        "a carriage return inside a line|sed '2s/ / \\r/' \"\$report\"|line 2 holds \\x0d$(awk 'NR == 2 { print $2 }' "$report"), not a number"
        "a long word|sed '1s/^[^ ]*/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/' \"\$report\"|line 1 holds xxxxxxxxxxxxxxxxxxxx..., not a number"
        "endless zero bytes|cat /dev/zero|$limit bytes or more, longer than any report"
        "endless lines of values|yes \"\$(head -1 \"\$report\")\"|more than 90 lines"
    )
    # Each accepted input, and the report it must be read as.
    local accepted=(
        "the report itself|cat|cat"
        "lines without their trailing space|sed 's/ \$//'|cat"
        "CRLF line endings|sed 's/\$/\\r/'|cat"
        "blank lines after the report|cat; printf '\n \n\n'|cat"
        "no line break after the last line|head -c -1|cat"
        "tabs and runs of spaces between values|sed 's/ /\\t/; s/ /   /g'|cat"
        "values at the fixed ends|sed '1s/^[^ ]*/$lo/; 1s/[^ ]* \$/$hi /'|sed '1s/^[^ ]*/$lo/; 1s/[^ ]* \$/$hi /'"
        "other spellings of a value, read as the value they spell|sed '1s/^[^ ]*/${lo}e0/; 2s/^[^ ]*/0$lo/; 3s/^[^ ]*/+$lo/; 4s/^[^ ]*/${lo}0e-1/; 5s/^[^ ]*/0$hi/'|sed '1s/^[^ ]*/$lo/; 2s/^[^ ]*/$lo/; 3s/^[^ ]*/$lo/; 4s/^[^ ]*/$lo/; 5s/^[^ ]*/$hi/'"
    )
    local entry name input why status expected
    for entry in "${refused[@]}"; do
        IFS='|' read -r name input why <<<"$entry"
        status=0
        sh "$work/check.sh" < <(eval "$input" 2>/dev/null) >"$work/out" 2>"$work/err" || status=$?
        [ "$(cat "$work/out")" = "!" ] || fail "$name: let through: $(head -c 200 "$work/out")"
        : >"$work/out"
        expect_failure "$name" "$status" "report_check.gp: $why"
    done
    for entry in "${accepted[@]}"; do
        IFS='|' read -r name input expected <<<"$entry"
        eval "$input" <"$report" >"$work/variant.txt"
        [ "$input" = cat ] || ! cmp -s "$work/variant.txt" "$report" || fail "$name: the input is the report"
        eval "$expected" <"$report" | sed 's/ $//' >"$work/expected.txt"
        status=0
        sh "$work/check.sh" <"$work/variant.txt" >"$work/out" 2>"$work/err" || status=$?
        [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$name: refused: $(cat "$work/err")"
        diff "$work/expected.txt" "$work/out" >&2 || fail "$name: not read as the report"
    done

    # The input bound, as the checker's command gives it: an input one byte short of it is read,
    # whether or not it ends with a line break, and one of its size or a byte more is refused.
    # Blank lines after the report, and a last one holding a space, make up the size.
    local size ending
    for entry in "$((limit - 1))|" "$((limit - 1))| " "$limit|" "$((limit + 1))|"; do
        IFS='|' read -r size ending <<<"$entry"
        {
            cat "$report"
            head -c $((size - $(wc -c <"$report") - ${#ending})) /dev/zero | tr '\0' '\n'
            printf %s "$ending"
        } >"$work/variant.txt"
        name="$size bytes${ending:+ without a last line break}"
        [ "$(wc -c <"$work/variant.txt")" -eq "$size" ] || fail "$name: not that size"
        status=0
        sh "$work/check.sh" <"$work/variant.txt" >"$work/out" 2>"$work/err" || status=$?
        if [ "$size" -lt "$limit" ]; then
            [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$name: refused: $(cat "$work/err")"
            sed 's/ $//' "$report" | diff - "$work/out" >&2 || fail "$name: not read as the report"
        else
            [ "$(cat "$work/out")" = "!" ] || fail "$name: let through"
            : >"$work/out"
            expect_failure "$name" "$status" \
                "report_check.gp: $limit bytes or more, longer than any report"
        fi
    done

    # End to end, through report.gp: the fixed ends around each line of the report, and the
    # checker's refusal handed on as the script's own, with nothing else.
    gnuplot -c "$work/report_check.gp" "$tools/" <"$report" >"$work/out" 2>"$work/err" ||
        fail "report.gp refused the report: $(cat "$work/err")"
    sed 's/^/100 /; s/ $/ 400/' "$report" | diff - <(grep . "$work/out") >&2 ||
        fail "report.gp did not hand on the report"
    status=0
    head -$((steps - 1)) "$report" | gnuplot -c "$work/report_check.gp" "$tools/" >"$work/out" \
        2>"$work/err" || status=$?
    expect_failure "report.gp, one line short" "$status" \
        "report_check.gp: it ends after $((steps - 1)) lines, not $steps"
    echo "${#refused[@]} inputs refused, ${#accepted[@]} accepted"
}

# png_size FILE: the width and height a whole PNG's header gives, as WIDTHxHEIGHT; fails unless the
# file is a PNG that ends with its end chunk.
png_size() {
    local signature end bytes
    read -r -a signature <<<"$(od -An -tx1 -N8 "$1")"
    [ "${signature[*]:-}" = "89 50 4e 47 0d 0a 1a 0a" ] || fail "$1 is not a PNG: ${signature[*]:-empty}"
    end=$(tail -c 12 "$1" | od -An -tx1 | tr -d ' \n')
    [ "$end" = 0000000049454e44ae426082 ] || fail "$1 does not end with the PNG's end chunk"
    # The IHDR chunk follows the signature: width and height as big-endian 32-bit numbers.
    read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}

# expect_picture PICTURE SCRIPT: PICTURE is a whole PNG of the size SCRIPT's terminal asks for,
# and its folder holds nothing else that the draw left behind.
expect_picture() {
    local size
    size=$(sed -n 's/^set terminal pngcairo size \([0-9]*\),\([0-9]*\) .*/\1x\2/p' "$tools/$2")
    [ -n "$size" ] || fail "no pngcairo size in $2"
    [ "$(png_size "$1")" = "$size" ] || fail "$1 is $(png_size "$1"), not $size"
    expect_no_leftovers "$(dirname "$1")"
}

# expect_no_leftovers FOLDER: nothing that a draw writes on its way is left in FOLDER.
expect_no_leftovers() {
    local left
    left=$(find "$1" -maxdepth 1 -name '.picture.*')
    [ -z "$left" ] || fail "left behind: $left"
}

# tabulate SCRIPT [INPUT]: the drawing script writes what each panel plots as tables into
# $work/tables/, instead of drawing; it must succeed silently.
# tables_folder: $work/tables/ as a gnuplot string in double quotes, whatever its path holds.
tables_folder() {
    local folder=${work//\\/\\\\}
    folder=${folder//\"/\\\"}
    printf '"%s/tables/"' "$folder"
}

tabulate() {
    rm -rf "$work/tables"
    mkdir "$work/tables"
    gnuplot -e "tables = $(tables_folder)" -c "$tools/$1" "$work/unused.png" <"${2:-/dev/null}" \
        >"$work/out" 2>"$work/err" || fail "$1 failed: $(cat "$work/err")"
    [ ! -s "$work/err" ] && [ ! -s "$work/out" ] || fail "$1 said: $(cat "$work/err" "$work/out")"
    [ ! -e "$work/unused.png" ] || fail "$1 drew a picture while tabulating"
}

# What each panel of the report's picture plots: the report's values after the steps shown, the
# exact solution at the same times, their difference, and every step of the interior. Then the
# ways the drawing is refused: a refused input leaves an earlier picture as it was, and none is
# made where there was none; so does a refused input for the accuracy table.
picture() {
    local status before
    tabulate plot.gp "$report"
    gnuplot -c "$tests/panels.gp" temperature "$tools/" "$work/tables/" "$report"
    # The same values spelt otherwise, 2e2 for 200 and +0198.4 for 198.4, plot the same tables.
    mv "$work/tables" "$work/tables.report"
    awk '{ for (i = 1; i <= NF; i++) $i = $i == int($i) ? $i / 100 "e2" : "+0" $i; print }' \
        "$report" >"$work/spelled.txt"
    ! cmp -s "$work/spelled.txt" "$report" || fail "the values are spelt as in the report"
    tabulate plot.gp "$work/spelled.txt"
    local table
    for table in "$work/tables"/*.txt; do
        cmp "$table" "$work/tables.report/$(basename "$table")" >&2 ||
            fail "values spelt otherwise plot another $(basename "$table")"
    done
    # A flat report, every value the same, is drawn with a colour scale of its own.
    awk 'NR == 1 { value = $1 } { for (i = 1; i <= NF; i++) $i = value; print }' "$report" \
        >"$work/flat.txt"
    gnuplot -c "$tools/plot.gp" "$work/flat.png" <"$work/flat.txt" >"$work/out" 2>"$work/err" ||
        fail "a flat report was not drawn: $(cat "$work/err")"
    [ ! -s "$work/err" ] && [ ! -s "$work/out" ] || fail "a flat report: $(cat "$work/err" "$work/out")"
    expect_picture "$work/flat.png" plot.gp

    printf 'an earlier picture\n' >"$work/earlier.png"
    before=$(cksum <"$work/earlier.png")
    status=0
    head -30 "$report" | gnuplot -c "$tools/plot.gp" "$work/earlier.png" >"$work/out" 2>"$work/err" ||
        status=$?
    expect_failure "cut short, over an earlier picture" "$status" "plot.gp: it ends after 30 lines, not 90"
    [ "$(cksum <"$work/earlier.png")" = "$before" ] || fail "the earlier picture changed"
    status=0
    head -30 "$report" | gnuplot -c "$tools/plot.gp" "$work/none.png" >"$work/out" 2>"$work/err" ||
        status=$?
    expect_failure "cut short, to a new picture" "$status" "plot.gp: it ends after 30 lines, not 90"
    [ ! -e "$work/none.png" ] || fail "a picture was made from a refused input"
    status=0
    head -30 "$report" | gnuplot "$tools/accuracy.gp" >"$work/out" 2>"$work/err" || status=$?
    expect_failure "cut short, for the accuracy table" "$status" "accuracy.gp: it ends after 30 lines, not 90"
    expect_no_leftovers "$work"
}

# What each panel of the stability picture plots: every mode's factor, the close-up, and the runs
# below, above and at the limit, against the scheme time-stepped by the test itself.
stability_picture() {
    tabulate stability_plot.gp
    gnuplot -c "$tests/panels.gp" stability "$tools/" "$work/tables/"
}

# A picture that cannot be written in full fails with one line naming what failed, and leaves an
# earlier picture byte for byte and nothing else behind; a table that cannot be written fails the
# same way. Both drawing scripts open and close their pictures through the same two files, so
# each case needs only one of them.
failed_writes() {
    local status before
    status=0
    gnuplot -c "$tools/stability_plot.gp" "$work/nowhere/s.png" >"$work/out" 2>"$work/err" ||
        status=$?
    expect_failure "a picture in a folder that does not exist" "$status" \
        "stability_plot.gp: cannot draw $work/nowhere/s.png: there is no folder $work/nowhere"
    [ ! -e "$work/nowhere" ] || fail "the folder was made"

    mkdir "$work/pictures"
    printf 'an earlier picture\n' >"$work/pictures/s.png"
    before=$(cksum <"$work/pictures/s.png")
    status=0
    (
        trap '' XFSZ
        ulimit -f 20
        exec gnuplot -c "$tools/plot.gp" "$work/pictures/s.png" <"$report"
    ) >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a file-size limit" "$status" \
        "plot.gp: the picture could not be written in full to $work/pictures/s.png"
    [ "$(cksum <"$work/pictures/s.png")" = "$before" ] || fail "the earlier picture changed"
    expect_no_leftovers "$work/pictures"
    # The panels' tables, under a file-size limit far below their size.
    mkdir "$work/tables"
    status=0
    (
        trap '' XFSZ
        ulimit -f 2
        exec gnuplot -e "tables = $(tables_folder)" -c "$tools/plot.gp" "$work/unused.png" <"$report"
    ) >"$work/out" 2>"$work/err" || status=$?
    expect_failure "tables under a file-size limit" "$status" \
        "plot.gp: the table temperature.txt could not be written in full"

    # Every script that prints writes through emit.gp, which the table scripts below prove.
    local script
    for script in "$tools"/*.gp; do
        ! grep -q 'set print "-"' "$script" || fail "$(basename "$script") prints to standard output itself"
        if grep -q 'set print $out' "$script"; then
            grep -q '^ *load here . "emit.gp"$' "$script" ||
                fail "$(basename "$script") does not write its output through emit.gp"
        fi
    done
    for script in accuracy.gp closed_form.gp stability.gp; do
        status=0
        gnuplot "$tools/$script" <"$report" >/dev/full 2>"$work/err" || status=$?
        expect_failure "$script to a full disk" "$status" "$script: the output could not be written in full"
    done
    # Under a file-size limit with SIGXFSZ left as a user's shell has it, the one line and nothing
    # from the shell about a signal.
    status=0
    (
        ulimit -f 1
        exec gnuplot "$tools/closed_form.gp"
    ) >"$work/limited.txt" 2>"$work/err" || status=$?
    expect_failure "a table under a file-size limit" "$status" \
        "closed_form.gp: the output could not be written in full"
    status=0
    gnuplot "$tools/stability.gp" >&- 2>"$work/err" || status=$?
    expect_failure "a closed standard output" "$status" "stability.gp: the output could not be written in full"
    # A reader that has gone before the table is written, as head may: status 141 and nothing
    # said, as for the program ended by SIGPIPE. The writer starts only once the reader is gone.
    rm -f "$work/gone"
    {
        for ((tries = 0; tries < 2000; tries++)); do
            [ ! -e "$work/gone" ] || break
            sleep 0.01
        done
        status=0
        gnuplot "$tools/closed_form.gp" 2>"$work/err" || status=$?
        echo "$status" >"$work/status"
    } | {
        exec 0<&-
        touch "$work/gone"
    }
    [ "$(cat "$work/status")" -eq 141 ] || fail "a reader gone: exit status $(cat "$work/status"), not 141"
    [ ! -s "$work/err" ] || fail "a reader gone: $(cat "$work/err")"
    echo "every failed write failed"
}

# fake NAME BODY: a command NAME in $work/bin, for PATH, that runs BODY with its arguments and then
# the real NAME with them, so that a test can act between two steps of a draw. REAL in BODY stands
# for the real NAME.
fake() {
    local real
    real=$(command -v "$1")
    mkdir -p "$work/bin"
    printf '#!/bin/sh\n%s\nexec %s "$@"\n' "${2//REAL/$real}" "$real" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}

# state PATH: what is at PATH itself, a symbolic link not followed: its type, inode and contents.
state() {
    if [ -L "$1" ]; then
        echo "link $(stat -c %i "$1") to $(readlink "$1")"
    elif [ -f "$1" ]; then
        echo "file $(stat -c %i "$1") $(cksum <"$1")"
    else
        stat -c '%F %i' "$1"
    fi
}

# The picture goes to the path named and nowhere else. A path that is not a regular file, a
# symbolic link among them, is refused before anything is drawn and stays as it was. What appears
# at the path while the picture is drawn, here put there by a command of the draw's, never takes
# the picture elsewhere: found before the move, it is refused; appearing as the picture is moved,
# it is replaced, not followed. A move that fails, or a path that then holds another file, fails
# the draw with one line. Each case leaves a folder and a file of the test's own as they were.
picture_path() {
    local picture=$work/pictures/p.png folder=$work/folder target=$work/target
    local entry name make why status before
    mkdir "$work/pictures" "$folder"
    printf 'a file of its own\n' >"$target"
    local refused=(
        "a FIFO|mkfifo \"\$picture\"|is not a regular file"
        "a folder|mkdir \"\$picture\"|is not a regular file"
        "a symbolic link to a file|ln -s \"\$target\" \"\$picture\"|is a symbolic link"
        "a symbolic link to a folder|ln -s \"\$folder\" \"\$picture\"|is a symbolic link"
        "a dangling symbolic link|ln -s \"\$work/none.png\" \"\$picture\"|is a symbolic link"
    )
    for entry in "${refused[@]}"; do
        IFS='|' read -r name make why <<<"$entry"
        rm -rf "$picture"
        eval "$make"
        before=$(state "$picture")
        status=0
        gnuplot -c "$tools/stability_plot.gp" "$picture" >"$work/out" 2>"$work/err" || status=$?
        expect_failure "$name" "$status" "stability_plot.gp: cannot draw $picture: $picture $why"
        [ "$(state "$picture")" = "$before" ] || fail "$name: the path changed"
        expect_no_leftovers "$work/pictures"
    done

    # draw NAME [STATUS LINE]: a draw over an earlier picture with the fake commands in $work/bin;
    # it must end with STATUS and LINE on standard error, or else succeed silently.
    draw() {
        rm -rf "$picture"
        printf 'an earlier picture\n' >"$picture"
        status=0
        PATH=$work/bin:$PATH plant_at=$picture plant_folder=$folder plant_file=$target \
            gnuplot -c "$tools/stability_plot.gp" "$picture" >"$work/out" 2>"$work/err" || status=$?
        rm -rf "$work/bin"
        if [ $# -gt 1 ]; then
            expect_failure "$1" "$status" "$3"
        else
            [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$1: status $status: $(cat "$work/err")"
        fi
        [ -z "$(ls -A "$folder")" ] || fail "$1: the picture went into the folder"
        [ "$(cat "$target")" = "a file of its own" ] || fail "$1: the file changed"
        expect_no_leftovers "$work/pictures"
    }
    fake mktemp 'rm -f "$plant_at"; ln -s "$plant_folder" "$plant_at"'
    draw "a symbolic link to a folder after the check" 1 \
        "stability_plot.gp: cannot draw $picture: $picture is a symbolic link"
    [ "$(readlink "$picture")" = "$folder" ] || fail "the link after the check was replaced: $(state "$picture")"
    fake mv 'rm -f "$plant_at"; ln -s "$plant_folder" "$plant_at"'
    draw "a symbolic link to a folder as the picture is moved"
    expect_picture "$picture" stability_plot.gp
    fake mv 'echo "mv: cannot move: Operation not permitted" >&2; exit 1'
    draw "a failed move" 1 "stability_plot.gp: the picture could not be moved into place at $picture"
    [ "$(cat "$picture")" = "an earlier picture" ] || fail "a failed move changed the earlier picture"
    fake mv 'REAL "$@" && rm -f "$plant_at" && ln -s "$plant_file" "$plant_at"; exit'
    draw "another file in place of the picture" 1 \
        "stability_plot.gp: $picture was replaced by another file as the picture was moved into place"
    echo "every path went where it should"
}

# writer_of PID: the picture writer that gnuplot PID has started.
writer_of() {
    local process
    for process in /proc/[0-9]*; do
        if [ "$(cut -d' ' -f4 "$process/stat" 2>/dev/null)" = "$1" ] &&
            tr '\0' ' ' <"$process/cmdline" 2>/dev/null | grep -q 'picture\.sh.* write '; then
            echo "${process#/proc/}"
        fi
    done
}

# A draw stopped before its last line replaces nothing and leaves nothing behind, however it
# stops: an interrupt, an end or a kill to gnuplot alone or to its whole process group, the
# writer of the picture ended, or gnuplot's own error half way. The writer says so in one line.
# A copy of the stability script waits, or fails, once its picture is open, so that every stop
# comes half way through the draw; the writer's folder gone, its work is over. A PNG cut short of
# its end chunk, or one without the go-ahead of the script's last line, is refused the same way.
interrupted() {
    local copy=$work/tools picture=$work/pictures/p.png entry name signal whom pid tries status
    mkdir "$copy" "$work/pictures"
    cp "$tools"/* "$copy/"
    # The copy says it is ready through a file it prints to: with a command of its own, gnuplot
    # would ignore an interrupt while it runs.
    sed 's/^load here \. "picture_open\.gp"$/&\nset print "ready"\nunset print\nif (exists("broken")) { plot broken(x) }\npause 60/' \
        "$tools/stability_plot.gp" >"$copy/stability_plot.gp"
    grep -q '^pause 60$' "$copy/stability_plot.gp" || fail "the copy does not wait"
    local stopped="stability_plot.gp: the draw of $picture stopped before its end: nothing was replaced"
    local cases=(
        "gnuplot interrupted|INT|gnuplot|$stopped"
        "gnuplot ended|TERM|gnuplot|$stopped"
        "gnuplot killed|KILL|gnuplot|$stopped"
        "its process group interrupted|INT|group|$stopped"
        "its process group killed|KILL|group|$stopped"
        "the writer ended|TERM|writer|stability_plot.gp: the draw of $picture was interrupted: nothing was replaced"
        "gnuplot's own error|none|error|$stopped"
    )
    for entry in "${cases[@]}"; do
        IFS='|' read -r name signal whom line <<<"$entry"
        printf 'an earlier picture\n' >"$picture"
        rm -f "$work/ready"
        local settings=()
        [ "$whom" != error ] || settings=(-e "broken = 1")
        # A session of its own makes gnuplot the leader of its process group.
        (cd "$work" && exec setsid gnuplot "${settings[@]}" -c "$copy/stability_plot.gp" "$picture") \
            >"$work/out" 2>"$work/err" &
        pid=$!
        for ((tries = 0; tries < 3000; tries++)); do
            [ ! -e "$work/ready" ] || break
            sleep 0.01
        done
        [ -e "$work/ready" ] || fail "$name: the draw never reached its wait"
        case $whom in
        gnuplot) kill -"$signal" "$pid" ;;
        group) kill -"$signal" -- "-$pid" ;;
        writer)
            kill -"$signal" "$(writer_of "$pid")"
            for ((tries = 0; tries < 3000; tries++)); do
                [ -n "$(find "$work/pictures" -name '.picture.*')" ] || break
                sleep 0.01
            done
            kill -KILL "$pid"
            ;;
        esac
        status=0
        # Without bash's own word on a job that was killed.
        { wait "$pid"; } 2>/dev/null || status=$?
        [ "$status" -ne 0 ] || fail "$name: status 0"
        for ((tries = 0; tries < 3000; tries++)); do
            [ -n "$(find "$work/pictures" -name '.picture.*')" ] || break
            sleep 0.01
        done
        [ "$(cat "$picture")" = "an earlier picture" ] || fail "$name: the earlier picture changed"
        expect_no_leftovers "$work/pictures"
        # gnuplot's own error comes before the writer's line; an interrupt makes gnuplot end the
        # line it may be in, with an empty line of its own.
        if [ "$whom" = error ]; then
            [ "$(tail -n 1 "$work/err")" = "$line" ] || fail "$name: standard error ends \"$(tail -n 1 "$work/err")\""
        else
            [ "$(grep . "$work/err")" = "$line" ] || fail "$name: standard error holds \"$(cat "$work/err")\""
        fi
    done

    local folder status
    for entry in "the go-ahead given, the PNG cut short|go|1000|the drawing of $picture was cut short" \
        "a whole PNG without the go-ahead|none|0|the draw of $picture stopped before its end: nothing was replaced"; do
        IFS='|' read -r name signal tries line <<<"$entry"
        folder=$(sh "$tools/picture.sh" open "$picture" s.gp) || fail "$name: cannot open"
        [ "$signal" != go ] || sh "$tools/picture.sh" go "$folder"
        status=0
        if [ "$tries" -gt 0 ]; then
            head -c "$tries" "$source/docs/stability.png"
        else
            cat "$source/docs/stability.png"
        fi | sh "$tools/picture.sh" write "$folder" "$picture" s.gp >"$work/out" 2>"$work/err" ||
            status=$?
        expect_failure "$name" "$status" "s.gp: $line"
        [ "$(cat "$picture")" = "an earlier picture" ] || fail "$name: the earlier picture changed"
        expect_no_leftovers "$work/pictures"
    done
    echo "every stopped draw left the earlier picture"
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
    expect_failure "no awk" "$status" \
        "plot.gp: awk and head are needed to check the report, and one of them is missing"
    [ ! -e "$work/none.png" ] || fail "no awk: a picture was made"
    status=0
    gnuplot "$tools/plot.gp" <"$report" >"$work/out" 2>"$work/err" || status=$?
    expect_failure "no picture path" "$status" "usage: ./build/heat | gnuplot -c $tools/plot.gp PICTURE.png"
    status=0
    gnuplot "$tools/stability_plot.gp" >"$work/out" 2>"$work/err" </dev/null || status=$?
    expect_failure "no picture path" "$status" "usage: gnuplot -c $tools/stability_plot.gp PICTURE.png"
    echo "all refused"
}

# Copied into a folder whose path holds a quote, double quotes, spaces and a backslash, each under a
# name of its own with a space and a backslash in it, and run from another folder, the scripts work
# as in place and name themselves by their new names. So they do from a folder whose relative path
# starts with a dash, and, named by their bare names, from the folder that GNUPLOT_LIB names, with
# nothing run from the current folder, which holds helpers of the same names. A picture's name
# may be as long as the file system allows and be made of quotes.
any_path() {
    local odd="$work/it's a \"tool\" \\ folder/tools" status file prefix='my\n '
    mkdir -p "$odd" "$work/elsewhere"
    for file in "$tools"/*; do
        case $file in
        *.gp) cp "$file" "$odd/$prefix$(basename "$file")" ;;
        *) cp "$file" "$odd/" ;;
        esac
    done
    # Only the shared files keep their names.
    for file in rod exact scheme report difference emit picture_open picture_close table furthest \
        shown; do
        mv "$odd/$prefix$file.gp" "$odd/$file.gp"
    done
    (cd "$work/elsewhere" && gnuplot "$odd/${prefix}closed_form.gp") >"$work/odd.txt" ||
        fail "closed_form.gp failed from $odd"
    cmp "$work/odd.txt" "$report" >&2 || fail "closed_form.gp printed another report from $odd"
    status=0
    (cd "$work/elsewhere" && head -3 "$report" | gnuplot -c "$odd/${prefix}plot.gp" "$odd/t.png") \
        >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a renamed copy" "$status" "${prefix}plot.gp: it ends after 3 lines, not 90"
    # A picture gets what the umask allows.
    (cd "$work/elsewhere" && umask 027 &&
        gnuplot -c "$odd/${prefix}plot.gp" "../it's a \"picture\".png" <"$report") ||
        fail "plot.gp failed from $odd"
    expect_picture "$work/it's a \"picture\".png" plot.gp
    [ "$(stat -c %a "$work/it's a \"picture\".png")" = 640 ] ||
        fail "the picture has mode $(stat -c %a "$work/it's a \"picture\".png"), not 640"

    mkdir "$work/-x"
    cp "$tools"/* "$work/-x/"
    (cd "$work" && gnuplot -c -x/plot.gp -x/p.png <"$report") || fail "plot.gp failed from -x/"
    expect_picture "$work/-x/p.png" plot.gp

    local planted=$work/planted
    mkdir "$planted"
    printf 'touch ran\n' >"$planted/picture.sh"
    printf 'BEGIN { system("touch ran") }\n' >"$planted/report.awk"
    (cd "$planted" && GNUPLOT_LIB=$work/nowhere:$tools gnuplot -c plot.gp p.png <"$report") ||
        fail "plot.gp failed from GNUPLOT_LIB"
    [ ! -e "$planted/ran" ] || fail "with GNUPLOT_LIB, a helper ran from the current folder"
    expect_picture "$planted/p.png" plot.gp

    local long
    long=$(printf "%0.s'" $(seq 251)).png
    gnuplot -c "$tools/plot.gp" "$work/$long" <"$report" || fail "plot.gp failed to draw $long"
    expect_picture "$work/$long" plot.gp
    tools=$odd exact_solution
}

# stepped N L C K TIME TMIN TMAX TSTART STEPS: the scheme time-stepped here, in awk's doubles, as
# the program groups it, one line a step of the interior values to 17 digits.
stepped() {
    awk -v N="$1" -v L="$2" -v C="$3" -v K="$4" -v dt="$5" -v Tmin="$6" -v Tmax="$7" \
        -v Tstart="$8" -v steps="$9" 'BEGIN {
        r = dt * K / (C * L * L)
        for (i = 1; i <= N - 2; i++) T[i] = Tstart
        T[0] = Tmin
        T[N - 1] = Tmax
        for (n = 1; n <= steps; n++) {
            line = ""
            for (i = 1; i <= N - 2; i++) {
                New[i] = ((T[i - 1] - 2 * T[i]) + T[i + 1]) * r + T[i]
                line = line sprintf(" %.17g", New[i])
            }
            for (i = 1; i <= N - 2; i++) T[i] = New[i]
            print substr(line, 2)
        }
    }'
}

# The tables of the study, whatever the parameters, against computations made here from main.cpp's
# parameters: the scheme time-stepped in awk, which also prints the stored report digit for
# digit, and the exact series (checked by exact_solution); and the grid's stability limit from
# its modes, which the table must give rounded down.
tables() {
    local p
    declare -A p
    while read -r name value; do
        p[$name]=$value
    done < <(parameters "$source")
    local rod=(${p[N]} ${p[L]} ${p[C]} ${p[K]} ${p[time]} ${p[Tmin]} ${p[Tmax]} ${p[Tstart]})
    stepped "${rod[@]}" "${p[steps]}" >"$work/stepped.txt"
    awk '{ for (i = 1; i <= NF; i++) printf "%g ", $i; print "" }' "$work/stepped.txt" |
        cmp - "$tests/report.txt" >&2 || fail "the scheme stepped here does not print tests/report.txt"

    # The heat equation at each node of each grid that is checked, at the times asked for, as
    # `grid node time value` lines: grid 0 the rod at every step, grids 1 to 3 the refined ones
    # at the last step's time.
    cat >"$work/exact_at.gp" <<'EOF'
caller = ARG0
load ARG1 . "rod.gp"
load here . "exact.gp"
set print "-"
do for [s = 1:steps] {
    do for [i = 1:nodes - 2] {
        print sprintf("0 %d %d %.17g", i, s, exact(i * L, s * time_step))
    }
}
do for [k = 1:3] {
    do for [i = 1:(nodes - 1) * 2**k - 1] {
        print sprintf("%d %d %d %.17g", k, i, steps, exact(i * L / 2**k, steps * time_step))
    }
}
EOF
    gnuplot -c "$work/exact_at.gp" "$tools/" >"$work/exact.txt" || fail "exact_at.gp failed"

    # Accuracy: the report as printed against the heat equation.
    (cd "$source" && "$heat" | gnuplot tools/accuracy.gp) >"$work/accuracy.md" ||
        fail "accuracy.gp failed"
    awk -v dt="${p[time]}" -v steps="${p[steps]}" '
        FILENAME == ARGV[1] { if ($1 == 0) equation[$3, $2] = $4; next }
        FILENAME == ARGV[2] {
            for (i = 1; i <= NF; i++) {
                d = $i - equation[FNR, i]; d = d < 0 ? -d : d
                by[FNR, i] = d
                if (d > largest[FNR]) { largest[FNR] = d; node[FNR] = i }
            }
            if (largest[FNR] > largest[worst] || worst == "") worst = FNR
            next
        }
        # Where two nodes or two steps tie but for rounding, either may be named.
        function ties(a, b) { return a >= b - 1e-9 * b }
        /^\| [0-9]/ {
            split($0, cell, / *\| */)
            s = cell[2] + 0
            if (ties(by[s, cell[5]], largest[s])) node[s] = cell[5]
            want = sprintf("%d | %g | %.1f | %d", s, s * dt, largest[s], node[s])
            got = sprintf("%d | %s | %s | %s", s, cell[3], cell[4], cell[5])
            if (got != want) { print "accuracy.gp: " got ", not " want; bad++ }
            last = s
            rows++
        }
        END {
            if (!ties(largest[last], largest[worst])) {
                print "accuracy.gp: its last row is step " last ", not " worst; bad++
            }
            if (rows < 3) { print "accuracy.gp: " rows " rows"; bad++ }
            exit bad > 0
        }' "$work/exact.txt" "$tests/report.txt" "$work/accuracy.md" >&2 ||
        fail "the accuracy table is not what the report gives"

    # Peaks: the scheme stepped here against the heat equation, at the four nodes next to each end.
    (cd "$source" && gnuplot tools/peaks.gp) >"$work/peaks.md" || fail "peaks.gp failed"
    awk -v steps="${p[steps]}" -v interior=$((p[N] - 2)) \
        -v ends=$(((p[N] - 2) >= 8 ? 4 : (p[N] - 2) / 2)) '
        FILENAME == ARGV[1] { if ($1 == 0) equation[$3, $2] = $4; next }
        FILENAME == ARGV[2] {
            for (i = 1; i <= NF; i++) {
                d = $i - equation[FNR, i]; d = d < 0 ? -d : d
                if (d > best[i]) { best[i] = d; at[i] = FNR }
            }
            next
        }
        /^\| [0-9]/ {
            k++
            i = k <= ends ? interior - k + 1 : k - ends
            want = sprintf("| %d | %.3g%s | %d |", i, best[i],
                at[i] == steps ? ", still growing" : "", at[i])
            # Differences at the size of rounding, as where an end starts at its own temperature,
            # differ with the way they are computed.
            split($0, cell, / *\| */)
            noise = best[i] < 1e-9 && cell[3] + 0 < 1e-9 && cell[2] == i
            if ($0 != want && !noise) { print "peaks.gp: " $0 ", not " want; bad++ }
        }
        END {
            if (k != 2 * ends) { print "peaks.gp: " k " rows, not " 2 * ends; bad++ }
            exit bad > 0
        }' "$work/exact.txt" "$work/stepped.txt" "$work/peaks.md" >&2 ||
        fail "the peaks table is not what the scheme gives"

    # Refinement: the first four grids time-stepped here.
    (cd "$source" && gnuplot tools/refinement.gp) >"$work/refinement.md" || fail "refinement.gp failed"
    local k spacing nodes dt count
    for k in 0 1 2 3; do
        spacing=$(awk -v L="${p[L]}" -v k=$k 'BEGIN { printf "%.17g", L / 2 ^ k }')
        nodes=$(((p[N] - 1) * 2 ** k + 1))
        # mnoj fixed: the time step falls with the spacing squared.
        dt=$(awk -v t="${p[time]}" -v k=$k 'BEGIN { printf "%.17g", t / 4 ^ k }')
        count=$(awk -v m="$((p[time] * p[steps]))" -v dt="$dt" 'BEGIN { printf "%d", m / dt + 0.5 }')
        stepped "$nodes" "$spacing" "${p[C]}" "${p[K]}" "$dt" "${p[Tmin]}" "${p[Tmax]}" \
            "${p[Tstart]}" "$count" | tail -n 1 >"$work/grid.$k"
        awk -v k=$k -v spacing="$spacing" -v nodes="$nodes" -v dt="$dt" -v count="$count" '
            FILENAME == ARGV[1] {
                if (k == 0 && $1 == 0 && $3 == count) equation[$2] = $4
                if (k > 0 && $1 == k) equation[$2] = $4
                next
            }
            FILENAME == ARGV[2] {
                for (i = 1; i <= NF; i++) {
                    d = $i - equation[i]; d = d < 0 ? -d : d
                    if (d > largest) largest = d
                }
                next
            }
            /^\| [0-9]/ && ++row == k + 1 {
                split($0, cell, / *\| */)
                got = cell[2] " | " cell[3] " | " cell[4] " | " cell[5] " | " cell[6]
                want = sprintf("%g | %d | %g | %d | %.3g", spacing, nodes, dt, count, largest)
                if (got != want) { print "refinement.gp: " got ", not " want; exit 1 }
                found = 1
            }
            END { if (!found) { print "refinement.gp: no row " k + 1; exit 1 } }' \
            "$work/exact.txt" "$work/grid.$k" "$work/refinement.md" >&2 ||
            fail "the refinement table is not what the grids give"
    done

    # Stability: the limit of every mode's factor, rounded down, never up.
    (cd "$source" && gnuplot tools/stability.gp) >"$work/stability.md" || fail "stability.gp failed"
    awk -v N="${p[N]}" -v L="${p[L]}" -v C="${p[C]}" -v K="${p[K]}" -v t="${p[time]}" '
        function down(v, shown) { return shown <= v && v - shown < 10 ^ (int(log(v) / log(10)) - 5) }
        BEGIN {
            M = N - 1; pi = atan2(0, -1); largest = 0
            for (j = 1; j < M; j++) { s = sin(j * pi / (2 * M)) ^ 2; if (s > largest) largest = s }
            limit = 1 / (2 * largest)
        }
        /^\| the program / { split($0, cell, / *\| */)
            if (cell[3] != sprintf("%g", t * K / (C * L * L)) || cell[4] != sprintf("%g", t)) {
                print "stability.gp: " $0; bad++
            } }
        /^\| this grid/ { split($0, cell, / *\| */); found = 1
            if (!down(limit, cell[3] + 0) || !down(limit * C * L * L / K, cell[4] + 0)) {
                print "stability.gp: " cell[3] " and " cell[4] " are not the limit " limit " rounded down"; bad++
            } }
        END { if (!found) { print "stability.gp: no limit"; bad++ }; exit bad > 0 }' \
        "$work/stability.md" >&2 || fail "the stability table is not the grid's limit"
    echo "every table agrees with the computations made here"
}

# The scheme's closed form, which does no time stepping, prints the program's report byte for
# byte, the stored one too.
closed_form() {
    gnuplot "$tools/closed_form.gp" >"$work/closed.txt" || fail "closed_form.gp failed"
    cmp "$work/closed.txt" "$report" >&2 || fail "the closed form is not the program's report"
    cmp "$work/closed.txt" "$tests/report.txt" >&2 || fail "the closed form is not tests/report.txt"
    echo "$(wc -l <"$report") lines, the same"
}

# repository FOLDER: a copy of the repository's documents and stored report in FOLDER, with the
# program in build/ and the scripts in tools/, as refresh.sh and the documents' commands need.
repository() {
    mkdir -p "$1/build" "$1/tests" "$1/docs"
    ln -s "$heat" "$1/build/heat"
    ln -s "$tools" "$1/tools"
    cp "$source/README.md" "$1/"
    cp "$source"/docs/*.md "$1/docs/"
    cp "$tests/report.txt" "$1/tests/"
}

# Every command that README.md and docs/ show after "$ " prints what they show below it, every
# figure that they mark is the one tools/figures.gp prints under that name, and every figure it
# prints is marked: a refresh would change nothing. Each command that draws a picture draws a
# whole one.
docs() {
    local repo=$work/repo command count=0
    repository "$repo"
    (cd "$repo" && tools/refresh.sh --check) || fail "a refresh would change the documents, above"
    while read -r command; do
        expect_picture "$repo/${command##* }" "$(sed 's/.* tools\/\([a-z_]*\.gp\) .*/\1/' <<<"$command")"
        count=$((count + 1))
    done < <(cat "$source/README.md" "$source"/docs/*.md |
        sed -n -E 's/^\$ ((\.\/build\/heat \| )?gnuplot -c tools\/[a-z_]+\.gp build\/[a-z_]+\.png)$/\1/p')
    [ "$count" -gt 0 ] || fail "no command that draws a picture"
    echo "the documents are up to date, and $count pictures drawn"
}

# What a refresh mends and how it tells: a stale figure, a stale line under a command, a stale
# table row and a stale stored report are each listed with their file and line, then brought up
# to date, to the very bytes of the documents; a second refresh changes nothing. A figure compared
# whole: 17 where 7 is printed, or -13.5 where 13.5 is, is stale. A marker that no refresh can mend
# fails it with one line and leaves every file as it was.
refresh() {
    local repo=$work/repo status file
    repository "$repo"
    local steps peak
    peak=$(cd "$repo" && gnuplot tools/figures.gp | sed -n 's/^first_peak_step //p')
    sed -i "s/\([^0-9]\)$peak<!--first_peak_step-->/\11$peak<!--first_peak_step-->/" "$repo/docs/analysis.md"
    sed -i '0,/^| [0-9]* | [0-9]* | \([0-9.]*\) |/s//| 1 | 2 | 0.5 |/' "$repo/docs/analysis.md"
    sed -i '/^\$ \.\/build\/heat | head /{n;s/^/x/}' "$repo/README.md"
    sed -i 's/\([0-9.]*<!--first_peak-->\)/-\1/' "$repo/docs/analysis.md"
    sed -i '$s/^/1/' "$repo/tests/report.txt"
    for file in README.md docs/analysis.md tests/report.txt; do
        ! cmp -s "$repo/$file" "$source/$file" || fail "$file was not changed"
    done
    status=0
    (cd "$repo" && tools/refresh.sh --check) >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "a stale copy checked with status $status: $(cat "$work/err")"
    for line in "docs/analysis.md:[0-9]*: first_peak_step: the text says 1$peak, figures.gp prints $peak" \
        "docs/analysis.md:[0-9]*: .* tools/accuracy.gp: shows \"| 1 | 2 | 0.5 |" \
        "README.md:[0-9]*: ./build/heat | head -[0-9]*: shows \"x" \
        "docs/analysis.md:[0-9]*: first_peak: the text says -[0-9.]*, figures.gp prints [0-9.]*\$" \
        "tests/report.txt: not the report that build/heat prints"; do
        grep -q -- "^$line" "$work/err" || fail "a refresh does not say \"$line\": $(cat "$work/err")"
    done
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || fail "refresh.sh failed: $(cat "$work/err")"
    for file in README.md docs/analysis.md docs/testing.md tests/report.txt; do
        cmp "$repo/$file" "$source/$file" >&2 || fail "refresh.sh did not restore $file"
    done
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || fail "refresh.sh failed again"
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "a second refresh: $(cat "$work/out" "$work/err")"

    sed -i 's/<!--mnoj-->/<!--no_such_figure-->/' "$repo/docs/analysis.md"
    cp "$repo/docs/analysis.md" "$work/before.md"
    status=0
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "an unknown figure: status $status"
    [ "$(tail -n 1 "$work/err")" = "refresh.sh: a marked figure that no refresh can mend: docs/analysis.md:$(grep -n -m 1 no_such_figure "$work/before.md" | cut -d: -f1): no_such_figure is marked, but figures.gp prints no figure of that name" ] ||
        fail "an unknown figure: $(cat "$work/err")"
    cmp -s "$repo/docs/analysis.md" "$work/before.md" || fail "an unknown figure: the file changed"
    echo "every stale place listed and mended"
}

case $case in
exact_solution | same_parameters | checker | picture | stability_picture | failed_writes | picture_path | \
    interrupted | missing | any_path | closed_form | docs | refresh | tables) "$case" ;;
*) fail "no case $case" ;;
esac
