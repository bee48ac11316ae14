#!/usr/bin/env bash
# The boot rehearsal: the reference driver (driver/) built for each kernel it
# builds for here, and each of those kernels booted under qemu with a small
# initramfs that holds the module, the built library, service and
# touchscreenctl, and tests/rehearsal's program, which runs as the
# initramfs's one task and reports each check on the serial console:
#   x86_64-6.1   Debian 12's kernel (linux-image-amd64), the host build
#   x86_64-5.10  Debian 11's kernel and headers (fetched into build/kernels/),
#                the host build
#   arm64-6.1    Debian 12's arm64 kernel and headers, under
#                qemu-system-aarch64 -M virt (TCG), the arm64 cross build
# The module is built with W=1 and sparse (C=2), by gcc as Debian builds
# these kernels and by clang as Android's GKI kernels and their vendor
# modules are built (LLVM=1), and must build without a warning each time;
# checkpatch --strict must pass it. The clang-built module for x86_64-6.1
# boots in a rehearsal of its own. Beside the rehearsals, in
# parallel, three broken setups on x86_64-6.1 that it must catch in step 4,
# each naming its node: an init script without one node's lines, one with a
# read-only mode for a node, and a driver that refuses a documented value.
#   scripts/vm.sh [--rc FILE] [--refuse NODE:VALUE]
#     --rc FILE            only the rehearsals, with this init script
#     --refuse NODE:VALUE  only the rehearsals, the driver refusing VALUE (a
#                          write that node-cases.txt says NODE takes)
# Fails on any failed check, on a boot that does not end within
# VM_TIMEOUT seconds (default 240), and, under CI=true, on missing tools.
# KVM for the x86_64 boots when /dev/kvm opens and a guest's kernel starts
# under it within VM_KVM_PROBE seconds (default 2), TCG otherwise;
# VM_ACCEL=tcg or kvm chooses. arm64 is always TCG.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

# shellcheck source=scripts/kernel-packages.sh
source scripts/kernel-packages.sh

usage_error() {
    echo "vm: $1" >&2
    echo "usage: $0 [--rc FILE] [--refuse NODE:VALUE]" >&2
    exit 2
}

RC="service/vendor.orvane.hardware.touchscreen@1.0-service.rc"
REFUSE=""
CUSTOM=no
while [ $# -gt 0 ]; do
    case "$1" in
        --rc | --refuse) [ $# -ge 2 ] || usage_error "$1 needs a value" ;;&
        --rc) RC="$2"; CUSTOM=yes; shift 2 ;;
        --refuse) REFUSE="$2"; CUSTOM=yes; shift 2 ;;
        *) usage_error "unknown argument: $1" ;;
    esac
done
[ -r "$RC" ] || usage_error "cannot read $RC"
RC="$(realpath "$RC")"
CASES=tests/rehearsal/node-cases.txt

# The writes node-cases.txt says NODE takes, one a line, each without its
# final newline (the driver's refuse= matches a value with or without it).
taken_writes() {
    awk -v node="$1" '$1 == node && $3 == "ok" && $2 ~ /^".*"$/ {print substr($2, 2, length($2) - 2)}' \
        "$CASES" | while IFS= read -r quoted; do
        printf '%b\n' "$quoted" | sed '/^$/d'
    done | sort -u
}

# --refuse must name a node of the table and a write it takes: anything else
# would be refused anyway (or fail the load), and the run would prove nothing.
check_refuse() {
    local node="${REFUSE%%:*}" value="${REFUSE#*:}" nodes
    [ -n "$REFUSE" ] || return 0
    [ "$node" != "$REFUSE" ] || usage_error "--refuse $REFUSE: not NODE:VALUE"
    nodes="$(awk '!/^#/ && NF {print $1}' "$CASES" | awk '!seen[$0]++' | paste -sd' ' -)"
    grep -qxF -- "$node" <<<"${nodes// /$'\n'}" ||
        usage_error "--refuse $REFUSE: no node $node (the driver's: $nodes)"
    grep -qxF -- "$value" < <(taken_writes "$node") ||
        usage_error "--refuse $REFUSE: $node takes no write $value, so refusing it shows nothing (it takes: $(taken_writes "$node" | paste -sd' ' -))"
}
check_refuse

