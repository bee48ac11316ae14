#!/usr/bin/env bash
# Static checks, both of which must be clean:
#   clang-tidy (.clang-tidy) over nodes/, service/ and tools/, with the
#   compile commands of a clang configuration in build-lint;
#   clang-format (.clang-format) over every C++ file of the repository.
#   scripts/lint.sh [tidy|format]     one of them; both with no argument
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

run_tidy() {
    echo "== clang-tidy: nodes/ service/ tools/"
    cmake -S "$ROOT" -B build-lint -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOUCHSCREEN_BUILD_BENCH=OFF \
        >/dev/null
    local log=build-lint/clang-tidy.log status=0
    with_compile_slot run-clang-tidy -j "$JOBS" -p build-lint -quiet "$ROOT/(nodes|service|tools)/" >"$log" 2>&1 ||
        status=$?
    # Only the findings, without the colour codes and the per-file noise.
    if sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A3 '(warning|error): ' >&2 || [ "$status" -ne 0 ]; then
        echo "clang-tidy found the above (full log: $log)" >&2
        return 1
    fi
    echo "clean"
}

run_format() {
    echo "== clang-format: every C++ file"
    local files
    mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.cc' '*.h')
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "clang-format: run clang-format -i on the files above" >&2
        return 1
    fi
    echo "clean (${#files[@]} files)"
}

install_packages "${BASE_PACKAGES[@]}" "${QUALITY_PACKAGES[@]}"
case "${1:-all}" in
    tidy) run_tidy ;;
    format) run_format ;;
    all)
        status=0
        run_tidy || status=1
        run_format || status=1
        exit "$status"
        ;;
    *)
        echo "usage: $0 [tidy|format]" >&2
        exit 2
        ;;
esac
