#!/usr/bin/env bash
# The documents and what keeps them true: the parameters in both places, every command and figure
# they show, and what tools/refresh.sh finds stale and mends. Run as tests/lib.sh says.
# shellcheck source=lib.sh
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
    local repo=$work/repo command count=0 checking status=0
    repository "$repo"
    # The check draws no picture, so the pictures are drawn meanwhile.
    (cd "$repo" && tools/refresh.sh --check) &
    checking=$!
    local commands=()
    mapfile -t commands < <(cd "$repo" && tools/refresh.sh --pictures)
    [ "${#commands[@]}" -eq 2 ] || fail "${#commands[@]} commands that draw a picture, not 2"
    for command in "${commands[@]}"; do
        count=$((count + 1))
        started "$work/draw.$count" "$repo" bash -o pipefail -c "$command"
    done
    wait "$checking" || status=$?
    wait
    count=0
    for command in "${commands[@]}"; do
        count=$((count + 1))
        [ "$(cat "$work/draw.$count.status")" -eq 0 ] || fail "$command failed: $(cat "$work/draw.$count.err")"
        expect_picture "$repo/${command##* }" "$repo/$(sed 's/.* \(tools\/[a-z_]*\.gp\) .*/\1/' <<<"$command")"
    done
    [ "$status" -eq 0 ] || fail "a refresh would change the documents, above"
    echo "the documents are up to date, and $count pictures drawn"
}

# line_of FILE PATTERN: the number of the first line of FILE that holds PATTERN.
line_of() {
    grep -n -m 1 -- "$2" "$1" | cut -d: -f1
}

