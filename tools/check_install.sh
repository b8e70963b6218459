#!/usr/bin/env bash
# check_install.sh <build folder> <zq_render> <zq_wav_compare> <test_product>
# Installs the built plug-in with cmake --install under a fresh HOME (the user's own folders
# as the plug-in finds them without ZELQUORIN_BASE), write-protects the installed bundle, and
# uses it as a user does: plays it through its VST 3 interface (nothing on standard error),
# opens its editor, saves a user preset and a preference, and finds both again in a second
# instance of a new process. No file inside the bundle may change: tests may run as root,
# where the write protection stops nothing.
set -u
build="$1" render="$2" compare="$3" product="$4"
home=$(mktemp -d "${TMPDIR:-/tmp}/zelquorin-home.XXXXXX")
trap 'chmod -R u+w "$home"; rm -rf "$home"' EXIT
unset ZELQUORIN_BASE XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME ZELQUORIN_TRACE
export HOME="$home"
bundle="$home/.vst3/Zelquorin.vst3"
binary="$bundle/Contents/x86_64-linux"
fail=0
problem() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" >"$home/install.log" 2>&1 || { cat "$home/install.log"; problem "cmake --install"; exit 1; }
[ -f "$binary/Zelquorin.so" ] || problem "no library in $binary"
[ -f "$binary/Zelquorin.data/Data/Scripts/Zelquorin.txt" ] || problem "no skin in the installed data folder"
[ -n "$(find "$binary/Zelquorin.data/Presets/Zelquorin" -name '*.zqp')" ] || problem "no factory presets installed"
[ -z "$(find "$bundle" -type l)" ] || problem "links in the installed bundle: $(find "$bundle" -type l)"
[ $fail -eq 0 ] || exit 1

chmod -R a-w "$bundle"
snapshot() { (cd "$bundle" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
before=$(snapshot)

"$render" --plugin "$bundle" -o "$home/take.wav" >"$home/render.out" 2>"$home/render.err" || problem "the installed bundle does not play"
[ -s "$home/render.err" ] && { cat "$home/render.err"; problem "playing wrote to standard error"; }
"$compare" --sounds "$home/take.wav" || problem "the installed bundle plays no sound"

export ZQ_INSTALLED_BUNDLE="$bundle"
"$product" --run_test=installed_bundle/first_opensItsEditor_plays_savesAUserPreset_andAPreference || problem "first instance"
"$product" --run_test=installed_bundle/second_findsTheUserPreset_andThePreference || problem "second instance"

after=$(snapshot)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after")
    problem "files inside the installed bundle changed"
fi
[ -d "$home/.local/share/zavo/Support" ] || problem "nothing was kept in the user's folder"
exit $fail
