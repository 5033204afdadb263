#!/usr/bin/env bash
# The tables of the study, and the report that the scheme's closed form prints, against
# computations of the tests' own. Run as tests/lib.sh says.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# The tables of the study, whatever the parameters, against computations made here from main.cpp's
# parameters: the scheme time-stepped in awk, which also prints the stored report digit for
# digit, and the tests' own exact series, exact.awk; and the grid's stability limit from its
# modes, which the table must give rounded down.
tables() {
    local p
    declare -A p
    while read -r name value; do
        p[$name]=$value
    done < <(parameters "$source")
    local rod=("${p[N]}" "${p[L]}" "${p[C]}" "${p[K]}" "${p[time]}" "${p[Tmin]}" "${p[Tmax]}" "${p[Tstart]}")
    # The four tables, printed by their scripts meanwhile; table NAME waits for one, as NAME.md.
    started "$work/accuracy" "$source" sh -c '"$1" | gnuplot tools/accuracy_table.gp' sh "$heat"
    local name
    for name in peaks refinement limit; do
        started "$work/$name" "$source" gnuplot "tools/${name}_table.gp"
    done
    table() {
        finished "$work/$1"
        [ "$(cat "$work/$1.status")" = 0 ] || fail "${1}_table.gp failed: $(cat "$work/$1.err")"
        cp "$work/$1.out" "$work/$1.md"
    }
    stepped "${rod[@]}" "${p[steps]}" >"$work/stepped.txt"
    awk '{ for (i = 1; i <= NF; i++) printf "%g ", $i; print "" }' "$work/stepped.txt" |
        cmp - "$tests/report.txt" >&2 || fail "the scheme stepped here does not print tests/report.txt"

    # The heat equation at each node of each grid that is checked, at the times asked for, as
    # `grid node time value` lines: grid 0 the rod at every step, grids 1 to 3 the refined ones
    # at the last step's time.
    cat >"$work/exact_at.awk" <<'EOF'
BEGIN {
    rod()
    for (s = 1; s <= steps; s++)
        for (i = 1; i <= interior; i++) printf "0 %d %d %.17g\n", i, s, exact(i * L, s * dt)
    for (k = 1; k <= 3; k++)
        for (i = 1; i <= M * 2 ^ k - 1; i++)
            printf "%d %d %d %.17g\n", k, i, steps, exact(i * L / 2 ^ k, steps * dt)
}
EOF
    awk -v N="${p[N]}" -v L="${p[L]}" -v C="${p[C]}" -v K="${p[K]}" -v dt="${p[time]}" \
        -v Tmin="${p[Tmin]}" -v Tmax="${p[Tmax]}" -v Tstart="${p[Tstart]}" -v steps="${p[steps]}" \
        -f "$tests/exact.awk" -f "$work/exact_at.awk" >"$work/exact.txt"

    # Accuracy: the report as printed against the heat equation.
    table accuracy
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
            want = sprintf("%d | %g | %.3g | %d", s, s * dt, largest[s], node[s])
            got = sprintf("%d | %s | %s | %s", s, cell[3], cell[4], cell[5])
            if (got != want) { print "accuracy_table.gp: " got ", not " want; bad++ }
            last = s
            rows++
        }
        END {
            if (!ties(largest[last], largest[worst])) {
                print "accuracy_table.gp: its last row is step " last ", not " worst; bad++
            }
            if (rows < 3) { print "accuracy_table.gp: " rows " rows"; bad++ }
            exit bad > 0
        }' "$work/exact.txt" "$tests/report.txt" "$work/accuracy.md" >&2 ||
        fail "the accuracy table is not what the report gives"

    # Peaks: the scheme stepped here against the heat equation, at the four nodes next to each end.
    table peaks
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
            if ($0 != want && !noise) { print "peaks_table.gp: " $0 ", not " want; bad++ }
        }
        END {
            if (k != 2 * ends) { print "peaks_table.gp: " k " rows, not " 2 * ends; bad++ }
            exit bad > 0
        }' "$work/exact.txt" "$work/stepped.txt" "$work/peaks.md" >&2 ||
        fail "the peaks table is not what the scheme gives"

    # Refinement: the first four grids time-stepped here, each with the order observed against the
    # grid before it, or marked unstable where mnoj is above that grid's own limit.
    table refinement
    local k spacing nodes dt count largest previous=-1 unstable
    # grid K: spacing, nodes, time step and steps of refined grid K, in those variables.
    grid() {
        spacing=$(awk -v L="${p[L]}" -v k="$1" 'BEGIN { printf "%.17g", L / 2 ^ k }')
        nodes=$(((p[N] - 1) * 2 ** $1 + 1))
        # mnoj fixed: the time step falls with the spacing squared.
        dt=$(awk -v t="${p[time]}" -v k="$1" 'BEGIN { printf "%.17g", t / 4 ^ k }')
        count=$(awk -v m="$((p[time] * p[steps]))" -v dt="$dt" 'BEGIN { printf "%d", m / dt + 0.5 }')
    }
    # The grids time-stepped at once, the last step of each kept.
    for k in 0 1 2 3; do
        grid "$k"
        (stepped "$nodes" "$spacing" "${p[C]}" "${p[K]}" "$dt" "${p[Tmin]}" "${p[Tmax]}" \
            "${p[Tstart]}" "$count" | tail -n 1 >"$work/grid.$k") &
    done
    wait
    for k in 0 1 2 3; do
        grid "$k"
        unstable=$(awk -v N="$nodes" -v L="${p[L]}" -v C="${p[C]}" -v K="${p[K]}" -v t="${p[time]}" '
            BEGIN { pi = atan2(0, -1); M = N - 1
                print (t * K / (C * L * L) > 1 / (2 * cos(pi / (2 * M)) ^ 2)) ? "yes" : "no" }')
        if [ "$unstable" = yes ]; then
            largest=unstable
        else
            largest=$(awk -v k=$k -v count="$count" '
                FILENAME == ARGV[1] {
                    if (k == 0 && $1 == 0 && $3 == count) equation[$2] = $4
                    if (k > 0 && $1 == k) equation[$2] = $4
                    next
                }
                {
                    for (i = 1; i <= NF; i++) {
                        d = $i - equation[i]; d = d < 0 ? -d : d
                        if (d > largest) largest = d
                    }
                }
                END { printf "%.17g", largest }' "$work/exact.txt" "$work/grid.$k")
        fi
        awk -v k=$k -v spacing="$spacing" -v nodes="$nodes" -v dt="$dt" -v count="$count" \
            -v largest="$largest" -v previous="$previous" '
            /^\| [0-9]/ && ++row == k + 1 {
                found = 1
                split($0, cell, / *\| */)
                got = cell[2] " | " cell[3] " | " cell[4] " | " cell[5] " | " cell[6] " | " cell[7]
                stable = largest != "unstable"
                ordered = k > 0 && stable && previous != "unstable" && previous > 0
                order = ordered ? sprintf("%.2f", log(previous / largest) / log(2)) : "-"
                want = sprintf("%g | %d | %g | %d | %s | %s", spacing, nodes, dt, count,
                    stable ? sprintf("%.3g", largest) : "unstable", order)
                if (got != want) { print "refinement_table.gp: " got ", not " want; exit 1 }
            }
            END { if (!found) { print "refinement_table.gp: no row " k + 1; exit 1 } }' \
            "$work/refinement.md" >&2 || fail "the refinement table is not what the grids give"
        previous=$largest
    done

    # Stability: the limit of every mode's factor, rounded down, never up.
    table limit
    cp "$work/limit.md" "$work/stability.md"
    awk -v N="${p[N]}" -v L="${p[L]}" -v C="${p[C]}" -v K="${p[K]}" -v t="${p[time]}" '
        function down(v, shown) { return shown <= v && v - shown < 10 ^ (int(log(v) / log(10)) - 5) }
        BEGIN {
            M = N - 1; pi = atan2(0, -1); largest = 0
            for (j = 1; j < M; j++) { s = sin(j * pi / (2 * M)) ^ 2; if (s > largest) largest = s }
            limit = 1 / (2 * largest)
        }
        /^\| the program / { split($0, cell, / *\| */)
            if (cell[3] != sprintf("%g", t * K / (C * L * L)) || cell[4] != sprintf("%g", t)) {
                print "limit_table.gp: " $0; bad++
            } }
        # The weights of the update, r, 1 - 2 r and r, are all non-negative up to r = 1/2.
        /^\| all weights non-negative/ { split($0, cell, / *\| */); half = 1
            if (cell[3] != "0.5" || cell[4] != sprintf("%g", 0.5 * C * L * L / K)) {
                print "limit_table.gp: " $0; bad++
            } }
        /^\| this grid/ { split($0, cell, / *\| */); found = 1
            if (!down(limit, cell[3] + 0) || !down(limit * C * L * L / K, cell[4] + 0)) {
                print "limit_table.gp: " cell[3] " and " cell[4] " are not the limit " limit " rounded down"; bad++
            } }
        END { if (!found || !half) { print "limit_table.gp: a row missing"; bad++ }; exit bad > 0 }' \
        "$work/stability.md" >&2 || fail "the stability table is not the grid's limit"
    echo "every table agrees with the computations made here"
}

# The scheme's closed form, which does no time stepping, prints the program's report byte for
# byte, the stored one too.
closed_form() {
    gnuplot "$tools/closed_form_report.gp" >"$work/closed.txt" || fail "closed_form_report.gp failed"
    cmp "$work/closed.txt" "$report" >&2 || fail "the closed form is not the program's report"
    cmp "$work/closed.txt" "$tests/report.txt" >&2 || fail "the closed form is not tests/report.txt"
    echo "$(wc -l <"$report") lines, the same"
}

# Every figure that tools/figures.gp prints, against tests/figures.awk, which computes each
# without tools/: from the parameters, the stored report, the scheme time-stepped by stepped.awk
# and its closed form and the exact series summed there. The steps at which the scheme comes
# within 10 and 1 of the straight line are found here by time stepping, as far as it takes.
figures() {
    local p name value
    declare -A p
    while read -r name value; do
        p[$name]=$value
    done < <(parameters "$source")
    local rod=("${p[N]}" "${p[L]}" "${p[C]}" "${p[K]}")
    local ends=("${p[Tmin]}" "${p[Tmax]}" "${p[Tstart]}")
    # The figures printed meanwhile.
    started "$work/figures" "$source" gnuplot tools/figures.gp
    stepped "${rod[@]}" "${p[time]}" "${ends[@]}" "${p[steps]}" >"$work/stepped.txt"
    # first_within TOLERANCE: the first step at which every interior node is within TOLERANCE of
    # the straight line, stepping twice as far each time it is not yet found.
    first_within() {
        local count=1024 found=
        while [ -z "$found" ]; do
            found=$(stepped "${rod[@]}" "${p[time]}" "${ends[@]}" "$count" |
                awk -v N="${p[N]}" -v Tmin="${p[Tmin]}" -v Tmax="${p[Tmax]}" -v within="$1" '{
                    far = 0
                    for (i = 1; i <= NF; i++) {
                        d = $i - (Tmin + (Tmax - Tmin) * i / (N - 1)); d = d < 0 ? -d : d
                        if (d > far) far = d
                    }
                    if (far < within) { print NR; exit }
                }')
            count=$((count * 2))
            [ "$count" -le 16777216 ] || fail "the scheme is not within $1 of the line after $count steps"
        done
        echo "$found"
    }
    local within_10 within_1 above after outside
    within_10=$(first_within 10)
    within_1=$(first_within 1)
    wait
    [ "$(cat "$work/figures.status")" -eq 0 ] || fail "figures.gp failed: $(cat "$work/figures.err")"
    cp "$work/figures.out" "$work/figures.txt"
    above=$(sed -n 's/^above_limit //p' "$work/figures.txt")
    after=$(sed -n 's/^stability_after //p' "$work/figures.txt")
    outside=$(stepped "${rod[@]}" "$above" "${ends[@]}" "$after" | tail -n 1 |
        awk -v low="${p[Tmin]}" -v high="${p[Tmax]}" '{ for (i = 1; i <= NF; i++) n += $i < low || $i > high }
            END { print n + 0 }')
    awk -v N="${p[N]}" -v L="${p[L]}" -v C="${p[C]}" -v K="${p[K]}" -v dt="${p[time]}" \
        -v Tmin="${p[Tmin]}" -v Tmax="${p[Tmax]}" -v Tstart="${p[Tstart]}" -v steps="${p[steps]}" \
        -v within_10="$within_10" -v within_1="$within_1" -v outside="$outside" \
        -f "$tests/exact.awk" -f "$tests/figures.awk" "$work/figures.txt" "$tests/report.txt" \
        "$work/stepped.txt" >&2 ||
        fail "figures.gp prints figures that are not what they should be, above"
    echo "$(grep -c -v '^claim:' "$work/figures.txt") figures agree with the test's own computations"
}

run_case
