#!/usr/bin/env bash
# Runs a command and reports, beside its wall time, the peak of the resident
# memory of the command and all its descendants together (each process's
# RSS, summed over the tree every half second; shared pages count once per
# process, so this is an upper bound). The README's timing table comes from
#   scripts/peak-memory.sh ./dev test
#   taskset -c 0,1 scripts/peak-memory.sh ./dev test
# in a fresh clone (git clone), the packages installed and the kernel
# packages in their cache.
set -euo pipefail

[ $# -gt 0 ] || {
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
}

# The summed RSS in KiB of process $1 and its descendants.
tree_rss() {
    # One line per process; one that ends meanwhile is just left out.
    { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v root="$1" -v page_kib="$(($(getconf PAGESIZE) / 1024))" '
        {
            pid = $1
            # The command name, in parentheses, may hold spaces.
            line = $0
            sub(/^.*\) /, "", line)
            split(line, f, " ")
            parent[pid] = f[2]
            rss[pid] = f[22]
        }
        END {
            inside[root] = 1
            do {
                grown = 0
                for (p in parent) if (!(p in inside) && (parent[p] in inside)) { inside[p] = 1; grown = 1 }
            } while (grown)
            for (p in inside) total += rss[p] * page_kib
            print total + 0
        }
    '
}

start="$(date +%s%N)"
"$@" &
pid=$!
peak=0
while kill -0 "$pid" 2>/dev/null; do
    now="$(tree_rss "$pid")"
    [ "$now" -le "$peak" ] || peak="$now"
    sleep 0.5
done
status=0
wait "$pid" || status=$?
seconds="$((($(date +%s%N) - start) / 1000000000))"
echo "peak-memory: ${seconds} s wall, peak resident memory $((peak / 1024)) MiB (exit $status)" >&2
exit "$status"
