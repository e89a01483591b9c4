#!/bin/sh
# Installs everything KRAG2 needs to build, test and play, from Debian's
# packages. Safe to run again: when every package is already present it
# returns without touching apt.
set -e

PACKAGES="
build-essential g++ cmake ninja-build pkg-config git
libsdl1.2-dev libglew-dev libgl-dev libglu1-mesa-dev
libpng-dev libjpeg62-turbo-dev zlib1g-dev libvorbis-dev libogg-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth mesa-utils libgl1-mesa-dri libx11-dev
freedoom freepats wildmidi zdbsp dsda-doom lua5.4
clang libclang-rt-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing and installing them needs root:$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi
