#!/usr/bin/env bash
# The library as a device's build makes it, beside the gcc build: clang,
# without RTTI, linked by lld with --no-undefined-version, so that a version
# script naming a symbol the library lacks fails here as it fails in Soong.
# Builds into build-clang the library and what checks it: its exported
# symbols and direct calls against the reviewed list, and the unit tests,
# which build the same way.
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
    dlopen_test
)

install_packages "${BASE_PACKAGES[@]}" "${DEVICE_FLAGS_PACKAGES[@]}"
echo "== the device's compiler flags: clang, -fno-rtti, lld --no-undefined-version ($DIR)"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fno-rtti \
    -DCMAKE_SHARED_LINKER_FLAGS="$LINK_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LINK_FLAGS" \
    -DTOUCHSCREEN_BUILD_BENCH=OFF >/dev/null
cmake --build "$DIR" -j "$JOBS" --target "${TARGETS[@]}"
# The abi checks and the tests of the executables built above (GoogleTest's
# names carry a dot; an executable not built stands in as <target>_NOT_BUILT).
ctest --test-dir "$DIR" --output-on-failure -j "$JOBS" \
    -R '^(exported_symbols|library_calls_bind_directly|exported_symbols_check_catches_changes)$|\.' \
    -E '_NOT_BUILT$'
