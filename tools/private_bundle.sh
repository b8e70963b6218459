#!/usr/bin/env bash
# private_bundle.sh <built bundle> <folder>: lays out a copy of the built VST 3 bundle in
# <folder> whose data folder is an empty folder of its own, so a test run that loads it reads
# and writes nothing of the build tree's data folder. Prints the new bundle's path.
set -euo pipefail
built="$1"
bundle="$2/Zelquorin.vst3"
binary="$bundle/Contents/x86_64-linux"
mkdir -p "$binary/Zelquorin.data"
cp "$built/Contents/x86_64-linux/Zelquorin.so" "$binary/Zelquorin.so"
echo "$bundle"
