#!/bin/sh
# Makes Tessaline's per-user data folder from a shipped data set the first time, and prints its
# path on standard output. Used by ./run in a checkout and by the installed `tessaline` launcher,
# so that both make the same folder the same way.
#
#   make_data_folder.sh SHIPPED_DIR
#
# The folder is $XDG_DATA_HOME/tessaline, or ~/.local/share/tessaline when XDG_DATA_HOME is unset,
# empty or relative (the XDG base directory rules say to ignore a relative path).
#
# The decimal numbers of the data files are written with the decimal separator of the user's
# locale, as the program reads them. A separator of more than one byte (the program reads only
# one) falls back to '.', the same rule the program applies.
#
# The copy is made in a temporary folder beside the data folder and renamed into place in one
# step that fails when the data folder exists. Two starts at the same moment thus never nest one
# copy in the other: the one that loses the race throws its copy away and uses the winner's.
#
# A data folder that lacks any shipped file (emptied, made by hand, a start killed while restoring
# it, or a data file that a newer Tessaline ships) gets the shipped files it lacks; files that
# exist are never touched, so a chemist's groups and edits stay. Kestra.ini, whose presence the
# program takes for a complete folder, is put in place last.
#
# POSIX sh only: a fresh desktop installation need not have anything else.

set -eu

me=tessaline
say() { printf '%s: %s\n' "$me" "$*" >&2; }

[ "$#" -eq 1 ] || { say "usage: $0 SHIPPED_DIR"; exit 2; }
shipped=$1
here=$(cd "$(dirname "$0")" && pwd)

[ -f "$shipped/Kestra.ini" ] || { say "the shipped data set $shipped has no Kestra.ini"; exit 1; }

case ${XDG_DATA_HOME-} in
    /*) base=$XDG_DATA_HOME ;;
    *)
        case ${HOME-} in
            /*) base=$HOME/.local/share ;;
            *) say "HOME is not an absolute path, so there is no place for the data folder"; exit 1 ;;
        esac ;;
esac
data=$base/tessaline

# One byte or '.'; `locale` reads the same environment the program's C library does.
sep=$(locale decimal_point 2>/dev/null || true)
if [ "$(printf %s "$sep" | wc -c)" -ne 1 ]; then sep=.; fi

tmp=
cleanup() { if [ -n "$tmp" ]; then rm -rf "$tmp"; fi; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The first part of a path that exists but is no folder (a file where a folder must go), if any.
not_a_folder() {
    p=$1
    while [ -n "$p" ] && [ "$p" != / ] && [ "$p" != . ]; do
        if { [ -e "$p" ] || [ -L "$p" ]; } && [ ! -d "$p" ]; then
            printf '%s' "$p"
            return
        fi
        p=$(dirname "$p")
    done
}

# The folder the data folder goes in, or a message that names what is in the way and what to do.
make_base() {
    [ -d "$base" ] && return
    blocker=$(not_a_folder "$base")
    if [ -n "$blocker" ]; then
        if [ "$base" = "${XDG_DATA_HOME-}" ]; then
            say "XDG_DATA_HOME is $XDG_DATA_HOME, but $blocker is a file, not a folder, so the data folder $data cannot be made there. Point XDG_DATA_HOME at a folder (or unset it to use ~/.local/share), or move $blocker away, and start Tessaline again."
        else
            say "$blocker is a file, not a folder, so the data folder $data cannot be made there. Move $blocker away and start Tessaline again."
        fi
        exit 1
    fi
    if ! why=$(mkdir -p "$base" 2>&1); then
        say "cannot make the folder $base for the data folder ($why). Make it by hand, or point XDG_DATA_HOME at a folder you may write, and start Tessaline again."
        exit 1
    fi
}

# A complete localized copy of the shipped set in a fresh folder beside the data folder, on the
# same file system, so that renaming or linking it in is one atomic step.
make_copy() {
    make_base
    tmp=$(mktemp -d "$data.new.XXXXXX")
    sh "$here/localize_datafiles.sh" "$shipped" "$tmp" "$sep"
}

# Copies left by a start that was killed half-way; a live one takes seconds, not ten minutes.
if [ -d "$base" ]; then
    find "$base" -maxdepth 1 -type d -name 'tessaline.new.*' -mmin +10 -exec rm -rf {} + 2>/dev/null || true
fi

if [ ! -e "$data" ] && [ ! -L "$data" ]; then
    make_copy
    chmod 755 "$tmp"
    # -T: rename onto the path itself, never into a folder that appeared there meanwhile; the
    # rename fails when another start has put its complete folder there first.
    if mv -T "$tmp" "$data" 2>/dev/null; then
        tmp=
        say "created the data folder $data"
    fi
fi

if [ ! -d "$data" ]; then
    if [ -e "$data" ] || [ -L "$data" ]; then
        say "$data is not a folder. Move it away (or remove it) and start Tessaline again to get a fresh data folder."
    else
        say "could not create the data folder $data"
    fi
    exit 1
fi

# The shipped files that are not in the folder (a dangling link of the user's counts as there).
lacking() {
    for path in "$shipped"/*; do
        [ -f "$path" ] || continue
        name=${path##*/}
        if [ ! -e "$data/$name" ] && [ ! -L "$data/$name" ]; then printf ' %s' "$name"; fi
    done
}

if [ -n "$(lacking)" ]; then
    [ -n "$tmp" ] || make_copy
    had_config=no
    [ -f "$data/Kestra.ini" ] && had_config=yes
    restored=
    # ln refuses to replace an existing name: a file that appeared meanwhile stays. Each file
    # arrives whole (a second name of a complete copy).
    restore() {
        if [ -f "$tmp/$1" ] && [ ! -e "$data/$1" ] && [ ! -L "$data/$1" ] &&
            ln "$tmp/$1" "$data/$1" 2>/dev/null; then
            restored="$restored $1"
        fi
    }
    for path in "$tmp"/*; do
        name=${path##*/}
        [ "$name" = Kestra.ini ] || restore "$name"
    done
    restore Kestra.ini
    if [ -n "$restored" ]; then
        say "the data folder $data was incomplete; restored the shipped files it lacked:$restored"
    fi
    if [ ! -f "$data/Kestra.ini" ]; then
        say "the data folder $data has no Kestra.ini and it could not be restored. Move the folder away and start Tessaline again to get a fresh one."
        exit 1
    fi
    if [ "$had_config" = no ]; then
        for path in "$data"/*; do
            if [ -f "$path" ] && [ ! -e "$tmp/${path##*/}" ]; then
                say "files of your own there (such as ${path##*/}) are not listed in the restored Kestra.ini; add a line with a group file's name to use that group again."
                break
            fi
        done
    fi
    still=$(lacking)
    if [ -n "$still" ]; then
        say "could not restore these shipped files in $data:$still. Check that the folder is writable, or move it away and start Tessaline again to get a fresh one."
    fi
fi

printf '%s\n' "$data"
