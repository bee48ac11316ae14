#!/usr/bin/env bash
# Every GoogleTest executable of the default build (build/, which
# ./dev test builds anyway: memcheck needs no flags of its own) under
# valgrind's memcheck: any memory error, or any definitely or indirectly
# lost byte, fails the run.
#
# The simulated panel and touchscreenctl, which the end-to-end and stress
# tests start, run as programs of their own outside memcheck. Left out:
# node_alloc_test, which takes malloc over from the C library, as memcheck
# itself must.
#   scripts/valgrind.sh             every test executable
#   scripts/valgrind.sh NAME...     only these (e.g. node_access_test)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

OUT="$ROOT/build"

install_packages "${BASE_PACKAGES[@]}" "${QUALITY_PACKAGES[@]}"
build_default

if [ $# -gt 0 ]; then
    tests=()
    for name in "$@"; do tests+=("$(find "$OUT/tests" -type f -name "$name" -perm -u+x | head -n1)"); done
else
    mapfile -t tests < <(find "$OUT/tests" -type f -name '*_test' -perm -u+x \
        -not -name node_alloc_test | sort)
fi

mkdir -p "$OUT/memcheck"
rm -f "$OUT/memcheck/"*.log
run_one() {
    local exe="$1" log
    log="$OUT/memcheck/$(basename "$exe").log"
    # From the executable's own folder, as CTest runs it.
    if (cd "$(dirname "$exe")" && timeout -k 10 900 valgrind --quiet --error-exitcode=1 --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --track-fds=no "$exe" --gtest_brief=1) >"$log" 2>&1; then
        echo "ok      $(basename "$exe")"
    else
        echo "FAILED  $(basename "$exe") (log $log):"
        tail -n 80 "$log"
        return 1
    fi
}
export -f run_one
export OUT

status=0
printf '%s\n' "${tests[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$1"' _ {} |
    tee "$OUT/memcheck/results.txt" || status=1
echo "$(grep -c '^ok ' "$OUT/memcheck/results.txt") passed, $(grep -c '^FAILED ' "$OUT/memcheck/results.txt") failed"
exit "$status"
