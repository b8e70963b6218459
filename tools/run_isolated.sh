#!/usr/bin/env bash
# Runs a command with ZELQUORIN_BASE set to a fresh temporary folder, so nothing we run
# touches a user's real folders. The folder is removed afterwards.
set -u
base="$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-base.XXXXXX")"
export ZELQUORIN_BASE="$base"
"$@"
status=$?
rm -rf "$base"
exit $status
