#!/bin/sh
# Runs the fuzz targets under the address and undefined-behaviour checks.
#
#   scripts/fuzz.sh TARGET SECONDS   one target (see TARGETS below)
#   scripts/fuzz.sh all SECONDS      every target at once, spread over the
#                                    machine's cores
#
# Builds the targets with clang in build-fuzz, writes their seed corpora
# from the Freedoom WADs and our definitions there, keeps what each target
# learns in build-fuzz/corpus/TARGET, and prints per target its executions,
# coverage and findings. A finding (a crash, a sanitizer report, a leak or
# an input slower than its target's budget, below) is kept in
# build-fuzz/findings/TARGET and makes the script fail; the target goes on
# searching for the time left. KRAG_FUZZ_BUILD names another build
# directory; KRAG_FUZZ_JOBS caps how many targets run at once (the
# machine's cores by default; a long run over every target at low priority
# may set it to the number of targets); KRAG_FUZZ_TIMEOUT gives the fuzzers
# a longer clock than their budget, for a run on a machine so busy that
# inputs well under it run out of it (a timeout is still judged by its
# input alone against the budget).
set -e
cd "$(dirname "$0")/.."

# wad: a PWAD as mounted; nodes: the GL-nodes builder; level: a level
# loaded over the base game; qsl: definitions; deh: patches; rts: radius
# scripts; onyx: ONYX scripts; save: save files;
# image, wav, ogg: pictures and sounds; mus, midi, musout: songs and the
# MIDI-out sequencer; patch: the synthesizer's GF1 instruments.
TARGETS="image wav ogg mus midi musout patch qsl onyx deh nodes wad level rts save md2 md3 md5"
IWADS="/usr/share/games/doom/freedoom1.wad /usr/share/games/doom/freedoom2.wad"
BUILD=${KRAG_FUZZ_BUILD:-build-fuzz}
TIMEOUT=${KRAG_FUZZ_TIMEOUT:-1}

# The seconds one input of target $1 may take before it counts as a hang:
# one, but five for the targets that build a level's GL nodes (the builder
# itself, and a PWAD or a level whose map has none), whose work grows with
# the level. The
# largest real level that fits an input builds in about 0.4 s here, and a
# level of that size whose lines cross each other everywhere (a real level
# with its vertices squeezed together) builds until its segs pass sixteen
# times those it began with, which takes it up to 3.5 s on a busy machine.
hang_seconds() {
    case $1 in
        nodes|wad|level) echo 5 ;;
        *) echo 1 ;;
    esac
}

if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET|all SECONDS" >&2
    exit 2
fi
which=$1
seconds=$2
if [ "$which" = all ]; then
    run_targets=$TARGETS
else
    case " $TARGETS " in
        *" $which "*) run_targets=$which ;;
        *) echo "unknown target: $which (one of: $TARGETS, all)" >&2; exit 2 ;;
    esac
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKRAG_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null

# The seeds are made again whenever a target has none (a new target) or
# the seed maker was built after them: it links the engine, so a change to
# what the engine saves or reads gives seeds of that change, and a build
# tree kept from before a target's seeds grew gets the new ones.
for t in $TARGETS; do
    [ -d "$BUILD/seeds/$t" ] || rm -rf "$BUILD/seeds"
done
if [ "$BUILD/fuzz/krag_fuzz_seeds" -nt "$BUILD/seeds" ]; then
    rm -rf "$BUILD/seeds"
