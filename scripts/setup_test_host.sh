#!/usr/bin/env bash
# Installs what the tests need beyond the build, only when it is missing: Debian's Ardour 7,
# the real host that ctest's ardour_vst3_scan and ardour_session drive (its VST 3 scanner and
# its headless Lua session tool), and gdb, which shows where a crashed Ardour process stopped.
# Without Ardour those two tests are skipped.
set -euo pipefail
if command -v ardour7-lua >/dev/null && [ -x /usr/lib/ardour7/ardour-vst3-scanner ] && command -v gdb >/dev/null; then
    exit 0
fi
source "$(dirname "${BASH_SOURCE[0]}")/apt_get.sh"
apt_get_allowed scripts/setup_test_host.sh ardour gdb || exit 1
apt_get update -qq
apt_get install -y -qq --no-install-recommends ardour gdb
