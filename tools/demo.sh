#!/usr/bin/env bash
# A short tour of the touchscreen HAL: touchscreenctl loads the built library
# and drives it against a simulated touch panel, a FUSE file system that
# behaves like the panel driver's five proc nodes.
#
# usage: tools/demo.sh [BUILD_DIR]   (default build/)
set -euo pipefail

BUILD="${1:-build}"
CTL="$BUILD/tools/touchscreenctl"
PANEL="$BUILD/sim/touchscreen_panel"

if [ -t 1 ]; then
    BOLD=$'\e[1m' DIM=$'\e[2m' OFF=$'\e[0m'
else
    BOLD="" DIM="" OFF=""
fi

step() {
    printf '\n%s== %s%s\n' "$BOLD" "$*" "$OFF"
}

# Runs touchscreenctl against the panel and shows what it printed. Lines such
# as "I: write_int success ..." are the HAL's own log, one line each with its
# priority, which the tool prints on stderr.
ctl() {
    printf '%s$ touchscreenctl %s%s\n' "$DIM" "$*" "$OFF"
    local out status=0
    out="$("$CTL" "$@" 2>&1)" || status=$?
    printf '%s\n' "$out" | sed 's/^/  /'
    [ "$status" -eq 0 ] || printf '  %s(exit status %d)%s\n' "$DIM" "$status" "$OFF"
}

DIR="$(mktemp -d /tmp/touchscreen-demo.XXXXXX)"
READY="$DIR.ready"
PANEL_PID=""

cleanup() {
    if [ -n "$PANEL_PID" ]; then
        kill -TERM "$PANEL_PID" 2>/dev/null || true
        wait "$PANEL_PID" 2>/dev/null || true
    fi
    rm -f "$READY"
    rmdir "$DIR" 2>/dev/null || true
}
trap cleanup EXIT

# The panel prints "ready DIR/proc" once mounted, or says why it cannot mount.
"$PANEL" "$DIR" >"$READY" &
PANEL_PID=$!
for _ in $(seq 100); do
    grep -q '^ready' "$READY" && break
    if ! kill -0 "$PANEL_PID" 2>/dev/null; then
        PANEL_PID=""
        echo "demo: the simulated panel could not start (see above)" >&2
        exit 1
    fi
    sleep 0.05
done

step "A simulated touch panel serves the driver's nodes at $DIR/proc"
echo "The HAL opens relative paths like proc/game_mode, so with --root $DIR it"
echo "reaches the simulated panel, as on a device from / it reaches the driver."
ls "$DIR/proc" | sed 's/^/  /'

step "What the HAL reports on a fresh panel"
ctl --root "$DIR" -q status

step "Switching every feature, then reading it back"
ctl --root "$DIR" set double-gesture on
ctl --root "$DIR" get double-gesture
ctl --root "$DIR" set big-palm 2
ctl --root "$DIR" get big-palm
ctl --root "$DIR" set edge-inhibition 3
ctl --root "$DIR" get edge-inhibition
ctl --root "$DIR" set pen c
ctl --root "$DIR" get pen
ctl --root "$DIR" set edge-grid-zone "0,0,100,200"
ctl --root "$DIR" get edge-grid-zone

step "A value the driver refuses: big-palm has modes 0 to 2 only; the tool says why"
ctl --root "$DIR" set big-palm 7

step "An injected fault: a fresh panel whose game_mode node fails writes with EIO"
ctl -q --simulate --fault game_mode:write=EIO set big-palm 1

step "doctor: what keeps the service from each node, and the fix"
echo "A fresh panel, as a booted device has it, but whose game_mode is read-only to"
echo "everyone (0444) and whose support_pen reads back a state the HAL does not know."
ctl -q --simulate --fault game_mode:read-only --fault support_pen:text=2 doctor

step "doctor --write on the first panel: every documented value, then each node as it was"
ctl -q --root "$DIR" doctor --write

step "Status again: the first panel kept every setting, and big-palm is still 2"
ctl --root "$DIR" -q status

step "Done"
echo "Try it yourself: $CTL --help"
