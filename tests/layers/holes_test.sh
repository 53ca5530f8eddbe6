#!/bin/sh
# The wall between the layers has no holes: a relative include across folders and a header that
# only a higher layer compiles fail the build as a plain wrong include does, on a three-layer
# miniature (tests/fixtures/layers/probe: core <- chem <- ui) built with the real
# cmake/Layers.cmake and cmake/CheckIncludes.cmake.
#
#   holes_test.sh CMAKE SOURCE_DIR WORK_DIR
set -eu
cmake=$1
source=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cp -R "$source/tests/fixtures/layers/probe" "$work/probe"
probe=$work/probe
build=$work/build
log=$work/log

fail() {
    echo "FAIL: $*" >&2
    [ -f "$log" ] && cat "$log" >&2
    exit 1
}

# configure [options...]: (re)configures the probe.
generator=""
command -v ninja >/dev/null 2>&1 && generator="-GNinja"
configure() {
    # shellcheck disable=SC2086
    "$cmake" -S "$probe" -B "$build" $generator -DTESSALINE_SOURCE_DIR="$source" "$@" >"$log" 2>&1 ||
        fail "the probe does not configure"
}
builds() { "$cmake" --build "$build" >"$log" 2>&1; }
# must_fail WHAT TEXT: the build fails, and its output says TEXT.
must_fail() {
    if builds; then fail "$1: the build passed"; fi
    grep -q "$2" "$log" || fail "$1: the build failed, but not saying '$2'"
}

# The probe as it is builds: the layers themselves are sound.
configure -DPROBE_CHECK_INCLUDES=ON
builds || fail "the sound probe does not build"

# 1. A header of chem that includes from ui, included only by ui: ui may see it, so without the
#    header check it would compile. Its verification compiles it with chem's paths alone.
cat >"$probe/src/chem/Sneaky.h" <<'EOF'
#pragma once
#include "ui/Look.h"
EOF
printf '#include "chem/Sneaky.h"\n' >"$probe/src/ui/UsesSneaky.cpp"
configure -DPROBE_CHECK_INCLUDES=OFF
must_fail "a chem header that includes ui, compiled on its own" "ui/Look.h"
configure -DPROBE_CHECK_INCLUDES=ON
must_fail "a chem header that includes ui, read by the include check" \
    "src/chem may not include 'ui/Look.h'"
rm "$probe/src/chem/Sneaky.h" "$probe/src/ui/UsesSneaky.cpp"
configure
builds || fail "the probe does not build again once the header is gone"

# 2. A relative include: the compiler finds "../ui/Look.h" beside the including file, whatever the
#    include paths, so only the include check stops it (shown by building without it first).
for path in ../ui/Look.h chem/../ui/Look.h; do
    printf '#include "%s"\nint Relative() { return probe::Colour(); }\n' "$path" \
        >"$probe/src/chem/Relative.cpp"
    configure -DPROBE_CHECK_INCLUDES=OFF
    builds || fail "$path: the compiler alone was expected to let it through"
    configure -DPROBE_CHECK_INCLUDES=ON
    must_fail "$path from src/chem" "'$path' reaches across folders"
done
rm "$probe/src/chem/Relative.cpp"

# 3. A plain wrong include fails as ever.
printf '#include "ui/Look.h"\n' >"$probe/src/chem/Wrong.cpp"
configure -DPROBE_CHECK_INCLUDES=OFF
must_fail "a plain wrong include" "ui/Look.h"
rm "$probe/src/chem/Wrong.cpp"

echo "the layers hold"