VM_TIMEOUT="${VM_TIMEOUT:-240}"
VM_KVM_PROBE="${VM_KVM_PROBE:-2}"
WORK="$ROOT/build/vm"
INITRAMFS_ROOT="$WORK/root"
LIBRARY_NAME="vendor.orvane.hardware.touchscreen@1.0-impl.so"
SERVICE_NAME="vendor.orvane.hardware.touchscreen@1.0-service"
KERNELS=(x86_64-6.1 x86_64-5.10 arm64-6.1)
COMPILERS=(gcc clang)
CLANG_VERSION="$MODULE_CLANG_VERSION"
ARM64_SYSROOT="$ROOT/build-arm64/sysroot"

# The newest kernel image installed; its headers must be of the same version.
kernel_version() {
    local image
    image="$(find /boot -maxdepth 1 -name 'vmlinuz-*' -printf '%f\n' 2>/dev/null | sort -V | tail -n 1)"
    echo "${image#vmlinuz-}"
}

missing_tools() {
    local version="$1" tool
    for tool in qemu-system-x86_64 qemu-system-aarch64 qemu-aarch64 aarch64-linux-gnu-gcc sparse \
        cpio gzip make "clang-$CLANG_VERSION" "ld.lld-$CLANG_VERSION" "llvm-ar-$CLANG_VERSION" \
        "llvm-objdump-$CLANG_VERSION" "llvm-objcopy-$CLANG_VERSION"; do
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
        echo "vm: failed: missing: $missing (scripts/lib.sh VM_PACKAGES)" >&2
        exit 1
    fi
    echo "vm: skipped, missing: $missing (scripts/lib.sh VM_PACKAGES)"
    exit 0
}

# Debian 11's 5.10 for x86_64 (the image, and the headers to build against),
# Debian 12's arm64 kernel with the host's kbuild programs, and the arm64
# busybox, into build/kernels/.
fetch_kernels() {
    kernel_tree bullseye-amd64 bullseye amd64 \
        linux-headers-amd64/linux-headers-5.10 \
        linux-headers-amd64/linux-headers-5.10/linux-headers-5.10 \
        linux-headers-amd64/linux-headers-5.10/linux-kbuild-5.10 \
        linux-image-amd64/linux-image-5.10
    kernel_tree bookworm-arm64 bookworm arm64 \
        linux-headers-arm64/linux-headers-6.1 \
        linux-headers-arm64/linux-headers-6.1/linux-headers-6.1 \
        linux-headers-arm64/linux-headers-6.1/linux-kbuild-6.1@amd64 \
        linux-image-arm64/linux-image-6.1 \
        busybox-static
}

# For kernel $1: its image, build tree, make arguments, busybox, and the
# build folder of the programs.
kernel_setup() {
    local tree
    case "$1" in
        x86_64-6.1)
            K_IMAGE="/boot/vmlinuz-$KVER" K_KDIR="/lib/modules/$KVER/build" K_MAKE=()
            K_BUSYBOX=/bin/busybox K_BUILD=build K_VERSION="$KVER"
            ;;
        x86_64-5.10)
            tree="$KERNELS_DIR/bullseye-amd64/root"
            K_IMAGE="$(only_match "$tree/boot" 'vmlinuz-5.10.*')"
            K_KDIR="$(only_match "$tree/usr/src" 'linux-headers-5.10.*-amd64')"
            # The headers name gcc-10, which bookworm does not have.
            K_MAKE=(CC=gcc) K_BUSYBOX=/bin/busybox K_BUILD=build
            K_VERSION="${K_IMAGE##*/vmlinuz-}"
            ;;
        arm64-6.1)
            tree="$KERNELS_DIR/bookworm-arm64/root"
            K_IMAGE="$(only_match "$tree/boot" 'vmlinuz-6.1.*')"
            K_KDIR="$(only_match "$tree/usr/src" 'linux-headers-6.1.*-arm64')"
            K_MAKE=(ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu-) K_BUSYBOX="$tree/bin/busybox"
            K_BUILD=build-arm64 K_VERSION="${K_IMAGE##*/vmlinuz-}"
            ;;
    esac
}

