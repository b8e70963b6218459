#!/usr/bin/env bash
# Checks zq_editor_pictures: it writes the editor, every page and every overlay as PNG files of
# the editor's size (712 x 350), and refuses unknown arguments. Run by ctest with a fresh
# ZELQUORIN_BASE.
set -u
tool="$1"
data="$2"
out="${ZELQUORIN_BASE:?}/pictures"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$tool" -x >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown argument is not refused with exit code 2"

"$tool" -d "$data" -o "$out" || fail "the tool failed"
# Width and height are the big-endian words at bytes 16 and 20 of a PNG file.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for name in editor page-1-osc-1 page-2-osc-2 page-3-osc-3 page-4-envelopes page-5-lfo page-6-mixer page-7-effect \
            overlay-presets overlay-midi-learn overlay-midi-assignments overlay-preferences; do
    file="$out/$name.png"
    if [ ! -s "$file" ]; then
        fail "$name.png is missing"
    elif [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
        fail "$name.png is not a PNG file"
    elif [ "$(size "$file")" != "712 x 350" ]; then
        fail "$name.png is $(size "$file"), not 712 x 350"
    fi
done
cmp -s "$out/editor.png" "$out/page-6-mixer.png" && fail "the mixer page looks like the first page"
for name in overlay-presets overlay-midi-learn overlay-midi-assignments overlay-preferences; do
    cmp -s "$out/editor.png" "$out/$name.png" && fail "$name.png shows no overlay"
done
[ $failures -eq 0 ] && echo "zq_editor_pictures: all checks passed"
exit $failures
