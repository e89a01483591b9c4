#!/bin/bash
# Runs playsim against a peer engine on one classic demo, by turns so that
# both see the same machine load, and prints the median tic rate of each
# and their ratio (ours / peer). The peer times the demo itself with
# -timedemo and draws, plays and hears nothing.
#   bench/playsim_peer.sh BUILD_DIR [IWAD] [DEMO] [PAIRS] [PEER]
# Defaults: freedoom1.wad, DEMO4 (E4M6, skill 4), 7 pairs, dsda-doom.
set -euo pipefail

build=$1
iwad=${2:-/usr/share/games/doom/freedoom1.wad}
demo=${3:-DEMO4}
pairs=${4:-7}
peer=${5:-/usr/games/dsda-doom}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
    ours+=($("$build/bench/playsim" --iwad "$iwad" --input "$demo" |
             awk '/tics per second/ { print $(NF - 3) }'))
    theirs+=($("$peer" -iwad "$iwad" -timedemo "$work/demo.lmp" -nodraw -nosound -nomusic 2>&1 |
               awk '/^Timed/ { print $(NF - 3) }'))
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mo=$(median "${ours[@]}")
mt=$(median "${theirs[@]}")
echo "pairs: $pairs, $(basename "$iwad") $demo"
echo "playsim: ${ours[*]} tics/s (median $mo)"
echo "peer:    ${theirs[*]} tics/s (median $mt)"
awk -v a="$mo" -v b="$mt" 'BEGIN { printf "ratio (playsim / peer): %.3f\n", a / b }'