fi
if [ ! -d "$BUILD/seeds" ]; then
    rm -rf "$BUILD/seeds.new"
    "$BUILD/fuzz/krag_fuzz_seeds" "$BUILD/seeds.new" data/vorn_qsl $IWADS
    mkdir -p "$BUILD/seeds.new/onyx"
    for script in data/vorn_qsl/*.kc tests/onyx/scripts/*.kc; do
        [ -f "$script" ] && cp "$script" "$BUILD/seeds.new/onyx/"
    done
    mv "$BUILD/seeds.new" "$BUILD/seeds"
fi

# The keywords of the two text formats, taken from their readers so the
# dictionaries never fall behind them.
mkdir -p "$BUILD/dict"
{
    grep -ohE '"[A-Z][A-Z0-9_.]{2,}"' qsl/*.cpp
    for tag in LANGUAGES SOUNDS COLOURMAPS IMAGES FONTS STYLES ATTACKS WEAPONS THINGS \
               PLAYLISTS LINES SECTORS SWITCHES ANIMATIONS GAMES LEVELS; do
        echo "\"<$tag>\""
    done
    printf '"%s"\n' '[' ']' '=' ';' '#CLEARALL' '#VERSION' '\"' '//' '/*' '*/'
} | sort -u > "$BUILD/dict/qsl.dict"
{
    grep -ohE '"[A-Za-z][A-Za-z0-9 #_]{2,}"' deh_krag/*.cpp
    printf '"%s"\n' '[STRINGS]' '[PARS]' '[CODEPTR]' '[SPRITES]' '[SOUNDS]' '[MUSIC]' \
        '[HELPER]' 'Patch File for DeHackEd v3.0' ' version = ' 'Patch format = ' \
        'Include ' ' = '
} | sort -u > "$BUILD/dict/deh.dict"

# New findings of a target: files in its findings folder that were not
# there when this run began.
new_findings() {
    ls "$BUILD/findings/$1" | grep -vxF -f "$BUILD/logs/$1.before"
}

# Runs target $1 for $2 seconds. A timeout ends the fuzzer; it counts only
# when the input is slow on its own too, three times running (on a busy
# machine the wall clock can run out for an input that is not). After a
# finding the fuzzer starts again for the time left, so one finding does
# not end a long run. The loop ends when the fuzzer fails to get through
# its corpus three times running (a busy machine can make a corpus input
# time out before the search begins), or when a run keeps finding things.
# Each run's executions go to logs/TARGET.execs and the seconds the target
# ran to logs/TARGET.secs.
run_target() {
    t=$1
    start=$(date +%s)
    end=$(( start + $2 ))
    budget=$(hang_seconds "$t")
    clock=$TIMEOUT
    [ "$budget" -le "$clock" ] || clock=$budget
    dict=""
    [ -f "$BUILD/dict/$t.dict" ] && dict="-dict=$BUILD/dict/$t.dict"
    : > "$BUILD/logs/$t.log"
    : > "$BUILD/logs/$t.execs"
    unstarted=0
    while :; do
        left=$(( end - $(date +%s) ))
        [ "$left" -gt 0 ] || break
        "$BUILD/fuzz/${t}_fuzz" -max_total_time="$left" -timeout="$clock" -rss_limit_mb=2560 \
            -max_len=1048576 -close_fd_mask=1 -print_final_stats=1 $dict \
            -artifact_prefix="$BUILD/findings/$t/" \
            "$BUILD/corpus/$t" "$BUILD/seeds/$t" > "$BUILD/logs/$t.run" 2>&1 || true
        cat "$BUILD/logs/$t.run" >> "$BUILD/logs/$t.log"
        # The final statistics hold the exact count; a fuzzer that was
        # killed has only its status lines, which begin with the count.
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$t.run" | tail -1)
        [ -n "$execs" ] ||
            execs=$(grep -oE '^#[0-9]+' "$BUILD/logs/$t.run" | tail -1 | tr -d '#')
        echo "${execs:-0}" >> "$BUILD/logs/$t.execs"
        for f in $(new_findings "$t"); do
            case $f in
                timeout-*)
                    for try in 1 2 3; do
                        if "$BUILD/fuzz/${t}_fuzz" -timeout="$budget" "$BUILD/findings/$t/$f" \
                               >/dev/null 2>&1; then
                            echo "$t: $f ran in time on its own; not kept" >> "$BUILD/logs/$t.log"
                            rm "$BUILD/findings/$t/$f"
                            break
                        fi
                    done ;;
            esac
        done
        if grep -q 'INITED' "$BUILD/logs/$t.run"; then
            unstarted=0
        else
            unstarted=$((unstarted + 1))
            [ "$unstarted" -lt 3 ] || break
        fi
        [ "$(new_findings "$t" | wc -l)" -lt 10 ] || break
    done
    echo $(( $(date +%s) - start )) > "$BUILD/logs/$t.secs"
}

for t in $run_targets; do
    mkdir -p "$BUILD/corpus/$t" "$BUILD/findings/$t" "$BUILD/logs"
    # Findings of earlier runs stay until their cause is mended; this run
    # counts only its own.
    ls "$BUILD/findings/$t" > "$BUILD/logs/$t.before"
done
jobs=${KRAG_FUZZ_JOBS:-$(nproc)}
running=0
for t in $run_targets; do
    run_target "$t" "$seconds" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

status=0
printf '%-8s %14s %7s %10s %9s\n' target executions hours coverage findings
for t in $run_targets; do
    log="$BUILD/logs/$t.log"
    execs=$(awk '{ n += $1 } END { if (NR) print n }' "$BUILD/logs/$t.execs")
    hours=$(awk '{ printf "%.2f", $1 / 3600 }' "$BUILD/logs/$t.secs")
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    found=$(new_findings "$t" | wc -l)
    printf '%-8s %14s %7s %10s %9s\n' "$t" "${execs:-?}" "$hours" "${cov:-?}" "$found"
    if [ "$found" -gt 0 ] || [ "${execs:-0}" -eq 0 ]; then
        status=1
        echo "  see $log and $BUILD/findings/$t/" >&2
    fi
done
exit $status
