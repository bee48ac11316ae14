#!/usr/bin/env bash
# The boot rehearsal: Debian's kernel under qemu-system-x86_64 with a small
# initramfs that holds the reference driver (driver/), the built library,
# service and touchscreenctl, and tests/rehearsal's program, which runs as
# the initramfs's one task and reports each check on the serial console.
# Beside it, in parallel, three broken setups that it must catch in step 4,
# each naming its node: an init script without one node's lines, one with a
# read-only mode for a node, and a driver that refuses a documented value.
#   scripts/vm.sh [--rc FILE] [--refuse NODE:VALUE]
#     --rc FILE            only the rehearsal, with this init script
#     --refuse NODE:VALUE  only the rehearsal, the driver refusing VALUE
# Fails on any failed check, on a boot that does not end within
# VM_TIMEOUT seconds (default 120; the whole run takes about 12), and, under CI=true, on missing tools.
# KVM when /dev/kvm opens and runs the guest, TCG otherwise; VM_ACCEL=tcg or
# kvm chooses.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

RC="service/vendor.orvane.hardware.touchscreen@1.0-service.rc"
REFUSE=""
CUSTOM=no
while [ $# -gt 0 ]; do
    case "$1" in
        --rc) RC="${2:?--rc needs a file}"; CUSTOM=yes; shift 2 ;;
        --refuse) REFUSE="${2:?--refuse needs NODE:VALUE}"; CUSTOM=yes; shift 2 ;;
        *)
            echo "usage: $0 [--rc FILE] [--refuse NODE:VALUE]" >&2
            exit 2
            ;;
    esac
done
[ -r "$RC" ] || { echo "vm: cannot read $RC" >&2; exit 2; }
RC="$(realpath "$RC")"
case "$REFUSE" in "" | *:*) ;; *) echo "vm: --refuse takes NODE:VALUE" >&2; exit 2 ;; esac

VM_TIMEOUT="${VM_TIMEOUT:-120}"
VM_KVM_TIMEOUT="${VM_KVM_TIMEOUT:-30}"
WORK="$ROOT/build/vm"
INITRAMFS_ROOT="$WORK/root"
LIBRARY_NAME="vendor.orvane.hardware.touchscreen@1.0-impl.so"
SERVICE_NAME="vendor.orvane.hardware.touchscreen@1.0-service"

# The newest kernel image installed; its headers must be of the same version.
kernel_version() {
    local image
    image="$(find /boot -maxdepth 1 -name 'vmlinuz-*' -printf '%f\n' 2>/dev/null | sort -V | tail -n 1)"
    echo "${image#vmlinuz-}"
}

missing_tools() {
    local version="$1" tool
    for tool in qemu-system-x86_64 cpio gzip make; do
        command -v "$tool" >/dev/null || echo "$tool"
    done
    [ -x /bin/busybox ] && ! ldd /bin/busybox >/dev/null 2>&1 || echo "busybox (static)"
    [ -n "$version" ] && [ -r "/boot/vmlinuz-$version" ] || echo "a kernel image (/boot/vmlinuz-*)"
    [ -n "$version" ] && [ -d "/lib/modules/$version/build" ] || echo "linux-headers-$version"
}

# Installs what is missing (the headers pinned to the image's version), then
# says what still is; under CI that fails the run, elsewhere it skips it.
ensure_tools() {
    install_packages "${VM_PACKAGES[@]}" || true
    KVER="$(kernel_version)"
    [ -z "$KVER" ] || install_packages "linux-headers-$KVER" || true
    local missing
    missing="$(missing_tools "$KVER" | paste -sd, -)"
    [ -z "$missing" ] && return 0
    if [ "${CI:-}" = "true" ]; then
        echo "vm: missing: $missing (scripts/lib.sh VM_PACKAGES)" >&2
        exit 1
    fi
    echo "vm: skipped, missing: $missing (scripts/lib.sh VM_PACKAGES)"
    exit 0
}

build_module() {
    rm -rf "$WORK/driver"
    mkdir -p "$WORK/driver"
    # A copy, so that Kbuild's output stays out of the source tree.
    cp driver/touchscreen_nodes.c driver/Kbuild driver/Makefile "$WORK/driver/"
    make -s -C "$WORK/driver" KDIR="/lib/modules/$KVER/build" >"$WORK/driver/build.log" 2>&1 ||
        { cat "$WORK/driver/build.log" >&2; exit 1; }
}

