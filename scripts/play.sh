#!/bin/sh
# Builds KRAG2 and starts it; without -iwad the engine finds Freedoom: Phase 2
# where Debian installs it (pass another IWAD with -iwad, and any other
# engine options, after the script's name).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target krag2
exec ./build/src/krag2 "$@"
