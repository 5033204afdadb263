#!/usr/bin/env bash
# Draws the picture the way the README shows, from the program's real report, and checks that a
# PNG of the size the script asks for comes out. Exits 77 (skipped) when gnuplot is not installed.
set -euo pipefail
heat=$1 script=$2 work=$3

if ! command -v gnuplot >/dev/null; then
    echo "gnuplot is not installed"
    exit 77
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work"
png=$work/temperature.png
"$heat" | gnuplot "$script" >"$png" 2>"$work/gnuplot.err" || fail "the pipeline failed: $(cat "$work/gnuplot.err")"
[ ! -s "$work/gnuplot.err" ] || fail "gnuplot complained: $(cat "$work/gnuplot.err")"

read -r -a signature <<<"$(od -An -tx1 -N8 "$png")"
[ "${signature[*]:-}" = "89 50 4e 47 0d 0a 1a 0a" ] || fail "not a PNG: ${signature[*]:-empty}"
# The IHDR chunk follows the signature: width and height as big-endian 32-bit numbers.
read -r -a size <<<"$(od -An -tu1 -j16 -N8 "$png")"
width=$(((size[0] << 24) + (size[1] << 16) + (size[2] << 8) + size[3]))
height=$(((size[4] << 24) + (size[5] << 16) + (size[6] << 8) + size[7]))
[ "${width}x$height" = 1000x1000 ] || fail "the picture is ${width}x$height, not 1000x1000"

# Without a report there is nothing to draw: the script must say so and fail.
if gnuplot "$script" </dev/null >"$work/empty.png" 2>"$work/empty.err"; then
    fail "an empty report was drawn"
fi
grep -q "no report on standard input" "$work/empty.err" || fail "no message for an empty report"
[ ! -s "$work/empty.png" ] || fail "an empty report still gave a picture"
echo "a ${width}x$height PNG"
