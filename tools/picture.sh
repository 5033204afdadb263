#!/bin/sh
# The file side of the drawing scripts' pictures, for picture_open.gp and picture_close.gp beside
# this file. Each mode that fails says why in one line on standard error that starts with
# "SCRIPT: " and exits 1.
#
#     sh picture.sh open PICTURE SCRIPT
# checks that PICTURE can be drawn: its folder exists, and the path is absent or a regular file,
# not a symbolic link. It then makes a folder of its own beside PICTURE, which no other user may
# enter, and in it the empty file picture.png, and prints the folder's path.
#     sh picture.sh write FOLDER PICTURE SCRIPT <PNG
# writes the PNG on standard input to that file. Once the input ends, it moves the PNG into
# place at PICTURE only if the drawing script has given the go-ahead and the PNG is whole, ending
# with its end chunk (IEND); in every case it then removes the folder. Run in a session of its
# own, it outlives a drawing script that is interrupted or killed, and still cleans up.
#     sh picture.sh started FOLDER
# prints "yes" once the writer has started in its session, where it can clean up on its own.
#     sh picture.sh go FOLDER
# gives the go-ahead: the drawing script has reached its last line.
#     sh picture.sh placed PICTURE INODE
# prints "yes" if PICTURE is now the regular file of that inode, the one the picture was written to.
mode=$1

# why PICTURE: why PICTURE cannot be drawn to, if it cannot.
why() {
    if [ -L "$1" ]; then
        echo "$1 is a symbolic link"
    elif [ -e "$1" ] && [ ! -f "$1" ]; then
        echo "$1 is not a regular file"
    fi
}

# inode FILE: the number of the file at that path itself, not the one a symbolic link names.
inode() {
    set -f
    set -- $(ls -di -- "$1" 2>/dev/null)
    echo "${1:-}"
}

# holds PICTURE INODE: whether PICTURE is the regular file of that inode, itself no link.
holds() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ "$(inode "$1")" = "$2" ]
}

case $mode in
open)
    picture=$2 script=$3
    folder=$(dirname -- "$picture")
    if [ ! -d "$folder" ]; then
        echo "$script: cannot draw $picture: there is no folder $folder" >&2
        exit 1
    fi
    problem=$(why "$picture")
    if [ -n "$problem" ]; then
        echo "$script: cannot draw $picture: $problem" >&2
        exit 1
    fi
    # mktemp makes the folder with mode 0700 under a name that nobody can have taken first. The
    # picture's file is made there at once, so that its inode is known from the start.
    drawing=$(mktemp -d -- "$folder/.picture.XXXXXXXX" 2>/dev/null) &&
        : >"$drawing/picture.png" || {
        [ -z "$drawing" ] || rm -rf -- "$drawing"
        echo "$script: cannot draw $picture: cannot create a file in $folder" >&2
        exit 1
    }
    printf '%s\n' "$drawing"
    exit 0
    ;;
go)
    : >"$2/go"
    exit
    ;;
started)
    # Waits until the writer of FOLDER has left this process group and can clean up on its own.
    tries=0
    while [ ! -e "$2/writing" ] && [ "$tries" -lt 3000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    [ -e "$2/writing" ] && echo yes
    exit 0
    ;;
placed)
    if holds "$2" "$3"; then
        echo yes
    fi
    exit 0
    ;;
write) ;;
*)
    echo "picture.sh: no mode $mode" >&2
    exit 1
    ;;
esac

folder=$2 picture=$3 script=$4
temporary=$folder/picture.png
fail() {
    echo "$script: $*" >&2
    rm -rf -- "$folder"
    exit 1
}
copier=
trap '[ -z "$copier" ] || kill "$copier" 2>/dev/null
    fail "the draw of $picture was interrupted: nothing was replaced"' HUP INT TERM
: >"$folder/writing"
# The file was made with the mode the umask gives, a picture's final mode, in a folder that no
# other user can enter: nobody can swap it for another file while it is written. The copy runs in
# the background, since the shell acts on a signal only once a command in the foreground has
# ended, and that one would be waiting for gnuplot.
exec 3<&0
cat <&3 >"$temporary" 2>/dev/null &
copier=$!
wait "$copier" || {
    cat >/dev/null
    fail "the picture could not be written in full to $picture"
}
copier=
[ -e "$folder/go" ] || fail "the draw of $picture stopped before its end: nothing was replaced"
end=$(tail -c 12 -- "$temporary" | od -An -tx1 | tr -d ' \n')
[ "$end" = 0000000049454e44ae426082 ] || fail "the drawing of $picture was cut short"
problem=$(why "$picture")
[ -z "$problem" ] || fail "cannot draw $picture: $problem"
written=$(inode "$temporary")
# -T: whatever appears at the path meanwhile, the picture never moves into a folder through it.
mv -f -T -- "$temporary" "$picture" 2>/dev/null ||
    fail "the picture could not be moved into place at $picture"
holds "$picture" "$written" ||
    fail "$picture was replaced by another file as the picture was moved into place"
rm -rf -- "$folder"
