#!/usr/bin/env bash
# The HAL's SELinux policy compiled as a Treble device's build compiles it,
# over a small stand-in for the platform's policy (platform/), then merged as
# init merges it at boot, on the device it was built for and under a generic
# system image (GSI), and the rules and labels each merged policy holds,
# checked with SELinux's own tools:
#   check_policy.sh SEPOLICY_DIR OUT_DIR SERVICE_PATH INTERFACE
# (arguments.sh). Every failed check prints "FAIL: ..."; the script exits 1
# on any.
# The tools are CHECKPOLICY, SECILC, M4, SEFCONTEXT_COMPILE, SELABEL_LOOKUP
# and PYTHON (Debian's, with setools), or the programs of those names.
# shellcheck source=tests/device/sepolicy/arguments.sh
source "$(dirname "${BASH_SOURCE[0]}")/arguments.sh"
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

# The platform's policy alone: the stand-in is the platform's public and
# private policy at once, so this is both what a device's build versions
# (the platform's public policy) and plat_sepolicy.cil.
policy_conf "$OUT/platform_public.conf" "$PLATFORM"
# The public policy the vendor side is built against: the platform's and
# system_ext's.
policy_conf "$OUT/public.conf" "$PLATFORM" "$POLICY/public"
# The platform side (plat_sepolicy.cil with system_ext's policy) compiles
# without the vendor policy: whatever a platform domain names is public.
compile platform "$PLATFORM" "$POLICY/public" "$POLICY/private"
# The vendor side compiles over the public policy alone.
compile vendor "$PLATFORM" "$POLICY/public" "$POLICY/vendor" "$VENDOR_CALLER"

# to_cil NAME: NAME.conf as CIL, NAME.cil.
to_cil() {
    "$CHECKPOLICY" -M -C -o "$OUT/$1.cil" "$OUT/$1.conf" >>"$OUT/cil.log" 2>&1
}
: >"$OUT/cil.log"
if ! to_cil platform_public || ! to_cil public || ! to_cil platform || ! to_cil vendor; then
    fail "CIL: $(grep -m 3 -iE 'error' "$OUT/cil.log")"
    echo "$failures failed"
    exit 1
fi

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
renumbered="$(comm -23 <(generated_attributes "$OUT/platform_public.cil") \
    <(generated_attributes "$OUT/vendor.cil") | sed -n 's/^(typeattributeset \([a-z0-9_]*\) .*/\1/p')"
if [ -z "$renumbered" ]; then
    pass "the platform's generated attributes keep their numbers in the vendor side's CIL"
else
    fail "vendor side: the platform's" $renumbered "name other sets in its CIL"
fi

# The split build's files, versioned as the build versions them: every type
# of the public policy is T_30_0 in the vendor's CIL, an attribute that the
# mapping of the side declaring T fills (the platform's, or system_ext's).
CIL_VERSION=$VERSION.0
SUFFIX=_${VERSION}_0
version() {
    "$PYTHON" "$HERE/version_policy.py" "$@" 2>>"$OUT/cil.log"
}
if ! version public "$OUT/public.cil" "$CIL_VERSION" "$OUT/plat_pub_versioned.cil" ||
    ! version vendor "$OUT/public.cil" "$OUT/vendor.cil" "$CIL_VERSION" "$OUT/vendor_sepolicy.cil" ||
    ! version mapping "$OUT/platform_public.cil" "$CIL_VERSION" "$OUT/plat_mapping.cil" ||
    ! version mapping "$OUT/public.cil" "$OUT/platform_public.cil" "$CIL_VERSION" \
        "$OUT/system_ext_mapping.cil"; then
    fail "versioning: $(tail -n 3 "$OUT/cil.log")"
    echo "$failures failed"
    exit 1
fi

# The whole policy as checkpolicy builds it, whose types keep their
# attributes, for the checks of the labels.
compile whole "$PLATFORM" "$POLICY/public" "$POLICY/private" "$POLICY/vendor" "$VENDOR_CALLER" ||
    { echo "$failures failed"; exit 1; }
