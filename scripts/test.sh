#!/usr/bin/env bash
# Installs what is missing (the build's packages, and Ardour for the tests in a real host),
# builds, and runs every test and the self-check suite through ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/setup_test_host.sh"
"$root/scripts/build.sh"
build="${ZQ_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
