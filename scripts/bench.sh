#!/usr/bin/env bash
# Builds the whole tree in Release into build-bench, runs the benchmarks all
# in one process (the summary table comes last) and counts the system calls
# per operation. The tests are built there too, though not run: a Release
# build of the tree is what many users try first, and GCC's flow warnings at
# -O3 differ from the default build's.
#
#   scripts/bench.sh [benchmark flags...]
#   scripts/bench.sh --smoke    brief runs, for CI: shows that the Release
#                               tree builds, that everything runs and that
#                               each node operation is three system calls;
#                               no timing is judged
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DTOUCHSCREEN_BUILD_TESTS=ON

if [ "${1:-}" = "--smoke" ]; then
    build-bench/bench/touchscreen_bench --smoke
    scripts/count-syscalls.sh --check build-bench 1000
    exit 0
fi

build-bench/bench/touchscreen_bench "$@"
scripts/count-syscalls.sh build-bench
