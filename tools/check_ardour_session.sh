#!/usr/bin/env bash
# check_ardour_session.sh <build folder> <zq_wav_compare>
# Zelquorin in a real DAW session, as a musician uses it: Debian's Ardour (its headless Lua
# session tool with the dummy backend) plays the bundle that cmake --install puts into a fresh
# HOME. At 44.1 and at 48 kHz: a MIDI track with Zelquorin records three notes played on
# Ardour's virtual keyboard, one parameter is changed, the session is saved and exported; a new
# Ardour process loads it, must read the value back, and exports ten times in a row; its first
# export must match the saved one (pitch within 5 cents, RMS level within 0.5 dB). No Ardour
# process may crash. Skipped (exit 77) without Ardour.
set -u
build="$1" compare="$2"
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

started=$(date +%s)
home=$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-ardour.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
unset ZELQUORIN_TRACE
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
LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f "$bundle" >"$home/scan.log" 2>&1 ||
    { cat "$home/scan.log"; echo "FAIL: Ardour's scanner refuses the bundle"; exit 1; }

# run <name> <args...>: one Ardour process, under gdb when it is there; its output is kept in
# $home/<name>.log. Ardour 7.3's own export code corrupts its heap now and then (free() aborts
# in its export graph, with its own synths too): such a death, whose backtrace holds no frame
# of Zelquorin, is reported and the process runs again, at most twice. A crash with a frame of
# Zelquorin on its stack fails at once.
eval "$(grep '^export ' "$lua")"
luasession="$(dirname "$scanner")/luasession"
debugger=$(command -v gdb || true)
# Only a gdb that may trace its child here (containers can forbid it) is used.
if [ -n "$debugger" ] && ! "$debugger" -batch -nx -ex run --args /bin/true 2>&1 | grep -q 'exited normally'; then
    debugger=""
fi
run() {
    local name="$1" attempt status
    shift
    local mode="$1" wavs="${!#}"
    for attempt in 1 2 3; do
        [ "${fresh:-}" ] && rm -rf "$fresh"
        rm -f "$wavs/$mode"-*.wav
        local t0=$(date +%s)
        if [ -n "$debugger" ]; then
            (cd "$home" && timeout 300 "$debugger" -batch -nx -ex "set pagination off" -ex run -ex "bt 30" \
                --args "$luasession" "$here/ardour/zelquorin_session.lua" "$@") >"$home/$name.log" 2>&1
        else
            (cd "$home" && timeout 300 "$luasession" "$here/ardour/zelquorin_session.lua" "$@") >"$home/$name.log" 2>&1
        fi
        status=$?
        # Under gdb the process's own exit shows in the log, not in gdb's status.
        [ -n "$debugger" ] && { grep -q '^\[Inferior 1 (process [0-9]*) exited normally\]' "$home/$name.log" && status=0 || status=1; }
        echo "$name (attempt $attempt): exit status $status after $(( $(date +%s) - t0 )) s"
        grep -E '^(PARAM|NOTES|FAIL) ' "$home/$name.log"
        grep -q '^DONE' "$home/$name.log" && ! grep -q 'received signal SIG' "$home/$name.log" && [ $status -eq 0 ] && break
        grep -A30 'received signal SIG' "$home/$name.log" | grep -E 'signal|^#' | cut -c1-200
        if grep -A30 'received signal SIG' "$home/$name.log" | grep -q 'Zelquorin\.so'; then
            problem "Ardour's $name run crashed inside Zelquorin"
            return
        fi
        if [ -n "$debugger" ] && grep -A30 'received signal SIG' "$home/$name.log" | grep -q 'libardour'; then
            echo "Ardour's own code died ($name, attempt $attempt): running it again"
            continue
        fi
        tail -n 40 "$home/$name.log"
        problem "Ardour's $name run failed (status $status)"
        return
    done
    grep -q '^DONE' "$home/$name.log" || problem "Ardour's $name run did not finish"
    [ "$(grep -c '^EXPORT ' "$home/$name.log")" -eq "${expected:-0}" ] || problem "$name: not every export ran"
}
value() { grep '^PARAM ' "$home/$1.log" | tail -n 1 | cut -d' ' -f2; }

# session <rate>: a new session recorded, changed, saved and exported once; then reloaded in a
# new process, which must read the change back, sound the same and export ten times in a row.
session() {
    local rate="$1" wavs="$home/wav$1"
    mkdir -p "$wavs"
    expected=1 fresh="$home/s$rate" run "create$rate" create "$home/s$rate" "s$rate" "$rate" 1 "$wavs"
    expected=10 run "reload$rate" reload "$home/s$rate" "s$rate" 10 "$wavs"
    local saved=$(value "create$rate") loaded=$(value "reload$rate")
    awk -v a="$saved" -v b="$loaded" 'BEGIN { exit !(a != "" && b != "" && (a - 30) ^ 2 < 1e-4 && (a - b) ^ 2 < 1e-4) }' ||
        problem "at $rate Hz the changed parameter reads back as '$loaded' (set to 30, saved as '$saved')"
    if [ -f "$wavs/create-1.wav" ] && [ -f "$wavs/reload-1.wav" ]; then
        "$compare" "$wavs/create-1.wav" "$wavs/reload-1.wav" ||
            problem "at $rate Hz the reloaded session does not sound as it did when it was saved"
    fi
}
session 44100
session 48000
for wav in "$home"/wav*/reload-*.wav; do
    [ -f "$wav" ] && { "$compare" --sounds "$wav" >/dev/null || { "$compare" --sounds "$wav"; problem "$(basename "$wav") is not a sound"; }; }
done
echo "Ardour session test: $(( $(date +%s) - started )) s"
exit $fail
