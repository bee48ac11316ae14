#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench, runs them all in one
# process (the summary table comes last) and counts the system calls per
# operation.
#
#   scripts/bench.sh [benchmark flags...]
#   scripts/bench.sh --smoke    brief runs from the default build, for CI:
#                               shows that everything builds and runs and that
#                               each node operation is three system calls;
#                               no timing is judged
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

if [ "${1:-}" = "--smoke" ]; then
    build_default
    build/bench/touchscreen_bench --smoke
    scripts/count-syscalls.sh --check build 1000
    exit 0
fi

# Only what is timed: the tests are not built at -O3 here, where they are not
# run and where GCC's flow warnings differ from the default build's.
configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DTOUCHSCREEN_BUILD_TESTS=OFF
build-bench/bench/touchscreen_bench "$@"
scripts/count-syscalls.sh build-bench