# Copies FILE to PATH inside the initramfs, and every library it needs to
# where the loader found it on the host, without debug information: a
# smaller initramfs unpacks faster under emulation.
copy_file() {
    mkdir -p "$INITRAMFS_ROOT$(dirname "$2")"
    cp -L "$1" "$INITRAMFS_ROOT$2"
    strip --strip-debug "$INITRAMFS_ROOT$2" 2>/dev/null || true
}

install_file() {
    local file="$1" path="$2" lib
    copy_file "$file" "$path"
    while read -r lib; do
        [ -e "$INITRAMFS_ROOT$lib" ] || copy_file "$lib" "$lib"
    done < <(ldd "$file" 2>/dev/null | awk '/=> \//{print $3} /^[ \t]*\/[^ ]+ \(/{print $1}')
}

# make_initramfs DIR RC REFUSE: DIR/initramfs.cpio.gz for one rehearsal.
make_initramfs() {
    local dir="$1" rc="$2" refuse="$3"
    INITRAMFS_ROOT="$dir/root"
    rm -rf "$dir"
    mkdir -p "$INITRAMFS_ROOT"/{bin,dev,proc,sys,tmp,etc,rehearsal,vendor/etc/init}
    cp /bin/busybox "$INITRAMFS_ROOT/bin/busybox"
    install_file "build/service/$LIBRARY_NAME" "/vendor/lib64/hw/$LIBRARY_NAME"
    install_file "build/service/$SERVICE_NAME" "/vendor/bin/hw/$SERVICE_NAME"
    install_file build/tools/touchscreenctl /vendor/bin/touchscreenctl
    install_file build/tests/rehearsal/boot_rehearsal /rehearsal/boot_rehearsal
    cp "$rc" "$INITRAMFS_ROOT/vendor/etc/init/$SERVICE_NAME.rc"
    cp tests/rehearsal/node-cases.txt "$WORK/driver/touchscreen_nodes.ko" "$INITRAMFS_ROOT/rehearsal/"
    printf 'root:x:0:0:root:/:/bin/sh\nsystem:x:1000:1000:system:/:/bin/false\n' >"$INITRAMFS_ROOT/etc/passwd"
    printf 'root:x:0:\nsystem:x:1000:\n' >"$INITRAMFS_ROOT/etc/group"
    cat >"$INITRAMFS_ROOT/init" <<EOF
#!/bin/busybox sh
/bin/busybox mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
/rehearsal/boot_rehearsal --module /rehearsal/touchscreen_nodes.ko \\
    --module-args "${refuse:+refuse=$refuse}" \\
    --rc /vendor/etc/init/$SERVICE_NAME.rc --cases /rehearsal/node-cases.txt \\
    --library /vendor/lib64/hw/$LIBRARY_NAME --service /vendor/bin/hw/$SERVICE_NAME \\
    --tool /vendor/bin/touchscreenctl
echo "rehearsal: exit \$?"
poweroff -f
EOF
    chmod 0755 "$INITRAMFS_ROOT/init"
    (cd "$INITRAMFS_ROOT" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet | gzip -1) \
        >"$dir/initramfs.cpio.gz"
}

# boot DIR [BOUND]: DIR/console.log, DIR/seconds, and DIR/timeout when the
# boot did not end within BOUND seconds (default VM_TIMEOUT).
boot() {
    local dir="$1" bound="${2:-$VM_TIMEOUT}" start status=0
    rm -f "$dir/timeout"
    start="$(date +%s%N)"
    timeout --kill-after=10 "$bound" qemu-system-x86_64 -accel "$ACCEL" -m 512M -smp 1 \
        -nographic -no-reboot -nic none \
        -kernel "/boot/vmlinuz-$KVER" -initrd "$dir/initramfs.cpio.gz" \
        -append "console=ttyS0 panic=-1 loglevel=3" </dev/null >"$dir/console.raw" 2>&1 ||
        status=$?
    awk -v ns="$(($(date +%s%N) - start))" 'BEGIN { printf "%.1f\n", ns / 1e9 }' >"$dir/seconds"
    tr -d '\r' <"$dir/console.raw" >"$dir/console.log"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then touch "$dir/timeout"; fi
}

# The rehearsal's closing line, or a failure when the boot did not get there.
summary_of() {
    local dir="$1" summary
    if [ -e "$dir/timeout" ]; then
        tail -n 20 "$dir/console.log" >&2
        echo "vm: the boot did not finish within ${VM_TIMEOUT} s (console: $dir/console.log)" >&2
        return 1
    fi
    summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$dir/console.log" || true)"
    if [ -z "$summary" ]; then
        tail -n 30 "$dir/console.log" >&2
        echo "vm: the rehearsal ended without its summary (console: $dir/console.log)" >&2
        return 1
    fi
    echo "$summary"
}