# The libraries FILE needs, as the dynamic loader of its architecture finds them.
list_libraries() {
    if [ "$K_BUILD" = build-arm64 ]; then
        qemu-aarch64 -L / -E "LD_LIBRARY_PATH=$ARM64_SYSROOT/usr/lib/p7zip" \
            /lib/ld-linux-aarch64.so.1 --list "$1" 2>/dev/null
    else
        ldd "$1" 2>/dev/null
    fi
}

# Debian's configs of these kernels are made for gcc, and their headers carry
# no Kconfig to make a clang one from, so the compiler's own symbols of the
# config in KDIR $1 are given as Kconfig gives them for clang: its identity
# and version (the flags the top Makefile and the warnings choose by them),
# the fall-through warning's form, and, where gcc's -mrecord-mcount makes
# the ftrace call sites' list, recordmcount instead (objtool's --mcount
# would also turn the calls into the no-ops that the kernel makes of them
# itself at load, and then warns about: "ftrace_verify_code"). CC is named
# too: Debian's .kernelvariables sets it to gcc. Kbuild prints no notice
# about the compiler here: the same file sets
# DEBIAN_KERNEL_NO_CC_VERSION_CHECK, which turns off kbuild's "the compiler
# differs from the one used to build the kernel". The LLVM tools are named
# one by one: 5.10's Makefile does not take LLVM's version suffix and would
# run whichever unversioned llvm-objdump and llvm-objcopy the machine has,
# or none (a fresh machine has only the -N ones).
clang_make_args() {
    local version v="-$CLANG_VERSION"
    version="$(clang-$CLANG_VERSION -dumpversion | awk -F. '{printf "%d%02d%02d", $1, $2, $3}')"
    echo "LLVM=$v CC=clang$v LD=ld.lld$v AR=llvm-ar$v NM=llvm-nm$v OBJCOPY=llvm-objcopy$v"
    echo "OBJDUMP=llvm-objdump$v READELF=llvm-readelf$v STRIP=llvm-strip$v"
    echo "CONFIG_CC_IS_GCC= CONFIG_GCC_VERSION=0"
    echo "CONFIG_CC_IS_CLANG=y CONFIG_CLANG_VERSION=$version"
    echo "CONFIG_CC_IMPLICIT_FALLTHROUGH=-Wimplicit-fallthrough"
    if grep -q '^CONFIG_FTRACE_MCOUNT_USE_CC=y' "$1/.config"; then
        echo "CONFIG_FTRACE_MCOUNT_USE_CC= CONFIG_FTRACE_MCOUNT_USE_RECORDMCOUNT=y"
    fi
}

# The module for kernel $1 built by compiler $2 (gcc or clang) into
# build/vm/driver-$1 (gcc) or driver-$1-clang, with W=1 and sparse; any
# warning fails the run.
build_module() {
    local kernel="$1" compiler="$2" dir="$WORK/driver-$1" args=()
    kernel_setup "$kernel"
    if [ "$compiler" = clang ]; then
        dir="$dir-clang"
        # K_MAKE's CC=gcc (5.10's headers name gcc-10) gives way to clang.
        local arg
        for arg in "${K_MAKE[@]}"; do
            case "$arg" in CC=*) ;; *) args+=("$arg") ;; esac
        done
        mapfile -t -O "${#args[@]}" args < <(clang_make_args "$K_KDIR" | tr ' ' '\n')
    else
        args=("${K_MAKE[@]}")
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    # A copy, so that Kbuild's output stays out of the source tree.
    cp driver/touchscreen_nodes.c driver/touchscreen_nodes_compat.h driver/Kbuild driver/Makefile "$dir/"
    make -s -C "$dir" KDIR="$K_KDIR" W=1 C=2 "${args[@]}" >"$dir/build.log" 2>&1 ||
        { cat "$dir/build.log" >&2; echo "vm: failed: the module does not build for $kernel with $compiler" >&2; return 1; }
    # Without a vmlinux beside the headers there is no BTF to make: not the module's.
    if grep -v -E '^Skipping BTF generation' "$dir/build.log" | grep -q .; then
        cat "$dir/build.log" >&2
        echo "vm: failed: the module builds for $kernel with warnings ($compiler, W=1, C=2): $dir/build.log" >&2
        return 1
    fi
    echo "vm: touchscreen_nodes.ko for $kernel (linux $K_VERSION) by $compiler: no warning with W=1 and sparse (C=2)"
}

