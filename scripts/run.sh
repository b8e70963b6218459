#!/usr/bin/env bash
# Installs what is missing, builds, and runs the product's main job: renders a short phrase
# through the built VST 3 bundle, driven as a host drives it, into build/zelquorin-demo.wav
# and prints its summary. Arguments go to the renderer (e.g. -n notes.txt, --midi song.mid,
# -p preset.zqp, -r 48000, -b 512, -m, --plugin other.vst3); see zq_render -h. Every render
# starts from the built-in default preset.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# Only what the render needs: the renderer, the plug-in bundle and its data folder.
"$root/scripts/build.sh" zq_render zq_data
build="${ZQ_BUILD_DIR:-$root/build}"
exec "$root/tools/run_isolated.sh" "$build/tools/zq_render" -o "$build/zelquorin-demo.wav" "$@"
