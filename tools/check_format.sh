#!/bin/sh
# Fails when a C++ file under src/, tests/ or bench/ is not formatted as .clang-format says.
# Run by ./test (through CTest), so that CI checks it; `clang-format -i FILE` mends a failure.
set -eu
cd "$(dirname "$0")/.."
files=$(find src tests bench -path tests/fixtures -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
[ -n "$files" ] || { echo "no C++ files found" >&2; exit 1; }
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
echo "formatted: $(echo "$files" | wc -l) files"
