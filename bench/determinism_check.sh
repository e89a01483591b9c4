#!/bin/bash
# Plays one demo three times, twice from a release build and once from a
# sanitizer build, each writing the world hash of every tic, and compares
# the three files: they must be the same byte for byte.
#   bench/determinism_check.sh RELEASE_BUILD SANITIZER_BUILD [IWAD] [DEMO]
set -euo pipefail

release=$1
sanitized=$2
iwad=${3:-/usr/share/games/doom/freedoom2.wad}
demo=${4:-DEMO1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$release/bench/playsim" --iwad "$iwad" --input "$demo" --hash "$work/a" | tail -2
"$release/bench/playsim" --iwad "$iwad" --input "$demo" --hash "$work/b" > /dev/null
"$sanitized/bench/playsim" --iwad "$iwad" --input "$demo" --hash "$work/c" > /dev/null
cmp "$work/a" "$work/b"
cmp "$work/a" "$work/c"
echo "$(wc -l < "$work/a") tics: the three runs agree"
