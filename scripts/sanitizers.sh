#!/usr/bin/env bash
# The test suite under the sanitizers, each in its own build directory:
#   scripts/sanitizers.sh asan   every test, AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/sanitizers.sh tsan   the tests labelled concurrency, ThreadSanitizer
# With no argument, both.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

run_asan() {
    echo "== ASan + UBSan: every test (build-asan)"
    cmake --preset asan >/dev/null
    build_tree --preset asan -j "$JOBS"
    ctest --preset asan -j "$JOBS"
}

run_tsan() {
    echo "== TSan: the concurrency tests (build-tsan)"
    cmake --preset tsan >/dev/null
    build_tree --preset tsan -j "$JOBS"
    # clang 14's ThreadSanitizer cannot map its shadow memory when the kernel
    # randomises addresses with more bits than it expects; without address
    # randomisation it runs on any kernel.
    setarch "$(uname -m)" -R ctest --preset tsan -j "$JOBS"
}

install_packages "${BASE_PACKAGES[@]}" "${QUALITY_PACKAGES[@]}"
case "${1:-all}" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    all)
        run_asan
        run_tsan
        ;;
    *)
        echo "usage: $0 [asan|tsan]" >&2
        exit 2
        ;;
esac
