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

echo "== bpfmt: every Android.bp"
mapfile -t blueprints < <(git ls-files -co --exclude-standard 'Android.bp' '*/Android.bp')
# bpfmt exits 0 even when it would change a file; -l lists those files.
unformatted="$(bpfmt -l "${blueprints[@]}")"
if [ -n "$unformatted" ]; then
    echo "bpfmt would reformat (run bpfmt -w on them; not -s, which sorts lists):" >&2
    echo "$unformatted" >&2
    status=1
else
    echo "clean (${#blueprints[@]} files)"
fi

echo "== gofmt: tests/device/soong"
unformatted="$(gofmt -l tests/device/soong)"
if [ -n "$unformatted" ]; then
    echo "gofmt would reformat (run gofmt -w on them):" >&2
    echo "$unformatted" >&2
    status=1
else
    echo "clean"
fi

echo "== Soong loads every Android.bp"
mkdir -p build-soong/gocache
(
    cd tests/device/soong
    # Debian's Soong and Blueprint are GOPATH packages without modules.
    GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE="$ROOT/build-soong/gocache" \
        GOFLAGS= go test -count=1 -v .
) || status=1

exit "$status"
