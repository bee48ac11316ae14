#!/usr/bin/env bash
# Counts the system calls of each node operation with strace -c -f: one run
# of the driver with N calls of the operation, one with none, and the
# difference divided by N. Start-up and a first call (liblog's and the C
# library's one-time setup) are in both runs, so they cancel out.
#
#   scripts/count-syscalls.sh [--check] [BUILD_DIR] [CALLS]
#
# --check fails unless every operation of the library, under the no-op
# logger, makes exactly one open, one read or write and one close.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi
BUILD_DIR="${1:-build-bench}"
CALLS="${2:-1000}"
DRIVER="$ROOT/$BUILD_DIR/bench/touchscreen_syscall_driver"
[ -x "$DRIVER" ] || {
    echo "count-syscalls: no $DRIVER; build $BUILD_DIR first" >&2
    exit 1
}
command -v strace >/dev/null || {
    echo "count-syscalls: strace is not installed" >&2
    exit 1
}

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Prints "syscall calls" per line from the summary of one traced run.
traced_counts() {
    local out="$TMP/summary"
    strace -c -f -o "$out" "$DRIVER" "$@" >/dev/null
    # Summary rows: % time, seconds, usecs/call, calls, [errors,] syscall.
    awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $NF, $4 }' "$out"
}

# Prints "<total> <syscall>=<count>..." per call of one operation.
per_call() {
    local op="$1" logger="$2"
    traced_counts "$op" 0 "$logger" >"$TMP/base"
    traced_counts "$op" "$CALLS" "$logger" >"$TMP/many"
    awk -v calls="$CALLS" '
        FNR == NR { base[$1] = $2; next }
        { many[$1] = $2 }
        END {
            for (name in base) if (!(name in many)) many[name] = 0
            for (name in many) {
                # To hundredths: start-up varies by a call or two (getrandom),
                # which over many calls rounds away.
                d = (many[name] - base[name]) / calls
                d = int(d * 100 + (d < 0 ? -0.5 : 0.5)) / 100
                if (d != 0) print name, d
            }
        }' "$TMP/base" "$TMP/many" |
        sort |
        awk '{ total += $2; line = line sprintf(" %s=%g", $1, $2) } END { printf "%g%s\n", total, line }'
}

is_library_op() {
    case "$1" in
        */floor | */floor+log | */libbase | */iostream) return 1 ;;
        *) return 0 ;;
    esac
}

echo "system calls per operation, over $CALLS calls ($BUILD_DIR)"
printf '%-30s %-7s %6s  %s\n' operation logger total "by call"
failures=0
for logger in noop stderr; do
    while read -r op; do
        result="$(per_call "$op" "$logger")"
        total="${result%% *}"
        detail="${result#"$total"}"
        printf '%-30s %-7s %6s %s\n' "$op" "$logger" "$total" "$detail"
        if $check && [ "$logger" = noop ] && is_library_op "$op"; then
            case "$detail" in
                " close=1 openat=1 read=1" | " close=1 openat=1 write=1") ;;
                *)
                    echo "count-syscalls: $op makes$detail, not open + one transfer + close" >&2
                    failures=$((failures + 1))
                    ;;
            esac
        fi
    done < <("$DRIVER" --list)
done
[ "$failures" -eq 0 ]
