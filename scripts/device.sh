#!/usr/bin/env bash
# The checks of the device build files that need Android's own build tools:
#   bpfmt finds every Android.bp formatted;
#   Soong (Android 11's build system, as Debian packages it) loads every
#   Android.bp for the vendor image, and fails on each fault of the test's
#   table with its own message (tests/device/soong).
# The .rc, SELinux, VINTF and hidl-gen checks run with the other tests (CTest).
#   scripts/device.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

install_packages "${DEVICE_PACKAGES[@]}"

status=0

# expect_formatted TOOL HOW_TO_FIX CLEAN_TEXT FILES...: TOOL -l lists the files
# it would change (and exits 0 all the same); any listed file fails the run.
expect_formatted() {
    local tool="$1" fix="$2" clean="$3" unformatted
    shift 3
    unformatted="$("$tool" -l "$@")"
    if [ -n "$unformatted" ]; then
        echo "$tool would reformat ($fix):" >&2
        echo "$unformatted" >&2
        status=1
    else
        echo "$clean"
    fi
}

echo "== bpfmt: every Android.bp"
mapfile -t blueprints < <(git ls-files -co --exclude-standard 'Android.bp' '*/Android.bp')
expect_formatted bpfmt "run bpfmt -w on them; not -s, which sorts lists" \
    "clean (${#blueprints[@]} files)" "${blueprints[@]}"

echo "== gofmt: tests/device/soong"
expect_formatted gofmt "run gofmt -w on them" "clean" tests/device/soong

echo "== Soong loads every Android.bp"
mkdir -p build-soong/gocache
(
    cd tests/device/soong
    # Debian's Soong and Blueprint are GOPATH packages without modules.
    GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE="$ROOT/build-soong/gocache" \
        GOFLAGS= go test -count=1 -v .
) || status=1

exit "$status"
