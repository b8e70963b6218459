#!/usr/bin/env bash
# Installs what is missing, builds, and renders PNG pictures of the product's editor from the
# headless window: the editor as it opens on the default preset, each page, and each overlay.
# Pictures go to build/editor-pictures (or the folder given as the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${ZQ_BUILD_DIR:-$root/build}"
out="${1:-$build/editor-pictures}"
exec "$root/tools/run_isolated.sh" "$build/tools/zq_editor_pictures" -d "$build/data" -o "$out"
