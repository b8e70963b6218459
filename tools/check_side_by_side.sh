#!/usr/bin/env bash
# check_side_by_side.sh <test suite> [<arguments>...]: runs the suite twice at once, each run
# with a fresh ZELQUORIN_BASE and no shared temporary folder (run_isolated.sh), as two users
# or two builds on one machine would; both runs must pass.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
logs="$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-side-by-side.XXXXXX")"
"$here/run_isolated.sh" --no-shared-temp "$@" >"$logs/first.log" 2>&1 &
first=$!
"$here/run_isolated.sh" --no-shared-temp "$@" >"$logs/second.log" 2>&1 &
second=$!
failures=0
for run in first second; do
    pid=$first
    [ "$run" = second ] && pid=$second
    if ! wait "$pid"; then
        echo "FAIL: the $run run failed:"
        tail -n 40 "$logs/$run.log"
        failures=$((failures + 1))
    fi
done
rm -rf "$logs"
[ "$failures" -eq 0 ] && echo "both runs passed"
exit "$failures"
