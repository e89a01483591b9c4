#!/bin/bash
# Times nodes_bench against a peer nodes builder over one WAD, run by turns
# in one session so both see the same machine load, and prints the median
# wall time of each and their ratio (ours / peer).
#   bench/peer_compare.sh BUILD_DIR INPUT.wad [PAIRS] [PEER COMMAND...]
# The peer command gets the input and output paths appended; the default is
# "zdbsp -x -o" (GL nodes only).
set -euo pipefail

build=$1
input=$2
pairs=${3:-7}
shift $(( $# < 3 ? $# : 3 ))
peer=("$@")
[ ${#peer[@]} -eq 0 ] && peer=(zdbsp -x -o)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ms() { date +%s%N; }
ours=()
theirs=()
for ((i = 0; i < pairs; i++)); do
    t0=$(ms)
    "$build/bench/nodes_bench" "$input" "$work/ours.gwa" > /dev/null
    t1=$(ms)
    "${peer[@]}" "$work/peer.wad" "$input" > /dev/null 2>&1
    t2=$(ms)
    ours+=($(( (t1 - t0) / 1000 )))
    theirs+=($(( (t2 - t1) / 1000 )))
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mo=$(median "${ours[@]}")
mt=$(median "${theirs[@]}")
echo "pairs: $pairs"
echo "nodes_bench: ${ours[*]} us (median $mo)"
echo "peer:        ${theirs[*]} us (median $mt)"
awk -v a="$mo" -v b="$mt" 'BEGIN { printf "ratio (nodes_bench / peer): %.3f\n", a / b }'
