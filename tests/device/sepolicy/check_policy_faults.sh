#!/usr/bin/env bash
# check_policy.sh against the faults it exists to catch: each case changes a
# copy of the policy folders and must fail with its own line.
#   check_policy_faults.sh SEPOLICY_DIR OUT_DIR SERVICE_PATH INTERFACE
# shellcheck source=tests/device/sepolicy/arguments.sh
source "$(dirname "${BASH_SOURCE[0]}")/arguments.sh"

# Each case: its name, the change (run in the copy's folder), and a line of
# check_policy.sh's output that must be there (an extended regex).
CASES=(
    "the label in system_ext's hwservice_contexts"
    "mkdir -p private && mv vendor/hwservice_contexts private/"
    "^FAIL: gsi: $INTERFACE labelled u:object_r:default_android_hwservice:s0 by platform/hwservice_contexts"

    "the hwservice type declared in system_ext public"
    "mkdir -p public && mv vendor/hwservice.te public/"
    "^FAIL: gsi: the vendor image's policy names hal_touchscreen_hwservice_30_0, which has no member"

    "the hwservice type in system_ext private"
    "mkdir -p private && mv vendor/hwservice.te private/"
    "^FAIL: vendor: checkpolicy: .*hal_touchscreen_hwservice"

    "the HAL attribute in public's attributes file"
    "sed -i '/^hal_attribute(touchscreen)/d' vendor/hal_touchscreen.te && mkdir -p public && echo 'hal_attribute(touchscreen);' >public/attributes"
    "^FAIL: vendor side: the platform's base_typeattr_1 .*name other sets in its CIL"

    "the HAL attribute in vendor's attributes file"
    "sed -i '/^hal_attribute(touchscreen)/d' vendor/hal_touchscreen.te && echo 'hal_attribute(touchscreen);' >vendor/attributes"
    "^FAIL: vendor side: the platform's base_typeattr_1 .*name other sets in its CIL"

    "the server calls its clients back"
    "echo 'binder_call(hal_touchscreen_server, hal_touchscreen_client)' >>vendor/hal_touchscreen.te"
    "^FAIL: allowed: hal_touchscreen_default system_app:binder call"

    "the example caller granted in system_ext private"
    "mkdir -p private && mv vendor/system_app.te private/"
    "^FAIL: platform: checkpolicy: .*attribute hal_touchscreen_client is not declared"

    "no example caller"
    "rm vendor/system_app.te"
    "^FAIL: denied: system_app hal_touchscreen_hwservice:hwservice_manager find"

    "an untrusted app made a client"
    "echo 'hal_client_domain(untrusted_app, hal_touchscreen)' >>vendor/system_app.te"
    "^FAIL: vendor: checkpolicy: .*neverallow"

    "a domain outside the HAL finds the service"
    "echo 'allow system_server hal_touchscreen_hwservice:hwservice_manager find;' >vendor/system_server.te"
    "^FAIL: vendor: checkpolicy: .*neverallow"

    "a permissive server"
    "echo 'permissive hal_touchscreen_default;' >>vendor/hal_touchscreen_default.te"
    "^FAIL: permissive domains: hal_touchscreen_default$"

    "a class defined outside the platform"
    "echo 'class touchscreen' >vendor/security_classes"
    "^FAIL: vendor/security_classes: only platform policy defines classes"

    "a contexts file in public"
    "mkdir -p public && mv vendor/hwservice_contexts public/"
    "^FAIL: public/hwservice_contexts: the build reads no contexts file from a public folder"

    "the hwservice labelled with an undeclared type"
    "sed -i 's/hal_touchscreen_hwservice/hal_touchscreen_service/' vendor/hwservice_contexts"
    "^FAIL: vendor/hwservice_contexts: line 1 has invalid context u:object_r:hal_touchscreen_service:s0"

    "the hwservice type not a hwservice_manager_type"
    "sed -i 's/ hwservice_manager_type,//' vendor/hwservice.te"
    "^FAIL: vendor/hwservice_contexts: hal_touchscreen_hwservice lacks hwservice_manager_type"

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
    "$HERE/check_policy.sh" "$dir/sepolicy" "$dir/out" "$SERVICE_PATH" "$INTERFACE" >"$dir/output" 2>&1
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
