#!/usr/bin/env bash
# scripts/test.sh on a table of stages that pass, fail and depend on each
# other: what CI reads of a run is its exit status and its closing lines, so
# each verdict is checked there.
#   stage-runner-test.sh path/to/scripts/test.sh
set -euo pipefail

RUNNER="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# NAME NEEDS COMMAND, as in the runner's own table; each command prints a
# line of its own, which must reach its log and not the screen.
cat >"$work/stages" <<'TABLE'
fine      -         echo "output of fine"
broken    -         echo "output of broken"; echo "error: the broken stage broke" >&2; exit 3
after     broken    echo "output of after"
counted   fine      echo "output of counted"; echo "3 passed, 0 failed"
slow      -         sleep 1; echo "output of slow"
TABLE

# run NAME ARGS...: the runner's screen in $work/NAME.out, its status in $work/NAME.status.
run() {
    local name="$1" status=0
    shift
    TEST_STAGES="$work/stages" TEST_LOGS="$work/logs-$name" "$RUNNER" "$@" >"$work/$name.out" 2>&1 ||
        status=$?
    echo "$status" >"$work/$name.status"
}

# expect NAME PATTERN WHAT: an extended regular expression that the screen must match.
expect() {
    grep -qE -- "$2" "$work/$1.out" || fail "$1: $3 (no line matches: $2)"
}

run all
[ "$(cat "$work/all.status")" = 1 ] || fail "all: exit $(cat "$work/all.status"), not 1, with a stage failed"
[ "$(tail -n 1 "$work/all.out")" = "5 passed, 2 failed" ] ||
    fail "all: the last line is '$(tail -n 1 "$work/all.out")', not '5 passed, 2 failed'"
expect all '^fine +passed ' "a passing stage is not reported passed"
expect all '^broken +FAILED \(exit 3\) ' "a failing stage is not reported with its exit status"
expect all "^ +log: $work/logs-all/broken\.log\$" "a failed stage's log is not named"
expect all '^ +first: error: the broken stage broke$' "a failed stage's first failing line is not shown"
expect all '^after +not run: needs broken ' "a stage whose need failed is not 'not run: needs broken'"
expect all '^counted +passed .* 3 passed, 0 failed$' "a stage's own count is not taken"
expect all '^slow +passed ' "a stage beside a failed one did not run"
grep -q 'output of' "$work/all.out" && fail "all: a stage's output reached the screen"
for stage in fine broken counted slow; do
    grep -qx "output of $stage" "$work/logs-all/$stage.log" 2>/dev/null ||
        fail "all: $stage's output is not in its log"
done
[ ! -e "$work/logs-all/after.log" ] || fail "all: the stage that was not run has a log"

# One stage again, with what it needs and nothing else.
run one --stage counted
[ "$(cat "$work/one.status")" = 0 ] || fail "one: exit $(cat "$work/one.status"), not 0, with all passed"
[ "$(tail -n 1 "$work/one.out")" = "4 passed, 0 failed" ] ||
    fail "one: the last line is '$(tail -n 1 "$work/one.out")', not '4 passed, 0 failed'"
expect one '^fine +passed ' "--stage counted did not run the stage it needs"
grep -qE '^(broken|after|slow) ' "$work/one.out" && fail "one: --stage counted ran a stage it does not need"

run unknown --stage nosuch
[ "$(cat "$work/unknown.status")" = 2 ] || fail "unknown: --stage nosuch exited $(cat "$work/unknown.status"), not 2"

if [ "$failures" -gt 0 ]; then
    echo "stage runner: $failures failures; the last run's screen:" >&2
    cat "$work/all.out" >&2
    exit 1
fi
echo "stage runner: every verdict as expected"