# Every check, and a failure unless all passed.
report() {
    local dir="$1" summary
    grep -E '^(PASS|FAIL|rehearsal:) ' "$dir/console.log" || true
    summary="$(summary_of "$dir")" || return 1
    echo "$summary"
    echo "vm: booted, checked and powered off in $(cat "$dir/seconds") s ($ACCEL)"
    case "$summary" in
        *" 0 failed") ;;
        *) echo "vm: the rehearsal failed (console: $dir/console.log)" >&2; return 1 ;;
    esac
}

# A broken setup must fail step 4, and every failure must name its node.
expect_caught() {
    local dir="$1" node="$2" what="$3" summary fails strays
    summary="$(summary_of "$dir")" || return 1
    fails="$(grep -E '^FAIL ' "$dir/console.log" || true)"
    strays="$(grep -E '^FAIL ' "$dir/console.log" | grep -v -E "^FAIL step4: .*$node" || true)"
    if [ -z "$fails" ] || [ -n "$strays" ]; then
        echo "${strays:-$summary}" >&2
        echo "vm: $what was not caught in step 4 on $node alone (console: $dir/console.log)" >&2
        return 1
    fi
    echo "vm: $what fails step 4 on $node ($summary), first:"
    head -n 3 <<<"$fails" | cut -c 1-200 | sed 's/^/  /'
}

# boot_first DIR: the first boot, which under KVM also shows whether KVM runs
# a guest here at all: a /dev/kvm that opens may not (seen: a nested host
# whose KVM lacks SSE3, where the guest hangs right after the boot loader).
# A KVM boot that does not end within VM_KVM_TIMEOUT is run again under TCG,
# as is every boot after it.
boot_first() {
    local dir="$1"
    if [ "$ACCEL" != kvm ]; then
        boot "$dir"
        return
    fi
    boot "$dir" "$VM_KVM_TIMEOUT"
    [ -e "$dir/timeout" ] || return 0
    echo "vm: under KVM the boot did not end within $VM_KVM_TIMEOUT s: /dev/kvm is there but does not run this guest; TCG instead"
    ACCEL=tcg
    boot "$dir"
}

ensure_tools
for built in "build/service/$LIBRARY_NAME" build/tests/rehearsal/boot_rehearsal; do
    [ -e "$built" ] || { build_default; break; }
done
ACCEL=tcg
[ -r /dev/kvm ] && [ -w /dev/kvm ] && ACCEL=kvm
ACCEL="${VM_ACCEL:-$ACCEL}"
build_module

echo "== vm: linux $KVER under qemu-system-x86_64 ($ACCEL), init script $RC${REFUSE:+, driver refusing $REFUSE}"
make_initramfs "$WORK/rehearsal" "$RC" "$REFUSE"
if [ "$CUSTOM" = "yes" ]; then
    boot_first "$WORK/rehearsal"
    report "$WORK/rehearsal"
    exit
fi

# Beside the rehearsal, in parallel, the faults it exists to catch.
sed '\|/proc/game_mode$|d' "$RC" >"$WORK/no-game-mode.rc"
sed 's|^\( *chmod\) 0660 /proc/support_pen$|\1 0440 /proc/support_pen|' "$RC" >"$WORK/read-only-pen.rc"
make_initramfs "$WORK/no-game-mode" "$WORK/no-game-mode.rc" ""
make_initramfs "$WORK/read-only-pen" "$WORK/read-only-pen.rc" ""
make_initramfs "$WORK/refusing-driver" "$RC" "panel_direction:3"
runs=(rehearsal no-game-mode read-only-pen refusing-driver)
if [ "$ACCEL" = kvm ]; then
    boot_first "$WORK/rehearsal"
    runs=("${runs[@]:1}")
fi
for run in "${runs[@]}"; do
    boot "$WORK/$run" &
done
wait
status=0
report "$WORK/rehearsal" || status=1
echo "== vm: the faults the rehearsal must catch"
expect_caught "$WORK/no-game-mode" game_mode "an init script without the lines for /proc/game_mode" ||
    status=1
expect_caught "$WORK/read-only-pen" support_pen "an init script with chmod 0440 /proc/support_pen" ||
    status=1
expect_caught "$WORK/refusing-driver" panel_direction "a driver that refuses edge inhibition 3" ||
    status=1
exit "$status"
