#!/usr/bin/env bash
# The README's two commands on a fresh machine: a minimal Debian root
# (debootstrap minbase, plus only git and ca-certificates) with a clone of
# this checkout's HEAD commit in root's home, where ./dev demo and then
# CI=true ./dev test run in a chroot. Each one's exit status and time are
# reported; the run fails if either fails. Not part of ./dev test: it installs
# every package from the mirror and takes minutes.
#
#   scripts/fresh.sh
#
# The root is built once per suite and architecture and kept as a pristine
# tarball in FRESH_CACHE (default /var/cache/touchscreen-fresh); every run
# unpacks a new copy, so none sees what an earlier one installed.
#   FRESH_SUITE   the Debian suite (default bookworm)
#   FRESH_MIRROR  the mirror debootstrap fetches from (default: the Debian
#                 mirror of the machine's own apt sources)
#   FRESH_CPUS    run the commands on this many CPUs (their nproc); default all
#   FRESH_KEEP=1  keep the unpacked root afterwards (its path is printed)
# The root's apt uses the host's sources. Needs root: debootstrap, mounts, chroot.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

SUITE="${FRESH_SUITE:-bookworm}"
MIRROR="${FRESH_MIRROR:-$(host_debian_uri)}"
CACHE="${FRESH_CACHE:-/var/cache/touchscreen-fresh}"
ARCH="$(dpkg --print-architecture)"
TARBALL="$CACHE/$SUITE-$ARCH-minbase-git-ca-certificates.tar"
LOGS="$CACHE/logs"
HOME_CLONE=/root/touchscreen
# Bound in this order, unmounted in the reverse.
BINDS=(/proc /sys /dev /dev/pts)

[ "$(id -u)" -eq 0 ] || {
    echo "fresh: needs root (debootstrap, mount, chroot)" >&2
    exit 1
}
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "fresh: the checkout has uncommitted changes; the run covers HEAD only"

FRESH=""
cleanup() {
    [ -n "$FRESH" ] || return 0
    # Whatever the commands left running inside, such as a simulated panel.
    local link pid
    for link in /proc/[0-9]*/root; do
        [ "$(readlink "$link" 2>/dev/null)" = "$FRESH" ] || continue
        pid="${link#/proc/}"
        kill -KILL "${pid%/root}" 2>/dev/null || true
    done
    # Every mount below the root, deepest first: the binds and any FUSE
    # mount a test left.
    local point
    while read -r point; do
        umount "$point" 2>/dev/null || umount -l "$point" || true
    done < <(awk -v root="$FRESH" '$2 == root || index($2, root "/") == 1 { print $2 }' \
        /proc/self/mounts | sort -r)
    if awk -v root="$FRESH" 'index($2, root "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mounts; then
        echo "fresh: $FRESH still has mounts; left in place" >&2
    elif [ "${FRESH_KEEP:-0}" = 1 ]; then
        echo "fresh: the root stays at $FRESH"
    else
        # Never across a file system boundary, should a bind have survived.
        rm -rf --one-file-system "$FRESH"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# "3 min 12 s" for a number of seconds.
duration() {
    local s="$1"
    if [ "$s" -ge 60 ]; then echo "$((s / 60)) min $((s % 60)) s"; else echo "$s s"; fi
}

build_pristine_root() {
    if [ -z "$MIRROR" ]; then
        echo "fresh: no Debian mirror in this machine's apt sources (/etc/apt/sources.list{,.d}); name one: FRESH_MIRROR=URI ./dev fresh" >&2
        exit 1
    fi
    install_packages "${FRESH_PACKAGES[@]}"
    mkdir -p "$CACHE"
    local tmp
    tmp="$(mktemp -d "$CACHE/debootstrap.XXXXXX")"
    # The mirror is the machine's own setting: named by where it comes from,
    # not by its host.
    local source="the Debian mirror of this machine's apt sources"
    [ -z "${FRESH_MIRROR:-}" ] || source="FRESH_MIRROR"
    echo "fresh: debootstrap $SUITE ($ARCH, minbase + git, ca-certificates) from $source"
    if ! debootstrap --variant=minbase --include=git,ca-certificates --arch="$ARCH" \
        "$SUITE" "$tmp" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1; then
        tail -n 30 "$CACHE/debootstrap.log" >&2
        echo "fresh: debootstrap failed (log $CACHE/debootstrap.log)" >&2
        rm -rf --one-file-system "$tmp"
        exit 1
    fi
    tar --numeric-owner --xattrs -C "$tmp" -cf "$TARBALL.part" .
    mv "$TARBALL.part" "$TARBALL"
    rm -rf --one-file-system "$tmp"
}

# A new root from the tarball, with the host's apt sources and name service,
# and no service started by a package's install.
unpack_root() {
    FRESH="$(mktemp -d /var/tmp/touchscreen-fresh.XXXXXX)"
    tar --numeric-owner --xattrs -C "$FRESH" -xpf "$TARBALL"
    chmod 0755 "$FRESH"
    rm -f "$FRESH/etc/apt/sources.list"
    [ ! -f /etc/apt/sources.list ] || cp /etc/apt/sources.list "$FRESH/etc/apt/"
    local sources
    for sources in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ ! -f "$sources" ] || cp "$sources" "$FRESH/etc/apt/sources.list.d/"
    done
    cp -L /etc/resolv.conf "$FRESH/etc/resolv.conf"
    printf '#!/bin/sh\nexit 101\n' >"$FRESH/usr/sbin/policy-rc.d"
    chmod 0755 "$FRESH/usr/sbin/policy-rc.d"
}

