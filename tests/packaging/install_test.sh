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
grep -qx "Exec=tessaline" "$root/share/applications/$id.desktop" || fail "the desktop entry starts something else"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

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
echo "installed layout, desktop entry, AppStream data and launcher: all right"
