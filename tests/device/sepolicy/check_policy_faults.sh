#!/usr/bin/env bash
# check_policy.sh against the faults it exists to catch: each case changes a
# copy of the policy folders and must fail with its own line.
#   check_policy_faults.sh SEPOLICY_DIR OUT_DIR SERVICE_PATH
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 SEPOLICY_DIR OUT_DIR SERVICE_PATH" >&2
    exit 2
fi
POLICY="$1"
OUT="$2"
SERVICE_PATH="$3"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Each case: its name, the change (run in the copy's folder), and a line of
# check_policy.sh's output that must be there (an extended regex).
CASES=(
    "the HAL declared in vendor policy"
    "mv public/*.te vendor/"
    "^FAIL: platform: checkpolicy: .*attribute hal_touchscreen_client is not declared"

    "the hwservice type in private policy"
    "mv public/hwservice.te private/"
    "^FAIL: vendor: checkpolicy: .*hal_touchscreen_hwservice"

    "the HAL attribute in public's attributes file"
    "sed -i '/^hal_attribute(touchscreen)/d' public/hal_touchscreen.te && echo 'hal_attribute(touchscreen);' >public/attributes"
    "^FAIL: vendor side: the platform's base_typeattr_1 name other sets in its CIL"

    "the HAL attribute in vendor's attributes file"
    "sed -i '/^hal_attribute(touchscreen)/d' public/hal_touchscreen.te && echo 'hal_attribute(touchscreen);' >vendor/attributes"
    "^FAIL: vendor side: the platform's base_typeattr_1 name other sets in its CIL"

    "the server calls its clients back"
    "echo 'binder_call(hal_touchscreen_server, hal_touchscreen_client)' >>public/hal_touchscreen.te"
    "^FAIL: allowed: hal_touchscreen_default system_app:binder call"

    "no example caller"
    "rm private/system_app.te"
    "^FAIL: denied: system_app hal_touchscreen_hwservice:hwservice_manager find"

    "a domain outside the HAL finds the service"
    "echo 'allow system_server hal_touchscreen_hwservice:hwservice_manager find;' >private/system_server.te"
    "^FAIL: platform: checkpolicy: .*neverallow"

    "a permissive server"
    "echo 'permissive hal_touchscreen_default;' >>vendor/hal_touchscreen_default.te"
    "^FAIL: permissive domains: hal_touchscreen_default$"

    "a class defined outside the platform"
    "echo 'class touchscreen' >vendor/security_classes"
    "^FAIL: vendor/security_classes: only platform policy defines classes"

    "a contexts file in public"
    "mv private/hwservice_contexts public/"
    "^FAIL: public/hwservice_contexts: the build reads no contexts file from a public folder"

    "the hwservice labelled with an undeclared type"
    "sed -i 's/hal_touchscreen_hwservice/hal_touchscreen_service/' private/hwservice_contexts"
    "^FAIL: private/hwservice_contexts: line 1 has invalid context u:object_r:hal_touchscreen_service:s0"

    "the hwservice type not a hwservice_manager_type"
    "sed -i 's/ hwservice_manager_type,//' public/hwservice.te"
    "^FAIL: private/hwservice_contexts: hal_touchscreen_hwservice lacks hwservice_manager_type"

    "the service's program labelled at another path"
    "sed -i 's/1\\\\.0-service/1\\\\.0-svc/' vendor/file_contexts"
    "^FAIL: vendor/file_contexts labels $SERVICE_PATH with nothing"

    "the nodes' type not a proc_type"
    "sed -i 's/, proc_type//' vendor/file.te"
    "^FAIL: vendor/genfs_contexts: proc_touchscreen lacks proc_type"
)

failures=0
for ((i = 0; i < ${#CASES[@]}; i += 3)); do
    name="${CASES[i]}" change="${CASES[i + 1]}" expected="${CASES[i + 2]}"
    dir="$OUT/case$((i / 3))"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -r "$POLICY" "$dir/sepolicy"
    (cd "$dir/sepolicy" && eval "$change")
    "$HERE/check_policy.sh" "$dir/sepolicy" "$dir/out" "$SERVICE_PATH" >"$dir/output" 2>&1
    status=$?
    if [ "$status" -eq 1 ] && grep -qE "$expected" "$dir/output"; then
        echo "ok: $name"
    else
        echo "FAIL: $name: expected exit status 1 and a line /$expected/, got $status:"
        grep '^FAIL' "$dir/output" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
done
echo "$failures failed"
[ "$failures" -eq 0 ]
