#!/bin/sh
# The one reader and writer of the program's parameters, for CMake, the tests, CI and refresh.sh:
#     sh tools/lib/parameters.sh SOURCE
# prints each parameter of SOURCE/main.cpp as `NAME VALUE`, the number of steps, the count of the
# main loop, as `steps`, and fails unless all nine are there once each;
#     sh tools/lib/parameters.sh SOURCE --agree
# fails unless SOURCE/tools/lib/rod.gp, as gnuplot reads it, holds the same values, naming each
# that differs in one line, as "tools/lib/rod.gp: K = 0.0093, main.cpp: K = 0.0092";
#     sh tools/lib/parameters.sh SOURCE NAME VALUE [NAME VALUE ...]
# sets each in both places that hold it, SOURCE/main.cpp and SOURCE/tools/lib/rod.gp, where N is
# `nodes`, time is `time_step` and steps is `steps`; each edit fails unless exactly one line of
# each file holds that parameter.
set -eu
source=$1
shift
program=$source/main.cpp
scripts=$source/tools/lib/rod.gp
names="Tmin Tmax Tstart N L C K time steps"

fail() {
    echo "parameters.sh: $*" >&2
    exit 1
}

read_all() {
    sed -n 's/^ *\(const \)\{0,1\}\(int\|double\) \(Tmin\|Tmax\|Tstart\|N\|L\|C\|K\|time\) = \([^;]*\);.*/\3 \4/p
        s/.*step < \([0-9]*\);.*/steps \1/p' "$program"
}

if [ $# -eq 0 ]; then
    found=$(read_all)
    for name in $names; do
        [ "$(printf '%s\n' "$found" | grep -c "^$name ")" -eq 1 ] ||
            fail "main.cpp holds $name $(printf '%s\n' "$found" | grep -c "^$name ") times, not once"
    done
    printf '%s\n' "$found"
    exit 0
fi

if [ "$*" = --agree ]; then
    program_values=$(sh "$0" "$source") || exit 1
    scripts_values=$(cd "$source/tools" && gnuplot 2>/dev/null <<'EOF'
caller = "./parameters.gp"
load "./lib/rod.gp"
set print "-"
print sprintf("Tmin %.15g\nTmax %.15g\nTstart %.15g\nN %.15g\nL %.15g\nC %.15g\nK %.15g", \
    Tmin, Tmax, Tstart, nodes, L, C, K)
print sprintf("time %.15g\nsteps %.15g", time_step, steps)
EOF
    ) ||
        fail "tools/lib/rod.gp cannot be read"
    printf '%s\n' "$program_values" | awk -v scripts="$scripts_values" '
        BEGIN { n = split(scripts, line, "\n"); for (k = 1; k <= n; k++) { split(line[k], f, " "); gp[f[1]] = f[2] } }
        !($1 in gp) || gp[$1] + 0 != $2 + 0 {
            printf "tools/lib/rod.gp: %s = %s, main.cpp: %s = %s\n", $1, gp[$1], $1, $2 > "/dev/stderr"
            wrong++
        }
        END { exit wrong > 0 }'
    exit
fi

# changed FILE PATTERN REPLACEMENT: FILE with the one line that matches PATTERN (sed's s command)
# edited; it fails, changing nothing, unless exactly one line matches.
changed() {
    [ "$(grep -c -- "$2" "$1")" -eq 1 ] || fail "$1: not exactly one line holds \"$2\""
    sed -i "s/$2/$3/" "$1"
}

while [ $# -ge 2 ]; do
    name=$1 value=$2
    shift 2
    case $name in
    steps)
        changed "$program" "step < [0-9]*;" "step < $value;"
        changed "$scripts" "^steps = .*" "steps = $value"
        ;;
    Tmin | Tmax | Tstart | N | L | C | K | time)
        # A double is written as one in both files, so that gnuplot never divides whole numbers.
        real=$value
        case $value in
        *[.eE]*) ;;
        *) real=$value.0 ;;
        esac
        case $name in
        Tstart | L | C | K) changed "$program" "^double $name = [^;]*;" "double $name = $real;" ;;
        *) changed "$program" "^\(\(const \)\{0,1\}int $name = \)[^;]*;" "\1$value;" ;;
        esac
        case $name in
        N) changed "$scripts" "^nodes = .*" "nodes = $value" ;;
        time) changed "$scripts" "^time_step = .*" "time_step = $real" ;;
        *) changed "$scripts" "^$name = .*" "$name = $real" ;;
        esac
        ;;
    *) fail "no parameter $name" ;;
    esac
done
[ $# -eq 0 ] || fail "a parameter without its value: $1"
