#!/bin/sh
# Installs the npm peer of the isotope benchmark, isotopic-distribution, with the machine's Node.js
# and npm (Debian: apt-get install nodejs npm), into bench/peers/node_modules. Not part of ./test:
# bench/isotope_table.py uses it when it is there.
set -eu
cd "$(dirname "$0")"
command -v npm >/dev/null || { echo "npm is missing (Debian: apt-get install nodejs npm)" >&2; exit 1; }
npm install --no-audit --no-fund --no-save --prefix . isotopic-distribution@3.6.0
