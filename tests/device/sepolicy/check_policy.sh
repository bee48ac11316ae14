#!/usr/bin/env bash
# The HAL's SELinux policy compiled as a Treble device's build compiles it,
# over a small stand-in for the platform's policy (platform/), then the rules
# and labels that the compiled policy holds, checked with SELinux's own tools:
#   check_policy.sh SEPOLICY_DIR OUT_DIR SERVICE_PATH
# SEPOLICY_DIR holds public/ (system_ext public), private/ (system_ext
# private) and vendor/. SERVICE_PATH is where the service is installed.
# Every failed check prints "FAIL: ..."; the script exits 1 on any.
# The tools are CHECKPOLICY, SECILC, M4, SEFCONTEXT_COMPILE, SELABEL_LOOKUP
# and PYTHON (Debian's, with setools), or the programs of those names.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 SEPOLICY_DIR OUT_DIR SERVICE_PATH" >&2
    exit 2
fi
POLICY="$1"
OUT="$2"
SERVICE_PATH="$3"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PLATFORM="$HERE/platform"
VENDOR_CALLER="$HERE/vendor_caller"
: "${CHECKPOLICY:=checkpolicy}" "${SECILC:=secilc}" "${M4:=m4}" "${PYTHON:=/usr/bin/python3}"
: "${SEFCONTEXT_COMPILE:=sefcontext_compile}" "${SELABEL_LOOKUP:=selabel_lookup}"
# Android 11's policy version.
VERSION=30
mkdir -p "$OUT"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
}

# policy_conf OUT DIR...: the folders' policy source in one file, each kind of
# file from every folder before the next kind, in the order the build reads
# them: every attributes file comes before any .te file.
policy_conf() {
    local out="$1" kind dir file
    shift
    local files=()
    for kind in security_classes initial_sids access_vectors global_macros mls te_macros \
        attributes '*.te' roles users initial_sid_contexts fs_use genfs_contexts; do
        for dir in "$@"; do
            for file in "$dir"/$kind; do
                [ -f "$file" ] && files+=("$file")
            done
        done
    done
    "$M4" --fatal-warnings -s "${files[@]}" >"$out"
}

# compile NAME DIR...: NAME.bin from the folders, neverallows checked.
# Sets the status; the tool's first complaints go to the output.
compile() {
    local name="$1"
    shift
    local log="$OUT/$name.log"
    if ! policy_conf "$OUT/$name.conf" "$@" 2>"$log"; then
        fail "$name: m4: $(head -n 3 "$log")"
        return 1
    fi
    if ! "$CHECKPOLICY" -M -c "$VERSION" -o "$OUT/$name.bin" "$OUT/$name.conf" >"$log" 2>&1; then
        fail "$name: checkpolicy: $(grep -m 3 -iE 'error|not declared|unknown|violat' "$log")"
        return 1
    fi
    pass "$name compiles"
}

# Whatever the device's own folders do, they define no classes, permissions
# or initial SIDs (only platform policy may), and keep no domain permissive (a
# user build fails on one).
for file in "$POLICY"/public/* "$POLICY"/private/* "$POLICY"/vendor/*; do
    [ -f "$file" ] || continue
    if grep -nE '^[[:space:]]*(class|common|sid|permissive)[[:space:]]' "$file"; then
        fail "${file#"$POLICY"/}: only platform policy defines classes, permissions and SIDs; no domain is permissive"
    fi
done
for file in "$POLICY"/public/*contexts*; do
    [ -e "$file" ] && fail "public/${file##*/}: the build reads no contexts file from a public folder"
done

# The platform's public policy alone, as the device's build versions it.
policy_conf "$OUT/platform_public.conf" "$PLATFORM"
# The platform side (plat_sepolicy.cil with system_ext's policy) compiles
# without the vendor policy: whatever a platform domain names is public.
compile platform "$PLATFORM" "$POLICY/public" "$POLICY/private"
# The vendor side compiles over the public policy alone.
compile vendor "$PLATFORM" "$POLICY/public" "$POLICY/vendor" "$VENDOR_CALLER"

