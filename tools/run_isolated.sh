#!/usr/bin/env bash
# Runs a command with ZELQUORIN_BASE set to a fresh temporary folder, so nothing we run
# touches a user's real folders. The folder is removed afterwards. The thread checks are on
# for everything it runs.
set -u
base="$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-base.XXXXXX")"
export ZELQUORIN_BASE="$base"
export ZELQUORIN_THREAD_CHECKS=1
"$@"
status=$?
rm -rf "$base"
exit $status
