#!/bin/sh
# Builds KRAG2 twice (the normal build, and Debug with AddressSanitizer and
# UBSan) and runs every test in both. Exits non-zero on any failure.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_config() {
    dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run_config build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_config build-asan -DCMAKE_BUILD_TYPE=Debug -DKRAG_SANITIZE=ON