# checkpatch --strict over the driver; the compat header is nothing but the
# version tests that checkpatch asks in-tree code not to have.
check_style() {
    local checkpatch
    checkpatch="$(checkpatch_script)"
    perl "$checkpatch" --strict --no-tree -q --show-types -f driver/touchscreen_nodes.c \
        driver/Kbuild driver/Makefile >&2 || return 1
    perl "$checkpatch" --strict --no-tree -q --show-types \
        --ignore LINUX_VERSION_CODE,CONSTANT_COMPARISON -f driver/touchscreen_nodes_compat.h >&2 ||
        return 1
    echo "vm: checkpatch --strict: driver/ is clean (the compat header's version tests aside)"
}

# Copies FILE to PATH inside the initramfs without debug information: a
# smaller initramfs unpacks faster under emulation.
copy_file() {
    mkdir -p "$INITRAMFS_ROOT$(dirname "$2")"
    cp -L "$1" "$INITRAMFS_ROOT$2"
    if [ "$K_BUILD" = build-arm64 ]; then
        aarch64-linux-gnu-strip --strip-debug "$INITRAMFS_ROOT$2" 2>/dev/null || true
    else
        strip --strip-debug "$INITRAMFS_ROOT$2" 2>/dev/null || true
    fi
}

# FILE to PATH, and every library it needs to where the loader finds it (an
# arm64 library that only build-arm64/sysroot holds to its place under /).
install_file() {
    local file="$1" path="$2" lib
    copy_file "$file" "$path"
    while read -r lib; do
        [ -e "$INITRAMFS_ROOT${lib#"$ARM64_SYSROOT"}" ] || copy_file "$lib" "${lib#"$ARM64_SYSROOT"}"
    done < <(list_libraries "$file" | awk '/=> \//{print $3} /^[ \t]*\/[^ ]+ \(/{print $1}')
}

# make_initramfs DIR KERNEL RC REFUSE [MODULE_DIR]: DIR/initramfs.cpio.gz for
# one rehearsal, with the module of MODULE_DIR (default: the gcc build's).
make_initramfs() {
    local dir="$1" kernel="$2" rc="$3" refuse="$4" module_dir="${5:-$WORK/driver-$2}"
    kernel_setup "$kernel"
    INITRAMFS_ROOT="$dir/root"
    rm -rf "$dir"
    mkdir -p "$INITRAMFS_ROOT"/{bin,dev,proc,sys,tmp,etc,rehearsal,vendor/etc/init}
    echo "$kernel" >"$dir/kernel"
    basename "$module_dir" >"$dir/driver"
    cp "$K_BUSYBOX" "$INITRAMFS_ROOT/bin/busybox"
    install_file "$K_BUILD/service/$LIBRARY_NAME" "/vendor/lib64/hw/$LIBRARY_NAME"
    install_file "$K_BUILD/service/$SERVICE_NAME" "/vendor/bin/hw/$SERVICE_NAME"
    install_file "$K_BUILD/tools/touchscreenctl" /vendor/bin/touchscreenctl
    install_file "$K_BUILD/tests/rehearsal/boot_rehearsal" /rehearsal/boot_rehearsal
    cp "$rc" "$INITRAMFS_ROOT/vendor/etc/init/$SERVICE_NAME.rc"
    cp "$CASES" "$module_dir/touchscreen_nodes.ko" "$INITRAMFS_ROOT/rehearsal/"
    # A file, not a word of the script below: the shell never reads it as code.
    printf '%s' "${refuse:+refuse=$refuse}" >"$INITRAMFS_ROOT/rehearsal/module-args"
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
    --module-args "\$(cat /rehearsal/module-args)" \\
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

# boot DIR [BOUND]: DIR/console.log, DIR/seconds, DIR/accel, and DIR/timeout
# when the boot did not end within BOUND seconds (default VM_TIMEOUT).
boot() {
    local dir="$1" bound="${2:-$VM_TIMEOUT}" start status=0 kernel qemu console accel="$ACCEL"
    kernel="$(cat "$dir/kernel")"
    kernel_setup "$kernel"
    case "$kernel" in
        # -cpu max with QEMU's own pointer authentication: the rehearsal's
        # system calls run about three times as fast emulated as on cortex-a57.
        arm64-*) accel=tcg qemu=(qemu-system-aarch64 -M virt -cpu "max,pauth-impdef=on") console=ttyAMA0 ;;
        *) qemu=(qemu-system-x86_64) console=ttyS0 ;;
    esac
    echo "$accel" >"$dir/accel"
    rm -f "$dir/timeout"
    start="$(date +%s%N)"
    timeout --kill-after=10 "$bound" "${qemu[@]}" -accel "$accel" -m 512M -smp 1 \
        -nographic -no-reboot -nic none \
        -kernel "$K_IMAGE" -initrd "$dir/initramfs.cpio.gz" \
        -append "console=$console panic=-1 loglevel=3" </dev/null >"$dir/console.raw" 2>&1 ||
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
        echo "vm: failed: the boot did not finish within ${VM_TIMEOUT} s (console: $dir/console.log)" >&2
        return 1
    fi
    summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$dir/console.log" || true)"
    if [ -z "$summary" ]; then
        tail -n 30 "$dir/console.log" >&2
        echo "vm: failed: the rehearsal ended without its summary (console: $dir/console.log)" >&2
        return 1
    fi
    echo "$summary"
}

