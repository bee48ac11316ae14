#!/usr/bin/env bash
# Every check of ./dev test, as stages run side by side: each starts as soon
# as the stages it needs have passed, and its output goes to its own log,
# build/logs/<stage>.log, so the screen shows only each stage's start and
# end. The compiles of all stages share COMPILE_SLOTS turns (lib.sh), so
# that the cores stay busy without every tree compiling at once; the runs
# (tests, fuzzing, boots, Soong) go on beside them. Every stage runs even
# after one fails; a stage whose prerequisite failed is "not run: needs X".
# At the end: one table of stage, result and wall time (for a failed stage,
# its log and the first line there that says why), and last, alone on its
# line, the run's count of tests; the exit status is 1 if any stage failed.
#
#   scripts/test.sh                  every stage
#   scripts/test.sh --stage NAME...  these stages, with the ones they need
#                                    (those are quick where already built)
#   scripts/test.sh --list           the stages and what each needs
#   TEST_LOGS=DIR     the logs' folder (default build/logs)
#   TEST_STAGES=FILE  another table of stages, in the form below (the
#                     runner's own test, tests/scripts)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

LOGS="${TEST_LOGS:-$ROOT/build/logs}"
export ROOT

# NAME  NEEDS (comma-separated, - for none)  COMMAND
# Listed with the longest chains first: of the stages that are ready, the
# first listed starts first.
STAGES="
build         -                 build_default
arm64-build   -                 scripts/cross-arm64.sh --build-only
vm            build,arm64-build scripts/vm.sh
unit          build             run_unit_tests
valgrind      build             scripts/valgrind.sh
bench         -                 scripts/bench.sh --smoke
asan          -                 scripts/sanitizers.sh asan
fuzz          -                 scripts/fuzz.sh
device-flags  -                 scripts/device-flags.sh
arm64         arm64-build       scripts/cross-arm64.sh
lint          -                 scripts/lint.sh
tsan          -                 scripts/sanitizers.sh tsan
device        -                 scripts/device.sh
"

declare -A NEEDS COMMAND STATE RESULT SECONDS_TAKEN PID_OF
ORDER=()
while read -r name needs command; do
    [ -n "$name" ] || continue
    ORDER+=("$name")
    NEEDS[$name]="$needs"
    [ "$needs" != "-" ] || NEEDS[$name]=""
    COMMAND[$name]="$command"
done < <(if [ -n "${TEST_STAGES:-}" ]; then cat "$TEST_STAGES"; else echo "$STAGES"; fi)

usage_error() {
    echo "test: $1" >&2
    echo "usage: $0 [--stage NAME]... | --list (stages: ${ORDER[*]})" >&2
    exit 2
}

# The stage and, before it, everything it needs.
with_needs() {
    local name="$1" need
    for need in ${NEEDS[$name]//,/ }; do with_needs "$need"; done
    echo "$name"
}

chosen=()
while [ $# -gt 0 ]; do
    case "$1" in
        --stage)
            [ $# -ge 2 ] || usage_error "--stage needs a name"
            [ -n "${COMMAND[$2]+set}" ] || usage_error "no stage $2"
            mapfile -t -O "${#chosen[@]}" chosen < <(with_needs "$2")
            shift 2
            ;;
        --list)
            for name in "${ORDER[@]}"; do
                printf '%-13s needs %-18s %s\n' "$name" "${NEEDS[$name]:--}" "${COMMAND[$name]}"
            done
            exit 0
            ;;
        *) usage_error "unknown argument: $1" ;;
    esac
