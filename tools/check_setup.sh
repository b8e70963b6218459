#!/usr/bin/env bash
# scripts/setup.sh as different users, on a PATH of stand-ins (id, dpkg-query, sudo, apt-get)
# that record what they were asked and install nothing: a user without root and without sudo
# is told which packages are missing and the command that installs them as root, and the
# script stops with a nonzero exit before it runs apt-get; with sudo, or as root, apt-get is
# run. Run by ctest with a fresh ZELQUORIN_BASE as the scratch folder.
set -u
setup="$(cd "$(dirname "$0")/.." && pwd)/scripts/setup.sh"
dir="${ZELQUORIN_BASE:?}/setup"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A bin folder holding the tools setup.sh uses, the stand-ins, and nothing else.
# make_bin <folder> <uid> <with sudo: 0 or 1>
make_bin() {
    local bin="$1" uid="$2" with_sudo="$3" tool
    mkdir -p "$bin"
    for tool in grep dirname cat rm mktemp env sleep; do
        ln -sf "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!%s\n[ "${1:-}" = -u ] && echo %s || echo user\n' "$BASH" "$uid" >"$bin/id"
    # Nothing is installed.
    printf '#!%s\nexit 1\n' "$BASH" >"$bin/dpkg-query"
    printf '#!%s\necho "apt-get $*" >>"%s/calls"\nexit 0\n' "$BASH" "$bin" >"$bin/apt-get"
    if [ "$with_sudo" = 1 ]; then
        printf '#!%s\necho "sudo $1" >>"%s/calls"\nexec "$@"\n' "$BASH" "$bin" >"$bin/sudo"
    fi
    chmod +x "$bin"/*
}

# Not root, no sudo: the message and a nonzero exit, and apt-get never runs.
make_bin "$dir/plain" 1000 0
err="$(PATH="$dir/plain" "$BASH" "$setup" 2>&1 >/dev/null)"
code=$?
if [ "$code" -eq 0 ]; then
    fail "without root and sudo setup.sh exits 0: $err"
fi
grep -qF "scripts/setup.sh: missing Debian packages: g++ cmake ninja-build" <<<"$err" ||
    fail "the missing packages are not named: $err"
grep -qF "as root, run:" <<<"$err" || fail "the way to install them is not said: $err"
grep -qE "^  apt-get update && apt-get install -y g\+\+ cmake .*openbox$" <<<"$err" ||
    fail "no command that installs them: $err"
grep -q "command not found" <<<"$err" && fail "a command is missing: $err"
[ -e "$dir/plain/calls" ] && fail "apt-get ran: $(cat "$dir/plain/calls")"

# Not root, with sudo: apt-get runs through it.
make_bin "$dir/sudo" 1000 1
if ! err="$(PATH="$dir/sudo" "$BASH" "$setup" 2>&1)"; then
    fail "with sudo setup.sh fails: $err"
fi
grep -qx "sudo env" "$dir/sudo/calls" 2>/dev/null || fail "sudo not used: $(cat "$dir/sudo/calls" 2>&1)"
grep -q "^apt-get .* install -y -qq g++ " "$dir/sudo/calls" 2>/dev/null ||
    fail "apt-get install not run: $(cat "$dir/sudo/calls" 2>&1)"

# Root: apt-get runs without sudo.
make_bin "$dir/root" 0 0
if ! err="$(PATH="$dir/root" "$BASH" "$setup" 2>&1)"; then
    fail "as root setup.sh fails: $err"
fi
grep -q "^apt-get .* install -y -qq g++ " "$dir/root/calls" 2>/dev/null ||
    fail "apt-get install not run as root: $(cat "$dir/root/calls" 2>&1)"
exit $((failures > 0))
