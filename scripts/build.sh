#!/usr/bin/env bash
# Configures and builds in Release into build/ (or $ZQ_BUILD_DIR): the whole tree, or only the
# targets named as arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZQ_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
