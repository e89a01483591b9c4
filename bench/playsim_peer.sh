#!/bin/bash
# Runs playsim against a peer engine by turns, so that both see the same
# machine load, and prints the median tic rate of each and their ratio. The
# peer times a demo itself with -timedemo and draws, plays and hears
# nothing; its timer counts whole 1/35 s ticks, so a peer run shorter than
# 35 of them (one second) is refused instead of being compared.
#
# On one classic demo of an IWAD (the ratio is ours / peer in tics per
# second):
#   bench/playsim_peer.sh BUILD_DIR [IWAD] [DEMO] [PAIRS] [PEER]
# Defaults: freedoom1.wad, DEMO4 (E4M6, skill 4), 7 pairs, dsda-doom.
#
# On the many-monsters arena over freedoom2.wad (bench/arena_wad.cpp), one
# row for each count of monsters; the player stands still, the peer plays a
# standing demo of as many tics, and the ratio is ours / peer in time per
# tic:
#   bench/playsim_peer.sh --arena BUILD_DIR [PAIRS] [PEER] [N:TICS ...]
# Defaults: 7 pairs, dsda-doom, 500:70000 2000:21000 5000:10500 (the tics
# give the peer some two seconds a run; the player falls early and the
# crowd fights on among itself).
set -euo pipefail

arena=false
if [[ ${1:-} == --arena ]]; then
    arena=true
    shift
fi
build=$1
if $arena; then
    iwad=/usr/share/games/doom/freedoom2.wad
    pairs=${2:-7}
    peer=${3:-/usr/games/dsda-doom}
    rows=("${@:4}")
    [[ ${#rows[@]} -gt 0 ]] || rows=(500:70000 2000:21000 5000:10500)
else
    iwad=${2:-/usr/share/games/doom/freedoom1.wad}
    demo=${3:-DEMO4}
    pairs=${4:-7}
    peer=${5:-/usr/games/dsda-doom}
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Our rate from the last line playsim prints of its timed tics.
ours_rate() {
    "$build/bench/playsim" "$@" | awk '/tics per second/ { print $(NF - 3) }'
}

# The peer's rate from its "Timed G gametics in R realtics = F frames per
# second"; fails when it did not say or ran under 35 realtics.
peer_rate() {
    local out
    out=$(HOME="$work/home" "$peer" -iwad "$iwad" "$@" -nodraw -nosound -nomusic 2>&1 | grep '^Timed' || true)
    if [[ -z $out ]]; then
        echo "playsim_peer: the peer did not report a time" >&2
        return 1
    fi
    local realtics
    realtics=$(awk '{ print $5 }' <<< "$out")
    if ((realtics < 35)); then
        echo "playsim_peer: refused: $out (under 35 realtics, too short to time; play more tics)" >&2
        return 1
    fi
    awk '{ print $(NF - 3) }' <<< "$out"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
if ! $arena; then
    # The demo lump as a file for the peer.
    python3 - "$iwad" "$demo" "$work/demo.lmp" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
count, table = struct.unpack('<ii', data[4:12])
for i in range(count):
    pos, size, name = struct.unpack('<ii8s', data[table + 16 * i:table + 16 * i + 16])
    if name.rstrip(b'\0').decode() == sys.argv[2]:
        open(sys.argv[3], 'wb').write(data[pos:pos + size])
        sys.exit(0)
sys.exit('no lump ' + sys.argv[2])
PY
    ours=()
    theirs=()
    for ((i = 0; i < pairs; i++)); do
        ours+=("$(ours_rate --iwad "$iwad" --input "$demo")")
        rate=$(peer_rate -timedemo "$work/demo.lmp") || exit 1
        theirs+=("$rate")
    done
    mo=$(median "${ours[@]}")
    mt=$(median "${theirs[@]}")
    echo "pairs: $pairs, $(basename "$iwad") $demo"
    echo "playsim: ${ours[*]} tics/s (median $mo)"
    echo "peer:    ${theirs[*]} tics/s (median $mt)"
    awk -v a="$mo" -v b="$mt" 'BEGIN { printf "ratio (playsim / peer): %.3f\n", a / b }'
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi

echo "pairs: $pairs, $(basename "$iwad") arena, skill 2"
printf '%8s %7s %12s %12s %15s\n' monsters tics "ours tics/s" "peer tics/s" "time ours/peer"
for row in "${rows[@]}"; do
    n=${row%%:*}
    tics=${row##*:}
    wad="$work/arena$n.wad"
    "$build/bench/arena_wad" --monsters "$n" --wad "$wad" --demo "$work/stand$n.lmp" --tics "$tics"
    ours=()
    theirs=()
    for ((i = 0; i < pairs; i++)); do
        ours+=("$(ours_rate --iwad "$iwad" --file "$wad" --map MAP01 --skill 2 --tics "$tics")")
        rate=$(peer_rate -file "$wad" -timedemo "$work/stand$n.lmp") || exit 1
        theirs+=("$rate")
    done
    mo=$(median "${ours[@]}")
    mt=$(median "${theirs[@]}")
    echo "  ours: ${ours[*]}" >&2
    echo "  peer: ${theirs[*]}" >&2
    awk -v n="$n" -v t="$tics" -v a="$mo" -v b="$mt" \
        'BEGIN { printf "%8d %7d %12.0f %12.0f %15.3f\n", n, t, a, b, b / a }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
