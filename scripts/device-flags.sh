#!/usr/bin/env bash
# The library as a device's build makes it, beside the gcc build: clang,
# without RTTI, linked by lld with --no-undefined-version, so that a version
# script naming a symbol the library lacks fails here as it fails in Soong.
# Builds into build-clang the library and what checks it: its exported
# symbols and direct calls against the reviewed list, and the unit tests,
# which build the same way. It then holds the build to what it stands for:
# every C++ compile without RTTI, a link that refuses a version script naming
# a missing symbol, and a ctest run of every check and unit test built.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

DIR=build-clang
LINK_FLAGS="-fuse-ld=lld -Wl,--no-undefined-version"
TARGETS=(
    touchscreen_impl
    node_access_test integer_features_test pen_and_grid_zone_test lifecycle_test short_write_test
    dlopen_test debug_test
)

install_packages "${BASE_PACKAGES[@]}" "${DEVICE_FLAGS_PACKAGES[@]}"
echo "== the device's compiler flags: clang, -fno-rtti, lld --no-undefined-version ($DIR)"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fno-rtti \
    -DCMAKE_SHARED_LINKER_FLAGS="$LINK_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LINK_FLAGS" \
    -DTOUCHSCREEN_BUILD_BENCH=OFF >/dev/null
build_tree "$DIR" -j "$JOBS" --target "${TARGETS[@]}"

# What this build stands for, checked on the build itself rather than on
# the lines above, so that a change to them cannot pass unseen.
fail() {
    echo "device-flags: $*" >&2
    exit 1
}
cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$DIR/CMakeCache.txt"
}

# Everything compiles without RTTI, not only the library.
cxx_commands="$(grep -c '"command": "[^ ]*clang++' "$DIR/compile_commands.json" || true)"
[ "$cxx_commands" -gt 0 ] || fail "no clang++ compile in $DIR/compile_commands.json"
with_rtti="$(grep '"command": "[^ ]*clang++' "$DIR/compile_commands.json" | grep -vc -- '-fno-rtti' || true)"
[ "$with_rtti" -eq 0 ] || fail "$with_rtti of $cxx_commands C++ compiles lack -fno-rtti"

# The library's link refuses a version script that names a symbol it lacks.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'int present() { return 0; }' >"$probe/probe.cpp"
printf '{ global: _Z7presentv; _Z6absentv; local: *; };\n' >"$probe/exports.map"
# shellcheck disable=SC2046 # the cached flags are a list of words
if "$(cache_value CMAKE_CXX_COMPILER)" -shared -fPIC $(cache_value CMAKE_SHARED_LINKER_FLAGS) \
    -Wl,--version-script="$probe/exports.map" "$probe/probe.cpp" -o "$probe/probe.so" \
    >"$probe/link.log" 2>&1; then
    fail "the library's link flags accept a version script that names a missing symbol"
fi
grep -q '_Z6absentv' "$probe/link.log" || fail "the refused link did not name the missing symbol:
$(cat "$probe/link.log")"

# The abi checks and the tests of the executables built above (GoogleTest's
# names carry a dot; an executable not built stands in as <target>_NOT_BUILT).
abi_checks='exported_symbols|library_calls_bind_directly|exported_symbols_check_catches_changes'
ctest --test-dir "$DIR" --output-on-failure -j "$JOBS" -R "^($abi_checks)\$|\." -E '_NOT_BUILT$' |
    tee "$probe/ctest.log"
# ... every one of them: the three checks and each test the executables list.
expected=3
for target in "${TARGETS[@]:1}"; do
    exe="$(find "$DIR/tests" -type f -name "$target" -perm -u+x | head -n1)"
    [ -n "$exe" ] || fail "$target was not built"
    expected=$((expected + $("$exe" --gtest_list_tests | grep -c '^  ')))
done
grep -q "tests passed, 0 tests failed out of $expected\$" "$probe/ctest.log" ||
    fail "ctest did not run the $expected checks and unit tests built here"
