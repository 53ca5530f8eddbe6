#!/bin/sh
# Copy Tessaline's data files, writing their decimal numbers with the user's decimal separator.
#
#   tools/localize_datafiles.sh SRC_DIR DST_DIR SEP
#
# A SEP of more than one byte (U+066B in some locales) gives '.', as the program then reads '.'.
#
# The program reads atomic weights and abundances in the notation of the user's locale, so a
# data set written with '.' cannot be read under a locale that writes 12,011. Only the decimal
# fields change: the weights (line 2, fields 1..N of the element table that line 1 of
# Kestra.ini names) and the abundances x0..x9 (fields 10..19 of every line of abundances.txt).
# Counts, offsets, names and the CR LF line ends stay as they are; other files are plain copies.
#
# POSIX sh and awk only: a fresh desktop installation need not have anything else.

set -eu

usage() {
    echo "usage: $0 SRC_DIR DST_DIR SEP" >&2
    exit 2
}

[ "$#" -eq 3 ] || usage
src=$1
dst=$2
sep=$3

[ -d "$src" ] || { echo "$0: $src is not a directory" >&2; exit 1; }
[ -n "$sep" ] || { echo "$0: empty decimal separator" >&2; exit 1; }
# The program reads a one-byte separator only and uses '.' otherwise; so do the files.
if [ "$(printf %s "$sep" | wc -c)" -ne 1 ]; then sep=.; fi
# A TAB or line end would break the fields apart; digits, signs and exponent letters would
# change the numbers themselves.
case $sep in
    *'	'* | *[0-9+eE-]*)
        echo "$0: unusable decimal separator '$sep'" >&2
        exit 1 ;;
esac
nl='
'
cr=$(printf '\r')
case $sep in
    *"$nl"* | *"$cr"*)
        echo "$0: unusable decimal separator" >&2
        exit 1 ;;
esac

mkdir -p "$dst"

# Element table named by line 1 of Kestra.ini, without its CR.
elems=
if [ -f "$src/Kestra.ini" ]; then
    IFS= read -r elems < "$src/Kestra.ini" || true
    elems=${elems%"$cr"}
fi

# Rewrites the '.' of the given fields of the selected lines; every other byte stays.
# $1: 0 = every line, n = line n only; $2, $3: first and last field (0-based).
localize() {
    SEP=$sep awk -v only="$1" -v first="$2" -v last="$3" '
        # Plain text replacement: gsub would give & and \ in the separator a meaning.
        function swap(s,    out, k) {
            out = ""
            while ((k = index(s, ".")) > 0) {
                out = out substr(s, 1, k - 1) rep
                s = substr(s, k + 1)
            }
            return out s
        }
        BEGIN { FS = "\t"; OFS = "\t"; rep = ENVIRON["SEP"] }
        only == 0 || NR == only + 0 {
            for (i = first + 1; i <= last + 1 && i <= NF; i++)
                if (index($i, ".") > 0) $i = swap($i)
        }
        { print }
    '
}

for path in "$src"/* "$src"/.[!.]* "$src"/..?*; do
    [ -f "$path" ] || continue
    name=${path##*/}
    tmp="$dst/.$name.localize.$$"
    if [ "$sep" != "." ] && [ -n "$elems" ] && [ "$name" = "$elems" ]; then
        localize 2 1 100000 < "$path" > "$tmp"
    elif [ "$sep" != "." ] && [ "$name" = "abundances.txt" ]; then
        localize 0 10 19 < "$path" > "$tmp"
    else
        cp "$path" "$tmp"
    fi
    mv -f "$tmp" "$dst/$name"
done
