#!/bin/sh
# Fails when the plug-in library's main code section (what loading and playing run) holds
# code of the editor, of its graphics, of the self-check framework or of the VST 2 and AAX
# adapters (a VST 3 load never runs them), naming a few functions:
# those belong in the sections kept apart (cmake/PluginLayout.cmake), and a library or object
# left out of that list lands here without a word. Run by ctest as
#   check_plugin_layout.sh <Zelquorin.so>
set -eu
library=$1
sections=$(readelf -SW "$library")
if ! printf '%s\n' "$sections" | grep -q ' \.text\.zq_cold '; then
    echo "$library has no section kept apart for the editor's code: linked without the layout script?"
    exit 1
fi
# Addresses as zero-padded hex text, compared as text (awk would read 13e210 as a number).
range=$(printf '%s\n' "$sections" | awk '$2 == ".text" { print $4, $6 }')
set -- $range
low=$1
high=$(printf '%016x' $((0x$1 + 0x$2)))
misplaced=$(nm -C --defined-only "$library" |
    awk -v low="$low" -v high="$high" \
        '("" $1) >= ("" low) && ("" $1) < ("" high) && $2 ~ /^[tTwW]$/ { $1 = ""; $2 = ""; print }' |
    grep -E '^ *(QZ_View|QZ_RootView|QZ_AGG_|QZ_Graphic|agg::|boost::unit_test::|png_|FT_|QZ_AAX_|QZ_VST_base)' || true)
if [ -n "$misplaced" ]; then
    echo "$library: editor, graphics, self-check or other adapters' code among the code that loading and playing run:"
    printf '%s\n' "$misplaced" | head -n 20
    exit 1
fi
echo "$library: editor, graphics, self-check and other adapters' code kept apart"
