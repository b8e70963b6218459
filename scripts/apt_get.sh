# shellcheck shell=bash
# Sourced by the scripts that install Debian packages: apt_get runs apt-get (through sudo when
# not root, without questions) and waits for the locks that unattended upgrades often hold at a
# fresh machine's first boot, instead of stopping at once. DPkg::Lock::Timeout waits for dpkg's
# locks; the lists lock ("update") and the archives lock (downloads) apt-get takes without
# waiting (apt 2.6), so it runs again while another process holds one. Ten minutes at most.
# apt_get_allowed says first whether apt-get can run as root here at all.

# apt_get_allowed <script> <packages...>: true as root or with sudo on the PATH; else names the
# missing packages and the command that installs them as root, and is false.
apt_get_allowed() {
    [ "$(id -u)" -eq 0 ] && return 0
    command -v sudo >/dev/null 2>&1 && return 0
    local script="$1"
    shift
    {
        echo "$script: missing Debian packages: $*"
        echo "$script: installing them needs root, and this user is not root and has no sudo; as root, run:"
        echo "  apt-get update && apt-get install -y $*"
    } >&2
    return 1
}

apt_get() {
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local deadline=$((SECONDS + 600)) errors told=""
    errors="$(mktemp)"
    while :; do
        # In C, so that the lock's message is known whatever the user's language.
        if "${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 0
        fi
        if ! grep -q '^E: Could not get lock' "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        if [ -z "$told" ]; then
            echo "apt-get $1: waiting for another process's apt lock: $(grep -m1 '^E: Could not get lock' "$errors")" >&2
            told=1
        fi
        sleep 5
    done
}
