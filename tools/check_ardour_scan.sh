#!/usr/bin/env bash
# A real host's check of the built bundle: Ardour's VST 3 scanner must list Zelquorin with
# its class name, vendor and instrument category. Skipped (exit 77) when Ardour is not
# installed (Debian package "ardour").
set -u
bundle="$1"
scanner=""
for candidate in /usr/lib/ardour*/ardour-vst3-scanner /usr/lib/*/ardour*/ardour-vst3-scanner; do
    [ -x "$candidate" ] && scanner="$candidate" && break
done
if [ -z "$scanner" ]; then
    echo "SKIP: Ardour's VST 3 scanner is not installed (Debian package 'ardour')"
    exit 77
fi
library="$bundle/Contents/x86_64-linux/$(basename "$bundle" .vst3).so"
if ldd "$library" 2>/dev/null | grep -q 'libasan' || nm -D "$library" 2>/dev/null | grep -q ' U __asan_'; then
    echo "SKIP: the bundle is built with AddressSanitizer, which a host without it cannot load"
    exit 77
fi
# The scanner runs with the processor features the session test gives Ardour (no AVX-512F).
source "$(cd "$(dirname "$0")" && pwd)/ardour/fpu_flags.sh"
export ARDOUR_FPU_FLAGS="$(ardourFpuFlags)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
output=$(HOME="$home" XDG_CACHE_HOME="$home/cache" LD_LIBRARY_PATH="$(dirname "$scanner")" \
         "$scanner" -f -v "$bundle" 2>&1)
status=$?
echo "$output"
cache=$(find "$home" -name '*.v3i' 2>/dev/null | head -n 1)
[ -n "$cache" ] && cat "$cache"
all="$output$( [ -n "$cache" ] && cat "$cache")"
fail=0
[ $status -eq 0 ] || { echo "FAIL: scanner exit status $status"; fail=1; }
for word in Zelquorin zavo Instrument; do
    grep -q "$word" <<<"$all" || { echo "FAIL: '$word' not in the scan"; fail=1; }
done
exit $fail
