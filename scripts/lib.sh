# Shared by ./dev and the scripts beside this file.

BASE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    android-liblog-dev android-libutils-dev hidl-gen libxml2-utils
    googletest libgtest-dev libgmock-dev
)

# The benchmarks (built by default, so the default build needs the first two)
# and the system-call count.
BENCH_PACKAGES=(libbenchmark-dev android-libbase-dev strace)
BASE_PACKAGES+=("${BENCH_PACKAGES[@]}")

# The simulated touch panel (built by default) and its mounts.
FUSE_PACKAGES=(libfuse3-dev fuse3)
BASE_PACKAGES+=("${FUSE_PACKAGES[@]}")

# touchscreenctl doctor reads the nodes' SELinux labels; its tests parse its
# JSON with a real parser (header-only, so it serves the arm64 build as well)
# and paste its restore command into dash, bash and mksh (a device's shell).
TOOL_PACKAGES=(libselinux1-dev nlohmann-json3-dev dash bash mksh)
BASE_PACKAGES+=("${TOOL_PACKAGES[@]}")

# The SELinux policy's checks: compiled with m4, checkpolicy and secilc as a
# device's build compiles it, its labels checked with libselinux's tools and
# its rules read back with setools.
SEPOLICY_PACKAGES=(m4 checkpolicy secilc selinux-utils python3-setools)
BASE_PACKAGES+=("${SEPOLICY_PACKAGES[@]}")

# The sanitizer, fuzzing, memcheck and lint runs (clang's runtimes carry
# libFuzzer and the sanitizers; setarch comes with util-linux).
QUALITY_PACKAGES=(clang libclang-rt-14-dev clang-tidy clang-format valgrind)

# The library built as a device builds it: clang, and lld to link it.
DEVICE_FLAGS_PACKAGES=(clang lld)
# The default build's check of the stand-ins compiles the tool with clang.
BASE_PACKAGES+=(clang)

# The device build files' checks: Debian's Soong (Android 11's build system)
# as a Go library, with the Blueprint and protobuf packages it needs but does
# not declare, and bpfmt.
DEVICE_PACKAGES=(
    golang-go golang-android-soong-dev golang-github-google-blueprint-dev
    golang-github-golang-protobuf-1-3-dev blueprint-tools
)

# The boot rehearsal (scripts/vm.sh): Debian's kernel, the emulators (arm64's
# under TCG, and qemu-aarch64 to list the arm64 programs' libraries), a static
# busybox for the initramfs, and what builds and checks the module (the arm64
# cross compiler, clang, sparse). The kernel's headers are not listed: vm.sh installs
# linux-headers-<version> for the installed image's own version, which
# linux-headers-amd64 may have moved past. The other kernels (Debian 11's
# 5.10, Debian 12's arm64) and checkpatch are fetched into build/kernels/
# without touching the machine's apt sources (scripts/kernel-packages.sh).
# Debian's clang is 14, which lacks -mfunction-return=thunk-extern, the
# return thunks these kernels' configs ask of every object; 16 has it.
MODULE_CLANG_VERSION=16
VM_PACKAGES=(
    linux-image-amd64 qemu-system-x86 qemu-system-arm qemu-user busybox-static cpio make gcc
    gcc-aarch64-linux-gnu sparse
    # The module built as Android's kernels build theirs (LLVM=1).
    "clang-$MODULE_CLANG_VERSION" "lld-$MODULE_CLANG_VERSION" "llvm-$MODULE_CLANG_VERSION"
    # checkpatch comes out of linux-source's .tar.xz and is a Perl script.
    xz-utils perl
)

# ./dev fresh: a minimal Debian root to run the README's commands in.
FRESH_PACKAGES=(debootstrap)

JOBS="$(nproc)"

# The host's Debian mirror, from its own apt sources (deb822 or one-line
# form); nothing when they name none.
host_debian_uri() {
    local uri
    uri="$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)"
    [ -n "$uri" ] || uri="$(grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' |
        grep -v -- '-security' | head -n 1 || true)"
    echo "$uri"
}

# Installs whichever of the named Debian packages are missing.
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    with_apt_lock $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive with_apt_lock $sudo apt-get -o DPkg::Lock::Timeout=600 install \
        -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The stages of ./dev test install side by side; apt waits for dpkg's lock
# but not for the package lists', so our own apt runs take turns.
with_apt_lock() {
    local lock
    exec {lock}>"${TMPDIR:-/tmp}/orvane-touchscreen-apt.lock"
    flock "$lock"
    local status=0
    "$@" || status=$?
    exec {lock}>&-
    return "$status"
}

# Under scripts/test.sh, whose stages run side by side, the compiles take
# turns: at most COMPILE_SLOTS of them at once (one per 7 cores or part of
# 7), each with all the cores
# (a tree's link steps leave cores idle that another tree's compiles fill;
# more at once would only hold more memory). Elsewhere the command just runs.
COMPILE_SLOTS="${COMPILE_SLOTS:-$(((JOBS + 6) / 7))}"
with_compile_slot() {
    [ -n "${COMPILE_SLOTS_DIR:-}" ] || {
        "$@"
        return
    }
    local slot fd status
    while :; do
        for ((slot = 1; slot <= COMPILE_SLOTS; slot++)); do
            exec {fd}>"$COMPILE_SLOTS_DIR/$slot"
            if flock -n "$fd"; then
                status=0
                "$@" || status=$?
                exec {fd}>&-
                return "$status"
            fi
            exec {fd}>&-
        done
        sleep 0.5
    done
}

# build_tree ARGS...: cmake --build ARGS..., taking its turn.
build_tree() {
    with_compile_slot cmake --build "$@"
}

# configure_and_build DIR [cmake args...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    build_tree "$dir" -j "$JOBS"
}

build_default() {
    configure_and_build build
}

run_unit_tests() {
    ctest --test-dir build --output-on-failure -j "$JOBS"
}
