#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in's built-in self-check suite
# through the library's exported UnitTestMain.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${ZQ_BUILD_DIR:-$root/build}"
exec "$root/tools/run_isolated.sh" "$build/tools/zq_selfcheck" "$build/product/libZelquorin.so" "$@"
