#!/bin/sh
# The file side of the drawing scripts' pictures, for picture_open.gp beside this file:
#     sh picture.sh check PICTURE SCRIPT
# prints why PICTURE cannot be drawn, if it cannot, and nothing otherwise;
#     sh picture.sh keep PICTURE SCRIPT <PNG
# writes the PNG on standard input under a temporary name beside PICTURE and moves it into place
# only once it is whole, ending with the PNG's end chunk (IEND). Otherwise it removes it and, but
# for an empty input (gnuplot failed and has said why), says why in one line on standard error
# that starts with "SCRIPT: ". It always reads its input to the end, so that gnuplot is never left
# writing to no one.
mode=$1 picture=$2 script=$3
folder=$(dirname -- "$picture")

if [ "$mode" = check ]; then
    if [ ! -d "$folder" ]; then
        echo "there is no folder $folder"
    elif [ -e "$picture" ] && [ ! -f "$picture" ]; then
        echo "$picture is not a regular file"
    fi
    exit 0
fi

fail() {
    echo "$script: $*" >&2
    rm -f -- "$temporary"
    cat >/dev/null
    exit 1
}

temporary=
temporary=$(mktemp -- "$folder/.$(basename -- "$picture").XXXXXX" 2>/dev/null) ||
    fail "cannot create a file in $folder for $picture"
trap 'rm -f -- "$temporary"; exit 1' HUP INT TERM
cat >"$temporary" 2>/dev/null || fail "the picture could not be written in full to $picture"
if [ ! -s "$temporary" ]; then
    rm -f -- "$temporary"
    exit 1
fi
end=$(tail -c 12 "$temporary" | od -An -tx1 | tr -d ' \n')
[ "$end" = 0000000049454e44ae426082 ] || fail "the drawing of $picture was cut short"
# mktemp makes the file readable by its owner only; a picture gets what the umask gives.
chmod "$(printf %o $((0666 & ~0$(umask))))" "$temporary" && mv -f -- "$temporary" "$picture" ||
    fail "the picture could not be moved into place at $picture"
