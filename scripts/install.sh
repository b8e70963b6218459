#!/usr/bin/env bash
# Installs what is missing, builds, and installs the plug-in for the current user: the VST 3
# bundle into ~/.vst3/Zelquorin.vst3, with the factory data inside it. Arguments go to
# cmake --install. Another folder than ~/.vst3: configure with -DZQ_VST3_INSTALL_DIR=<folder>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${ZQ_BUILD_DIR:-$root/build}"
exec cmake --install "$build" "$@"
