#!/usr/bin/env bash
# The documents and what keeps them true: the parameters in both places, every command and figure
# they show, and what tools/refresh.sh finds stale and mends. Run as tests/lib.sh says.
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# The program and the scripts hold the rod's parameters each in a file of its own, and they must
# agree by name: tools/lib/rod.gp's nodes and time_step are the program's N and time.
same_parameters() {
    local count
    parameters "$source" >"$work/main.txt"
    count=$(cut -d' ' -f1 "$work/main.txt" | sort -u | wc -l)
    [ "$count" -eq 9 ] || fail "main.cpp: $count of the 9 parameters found: $(tr '\n' ' ' <"$work/main.txt")"
    cat >"$work/rod_parameters.gp" <<'EOF'
caller = ARG0
load ARG1 . "lib/rod.gp"
set print "-"
print sprintf("Tmin %.15g\nTmax %.15g\nTstart %.15g\nN %.15g\nL %.15g\nC %.15g\nK %.15g\n" . \
    "time %.15g\nsteps %.15g", Tmin, Tmax, Tstart, nodes, L, C, K, time_step, steps)
EOF
    gnuplot -c "$work/rod_parameters.gp" "$tools/" >"$work/rod.txt" || fail "rod.gp failed"
    awk 'NR == FNR { main[$1] = $2; next }
        !($1 in main) || main[$1] + 0 != $2 + 0 {
            printf "tools/lib/rod.gp: %s = %s, main.cpp: %s = %s\n", $1, $2, $1, main[$1]; wrong++
        }
        END { exit wrong > 0 }' "$work/main.txt" "$work/rod.txt" >&2 ||
        fail "tools/lib/rod.gp and main.cpp hold other parameters"
    echo "$count parameters agree"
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
        (cd "$repo" && bash -o pipefail -c "$command") || fail "$command failed"
        expect_picture "$repo/${command##* }" "$(sed 's/.* tools\/\([a-z_]*\.gp\) .*/\1/' <<<"$command")"
        count=$((count + 1))
    done < <(cd "$repo" && tools/refresh.sh --pictures)
    [ "$count" -eq 2 ] || fail "$count commands that draw a picture, not 2"
    echo "the documents are up to date, and $count pictures drawn"
}

# line_of FILE PATTERN: the number of the first line of FILE, in the repository, that holds PATTERN.
line_of() {
    grep -n -m 1 -- "$2" "$source/$1" | cut -d: -f1
}

