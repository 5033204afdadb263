#!/usr/bin/env bash
# The report's checker, tools/lib/report.gp with report.awk: what it hands the scripts decides what
# they draw and tabulate. A whole report passes, each line rebuilt with one space between its
# values as short plain numbers, and anything else is refused with one line on standard error that
# names the first fault. Run as tests/lib.sh says.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# check_started RUN INPUT VARIANT: the checker's command, as report.gp runs it through sh, on the
# output of the shell command INPUT, which finds the report in $report and VARIANT in $variant, in
# the background; its output, standard error and status in RUN.out, RUN.err and RUN.status.
check_started() {
    (
        code=0
        report=$report variant=$3 sh -c "$2" 2>/dev/null |
            sh "$work/check.sh" >"$1.out" 2>"$1.err" || code=$?
        echo "$code" >"$1.status"
    ) &
}

# run_check INPUT: the same, waited for, on $work/variant.txt; its output and standard error in
# $work/out and $work/err, its status in $status.
run_check() {
    check_started "$work/check" "$1" "$work/variant.txt"
    wait
    status=$(cat "$work/check.status")
    mv "$work/check.out" "$work/out"
    mv "$work/check.err" "$work/err"
    rm -f "$work/check.status"
}

checker() {
    cat >"$work/report_check.gp" <<'EOF'
caller = ARG0
load ARG1 . "lib/rod.gp"
load here . "report.gp"
set print "-"
print $history
EOF
    gnuplot -e "show_check = 1" -c "$work/report_check.gp" "$tools/" >"$work/check.sh" </dev/null ||
        fail "report.gp did not show its checker's command"
    grep -q 'report.awk' "$work/check.sh" || fail "not the checker's command: $(cat "$work/check.sh")"
    # The cases follow the report and the program's parameters: its steps, its values a line, the
    # fixed ends, and the checker's own input bound.
    local steps values lo hi limit second
    steps=$(wc -l <"$report")
    values=$(awk 'NR == 1 { print NF }' "$report")
    # Every value lies within the range of the ends and the start.
    lo=$(parameters "$source" | awk '/^(Tmin|Tmax|Tstart) / && (low == "" || $2 < low) { low = $2 + 0 }
        END { printf "%g", low }')
    hi=$(parameters "$source" | awk '/^(Tmin|Tmax|Tstart) / && (high == "" || $2 > high) { high = $2 + 0 }
        END { printf "%g", high }')
    second=$(awk 'NR == 2 { print $2 }' "$report")
    limit=$(sed -n 's/.* -v limit=\([0-9]*\) .*/\1/p' "$work/check.sh")
    [ -n "$limit" ] || fail "no input bound in the checker's command: $(cat "$work/check.sh")"

    local name input why count=0 refusals
    refusals=$(rows <<EOF
# name	the input, a shell command	the one line it is refused with, after the script's name
garbage	echo garbage	line 1 holds garbage, not a number
three numbers	echo 1 2 3	line 1 holds 3 values, not $values
one more value on every line	sed 's/ \$/ $lo /' "\$report"	line 1 holds $((values + 1)) values, not $values
empty input	true	no report on standard input
blank lines only	printf '\n\n'	line 1 is empty
cut short	head -$((steps / 3)) "\$report"	it ends after $((steps / 3)) lines, not $steps
one line short	head -$((steps - 1)) "\$report"	it ends after $((steps - 1)) lines, not $steps
a line too many	cat "\$report"; head -1 "\$report"	more than $steps lines
a blank line inside	sed '5s/.*//' "\$report"	line 5 is empty
a blank line at the end of a short report	head -$((steps - 1)) "\$report"; echo	line $steps is empty
infinite value	sed '3s/^[^ ]*/1e999/' "\$report"	line 3 holds 1e999, outside the range $lo to $hi of every report
huge value	sed '4s/^[^ ]*/1e300/' "\$report"	line 4 holds 1e300, outside the range $lo to $hi of every report
negative value	sed '7s/^[^ ]*/-1e6/' "\$report"	line 7 holds -1e6, outside the range $lo to $hi of every report
a value above the range	sed '9s/ [^ ]* \$/ $((hi + 100)) /' "\$report"	line 9 holds $((hi + 100)), outside the range $lo to $hi of every report
a value just above the range	sed '9s/ [^ ]* \$/ $hi.0001 /' "\$report"	line 9 holds $hi.0001, outside the range $lo to $hi of every report
a value below the range	sed '\$s/^[^ ]*/$((lo - 1)).99/' "\$report"	line $steps holds $((lo - 1)).99, outside the range $lo to $hi of every report
a value just below the range	sed '\$s/^[^ ]*/$((lo - 1)).9999/' "\$report"	line $steps holds $((lo - 1)).9999, outside the range $lo to $hi of every report
not a number	sed '2s/^[^ ]*/nan/' "\$report"	line 2 holds nan, not a number
double quotes	sed '6s/^[^ ]*/"ab"/' "\$report"	line 6 holds "ab", not a number
NUL and control bytes	sed '2s/^[^ ]*/1\\x00\\x01\\x1b[31m/' "\$report"	line 2 holds 1\\x00\\x01\\x1b[31m, not a number
a carriage return inside a line	sed '2s/ / \\r/' "\$report"	line 2 holds \\x0d$second, not a number
a long word	sed '1s/^[^ ]*/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/' "\$report"	line 1 holds xxxxxxxxxxxxxxxxxxxx..., not a number
endless zero bytes	cat /dev/zero	$limit bytes or more, longer than any report
endless lines of values	yes "\$(head -1 "\$report")"	more than $steps lines
EOF
    )
    # All of them at once, then each looked at.
    while IFS=$'\t' read -r name input why; do
        count=$((count + 1))
        check_started "$work/refused.$count" "$input" /dev/null
    done <<<"$refusals"
    wait
    count=0
    while IFS=$'\t' read -r name input why; do
        count=$((count + 1))
        [ "$(cat "$work/refused.$count.out")" = "!" ] ||
            fail "$name: let through: $(head -c 200 "$work/refused.$count.out")"
        : >"$work/out"
        cp "$work/refused.$count.err" "$work/err"
        expect_failure "$name" "$(cat "$work/refused.$count.status")" "report_check.gp: $why"
    done <<<"$refusals"
    [ "$count" -gt 20 ] || fail "only $count refused inputs were tried"

    # Each accepted input, and the report it must be read as: both shell commands that change the
    # report on their standard input.
    local expected long
    long="$lo.$(printf '%0952d' 0)"
    count=0
    while IFS=$'\t' read -r name input expected; do
        report=$report sh -c "$input" <"$report" >"$work/variant.txt"
        [ "$input" = cat ] || ! cmp -s "$work/variant.txt" "$report" || fail "$name: the input is the report"
        sh -c "$expected" <"$report" | sed 's/ $//' >"$work/expected.txt"
        # shellcheck disable=SC2016 # run_check's shell expands it
        run_check 'cat "$variant"'
        [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$name: refused: $(cat "$work/err")"
        diff "$work/expected.txt" "$work/out" >&2 || fail "$name: not read as the report"
        count=$((count + 1))
    done < <(rows <<EOF
# name	the input, from the report	what it must be read as, from the report
the report itself	cat	cat
lines without their trailing space	sed 's/ \$//'	cat
CRLF line endings	sed 's/\$/\\r/'	cat
blank lines after the report	cat; printf '\n \n\n'	cat
no line break after the last line	head -c -1	cat
tabs and runs of spaces between values	sed 's/ /\\t/; s/ /   /g'	cat
values at the ends of the range	sed '1s/^[^ ]*/$lo/; 1s/[^ ]* \$/$hi /'	sed '1s/^[^ ]*/$lo/; 1s/[^ ]* \$/$hi /'
other spellings of a value, read as the value they spell	sed '1s/^[^ ]*/${lo}e0/; 2s/^[^ ]*/0$lo/; 3s/^[^ ]*/+$lo/; 4s/^[^ ]*/${lo}0e-1/; 5s/^[^ ]*/0$hi/'	sed '1s/^[^ ]*/$lo/; 2s/^[^ ]*/$lo/; 3s/^[^ ]*/$lo/; 4s/^[^ ]*/$lo/; 5s/^[^ ]*/$hi/'
a value longer than a data line may be, read as the short number it spells	sed '1s/^[^ ]*/$long/'	sed '1s/^[^ ]*/$lo/'
EOF
    )
    [ "$count" -eq 9 ] || fail "$count of the 9 accepted inputs were tried"

    # The input bound, as the checker's command gives it: an input one byte short of it is read,
    # whether or not it ends with a line break, and one of its size or a byte more is refused.
    # Blank lines after the report, and a last one holding a space, make up the size.
    local size ending
    while IFS=$'\t' read -r size ending; do
        {
            cat "$report"
            head -c $((size - $(wc -c <"$report") - ${#ending})) /dev/zero | tr '\0' '\n'
            printf %s "$ending"
        } >"$work/variant.txt"
        name="$size bytes${ending:+ without a last line break}"
        [ "$(wc -c <"$work/variant.txt")" -eq "$size" ] || fail "$name: not that size"
        # shellcheck disable=SC2016 # run_check's shell expands it
        run_check 'cat "$variant"'
        if [ "$size" -lt "$limit" ]; then
            [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "$name: refused: $(cat "$work/err")"
            sed 's/ $//' "$report" | diff - "$work/out" >&2 || fail "$name: not read as the report"
        else
            [ "$(cat "$work/out")" = "!" ] || fail "$name: let through"
            : >"$work/out"
            expect_failure "$name" "$status" \
                "report_check.gp: $limit bytes or more, longer than any report"
        fi
    done < <(rows <<EOF
# size	the input's last bytes, after blank lines
$((limit - 1))	
$((limit - 1))	 
$limit	
$((limit + 1))	
EOF
    )

    # End to end, through report.gp: the fixed ends around each line of the report, and the
    # checker's refusal handed on as the script's own, with nothing else.
    # The last value of line 1 spelt with a thousand characters, more than gnuplot reads of a line.
    awk -v zeros="$(printf '%0999d' 0)" 'NR == 1 { $NF = $NF ($NF ~ /[.]/ ? "" : ".") zeros }
        { print }' "$report" >"$work/long.txt"
    [ "$(head -1 "$work/long.txt" | wc -c)" -gt 1024 ] || fail "line 1 is not long"
    gnuplot -c "$work/report_check.gp" "$tools/" <"$work/long.txt" >"$work/out" 2>"$work/err" ||
        fail "report.gp refused the report: $(cat "$work/err")"
    sed "s/^/$(parameter Tmin) /; s/ \$/ $(parameter Tmax)/" "$report" | diff - <(grep . "$work/out") >&2 ||
        fail "report.gp did not hand on the report"
    status=0
    head -$((steps - 1)) "$report" | gnuplot -c "$work/report_check.gp" "$tools/" >"$work/out" \
        2>"$work/err" || status=$?
    expect_failure "report.gp, one line short" "$status" \
        "report_check.gp: it ends after $((steps - 1)) lines, not $steps"
    # A refusal as the checker stops reading: the rest of the input meets a closed pipe, which
    # gnuplot's children see as an error rather than a signal, and nothing of that is said. Here
    # the input is all read before the checker stops, and what follows it comes a tenth of a second
    # later, when the checker has long gone.
    fake head 'REAL "$@"; status=$?; sleep 0.1; exit $status'
    sed -i '$d' "$work/bin/head"
    status=0
    sed '1s/^[^ ]*/nan/' "$report" | PATH=$work/bin:$PATH gnuplot -c "$work/report_check.gp" "$tools/" \
        >"$work/out" 2>"$work/err" || status=$?
    expect_failure "a refusal in line 1, the pipe closed behind it" "$status" \
        "report_check.gp: line 1 holds nan, not a number"
    echo "every input refused or read as it should be"
}

run_case