done
if [ ${#chosen[@]} -gt 0 ]; then
    for name in "${ORDER[@]}"; do
        printf '%s\n' "${chosen[@]}" | grep -qxF "$name" && STATE[$name]=waiting
    done
else
    for name in "${ORDER[@]}"; do STATE[$name]=waiting; done
fi

install_packages "${BASE_PACKAGES[@]}"
mkdir -p "$LOGS"
SLOTS_DIR="$LOGS/slots"
rm -rf "$SLOTS_DIR"
mkdir -p "$SLOTS_DIR"
export COMPILE_SLOTS_DIR="$SLOTS_DIR"
START_NS="$(date +%s%N)"

elapsed() {
    awk -v ns="$(($(date +%s%N) - $1))" 'BEGIN { printf "%.0f", ns / 1e9 }'
}

# "3 min 12 s" for a number of seconds.
duration() {
    local s="$1"
    if [ "$s" -ge 60 ]; then echo "$((s / 60)) min $((s % 60)) s"; else echo "$s s"; fi
}

say() {
    local s
    s="$(elapsed "$START_NS")"
    printf '[%2d:%02d] %s\n' "$((s / 60))" "$((s % 60))" "$*"
}

# One stage in the background: its log, then its exit status and seconds.
start_stage() {
    local name="$1"
    STATE[$name]=running
    say "start  $name"
    (
        start="$(date +%s%N)"
        status=0
        # The functions of lib.sh and the scripts alike, each in a shell of its own.
        bash -c "source scripts/lib.sh; ${COMMAND[$name]}" </dev/null >"$LOGS/$name.log" 2>&1 ||
            status=$?
        echo "$status $(elapsed "$start")" >"$LOGS/$name.status"
    ) &
    PID_OF[$name]=$!
}

# The first line of a failed stage's log that says why: a compiler's or a
# test's own failure line before a summary that only names it, else its last
# line.
first_failure() {
    local log="$1" line="" pattern
    for pattern in \
        'error:|: Failure$|ERROR: [A-Za-z]+Sanitizer|runtime error:|invariant broken|^FAIL |^vm: failed: ' \
        'FAILED|[Ff]ailed|warning:|would reformat|does not|did not|not caught|Timeout|\*\*\*'; do
        line="$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "$pattern" |
            grep -m1 -v -E '(^|[^0-9])0 (tests )?failed' || true)"
        [ -z "$line" ] || break
    done
    [ -n "$line" ] || line="$(grep -v '^[[:space:]]*$' "$log" | tail -n 1 || true)"
    echo "${line:0:160}"
}

finish_stage() {
    local name="$1" status seconds
    read -r status seconds <"$LOGS/$name.status"
    SECONDS_TAKEN[$name]="$seconds"
    if [ "$status" -eq 0 ]; then
        STATE[$name]=passed
        RESULT[$name]="passed"
    else
        STATE[$name]=failed
        RESULT[$name]="FAILED (exit $status)"
    fi
    say "${STATE[$name]} $name ($(duration "$seconds"))"
}

# Starts every waiting stage whose needs have passed, and settles those
# whose needs failed or were not run.
start_ready() {
    local name need ready
    for name in "${ORDER[@]}"; do
        [ "${STATE[$name]:-}" = waiting ] || continue
        ready=yes
        for need in ${NEEDS[$name]//,/ }; do
            case "${STATE[$need]:-}" in
                passed) ;;
                failed | skipped)
                    STATE[$name]=skipped
                    RESULT[$name]="not run: needs $need"
                    say "skip   $name (needs $need)"
                    ready=no
                    break
                    ;;
                # A need that this run does not hold (--stage) is taken as built.
                "") ;;
                *) ready=no ;;
            esac
        done
        if [ "$ready" = yes ]; then start_stage "$name"; fi
    done
    return 0
}

running_count() {
    local name count=0
    for name in "${ORDER[@]}"; do [ "${STATE[$name]:-}" != running ] || count=$((count + 1)); done
    echo "$count"
}

start_ready
while [ "$(running_count)" -gt 0 ]; do
    wait -n || sleep 0.2
    for name in "${ORDER[@]}"; do
        [ "${STATE[$name]:-}" = running ] && [ -e "$LOGS/$name.status" ] || continue
        # The status is written last; the subshell may still be exiting.
        wait "${PID_OF[$name]}" 2>/dev/null || true
        finish_stage "$name"
    done
    # A stage settled as skipped may unblock nothing, but may skip others.
    start_ready
done

# The counts a stage's log gives: ctest's "out of N" summaries and the
# rehearsals' "N passed, M failed" lines, as "passed failed"; none: "".
counts_of() {
    awk '
        /tests passed, [0-9]+ tests failed out of [0-9]+/ {
            for (i = 1; i <= NF; i++) {
                if ($i == "failed" && $(i + 1) == "out") { f += $(i - 2); t += $(i + 3) }
            }
            found = 1
        }
        /^[0-9]+ passed, [0-9]+ failed$/ { p += $1; f += $3; t += $1 + $3; found = 1 }
        END { if (found) print t - f, f }
    ' "$1"
}

total_passed=0
total_failed=0
failed_any=0
echo
printf '%-13s %-28s %10s  %s\n' stage result "wall time" "tests"
for name in "${ORDER[@]}"; do
    [ -n "${STATE[$name]:-}" ] || continue
    counts=""
    [ ! -e "$LOGS/$name.log" ] || counts="$(counts_of "$LOGS/$name.log")"
    if [ -n "$counts" ]; then
        read -r p f <<<"$counts"
    elif [ "${STATE[$name]}" = passed ]; then
        p=1 f=0
    else
        p=0 f=1
    fi
    # A stage that failed outside its tests still counts as a failure.
    [ "${STATE[$name]}" = passed ] || [ "$f" -gt 0 ] || f=1
    total_passed=$((total_passed + p))
    total_failed=$((total_failed + f))
    time_text=""
    [ -z "${SECONDS_TAKEN[$name]:-}" ] || time_text="$(duration "${SECONDS_TAKEN[$name]}")"
    printf '%-13s %-28s %10s  %s\n' "$name" "${RESULT[$name]:-not run}" "$time_text" "$p passed, $f failed"
    if [ "${STATE[$name]}" = failed ]; then
        failed_any=1
        echo "              log: $LOGS/$name.log"
        echo "              first: $(first_failure "$LOGS/$name.log")"
    elif [ "${STATE[$name]}" = skipped ]; then
        failed_any=1
    fi
done
echo "wall time: $(duration "$(elapsed "$START_NS")") on $JOBS cores"
echo "$total_passed passed, $total_failed failed"
exit "$failed_any"