# The device merges the platform's public policy and the vendor policy as CIL,
# under shared names. The attributes that checkpolicy generates for
# neverallows (base_typeattr_N) are numbered in the order of the source, so
# each of the platform's must be the same set in the vendor side's CIL, or
# the merge unites two sets under one name and its neverallows fail. Every
# attributes file is read before any .te file: a neverallow there comes
# before the platform's and renumbers them.
generated_attributes() {
    grep -E '^\(typeattributeset base_typeattr_[0-9]+ ' "$1" | sort
}
if "$CHECKPOLICY" -M -C -o "$OUT/platform_public.cil" "$OUT/platform_public.conf" \
    >"$OUT/cil.log" 2>&1 &&
    "$CHECKPOLICY" -M -C -o "$OUT/vendor.cil" "$OUT/vendor.conf" >>"$OUT/cil.log" 2>&1; then
    renumbered="$(comm -23 <(generated_attributes "$OUT/platform_public.cil") \
        <(generated_attributes "$OUT/vendor.cil") | sed -n 's/^(typeattributeset \([a-z0-9_]*\) .*/\1/p')"
    if [ -z "$renumbered" ]; then
        pass "the platform's generated attributes keep their numbers in the vendor side's CIL"
    else
        fail "vendor side: the platform's" $renumbered "name other sets in its CIL"
    fi
else
    fail "CIL: $(grep -m 3 -iE 'error' "$OUT/cil.log")"
fi

# The whole policy, once as checkpolicy builds it (its types keep their
# attributes, for the checks of the labels), once as the device merges it:
# CIL, compiled by secilc with the neverallows on (for the checks of the rules).
compile whole "$PLATFORM" "$POLICY/public" "$POLICY/private" "$POLICY/vendor" "$VENDOR_CALLER" ||
    { echo "$failures failed"; exit 1; }
WHOLE="$OUT/whole.bin"
MERGED="$OUT/merged.bin"
if "$CHECKPOLICY" -M -C -o "$OUT/merged.cil" "$OUT/whole.conf" >"$OUT/merged.log" 2>&1 &&
    "$SECILC" -M true -c "$VERSION" -o "$MERGED" -f /dev/null "$OUT/merged.cil" \
        >>"$OUT/merged.log" 2>&1; then
    pass "whole policy compiles with secilc"
else
    fail "whole policy, secilc: $(grep -m 3 -iE 'error|fail|violat' "$OUT/merged.log")"
    echo "$failures failed"
    exit 1
fi

# The rules and the labels' types, read with setools.
"$PYTHON" "$HERE/check_rules.py" "$MERGED" "$WHOLE" "$POLICY" | tee "$OUT/rules.log"
failures=$((failures + $(grep -c '^FAIL' "$OUT/rules.log")))

# The checks the build runs on each contexts file (checkfc): the file parses
# and every context in it is one the policy holds, its type of the file's kind.
file_contexts="$POLICY/vendor/file_contexts"
if "$SEFCONTEXT_COMPILE" -p "$WHOLE" -o "$OUT/file_contexts.bin" "$file_contexts" \
    >"$OUT/file_contexts.log" 2>&1; then
    pass "vendor/file_contexts: every context valid"
else
    fail "vendor/file_contexts: $(grep -m 1 -E "invalid|error" "$OUT/file_contexts.log")"
fi
# libselinux's own matching, as init labels the program at /vendor, which is
# /system/vendor on a device without a vendor partition.
for path in "$SERVICE_PATH" "/system$SERVICE_PATH"; do
    label="$("$SELABEL_LOOKUP" -b file -f "$file_contexts" -k "$path" 2>&1 |
        sed -n 's/^Default context: //p')"
    if [ "$label" = "u:object_r:hal_touchscreen_default_exec:s0" ]; then
        pass "vendor/file_contexts labels $path"
    else
        fail "vendor/file_contexts labels $path ${label:-with nothing}"
    fi
done

# hwservice_contexts: libselinux validates the contexts of a file_contexts, so
# each line's context is checked as a file's, on a line of the same number;
# each name is given one context.
hwservice_contexts="$POLICY/private/hwservice_contexts"
as_file_contexts="$OUT/hwservice_as_file_contexts"
awk '{ if (/^[[:space:]]*(#|$)/) print "#"; else print "/hwservice" NR " " $2 }' \
    "$hwservice_contexts" >"$as_file_contexts"
if "$SEFCONTEXT_COMPILE" -p "$WHOLE" -o "$OUT/hwservice_contexts.bin" "$as_file_contexts" \
    >"$OUT/hwservice_contexts.log" 2>&1; then
    pass "private/hwservice_contexts: every context valid"
else
    fail "$(grep -m 1 -E "invalid|error" "$OUT/hwservice_contexts.log" |
        sed "s|^$as_file_contexts|private/hwservice_contexts|")"
fi
duplicates="$(awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$hwservice_contexts" | sort | uniq -d)"
[ -z "$duplicates" ] || fail "private/hwservice_contexts: more than one line for $duplicates"

echo "$failures failed"
[ "$failures" -eq 0 ]
