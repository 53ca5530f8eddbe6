#!/bin/sh
# Installs Tessaline into a scratch folder (DESTDIR) and checks it as a desktop would see it: the
# files in their standard places, the desktop entry and the AppStream data valid, and the
# installed launcher making the per-user data folder from the installed data set, localized as
# ./run does, without starting the program.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
src=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr > "$scratch/install.log"
root=$scratch/root/usr
id=org.tessaline.Tessaline

for f in \
    bin/tessaline \
    libexec/tessaline/tessaline \
    libexec/tessaline/make_data_folder.sh \
    libexec/tessaline/localize_datafiles.sh \
    share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml \
    share/mime/packages/$id.xml \
    share/doc/tessaline/LICENSE \
    bin/tessaline-cli \
    share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/256x256/apps/$id.png; do
    [ -f "$root/$f" ] || fail "$f is not installed"
done
for f in bin/tessaline libexec/tessaline/tessaline; do
    [ -x "$root/$f" ] || fail "$f is not executable"
done
for f in "$src"/datafiles/*; do
    cmp -s "$f" "$root/share/tessaline/datafiles/${f##*/}" || fail "shipped ${f##*/} not installed as it is"
done
head -c 8 "$root/share/icons/hicolor/256x256/apps/$id.png" | od -An -c | grep -q 'P   N   G' || fail "the PNG icon is not a PNG"

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=tessaline %F" "$root/share/applications/$id.desktop" || fail "the desktop entry starts something else"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# The worksheet file type: the desktop entry opens it, and the file type is known by its name and
# by its first line, as a file manager finds it once update-mime-database has run.
mime=application/x-tessaline-worksheet
grep -qx "MimeType=$mime;" "$root/share/applications/$id.desktop" || fail "the desktop entry opens no worksheets"
xmllint --noout "$root/share/mime/packages/$id.xml" || fail "the MIME package is not well-formed XML"
mimedir=$scratch/mime
mkdir -p "$mimedir/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/share/mime/packages/$id.xml" "$mimedir/mime/packages/"
XDG_DATA_DIRS="$mimedir" update-mime-database "$mimedir/mime" 2> "$scratch/mime.log" || { cat "$scratch/mime.log" >&2; fail "update-mime-database"; }
[ ! -s "$scratch/mime.log" ] || { cat "$scratch/mime.log" >&2; fail "update-mime-database warned"; }
printf 'Tessaline worksheet 1\r\nline\t1\tC6H6\tbenzene\t-\t-\tC=6\tH=6\r\nend\r\n' > "$scratch/benzene.tessaline"
printf 'Tessaline worksheet 1\r\nend\r\n' > "$scratch/mailed-without-extension"
printf '\357\273\277Tessaline worksheet 1\r\nend\r\n' > "$scratch/bom"
type_of() {
    env XDG_DATA_HOME="$scratch/none" XDG_DATA_DIRS="$mimedir" gio info -a standard::content-type "$1" |
        sed -n 's/^ *standard::content-type: //p'
}
[ "$(type_of "$scratch/benzene.tessaline")" = "$mime" ] || fail "benzene.tessaline is $(type_of "$scratch/benzene.tessaline")"
[ "$(type_of "$scratch/mailed-without-extension")" = "$mime" ] || fail "a worksheet without its extension is $(type_of "$scratch/mailed-without-extension")"
[ "$(type_of "$scratch/bom")" = "$mime" ] || fail "a worksheet with a byte-order mark is $(type_of "$scratch/bom")"

# Both programs say which version they are, without a display and without a data folder.
version=$(sed -n 's/^project(Tessaline VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
out=$(env -u DISPLAY HOME="$scratch/nohome" XDG_DATA_HOME="$scratch/noxdg" QT_QPA_PLATFORM=offscreen "$root/bin/tessaline" --version)
[ "$out" = "tessaline $version" ] || fail "tessaline --version printed '$out'"
[ ! -e "$scratch/noxdg" ] || fail "tessaline --version made a data folder"
out=$("$root/bin/tessaline-cli" --version)
[ "$out" = "tessaline-cli $version" ] || fail "tessaline-cli --version printed '$out'"
grep -q '<release version="'"$version"'"' "$root/share/metainfo/$id.metainfo.xml" || fail "the AppStream release is not $version"

# The launcher, with a stand-in `locale` that answers ',' so the conversion shows.
mkdir -p "$scratch/bin" "$scratch/home"
printf '#!/bin/sh\necho ,\n' > "$scratch/bin/locale"
chmod +x "$scratch/bin/locale"
out=$(cd "$scratch" && env HOME="$scratch/home" XDG_DATA_HOME="$scratch/xdg" PATH="$scratch/bin:$PATH" \
    "$root/bin/tessaline" --make-data-folder-only)
[ "$out" = "$scratch/xdg/tessaline" ] || fail "the launcher printed '$out'"
for f in "$src"/datafiles/*; do
    [ -f "$out/${f##*/}" ] || fail "${f##*/} missing in the data folder"
done
cmp -s "$src/datafiles/Kestra.ini" "$out/Kestra.ini" || fail "Kestra.ini changed"
sed -n 2p "$out/elems.txt" | grep -q '	12,011	' || fail "the element table's weights are not written with ','"
# What ./run's script makes from the checkout is the same, byte for byte.
ref=$(env HOME="$scratch/home" XDG_DATA_HOME="$scratch/ref" PATH="$scratch/bin:$PATH" \
    sh "$src/tools/make_data_folder.sh" "$src/datafiles" 2>/dev/null)
diff -r "$ref" "$out" > /dev/null || fail "the installed launcher's folder differs from ./run's"

# Started through a link elsewhere (a user's ~/bin), it still finds its installation.
ln -s "$root/bin/tessaline" "$scratch/bin/tessaline"
out2=$(env HOME="$scratch/home" XDG_DATA_HOME="$scratch/xdg2" PATH="$scratch/bin:$PATH" \
    tessaline --make-data-folder-only 2>/dev/null)
[ -f "$out2/Kestra.ini" ] || fail "the launcher started through a link made no data folder"
echo "installed layout, desktop entry, file type, versions, AppStream data and launcher: all right"
