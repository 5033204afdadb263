#!/bin/sh
# Draws a picture with one of the drawing scripts beside this file, and puts it in place only once
# it is whole:
#     ./build/heat | tools/picture.sh tools/temperature.gp build/temperature.png
#     tools/picture.sh tools/stability.gp build/stability.png
# The script draws into a folder of this command's own beside the picture, which no other user may
# enter, and the PNG is moved to the path named only if the script succeeded and the PNG ends with
# its end chunk. A refused input, a failed draw, a full disk or an interrupt (INT, TERM, HUP)
# leaves an earlier picture as it was and removes the folder; only SIGKILL can leave the folder
# behind. A path that is a symbolic link, or anything but a regular file, is refused. Every failure
# gives one line on standard error and a non-zero status.

usage="usage: tools/picture.sh SCRIPT.gp PICTURE.png"
# Set before the first message: a message that cannot be written must not end this script early.
trap '' PIPE

say() {
    printf '%s\n' "$*" >&2 2>/dev/null
}
fail() {
    say "picture.sh: $*"
    exit 1
}

[ $# -eq 2 ] || fail "$usage"
script=$1 picture=$2
name=${script##*/}
[ -f "$script" ] || fail "there is no drawing script $script"
command -v gnuplot >/dev/null 2>&1 || fail "gnuplot is needed, and it is not installed"

# why: why the picture's path cannot be drawn to, if it cannot.
why() {
    if [ -L "$picture" ]; then
        echo "$picture is a symbolic link"
    elif [ -e "$picture" ] && [ ! -f "$picture" ]; then
        echo "$picture is not a regular file"
    fi
}

folder=$(dirname -- "$picture")
[ -d "$folder" ] || fail "cannot draw $picture: there is no folder $folder"
problem=$(why)
[ -z "$problem" ] || fail "cannot draw $picture: $problem"

# mktemp names the folder so that nobody can have taken the name first; made with mode 0700 whatever
# the umask, so that only its owner may enter it and write in it. The picture in it gets the mode
# that the umask gives, and keeps it when it is moved.
private=$( (umask 077 && mktemp -d -- "$folder/.picture.XXXXXXXX") 2>/dev/null) ||
    fail "cannot draw $picture: cannot create a folder in $folder"
drawer=
trap 'rm -rf -- "$private"' EXIT
# stop SIGNAL STATUS: an interrupt stops the draw, replaces nothing and leaves nothing behind. An
# interrupt ends this script through the same signal, so that a calling script stops as well.
stop() {
    [ -z "$drawer" ] || kill -TERM "$drawer" 2>/dev/null
    rm -rf -- "$private"
    trap - EXIT
    say "picture.sh: the draw of $picture was interrupted: nothing was replaced"
    if [ "$1" = INT ]; then
        trap - INT
        kill -INT $$
    fi
    exit "$2"
}
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM
trap 'stop HUP 129' HUP
# A file-size limit makes the writes fail instead of ending gnuplot, and the PNG's end is checked.
trap '' XFSZ

# gnuplot runs in the background, so that a signal reaches this script's trap at once rather than
# once gnuplot has ended; its standard input is this script's own. What gnuplot says is kept: the
# one line it ends with is passed on, or nothing if the draw succeeds.
exec 3<&0
gnuplot -c "$script" "$private/picture.png" <&3 >/dev/null 2>"$private/said" 3<&- &
drawer=$!
status=0
wait "$drawer" || status=$?
drawer=
if [ "$status" -ne 0 ]; then
    last=$(grep . "$private/said" 2>/dev/null | tail -n 1)
    case $last in
    "$name: "*) say "$last" ;;
    *) say "picture.sh: $script failed${last:+: $last}" ;;
    esac
    exit 1
fi
end=$(tail -c 12 -- "$private/picture.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')
[ "$end" = 0000000049454e44ae426082 ] ||
    fail "the picture could not be written in full to $picture"
problem=$(why)
[ -z "$problem" ] || fail "cannot draw $picture: $problem"
# Once the picture is moving into place, an interrupt can no longer stop it, and is not told as if
# it had. -T: whatever appears at the path meanwhile, the picture never moves into a folder there.
trap '' INT TERM HUP
mv -f -T -- "$private/picture.png" "$picture" 2>/dev/null ||
    fail "the picture could not be moved into place at $picture"