# Every check, and a failure unless all passed.
report() {
    local dir="$1" summary kernel
    kernel="$(cat "$dir/kernel")"
    kernel_setup "$kernel"
    echo "== vm: $kernel, linux $K_VERSION under qemu ($(cat "$dir/accel")), $(cat "$dir/driver"), init script $RC${REFUSE:+, driver refusing $REFUSE}"
    grep -E '^(PASS|FAIL|rehearsal:) ' "$dir/console.log" || true
    summary="$(summary_of "$dir")" || return 1
    echo "$summary"
    echo "vm: $kernel ($(cat "$dir/driver")) booted, checked and powered off in $(cat "$dir/seconds") s"
    case "$summary" in
        *" 0 failed") ;;
        *) echo "vm: failed: the rehearsal on $kernel ($(cat "$dir/driver")) failed (console: $dir/console.log)" >&2; return 1 ;;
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
        echo "vm: failed: $what was not caught in step 4 on $node alone (console: $dir/console.log)" >&2
        return 1
    fi
    echo "vm: $what fails step 4 on $node ($summary, $(cat "$dir/seconds") s), first:"
    head -n 3 <<<"$fails" | cut -c 1-200 | sed 's/^/  /'
}

# Whether KVM runs a guest here at all: a /dev/kvm that opens may not (seen:
# a nested host whose KVM lacks SSE3, where the guest hangs right after the
# boot loader). The x86_64 kernel alone, without an initramfs, must print
# its first line within VM_KVM_PROBE seconds; under a KVM that runs it,
# that takes a fraction of a second.
kvm_runs_guests() {
    local log="$WORK/kvm-probe.log" pid end
    kernel_setup x86_64-6.1
    qemu-system-x86_64 -accel kvm -m 512M -smp 1 -nographic -no-reboot -nic none -kernel "$K_IMAGE" \
        -append "console=ttyS0 earlyprintk=serial,ttyS0 panic=-1" </dev/null >"$log" 2>&1 &
    pid=$!
    end=$(($(date +%s%N) + VM_KVM_PROBE * 1000000000))
    while [ "$(date +%s%N)" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do
        if grep -q 'Linux version' "$log"; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null || true
            return 0
        fi
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}

ensure_tools
fetch_kernels
for built in "build/service/$LIBRARY_NAME" build/tests/rehearsal/boot_rehearsal; do
    [ -e "$built" ] || { build_default; break; }
done
# Always: an arm64 build left from older sources would rehearse old code,
# and an up-to-date one costs a few seconds.
scripts/cross-arm64.sh --build-only >"$WORK-arm64-build.log" 2>&1 ||
    { tail -n 40 "$WORK-arm64-build.log" >&2; echo "vm: failed: the arm64 build failed" >&2; exit 1; }
mkdir -p "$WORK"
ACCEL=tcg
[ -r /dev/kvm ] && [ -w /dev/kvm ] && ACCEL=kvm
if [ -z "${VM_ACCEL:-}" ] && [ "$ACCEL" = kvm ] && ! kvm_runs_guests; then
    echo "vm: under KVM the kernel did not start within $VM_KVM_PROBE s: /dev/kvm is there but does not run this guest; TCG instead"
    ACCEL=tcg
fi
ACCEL="${VM_ACCEL:-$ACCEL}"
# Every module at once, each into its own folder and log.
status=0
modules=()
for kernel in "${KERNELS[@]}"; do
    for compiler in "${COMPILERS[@]}"; do
        build_module "$kernel" "$compiler" >"$WORK/module-$kernel-$compiler.out" 2>&1 &
        modules+=("$kernel-$compiler:$!")
    done
done
checkpatch_out="$WORK/checkpatch.out"
check_style >"$checkpatch_out" 2>&1 &
checkpatch_pid=$!
for module in "${modules[@]}"; do
    wait "${module##*:}" || status=1
    cat "$WORK/module-${module%:*}.out"
done
wait "$checkpatch_pid" || { cat "$checkpatch_out"; echo "vm: failed: checkpatch --strict finds the above in driver/" >&2; status=1; }
[ "$status" -ne 0 ] || cat "$checkpatch_out"
[ "$status" -eq 0 ] || exit 1

# The arm64 rehearsal first: the slowest boot must not wait for a core.
runs=(rehearsal-arm64-6.1 rehearsal-x86_64-6.1 rehearsal-x86_64-5.10 rehearsal-x86_64-6.1-clang)
for kernel in "${KERNELS[@]}"; do
    make_initramfs "$WORK/rehearsal-$kernel" "$kernel" "$RC" "$REFUSE" &
done
make_initramfs "$WORK/rehearsal-x86_64-6.1-clang" x86_64-6.1 "$RC" "$REFUSE" "$WORK/driver-x86_64-6.1-clang" &
if [ "$CUSTOM" = "no" ]; then
    # Beside the rehearsals, in parallel, the faults they exist to catch.
    sed '\|/proc/game_mode$|d' "$RC" >"$WORK/no-game-mode.rc"
    sed 's|^\( *chmod\) 0660 /proc/support_pen$|\1 0440 /proc/support_pen|' "$RC" >"$WORK/read-only-pen.rc"
    make_initramfs "$WORK/no-game-mode" x86_64-6.1 "$WORK/no-game-mode.rc" "" &
    make_initramfs "$WORK/read-only-pen" x86_64-6.1 "$WORK/read-only-pen.rc" "" &
    make_initramfs "$WORK/refusing-driver" x86_64-6.1 "$RC" "panel_direction:3" &
    runs+=(no-game-mode read-only-pen refusing-driver)
fi
wait
for run in "${runs[@]}"; do
    boot "$WORK/$run" &
done
wait
for run in rehearsal-x86_64-6.1 rehearsal-x86_64-5.10 rehearsal-arm64-6.1 rehearsal-x86_64-6.1-clang; do
    report "$WORK/$run" || status=1
done
[ "$CUSTOM" = "no" ] || exit "$status"
echo "== vm: the faults the rehearsal must catch (x86_64-6.1)"
expect_caught "$WORK/no-game-mode" game_mode "an init script without the lines for /proc/game_mode" ||
    status=1
expect_caught "$WORK/read-only-pen" support_pen "an init script with chmod 0440 /proc/support_pen" ||
    status=1
expect_caught "$WORK/refusing-driver" panel_direction "a driver that refuses edge inhibition 3" ||
    status=1
exit "$status"
