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
# A data folder without Kestra.ini (emptied, or made by hand) gets the shipped files it lacks;
# files that exist are never touched, so a chemist's groups and edits stay.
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

# A complete localized copy of the shipped set in a fresh folder beside the data folder, on the
# same file system, so that renaming or linking it in is one atomic step.
make_copy() {
    mkdir -p "$base"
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

if [ ! -f "$data/Kestra.ini" ]; then
    [ -n "$tmp" ] || make_copy
    restored=
    for path in "$tmp"/*; do
        [ -f "$path" ] || continue
        name=${path##*/}
        # ln refuses to replace an existing name: a file that appeared meanwhile stays.
        if [ ! -e "$data/$name" ] && ln "$path" "$data/$name" 2>/dev/null; then
            restored="$restored $name"
        fi
    done
    if [ -f "$data/Kestra.ini" ]; then
        say "the data folder $data had no Kestra.ini; restored the shipped files it lacked:$restored"
        for path in "$data"/*; do
            if [ -f "$path" ] && [ ! -e "$tmp/${path##*/}" ]; then
                say "files of your own there (such as ${path##*/}) are not listed in the restored Kestra.ini; add a line with a group file's name to use that group again."
                break
            fi
        done
    else
        say "the data folder $data has no Kestra.ini and it could not be restored. Move the folder away and start Tessaline again to get a fresh one."
        exit 1
    fi
fi

printf '%s\n' "$data"
