# shellcheck shell=bash
# The helpers that the script tests share, sourced by each of them, which is run as
#     bash tests/SUBJECT.sh CASE HEAT SOURCE BASE
# with HEAT the program and SOURCE the top of the repository. Each run works in a new folder under
# BASE, removed at its end, so that runs at the same time never share one, and finds the program's
# report in $report. A run exits 77 (skipped) without gnuplot.
set -euo pipefail
case=$1 heat=$2 source=$3 base=$4
tools=$source/tools
tests=$source/tests
# A small drawing script of the tests' own, for what the picture command does with any picture.
# shellcheck disable=SC2034 # for the test files that source this one
dot=$tests/fixture/dot.gp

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

# run_case: runs the case named on the command line, one of the functions of the test file.
run_case() {
    declare -F "$case" >/dev/null || fail "no case $case"
    "$case"
}

# rows: the rows of a case table on standard input, a here-document of fields separated by tabs,
# with its comment lines (starting with #) and blank lines left out.
rows() {
    grep -v -e '^#' -e '^$'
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
    sh "$tools/lib/parameters.sh" "$1" || fail "the parameters of $1/main.cpp cannot be read"
}

# parameter NAME: the value of one of main.cpp's parameters.
parameter() {
    parameters "$source" | sed -n "s/^$1 //p"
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

# expect_picture PICTURE SCRIPT: PICTURE is a whole PNG of the size that the drawing script SCRIPT,
# a path, asks its terminal for, and its folder holds nothing else that the draw left behind.
expect_picture() {
    local size
    size=$(sed -n 's/^set terminal pngcairo size \([0-9]*\),\([0-9]*\)\( .*\)\{0,1\}$/\1x\2/p' "$2")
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

# gnuplot_string TEXT: TEXT as a gnuplot string in double quotes, whatever it holds.
gnuplot_string() {
    local text=${1//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
}

# stepped N L C K TIME TMIN TMAX TSTART STEPS: the scheme time-stepped here, by stepped.awk, one
# line a step of the interior values to 17 digits.
stepped() {
    awk -v N="$1" -v L="$2" -v C="$3" -v K="$4" -v dt="$5" -v Tmin="$6" -v Tmax="$7" \
        -v Tstart="$8" -v steps="$9" -f "$tests/stepped.awk"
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

# repository FOLDER: a copy of the repository's documents and stored report in FOLDER, with the
# program in build/ and the scripts in tools/, as refresh.sh and the documents' commands need.
repository() {
    mkdir -p "$1/build" "$1/tests" "$1/docs"
    ln -s "$heat" "$1/build/heat"
    cp -R "$tools" "$1/tools"
    cp "$source/README.md" "$1/"
    cp "$source"/docs/*.md "$source"/docs/*.png "$1/docs/"
    cp "$tests/report.txt" "$1/tests/"
    cp -p "$source/main.cpp" "$1/"
}

# fixture_repository FOLDER: a small repository of the tests' own in FOLDER, for what
# tools/refresh.sh does whatever the documents say: the documents of tests/fixture/, which show
# figures, commands, a table, a picture and a refusal that follow from no parameter, the
# fixture's figures.gp and drawing scripts among the real scripts in tools/, the program in
# build/, and the stored report. Its picture is drawn here, so that the fixture is up to date.
fixture_repository() {
    mkdir -p "$1/build" "$1/tests" "$1/docs" "$1/tools"
    ln -s "$heat" "$1/build/heat"
    cp -R "$tools/lib" "$tools/picture.sh" "$tools/refresh.sh" "$1/tools/"
    cp "$tests/fixture/figures.gp" "$tests/fixture/dot.gp" "$tests/fixture/refusing.gp" "$1/tools/"
    cp "$tests/fixture/README.md" "$1/"
    cp "$tests/fixture/notes.md" "$1/docs/"
    cp "$tests/report.txt" "$1/tests/"
    cp -p "$source/main.cpp" "$1/"
    (cd "$1" && tools/picture.sh tools/dot.gp docs/dot.png) || fail "the fixture's picture was not drawn"
}

# started RUN FOLDER COMMAND...: COMMAND run in FOLDER in the background, its output in RUN.out
# and RUN.err and its exit status in RUN.status, so that cases that take a while run at once;
# `wait` waits for them all.
started() {
    local run=$1 folder=$2
    shift 2
    (
        status=0
        cd "$folder" && "$@" >"$run.out" 2>"$run.err" || status=$?
        echo "$status" >"$run.status"
    ) &
}

# finished RUN: waits, for as long as a test may take, until the command started as RUN has ended.
finished() {
    local tries
    for ((tries = 0; tries < 30000; tries++)); do
        [ ! -e "$1.status" ] || return 0
        sleep 0.01
    done
    fail "$1 did not end"
}
