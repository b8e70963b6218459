#!/usr/bin/env bash
# check_ardour_session.sh <build folder> <zq_wav_compare> [<zq_throw_log library>]
# Zelquorin in a real DAW session, as a musician uses it: Debian's Ardour (its headless Lua
# session tool with the dummy backend) plays the bundle that cmake --install puts into a fresh
# HOME. At 44.1 and at 48 kHz: a MIDI track with Zelquorin records six notes played on
# Ardour's virtual keyboard, one parameter is changed, the session is saved and exported; a new
# Ardour process loads it, must read the value back, and exports ten times in a row; its first
# export must match the saved one (pitch within 5 cents, RMS level within 0.5 dB). Any crash
# fails the test, but one in Ardour's own code (a stack read to its bottom without a frame of
# the plug-in's library) says so, and its stage runs once more. The session and its track have
# names of this run alone. Skipped (exit 77) without Ardour.
set -u
build="$1" compare="$2" throwLog="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
lua=$(command -v ardour7-lua || true)
scanner=""
for candidate in /usr/lib/ardour7/ardour-vst3-scanner /usr/lib/*/ardour7/ardour-vst3-scanner; do
    [ -x "$candidate" ] && scanner="$candidate" && break
done
if [ -z "$lua" ] || [ -z "$scanner" ]; then
    echo "SKIP: Ardour 7 is not installed (Debian package 'ardour'; scripts/test.sh installs it)"
    exit 77
fi
library="$build/Zelquorin.vst3/Contents/x86_64-linux/Zelquorin.so"
if nm -D "$library" 2>/dev/null | grep -q ' U __asan_'; then
    echo "SKIP: the bundle is built with AddressSanitizer, which Ardour cannot load"
    exit 77
fi

# Ardour 7.3's AVX-512 buffer mixing writes past the end of its export buffers at some
# alignments (fixed in Ardour 8.5) and corrupts its heap. ARDOUR_FPU_FLAGS replaces Ardour's
# own processor detection: the features this processor has, AVX-512F left out.
source "$here/ardour/fpu_flags.sh"
export ARDOUR_FPU_FLAGS="$(ardourFpuFlags)"
echo "ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS"

started=$(date +%s)
home=$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-ardour.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# The takes: 32-bit float WAV at the session's rate, no dither, no loudness analysis (Ardour's
# stock WAV preset dithers to 16 bits and runs an EBU R128 analyser over every export).
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/ardour/ZelquorinTakes.format" "$here/ardour/ZelquorinTakes.preset" "$XDG_CONFIG_HOME/ardour7/export/"

cmake --install "$build" >"$home/install.log" 2>&1 || { cat "$home/install.log"; echo "FAIL: cmake --install"; exit 1; }
bundle="$home/.vst3/Zelquorin.vst3"
# Ardour trusts its plug-in cache only for a module file older than the cache.
touch -d '-2 minutes' "$bundle/Contents/x86_64-linux/Zelquorin.so"
ZELQUORIN_TRACE="$home/scan.trace" LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f "$bundle" >"$home/scan.log" 2>&1 ||
    { cat "$home/scan.log"; [ -f "$home/scan.trace" ] && cat "$home/scan.trace"; echo "FAIL: Ardour's scanner refuses the bundle"; exit 1; }

# Each Ardour process runs once under a time limit; a crash, a hang, a wrong sound or a missing
# value fails the test. A crashed process leaves a core where the system lets it, and gdb
# shows where it stopped.
processLimit=240
eval "$(grep '^export ' "$lua")"
luasession="$(dirname "$scanner")/luasession"
frames="$here/ardour/crash_frames.py"
debugger=$(command -v gdb || true)

# The process writes its id first, so a hung one can be ended by its id.
printf '#!/bin/sh\necho $$ >"%s"\nexec "$@"\n' "$home/host.pid" >"$home/host.sh"

# host <log> <trace> <args...>: one Ardour process, the plug-in's trace going to <trace>; sets
# $outcome to done, failed, hang or crash.
host() {
    local log="$1" trace="$2" status
    shift 2
    rm -f "$home"/core* "$home/host.pid" "$trace" "$trace.throws"
    local start=(/bin/sh "$home/host.sh" "$luasession" "$here/ardour/zelquorin_session.lua" "$@")
    # Every C++ exception of the process goes to <trace>.throws with its message and frames.
    local preload="${LD_PRELOAD:-}"
    [ -n "$throwLog" ] && preload="$throwLog${preload:+:$preload}"
    (cd "$home" && ulimit -c unlimited && export ZELQUORIN_TRACE="$trace" ZQ_THROW_LOG="$trace.throws" &&
        LD_PRELOAD="$preload" timeout -k 10 "$processLimit" "${start[@]}") >"$log" 2>&1
    status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        [ -s "$home/host.pid" ] && kill -KILL "$(cat "$home/host.pid")" 2>/dev/null
        outcome=hang
        return
    fi
    if [ $status -gt 128 ]; then
        local core=$(ls "$home"/core* 2>/dev/null | head -n 1)
        [ -n "$core" ] && [ -n "$debugger" ] && "$debugger" -batch -nx -x "$frames" "$luasession" "$core" >>"$log" 2>&1
        rm -f "$home"/core*
        echo "received signal $(kill -l $((status - 128)))" >>"$log"
        outcome=crash
    elif [ $status -eq 0 ] && grep -q '^DONE' "$log"; then outcome=done
    else outcome=failed
    fi
}

# evidence <name>: all that Ardour printed in that stage, the plug-in's trace of it and the C++
# exceptions thrown in the process.
evidence() {
    echo "---- $1: Ardour's output ----"
    cat "$home/$1.log"
    echo "---- $1: the plug-in's trace ----"
    [ -f "$home/$1.trace" ] && cat "$home/$1.trace"
    echo "---- $1: the C++ exceptions thrown in the process ----"
    [ -f "$home/$1.trace.throws" ] && { command -v c++filt >/dev/null && c++filt <"$home/$1.trace.throws" || cat "$home/$1.trace.throws"; }
    echo "---- $1: end ----"
}

# run <name> <args...>: one stage of the session in a new Ardour process; its output is kept in
# $home/<name>.log and the plug-in's trace in $home/<name>.trace, all shown when it fails.
# Answers false when it fails.
run() {
    local name="$1"
    shift
    local mode="$1" wavs="${!#}" log="$home/$name.log"
    [ "${fresh:-}" ] && rm -rf "$fresh"
    rm -f "$wavs/$mode"-*.wav
    local t0=$(date +%s)
    host "$log" "$home/$name.trace" "$@"
    echo "$name: $outcome after $(( $(date +%s) - t0 )) s"
    grep -E '^(PARAM|NOTES|FAIL) ' "$log"
    case $outcome in
        done) ;;
        crash)
            grep -E '^(free|double free|munmap_chunk|malloc|corrupted|realloc)|received signal' "$log" | head -n 3
            grep -E '^CRASH-(FRAME|THREAD) ' "$log" | cut -c1-200
            if grep -q '^CRASH-THREAD .* zelquorin=no$' "$log"; then
                echo "$name: Ardour crashed in its own code: no frame of Zelquorin's library on the stack of the thread that crashed"
                if [ -z "${again:-}" ]; then
                    evidence "$name"
                    mv "$log" "$home/$name.crashed.log"
                    echo "$name: run once more"
                    again=1 run "$name" "$@"
                    return
                fi
                evidence "$name"; problem "Ardour's $name run crashed twice in Ardour's own code"; return 1
            fi
            evidence "$name"; problem "Ardour's $name run crashed"; return 1 ;;
        hang) evidence "$name"; problem "Ardour's $name run did not end within $processLimit s"; return 1 ;;
        *)
            grep -q '^FAIL ' "$log" || echo "FAIL $name: the script ended without saying why (last step: $(grep '^STEP ' "$log" | tail -n 1))"
            evidence "$name"; problem "Ardour's $name run failed"; return 1 ;;
    esac
    [ "$(grep -c '^EXPORT ' "$log")" -eq "${expected:-0}" ] || { evidence "$name"; problem "$name: not every export ran"; return 1; }
}
value() { grep '^PARAM ' "$home/$1.log" | tail -n 1 | cut -d' ' -f2; }

# session <rate>: a new session recorded, changed, saved and exported once; then reloaded in a
# new process, which must read the change back, sound the same and export ten times in a row.
session() {
    local rate="$1" wavs="$home/wav$1"
    # Names of this run alone (the temporary folder's), for the session and, from it, its track.
    local named="s${rate}_${home##*.}"
    mkdir -p "$wavs"
    # A session that was not made whole has nothing to reload.
    expected=1 fresh="$home/$named" run "create$rate" create "$home/$named" "$named" "$rate" 1 "$wavs" ||
        { echo "reload$rate: not run, the session was not made"; return; }
    expected=10 run "reload$rate" reload "$home/$named" "$named" 10 "$wavs" || return
    local saved=$(value "create$rate") loaded=$(value "reload$rate")
    awk -v a="$saved" -v b="$loaded" 'BEGIN { exit !(a != "" && b != "" && (a - 30) ^ 2 < 1e-4 && (a - b) ^ 2 < 1e-4) }' ||
        { evidence "create$rate"; evidence "reload$rate"
          problem "at $rate Hz the changed parameter reads back as '$loaded' (set to 30, saved as '$saved')"; }
    if [ -f "$wavs/create-1.wav" ] && [ -f "$wavs/reload-1.wav" ]; then
        "$compare" "$wavs/create-1.wav" "$wavs/reload-1.wav" ||
            { evidence "create$rate"; evidence "reload$rate"
              problem "at $rate Hz the reloaded session does not sound as it did when it was saved"; }
    fi
}
session 44100
session 48000
for wav in "$home"/wav*/reload-*.wav; do
    [ -f "$wav" ] && { "$compare" --sounds "$wav" >/dev/null || { "$compare" --sounds "$wav"; problem "$(basename "$wav") is not a sound"; }; }
done
echo "Ardour session test: $(( $(date +%s) - started )) s"
exit $fail
