#!/bin/sh
# The one reader and writer of the program's parameters, for CMake, the tests and CI:
#     sh tests/parameters.sh SOURCE
# prints each parameter of SOURCE/main.cpp as `NAME VALUE`, the number of steps, the count of the
# main loop, as `steps`, and fails unless all nine are there once each;
#     sh tests/parameters.sh SOURCE NAME VALUE [NAME VALUE ...]
# sets each in both places that hold it, SOURCE/main.cpp and SOURCE/tools/lib/rod.gp, where N is
# `nodes`, time is `time_step` and steps is `steps`; it fails unless each edit changes exactly one
# line of each file.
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

# changed FILE SED: FILE edited by SED, which must change exactly one line.
changed() {
    before=$(mktemp)
    cp "$1" "$before"
    sed -i "$2" "$1"
    [ "$(diff "$before" "$1" | grep -c '^>')" -eq 1 ] || {
        cp "$before" "$1"
        rm -f "$before"
        fail "$1: \"$2\" did not change exactly one line"
    }
    rm -f "$before"
}

while [ $# -ge 2 ]; do
    name=$1 value=$2
    shift 2
    case $name in
    steps)
        changed "$program" "s/step < [0-9]*;/step < $value;/"
        changed "$scripts" "s/^steps = .*/steps = $value/"
        ;;
    Tmin | Tmax | Tstart | N | L | C | K | time)
        # A double is written as one in both files, so that gnuplot never divides whole numbers.
        real=$value
        case $value in
        *[.eE]*) ;;
        *) real=$value.0 ;;
        esac
        case $name in
        Tstart | L | C | K) changed "$program" "s/^double $name = [^;]*;/double $name = $real;/" ;;
        *) changed "$program" "s/^\(\(const \)\{0,1\}int $name = \)[^;]*;/\1$value;/" ;;
        esac
        case $name in
        N) changed "$scripts" "s/^nodes = .*/nodes = $value/" ;;
        time) changed "$scripts" "s/^time_step = .*/time_step = $real/" ;;
        *) changed "$scripts" "s/^$name = .*/$name = $real/" ;;
        esac
        ;;
    *) fail "no parameter $name" ;;
    esac
done
[ $# -eq 0 ] || fail "a parameter without its value: $1"
