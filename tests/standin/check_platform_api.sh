#!/usr/bin/env bash
# The stand-ins no looser than the platform: each row of platform-api.txt
# must fail to compile, with its diagnostic, and its allowed form must
# compile; then the tool's device sources must compile with the device's
# flags (clang, no RTTI, -Wall -Wextra -Werror, without the simulator).
#
# check_platform_api.sh CXX TABLE WORK INCLUDES DEFINES -- SOURCE...
#   INCLUDES and DEFINES are |-separated lists of -I/-isystem and -D flags (DEFINES
#   beside the device's own, which this script sets as tools/Android.bp does).
set -uo pipefail

CXX="$1" TABLE="$2" WORK="$3" INCLUDES="$4" DEFINES="$5"
shift 5
[ "${1:-}" = "--" ] && shift
mkdir -p "$WORK"
IFS='|' read -r -a include_flags <<<"$INCLUDES"
IFS='|' read -r -a define_flags <<<"$DEFINES"
DEVICE_FLAGS=(-std=c++17 -fno-rtti -Wall -Wextra -Werror -DTOUCHSCREENCTL_NO_SIMULATOR
    '-DTOUCHSCREENCTL_DEFAULT_LIBRARY="/vendor/lib64/hw/vendor.orvane.hardware.touchscreen@1.0-impl.so"')
failures=0

problem() {
    echo "platform API: $*" >&2
    failures=$((failures + 1))
}

# compile NAME BODY: 0 when the body compiles; the diagnostics in WORK/NAME.log.
compile() {
    local file="$WORK/$1.cpp"
    cat >"$file" <<CPP
#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace ::android::hardware;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

void row() {
    $2
}
CPP
    "$CXX" -std=c++17 -fno-rtti -fsyntax-only "${include_flags[@]}" "$file" >"$WORK/$1.log" 2>&1
}

check_row() {
    local index="$1" name="$2" code="$3" diagnostic="$4" allowed="$5"
    if [ -z "$code" ] || [ -z "$diagnostic" ] || [ -z "$allowed" ]; then
        problem "row $index ($name) lacks its code, diagnostic or allowed form"
        return
    fi
    if compile "row$index" "$code"; then
        problem "row $index ($name) compiles against the stand-ins: $code"
    elif ! grep -Eq -- "$diagnostic" "$WORK/row$index.log"; then
        problem "row $index ($name) fails, but not with /$diagnostic/:"
        sed 's/^/    /' "$WORK/row$index.log" | head -20 >&2
    fi
    if ! compile "allowed$index" "$allowed"; then
        problem "row $index ($name): the allowed form does not compile: $allowed"
        sed 's/^/    /' "$WORK/allowed$index.log" | head -20 >&2
    fi
}

rows=0
name="" code="" diagnostic="" allowed=""
flush() {
    if [ -n "$name$code$diagnostic$allowed" ]; then
        rows=$((rows + 1))
        check_row "$rows" "$name" "$code" "$diagnostic" "$allowed"
    fi
    name="" code="" diagnostic="" allowed=""
}
while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
        '#'*) ;;
        '') flush ;;
        'name: '*) name="${line#name: }" ;;
        'code: '*) code="${line#code: }" ;;
        'diagnostic: '*) diagnostic="${line#diagnostic: }" ;;
        'allowed: '*) allowed="${line#allowed: }" ;;
        *) problem "a line of no row's field: $line" ;;
    esac
done <"$TABLE"
flush
[ "$rows" -gt 0 ] || problem "no row in $TABLE"

# The tool as the device builds it (tools/Android.bp's cflags).
sources=0
for source in "$@"; do
    sources=$((sources + 1))
    log="$WORK/$(basename "$source").log"
    if ! "$CXX" "${DEVICE_FLAGS[@]}" -fsyntax-only "${include_flags[@]}" "${define_flags[@]}" \
        "$source" >"$log" 2>&1; then
        problem "$source does not compile with the device's flags (${DEVICE_FLAGS[*]}):"
        sed 's/^/    /' "$log" | head -20 >&2
    fi
done
[ "$sources" -gt 0 ] || problem "no source of the tool given"

echo "platform API: $rows rows, $sources sources of the tool; $failures problems"
[ "$failures" -eq 0 ]
