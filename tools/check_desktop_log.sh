#!/usr/bin/env bash
# The desktop log after a render holds the whole run: zq_render and the plug-in it loads both
# trace into it, and it is emptied once, at the process's first trace. Whatever else shows the
# trace (standard error with ZELQUORIN_TRACE=1, or the trace's own file) gets the same lines;
# only the two lines of each log choice go there alone. Run by ctest with a fresh
# ZELQUORIN_BASE as the scratch folder; each render gets a home and a desktop of its own.
set -u
render="$1"
bundle="$("$(dirname "$0")/private_bundle.sh" "$2" "${ZELQUORIN_BASE:?}/bundle")"
dir="$ZELQUORIN_BASE"
failures=0

# render <name> <ZELQUORIN_TRACE value or empty>: a note into <name>/, with a desktop log that
# holds an earlier session.
render() {
    local run="$dir/$1"
    mkdir -p "$run/base/Desktop"
    echo "an earlier session" >"$run/base/Desktop/Zelquorin.log"
    if ! env HOME="$run" ZELQUORIN_BASE="$run/base" ${2:+ZELQUORIN_TRACE="$2"} \
        "$render" --plugin "$bundle" -o "$run/out.wav" --notes "0 60 100 0.2" -t 0.1 \
        >"$run/stdout.txt" 2>"$run/stderr.txt"; then
        echo "FAIL $1: zq_render failed"
        cat "$run/stderr.txt"
        failures=$((failures + 1))
        return 1
    fi
}

# expect_whole_run <name> <file that shows the trace>
expect_whole_run() {
    local run="$dir/$1" log="$dir/$1/base/Desktop/Zelquorin.log"
    # The debugger's output ends every trace call with a line end, the file only lines
    # without one: empty lines are left out of the comparison.
    grep -v -e '^deskTopFile found $' -e '/Desktop/Zelquorin\.log $' -e '^$' "$2" >"$run/traced.txt"
    grep -v '^$' "$log" >"$run/logged.txt"
    local logged traced closings
    logged=$(wc -l <"$run/logged.txt")
    traced=$(wc -l <"$run/traced.txt")
    closings=$(grep -c '^QZ_MemoryRecord closing down' "$log")
    echo "$1: desktop log $logged lines, $(basename "$2") $(wc -l <"$2") lines"
    if ! cmp -s "$run/traced.txt" "$run/logged.txt"; then
        echo "FAIL $1: the desktop log holds $logged lines, the trace $traced"
        diff "$run/traced.txt" "$run/logged.txt" | head -n 20
        failures=$((failures + 1))
    elif [ "$closings" -ne 2 ] || grep -q 'an earlier session' "$log"; then
        # The renderer's and the plug-in's exit reports, and nothing of the earlier session.
        echo "FAIL $1: $closings exit reports in the desktop log, or the earlier session kept"
        failures=$((failures + 1))
    fi
}

if render stderr 1; then
    expect_whole_run stderr "$dir/stderr/stderr.txt"
fi
if render tracefile "$dir/tracefile/trace.txt"; then
    expect_whole_run tracefile "$dir/tracefile/trace.txt"
    if [ -s "$dir/tracefile/stderr.txt" ]; then
        echo "FAIL tracefile: standard error is not quiet"
        failures=$((failures + 1))
    fi
fi
# The desktop log alone: the plug-in's first trace line and its exit report are there.
if render desktop ""; then
    log="$dir/desktop/base/Desktop/Zelquorin.log"
    echo "desktop: desktop log $(wc -l <"$log") lines"
    if ! grep -q '^INIT AudioProcessor' "$log" || [ "$(grep -c '^QZ_MemoryRecord closing down' "$log")" -ne 2 ]; then
        echo "FAIL desktop: the desktop log does not hold the run"
        failures=$((failures + 1))
    fi
    if [ -s "$dir/desktop/stderr.txt" ]; then
        echo "FAIL desktop: standard error is not quiet"
        failures=$((failures + 1))
    fi
fi
[ "$failures" -eq 0 ] && echo "the desktop log holds each whole run"
exit $((failures > 0))
