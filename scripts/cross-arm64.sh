#!/usr/bin/env bash
# Cross-builds the library and its tests for 64-bit Arm into build-arm64 and runs
# the test suite under qemu-aarch64. Installs whatever is missing first: the
# arm64 dpkg architecture, the cross toolchain, qemu, the :arm64 platform,
# GoogleTest and FUSE packages (the host's fusermount3 serves the arm64 panel).
#
#   scripts/cross-arm64.sh [ctest args...]
#   scripts/cross-arm64.sh --build-only   the build alone (the boot rehearsal's
#                                         arm64 programs, scripts/vm.sh)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

BUILD_DIR=build-arm64
SYSROOT="$ROOT/$BUILD_DIR/sysroot"

CROSS_PACKAGES=(
    g++-aarch64-linux-gnu qemu-user
    android-liblog-dev:arm64 android-libutils-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64
    libfuse3-dev:arm64 fuse3
    libselinux1-dev:arm64
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

add_arm64_architecture() {
    dpkg --print-foreign-architectures | grep -qx arm64 && return 0
    echo "adding dpkg architecture arm64"
    as_root dpkg --add-architecture arm64
    # Without the arm64 lists no :arm64 package can be found.
    with_apt_lock as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# p7zip-full is Multi-Arch: foreign, so its arm64 build cannot be installed
# beside the host's, yet the arm64 libbacktrace needs its 7z.so to link and
# load. Unpack it into the build folder, where the toolchain file looks.
extract_arm64_7z() {
    [ -f "$SYSROOT/usr/lib/p7zip/7z.so" ] && return 0
    local tmp
    tmp="$(mktemp -d)"
    # apt fetches as the unprivileged _apt user, which must be able to write here.
    chmod 0777 "$tmp"
    if ! (cd "$tmp" && apt-get download -qq p7zip-full:arm64); then
        with_apt_lock as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
        (cd "$tmp" && apt-get download -qq p7zip-full:arm64)
    fi
    mkdir -p "$SYSROOT"
    dpkg-deb -x "$tmp"/p7zip-full_*_arm64.deb "$SYSROOT"
    rm -rf "$tmp"
    [ -f "$SYSROOT/usr/lib/p7zip/7z.so" ] || {
        echo "cross-arm64: p7zip-full:arm64 has no usr/lib/p7zip/7z.so" >&2
        exit 1
    }
}

# Options that only some trees have; passing an unknown one makes CMake warn.
optional_cmake_args() {
    # Benchmarks measure the host, not the target, and qemu would only slow them.
    if grep -rqs --include=CMakeLists.txt "option(TOUCHSCREEN_BUILD_BENCH" "$ROOT"; then
        echo "-DTOUCHSCREEN_BUILD_BENCH=OFF"
    fi
}

add_arm64_architecture
install_packages "${BASE_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
extract_arm64_7z

# One build of the tree at a time: ./dev test runs this script's tests
# beside the boot rehearsal, which makes sure of the same build.
mkdir -p "$BUILD_DIR"
exec {lock}>"$BUILD_DIR/.build-lock"
flock "$lock"
# shellcheck disable=SC2046 # one word per option
configure_and_build "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake" \
    $(optional_cmake_args)
exec {lock}>&-

for built in "$BUILD_DIR/service/vendor.orvane.hardware.touchscreen@1.0-impl.so" \
    "$BUILD_DIR/service/vendor.orvane.hardware.touchscreen@1.0-service"; do
    machine="$(LC_ALL=C readelf -h "$built" | sed -n 's/^ *Machine: *//p')"
    echo "cross-arm64: $built is $machine"
    [ "$machine" = "AArch64" ] || {
        echo "cross-arm64: expected $built to be AArch64" >&2
        exit 1
    }
done

[ "${1:-}" = "--build-only" ] && exit 0

# Every test command runs through qemu-aarch64, the toolchain file's emulator.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