# What a refresh mends and how it tells. Each kind of stale place, made alone in a copy of its
# own, is listed as the only one, at its real line, by --check, which changes nothing: a stale
# figure, a figure compared whole (its sign or a leading digit wrong), a stale line under a
# command, a stale table row and a stale stored report. All of them at once are brought up to
# date by a refresh, to the very bytes of the documents, and then nothing is stale. A
# stale picture is left alone by --check and replaced by a refresh. A marker that no refresh can
# mend, and a wrong option, fail with one line and change nothing.
refresh() {
    local peak first_peak row command_line
    (cd "$source" && gnuplot tools/figures.gp) >"$work/figures.txt" || fail "figures.gp failed"
    peak=$(sed -n 's/^first_peak_step //p' "$work/figures.txt")
    first_peak=$(sed -n 's/^first_peak //p' "$work/figures.txt")
    row=$(($(line_of docs/analysis.md '^<!--output-->$') + 3))
    command_line=$(($(line_of README.md '^\$ \./build/heat | head ') + 1))
    local name file line change said pids=() k=0
    while IFS=$'\t' read -r name file line change said; do
        k=$((k + 1))
        repository "$work/copy.$k"
        sed -i "${line}${change}" "$work/copy.$k/$file"
        ! cmp -s "$work/copy.$k/$file" "$source/$file" || fail "$name: $file was not changed"
        cp -R "$work/copy.$k" "$work/before.$k"
        printf '%s\n%s\n' "$said" "refresh.sh: 1 place is not up to date; tools/refresh.sh mends it" \
            >"$work/expected.$k"
        echo "$name" >"$work/name.$k"
        echo "$file" >"$work/file.$k"
        echo "${line}${change}" >"$work/change.$k"
        # The copies are checked at once: each check takes a second or so.
        (
            status=0
            cd "$work/copy.$k" && tools/refresh.sh --check >"$work/out.$k" 2>"$work/err.$k" ||
                status=$?
            echo "$status" >"$work/status.$k"
        ) &
        pids+=($!)
    done < <(rows <<EOF
# name	file	line	the change, a sed command for that line	the one place listed
a stale figure	docs/analysis.md	$(line_of docs/analysis.md "<!--first_peak_step-->")	s/\([^0-9]\)$peak<!--first_peak_step-->/\11$peak<!--first_peak_step-->/	docs/analysis.md:$(line_of docs/analysis.md "<!--first_peak_step-->"): first_peak_step: the text says 1$peak, figures.gp prints $peak
a figure with a sign of its own	docs/analysis.md	$(line_of docs/analysis.md "<!--first_peak-->")	s/\([0-9.]*<!--first_peak-->\)/-\1/	docs/analysis.md:$(line_of docs/analysis.md "<!--first_peak-->"): first_peak: the text says -$first_peak, figures.gp prints $first_peak
a stale line under a command	README.md	$command_line	s/^/x/	README.md:$command_line: ./build/heat | head -3: shows "x$(sed -n 1p "$tests/report.txt")", prints "$(sed -n 1p "$tests/report.txt")"
a stale table row	docs/analysis.md	$row	s/^| [0-9]* | [0-9]* |/| 1 | 2 |/	docs/analysis.md:$row: ./build/heat | gnuplot tools/accuracy_table.gp: shows "$(sed -n "${row}s/^| [0-9]* | [0-9]* |/| 1 | 2 |/p" "$source/docs/analysis.md")", prints "$(sed -n "${row}p" "$source/docs/analysis.md")"
a stale stored report	tests/report.txt	\$	s/^/1/	tests/report.txt: not the report that build/heat prints
EOF
    )
    [ "$k" -eq 5 ] || fail "$k kinds of stale place, not 5"

    # A marker that no refresh can mend, and wrong options, at the same time as the checks.
    local marker=$work/marker
    repository "$marker"
    sed -i 's/<!--mnoj-->/<!--no_such_figure-->/' "$marker/docs/analysis.md"
    cp -R "$marker" "$work/marker.before"
    (
        status=0
        cd "$marker" && tools/refresh.sh >"$work/out.marker" 2>"$work/err.marker" || status=$?
        echo "$status" >"$work/status.marker"
    ) &
    pids+=($!)
    local option
    for option in --mend -c "--check --check"; do
        status=0
        # shellcheck disable=SC2086 # the options are words of their own
        (cd "$marker" && tools/refresh.sh $option) >"$work/out" 2>"$work/err" || status=$?
        expect_failure_status 2 "the option $option" "$status" \
            "refresh.sh: usage: tools/refresh.sh [--check | --pictures]"
    done
    wait "${pids[@]}"
    for ((k = 1; k <= 5; k++)); do
        name=$(cat "$work/name.$k")
        [ "$(cat "$work/status.$k")" -eq 1 ] || fail "$name: checked with status $(cat "$work/status.$k")"
        diff "$work/expected.$k" "$work/err.$k" >&2 || fail "$name: not listed as the one place, above"
        [ ! -s "$work/out.$k" ] || fail "$name: --check printed $(cat "$work/out.$k")"
        diff -r "$work/before.$k" "$work/copy.$k" >&2 || fail "$name: --check changed a file"
    done
    [ "$(cat "$work/status.marker")" -eq 2 ] || fail "an unknown figure: status $(cat "$work/status.marker")"
    [ "$(cat "$work/err.marker")" = "refresh.sh: a marked figure that no refresh can mend: docs/analysis.md:$(line_of docs/analysis.md '<!--mnoj-->'): no_such_figure is marked, but figures.gp prints no figure of that name" ] ||
        fail "an unknown figure: $(cat "$work/err.marker")"
    diff -r "$work/marker.before" "$marker" >&2 || fail "a refused refresh changed a file"

    # All at once, with a stale picture besides: a refresh mends them all, to the very bytes of the
    # documents, and says what it replaced; then nothing is stale.
    local repo=$work/copy.all file
    repository "$repo"
    for ((k = 1; k <= 5; k++)); do
        sed -i "$(cat "$work/change.$k")" "$repo/$(cat "$work/file.$k")"
    done
    printf 'a stale picture\n' >"$repo/docs/stability.png"
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || fail "refresh.sh failed: $(cat "$work/err")"
    for file in README.md docs/analysis.md docs/testing.md tests/report.txt; do
        cmp "$repo/$file" "$source/$file" >&2 || fail "refresh.sh did not restore $file"
    done
    expect_picture "$repo/docs/stability.png" stability.gp
    cmp -s "$repo/docs/temperature.png" "$source/docs/temperature.png" ||
        cmp -s "$repo/docs/temperature.png" "$repo/build/temperature.png" ||
        fail "docs/temperature.png is neither as it was nor the picture drawn"
    sort "$work/out" >"$work/refreshed"
    for file in README.md docs/analysis.md tests/report.txt docs/stability.png; do
        grep -qx "refreshed $file" "$work/refreshed" || fail "the refresh did not say it replaced $file"
    done
    (cd "$repo" && tools/refresh.sh --check) >"$work/out" 2>"$work/err" || fail "stale after a refresh: $(cat "$work/err")"
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "a check after a refresh: $(cat "$work/out" "$work/err")"
    echo "every stale place listed and mended"
}

# expect_failure_status WANT NAME STATUS LINE: as expect_failure, for a status other than 1.
expect_failure_status() {
    [ "$3" -eq "$1" ] || fail "$2: exit status $3, not $1: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$2: something on standard output: $(head -c 200 "$work/out")"
    [ "$(cat "$work/err")" = "$4" ] || fail "$2: standard error holds \"$(cat "$work/err")\", not \"$4\""
}

run_case