mount_binds() {
    local dir
    for dir in "${BINDS[@]}"; do
        mount --bind "$dir" "$FRESH$dir"
    done
    # The C library's shared memory, which the bind of /dev does not carry.
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$FRESH/dev/shm"
}

clone_checkout() {
    local commit
    commit="$(git rev-parse HEAD)"
    git clone -q --no-local "$ROOT" "$FRESH$HOME_CLONE"
    git -C "$FRESH$HOME_CLONE" checkout -q --detach "$commit"
    echo "fresh: $HOME_CLONE is $(git log -1 --format='%h %s' "$commit")"
}

# run_in_root NAME COMMAND...: runs COMMAND in the clone inside the root with
# a login's plain environment; its output goes to the terminal and to a log.
declare -A STATUS TOOK
run_in_root() {
    local name="$1" start status=0
    shift
    local cpus=()
    [ -z "${FRESH_CPUS:-}" ] || cpus=(taskset -c "0-$((FRESH_CPUS - 1))")
    echo "fresh: == $name"
    start="$(date +%s)"
    "${cpus[@]}" chroot "$FRESH" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "cd $HOME_CLONE && $*" 2>&1 | tee "$LOGS/$name.log" || status="${PIPESTATUS[0]}"
    STATUS[$name]="$status"
    TOOK[$name]="$(($(date +%s) - start))"
}

mkdir -p "$CACHE" "$LOGS"
start="$(date +%s)"
if [ -f "$TARBALL" ]; then
    how="unpacked from $TARBALL"
else
    build_pristine_root
    how="built with debootstrap and cached as $TARBALL"
fi
unpack_root
echo "fresh: root at $FRESH, $how in $(duration $(($(date +%s) - start)))"
mount_binds
clone_checkout

run_in_root demo ./dev demo
run_in_root test CI=true ./dev test

echo "fresh: results (logs in $LOGS)"
failed=0
for name in demo test; do
    printf 'fresh:   %-5s exit %-3s %s\n' "$name" "${STATUS[$name]}" "$(duration "${TOOK[$name]}")"
    [ "${STATUS[$name]}" -eq 0 ] || failed=1
done
exit "$failed"