# What a refresh mends and how it tells, on the tests' own small repository. Each kind of stale
# place, made alone in a copy of its own, is listed by --check as the only one, at its real line,
# and nothing changes: a stale figure, a figure compared whole (its sign wrong), a stale line under
# a command, a stale table row, a refusal whose numbers have changed and a stale stored report.
# All of them at once, with a stale picture, are brought up to date by one refresh, to the very
# bytes, which says what it replaced; then nothing is stale. --check leaves a stale picture alone.
# A marker that no refresh can mend, a wrong option, parameters that differ between main.cpp and
# tools/lib/rod.gp, and a program older than main.cpp each fail with one line and change nothing.
refresh() {
    local fixture=$work/fixture
    fixture_repository "$fixture"
    local readme=$fixture/README.md notes=$fixture/docs/notes.md
    local name file line change said k=0
    while IFS=$'\t' read -r name file line change said; do
        k=$((k + 1))
        cp -a "$fixture" "$work/copy.$k"
        sed -i "${line}${change}" "$work/copy.$k/$file"
        ! cmp -s "$work/copy.$k/$file" "$fixture/$file" || fail "$name: $file was not changed"
        cp -a "$work/copy.$k" "$work/before.$k"
        printf '%s\n' "$file" >"$work/file.$k"
        printf '%s\n' "${line}${change}" >"$work/change.$k"
        printf '%s\n' "$name" >"$work/name.$k"
        printf '%s\n%s\n' "$said" "refresh.sh: 1 place is not up to date; tools/refresh.sh mends it" \
            >"$work/said.$k"
        started "$work/check.$k" "$work/copy.$k" tools/refresh.sh --check
    done < <(rows <<EOF
# name	file	line	the change, a sed command for that line	the one place listed
a stale figure	README.md	$(line_of "$readme" '<!--answer-->')	s/42<!--answer-->/43<!--answer-->/	README.md:$(line_of "$readme" '<!--answer-->'): answer: the text says 43, figures.gp prints 42
a figure with a sign of its own	README.md	$(line_of "$readme" '<!--share-->')	s/0.25<!--share-->/-0.25<!--share-->/	README.md:$(line_of "$readme" '<!--share-->'): share: the text says -0.25, figures.gp prints 0.25
a figure with a digit too many	docs/notes.md	$(line_of "$notes" '<!--list-->')	s/3<!--list-->/30<!--list-->/	docs/notes.md:$(line_of "$notes" '<!--list-->'): list: the text says 1, 2 and 30, figures.gp prints 1, 2 and 3
a stale line under a command	README.md	$(line_of "$readme" '^two$')	s/^/x/	README.md:$(line_of "$readme" '^two$'): printf 'one\ntwo\n': shows "xtwo", prints "two"
a stale table row	docs/notes.md	$(line_of "$notes" '^| 3 | 4 |$')	s/4/5/	docs/notes.md:$(line_of "$notes" '^| 3 | 4 |$'): printf '| a | b |\n|---:|---:|\n| 1 | 2 |\n| 3 | 4 |\n': shows "| 3 | 5 |", prints "| 3 | 4 |"
a refusal whose numbers changed	README.md	$(line_of "$readme" '^refusing.gp: ')	s/not 90/not 80/	README.md:$(line_of "$readme" '^refusing.gp: '): tools/picture.sh tools/refusing.gp build/dot.png: shows "refusing.gp: it ends after 3 lines, not 80", prints "refusing.gp: it ends after 3 lines, not 90"
a stale stored report	tests/report.txt	1	s/^/1/	tests/report.txt: not the report that build/heat prints
EOF
    )
    [ "$k" -eq 7 ] || fail "$k kinds of stale place, not 7"
    # All of them at once, with a stale picture besides, checked meanwhile in a copy of their own.
    local repo=$work/all file
    cp -a "$fixture" "$repo"
    for ((k = 1; k <= 7; k++)); do
        sed -i "$(cat "$work/change.$k")" "$repo/$(cat "$work/file.$k")"
    done
    printf 'a stale picture\n' >"$repo/docs/dot.png"
    cp -a "$repo" "$work/all.checked"
    started "$work/all.check" "$work/all.checked" tools/refresh.sh --check
    wait
    [ "$(cat "$work/all.check.status")" -eq 1 ] || fail "all at once: checked with status $(cat "$work/all.check.status")"
    [ "$(tail -n 1 "$work/all.check.err")" = "refresh.sh: 7 places are not up to date; tools/refresh.sh mends them" ] ||
        fail "all at once: $(cat "$work/all.check.err")"
    [ "$(cat "$work/all.checked/docs/dot.png")" = "a stale picture" ] || fail "--check replaced a stale picture"
    for ((k = 1; k <= 7; k++)); do
        name=$(cat "$work/name.$k")
        status=$(cat "$work/check.$k.status")
        [ "$status" -eq 1 ] || fail "$name: checked with status $status: $(cat "$work/check.$k.err")"
        diff "$work/said.$k" "$work/check.$k.err" >&2 || fail "$name: not listed as the one place, above"
        [ ! -s "$work/check.$k.out" ] || fail "$name: --check printed $(cat "$work/check.$k.out")"
        diff -r --exclude=build "$work/before.$k" "$work/copy.$k" >&2 || fail "$name: --check changed a file"
    done

    local claimed make run want cases
    # launch_refusals: the cases below, each in a copy of its own, started in the background.
    launch_refusals() {
        # Each of these, in a copy of its own, ends a refresh or a check with the status and the one
        # line given, and changes nothing: a marker that no refresh can mend; copies that do not belong
        # together, stopped before anything else with the cause named; a claim marked but not evaluated,
        # or evaluated but not marked; a claim that no longer holds; and a time step above this grid's
        # stability limit, said first with the limit rounded down.
        local step limit
        step=$(awk -v N="$(parameter N)" -v L="$(parameter L)" -v C="$(parameter C)" -v K="$(parameter K)" '
            BEGIN { M = N - 1; pi = atan2(0, -1); limit = C * L * L / K / (2 * cos(pi / (2 * M)) ^ 2)
                unit = 10 ^ (int(log(limit) / log(10)) - 5)
                printf "%d %.6g\n", int(limit) + 1, int(limit / unit) * unit }')
        limit=${step#* } step=${step%% *}
        claimed="README.md:$(line_of "$readme" '<!--claim:positive-->'): the answer is positive no longer holds: it is -42"
        cases=$(rows <<EOF
# name	the change, a shell command	the option, or -	status	the one line
an unknown figure	sed -i 's/<!--share-->/<!--no_such_figure-->/' README.md	-	2	refresh.sh: a marked figure that no refresh can mend: README.md:$(line_of "$readme" '<!--share-->'): no_such_figure is marked, but figures.gp prints no figure of that name
parameters that differ	sed -i '\$s/^/1/' tests/report.txt; sed -i 's/^K = .*/K = 1.5/' tools/lib/rod.gp	-	2	refresh.sh: tools/lib/rod.gp: K = 1.5, main.cpp: K = $(parameter K)
a program older than main.cpp	sed -i '\$s/^/1/' tests/report.txt; touch main.cpp	-	2	refresh.sh: build/heat is older than main.cpp: build it again
a claim marked but not evaluated	sed -i '/claim:positive/d' tools/figures.gp	-	2	refresh.sh: a marked figure that no refresh can mend: README.md:$(line_of "$readme" '<!--claim:positive-->'): positive is marked, but figures.gp evaluates no claim of that name
a claim evaluated but not marked	sed -i 's/<!--claim:positive-->//' README.md	-	2	refresh.sh: figures.gp evaluates the claim positive, and no document marks it
a claim that no longer holds	sed -i 's/^print "claim:positive holds: .*/print "claim:positive fails: the answer is positive: it is -42"/' tools/figures.gp	--check	1	$claimed
a time step above the limit	sh "\$tools/lib/parameters.sh" . time $step && touch -r "\$heat" main.cpp	--check	0	refresh.sh: time step $step is above this grid's stability limit, $limit
EOF
        )
        k=0
        while IFS=$'\t' read -r name make option status want; do
            k=$((k + 1))
            cp -a "$fixture" "$work/case.$k"
            (cd "$work/case.$k" && tools=$tools heat=$heat sh -c "$make") || fail "$name: the change failed"
            cp -a "$work/case.$k" "$work/case.$k.before"
            [ "$option" != - ] || option=
            # shellcheck disable=SC2086 # no option, or one word
            started "$work/case.$k" "$work/case.$k" tools/refresh.sh $option
        done <<<"$cases"
        # A claim that no longer holds still lets the refresh bring every figure up to date.
        cp -a "$fixture" "$work/claim"
        sed -i 's/^print "claim:positive holds: .*/print "claim:positive fails: the answer is positive: it is -42"/; s/^print "answer 42"$/print "answer 43"/' \
            "$work/claim/tools/figures.gp"
        started "$work/claim" "$work/claim" tools/refresh.sh
    }
    # The refusals below run meanwhile; a refresh mends all the stale places at once.
    launch_refusals
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || fail "refresh.sh failed: $(cat "$work/err")"
    diff -r --exclude=build "$fixture" "$repo" >&2 || fail "the refresh did not restore every byte"
    [ "$(grep -c -v '^refreshed ' "$work/err")" -eq 7 ] || fail "the refresh did not list the 7 places: $(cat "$work/err")"
    sort "$work/out" >"$work/refreshed"
    printf 'refreshed %s\n' README.md docs/dot.png docs/notes.md tests/report.txt | diff - "$work/refreshed" >&2 ||
        fail "the refresh did not say what it replaced"
    (cd "$repo" && tools/refresh.sh) >"$work/out" 2>"$work/err" || fail "a second refresh failed: $(cat "$work/err")"
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "a second refresh: $(cat "$work/out" "$work/err")"
    local option
    for option in --mend -c "--check --check"; do
        status=0
        # shellcheck disable=SC2086 # the options are words of their own
        (cd "$repo" && tools/refresh.sh $option) >"$work/out" 2>"$work/err" || status=$?
        expect_failure_status 2 "the option $option" "$status" \
            "refresh.sh: usage: tools/refresh.sh [--check | --pictures]"
    done

    wait
    k=0
    while IFS=$'\t' read -r name make option status want; do
        k=$((k + 1))
        run=$work/case.$k
        [ "$(cat "$run.status")" -eq "$status" ] || fail "$name: status $(cat "$run.status"), not $status: $(cat "$run.err")"
        [ "$(cat "$run.err")" = "$want" ] || fail "$name: standard error holds \"$(cat "$run.err")\", not \"$want\""
        [ ! -s "$run.out" ] || fail "$name: printed $(cat "$run.out")"
        diff -r --exclude=build "$run.before" "$run" >&2 || fail "$name: a file changed"
    done <<<"$cases"
    [ "$(cat "$work/claim.status")" -eq 1 ] || fail "a claim that no longer holds: the refresh ended with status $(cat "$work/claim.status")"
    [ "$(tail -n 1 "$work/claim.err")" = "$claimed" ] || fail "a claim that no longer holds: $(cat "$work/claim.err")"
    grep -q '43<!--answer-->' "$work/claim/README.md" || fail "a claim that no longer holds stopped the refresh"
    [ "$(grep -c 'no longer holds' "$work/claim.err")" -eq 1 ] || fail "\"no longer holds\" in another line"
    echo "every stale place listed and mended"
}

# expect_failure_status WANT NAME STATUS LINE: as expect_failure, for a status other than 1.
expect_failure_status() {
    [ "$3" -eq "$1" ] || fail "$2: exit status $3, not $1: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$2: something on standard output: $(head -c 200 "$work/out")"
    [ "$(cat "$work/err")" = "$4" ] || fail "$2: standard error holds \"$(cat "$work/err")\", not \"$4\""
}

run_case
