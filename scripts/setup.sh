#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
packages=(g++ cmake ninja-build libboost-test-dev libboost-thread-dev libboost-system-dev
          libboost-filesystem-dev libboost-date-time-dev libbenchmark-dev libsndfile1-dev
          libmsgpack-cxx-dev libgig-dev libagg-dev libfreetype-dev libpng-dev libx11-dev
          fonts-dejavu-core ttf-bitstream-vera pkg-config xvfb libxtst-dev libxres-dev openbox)
# openbox: the reparenting window manager the desktop tests run the editor's dialogs under
# (ctest's desktop_window_manager).
# Not needed to build: Debian's "ardour" gives the real-host tests of the VST 3 bundle
# (ctest's ardour_vst3_scan and ardour_session); scripts/setup_test_host.sh installs it.
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/apt_get.sh"
    apt_get_allowed scripts/setup.sh "${missing[@]}" || exit 1
    apt_get update -qq
    apt_get install -y -qq "${missing[@]}"
fi
