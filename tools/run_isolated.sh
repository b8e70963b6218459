#!/usr/bin/env bash
# Runs a command with ZELQUORIN_BASE set to a fresh temporary folder, so nothing we run
# touches a user's real folders. The folder is removed afterwards. The thread checks are on
# for everything it runs. With --no-shared-temp first, TMPDIR names a folder that is not
# there: a test that writes into the shared temporary folder fails at once, rather than meet
# the files of another run or another user there.
set -u
base="$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-base.XXXXXX")"
export ZELQUORIN_BASE="$base"
export ZELQUORIN_THREAD_CHECKS=1
if [ "${1:-}" = --no-shared-temp ]; then
    shift
    export TMPDIR="$base/no-shared-temp"
fi
"$@"
status=$?
rm -rf "$base"
exit $status