WHOLE="$OUT/whole.bin"

# merge SET CIL...: the policy init compiles at boot from the partitions'
# files, SET.bin, with secilc and the neverallows on.
merge() {
    local set="$1"
    shift
    if "$SECILC" -m -M true -c "$VERSION" -o "$OUT/$set.bin" -f /dev/null "$@" \
        >"$OUT/$set.log" 2>&1; then
        pass "$set: the merged policy compiles with secilc"
    else
        fail "$set: secilc: $(grep -m 3 -iE 'error|fail|violat' "$OUT/$set.log")"
        return 1
    fi
    # Every versioned type the vendor image's policy names has a member here:
    # one without is a type declared where this system image does not declare
    # it, and every rule with it is empty.
    local mapped unmapped
    mapped="$(sed -n "s/^(typeattributeset \([a-z0-9_]*$SUFFIX\) .*/\1/p" "$@" | sort -u)"
    unmapped="$(grep -ohE "[a-z0-9_]+$SUFFIX\b" "$OUT/plat_pub_versioned.cil" \
        "$OUT/vendor_sepolicy.cil" | sort -u | comm -23 - <(echo "$mapped"))"
    for name in $unmapped; do
        fail "$set: the vendor image's policy names $name, which has no member: ${name%"$SUFFIX"} is not in this platform's public policy"
    done
    [ -z "$unmapped" ] && pass "$set: every versioned type the vendor image's policy names has a member"
    return 0
}
# On the device it was built for: the platform with the device's system_ext.
merge device "$OUT/platform.cil" "$OUT/plat_mapping.cil" "$OUT/system_ext_mapping.cil" \
    "$OUT/plat_pub_versioned.cil" "$OUT/vendor_sepolicy.cil" || { echo "$failures failed"; exit 1; }
# Under a GSI: its system and system_ext replace the device's, so the platform
# comes without the device's system_ext policy or mapping, while the vendor
# image keeps what it was built against.
merge gsi "$OUT/platform_public.cil" "$OUT/plat_mapping.cil" \
    "$OUT/plat_pub_versioned.cil" "$OUT/vendor_sepolicy.cil" || { echo "$failures failed"; exit 1; }

# The rules and the labels' types, read with setools.
"$PYTHON" "$HERE/check_rules.py" "$WHOLE" "$POLICY" "$PLATFORM" "$INTERFACE" \
    "$OUT/device.bin" "$OUT/gsi.bin" | tee "$OUT/rules.log"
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
# each line's context is checked as a file's, on a line of the same number,
# against each merged policy that reads the file; each name is given one
# context.
# hwservice_valid SET FILE
hwservice_valid() {
    local set="$1" file="$2" prefix="" as_file_contexts
    [ "$set" = device ] || prefix="$set: "
    as_file_contexts="$OUT/$set-${file%%/*}-hwservice_as_file_contexts"
    awk '{ if (/^[[:space:]]*(#|$)/) print "#"; else print "/hwservice" NR " " $2 }' \
        "$POLICY/$file" >"$as_file_contexts"
    if "$SEFCONTEXT_COMPILE" -p "$OUT/$set.bin" -o "$as_file_contexts.bin" "$as_file_contexts" \
        >"$as_file_contexts.log" 2>&1; then
        pass "$prefix$file: every context valid"
    else
        fail "$prefix$(grep -m 1 -E "invalid|error" "$as_file_contexts.log" |
            sed "s|^$as_file_contexts|$file|")"
    fi
}
for file in private/hwservice_contexts vendor/hwservice_contexts; do
    [ -f "$POLICY/$file" ] || continue
    hwservice_valid device "$file"
    [ "${file%%/*}" = vendor ] && hwservice_valid gsi "$file"
    duplicates="$(awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$POLICY/$file" | sort | uniq -d)"
    [ -z "$duplicates" ] || fail "$file: more than one line for $duplicates"
done

echo "$failures failed"
[ "$failures" -eq 0 ]
