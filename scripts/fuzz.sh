#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz (ASan + UBSan) and runs each
# for a bounded time from the seed corpora under fuzz/corpus/<target>.
#   scripts/fuzz.sh                 every target, FUZZ_SECONDS (30) each, all
#                                   at once
#   scripts/fuzz.sh read_fuzzer     one target
# A crash fails the run; its input is printed as hex and base64, and stays in
# build-fuzz/artifacts/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

SECONDS_EACH="${FUZZ_SECONDS:-30}"
OUT="$ROOT/build-fuzz"

print_reproducers() {
    local target="$1" file
    for file in "$OUT/artifacts/$target"-*; do
        [ -e "$file" ] || continue
        echo "== reproducer $file ($(stat -c %s "$file") bytes), rerun: $OUT/fuzz/$target $file"
        echo "-- hex:"
        od -An -tx1 -v "$file"
        echo "-- base64:"
        base64 "$file"
    done
}

# Runs a target into its log and leaves its exit status beside it.
run_target() {
    local target="$1"
    # New inputs go to a scratch corpus; the checked-in seeds stay as they are.
    local work="$OUT/corpus/$target"
    mkdir -p "$work" "$OUT/artifacts"
    rm -f "$OUT/artifacts/$target"-*
    local status=0
    # Through a pipe: while a call meets a short write's file-size limit,
    # the limit holds for the fuzzer's own files too, not for a pipe.
    "$OUT/fuzz/$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
        -artifact_prefix="$OUT/artifacts/$target-" "$work" "$ROOT/fuzz/corpus/${target%_fuzzer}" \
        2>&1 | cat >"$OUT/$target.log" || status=$?
    echo "$status" >"$OUT/$target.status"
}

report_target() {
    local target="$1" status
    status="$(cat "$OUT/$target.status")"
    echo "== $target for ${SECONDS_EACH}s"
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$OUT/$target.log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status):"
        tail -n 60 "$OUT/$target.log"
        print_reproducers "$target"
        return 1
    fi
}

install_packages "${BASE_PACKAGES[@]}" "${QUALITY_PACKAGES[@]}"
cmake --preset fuzz >/dev/null
build_tree --preset fuzz -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read_fuzzer write_fuzzer)
failed=0
# All at once: each is one process on one core for its whole time.
for target in "${targets[@]}"; do run_target "$target" & done
wait
for target in "${targets[@]}"; do report_target "$target" || failed=1; done
exit "$failed"
