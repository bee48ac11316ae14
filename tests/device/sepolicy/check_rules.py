"""The compiled policy's rules and labels, read with setools:
    check_rules.py MERGED WHOLE SEPOLICY_DIR
MERGED is the policy as secilc merges it on the device (its rules); WHOLE the
same policy as checkpolicy builds it, whose types keep their attributes (for
the types of the labels). Prints "ok: ..." or "FAIL: ..." for each check."""

import re
import sys

import setools

# What the callers and the server may do, and what nobody may.
RULES = [
    # A framework caller and a vendor caller find the service and call it.
    (True, "system_app", "hal_touchscreen_hwservice", "hwservice_manager", "find"),
    (True, "system_app", "hal_touchscreen_default", "binder", "call"),
    (True, "vendor_touch_client", "hal_touchscreen_hwservice", "hwservice_manager", "find"),
    (True, "vendor_touch_client", "hal_touchscreen_default", "binder", "call"),
    # The server registers, reaches the nodes, and is started by init.
    (True, "hal_touchscreen_default", "hal_touchscreen_hwservice", "hwservice_manager", "add"),
    (True, "hal_touchscreen_default", "proc_touchscreen", "file", "read"),
    (True, "hal_touchscreen_default", "proc_touchscreen", "file", "write"),
    (True, "init", "hal_touchscreen_default", "process", "transition"),
    (True, "hal_touchscreen_default", "hal_touchscreen_default_exec", "file", "entrypoint"),
    # The interface has no callbacks: the server calls no client.
    (False, "hal_touchscreen_default", "system_app", "binder", "call"),
    (False, "hal_touchscreen_default", "vendor_touch_client", "binder", "call"),
    # Only clients find it; callers reach the nodes through the service alone.
    (False, "system_server", "hal_touchscreen_hwservice", "hwservice_manager", "find"),
    (False, "untrusted_app", "hal_touchscreen_hwservice", "hwservice_manager", "find"),
    (False, "system_app", "hal_touchscreen_hwservice", "hwservice_manager", "add"),
    (False, "system_app", "proc_touchscreen", "file", "read"),
]

# Each contexts file, the attributes each type it labels with must have.
LABEL_ATTRIBUTES = [
    ("vendor/file_contexts", ["file_type", "vendor_file_type"]),
    ("private/hwservice_contexts", ["hwservice_manager_type"]),
    ("vendor/genfs_contexts", ["fs_type", "proc_type"]),
]

failures = 0


def report(good, text):
    global failures
    print(("ok: " if good else "FAIL: ") + text)
    failures += 0 if good else 1


def allowed(policy, source, target, tclass, perm):
    query = setools.TERuleQuery(policy, ruletype=["allow"], source=source, target=target,
                                tclass=[tclass], perms={perm})
    return any(True for _ in query.results())


def label_types(path):
    types = set()
    with open(path) as lines:
        for line in lines:
            match = re.search(r"\su:object_r:([a-z0-9_]+):s0\s*$", line)
            if match and not line.lstrip().startswith("#"):
                types.add(match.group(1))
    return sorted(types)


def genfs_lines(path):
    with open(path) as lines:
        return [" ".join(line.split()) for line in lines
                if line.strip() and not line.lstrip().startswith("#")]


def main(merged_path, whole_path, sepolicy):
    merged = setools.SELinuxPolicy(merged_path)
    whole = setools.SELinuxPolicy(whole_path)

    for expected, source, target, tclass, perm in RULES:
        rule = f"{source} {target}:{tclass} {perm}"
        found = allowed(merged, source, target, tclass, perm)
        report(found == expected, ("allowed: " if found else "denied: ") + rule)

    transitions = setools.TERuleQuery(merged, ruletype=["type_transition"], source="init",
                                      target="hal_touchscreen_default_exec", tclass=["process"])
    defaults = sorted(str(rule.default) for rule in transitions.results())
    report(defaults == ["hal_touchscreen_default"],
           f"init runs the service's program in {', '.join(defaults) or 'no domain'}")

    permissive = sorted(str(t) for t in merged.types() if t.ispermissive)
    report(not permissive, f"permissive domains: {', '.join(permissive) or 'none'}")

    compiled = {" ".join(str(genfs).split()) for genfs in merged.genfscons()}
    for line in genfs_lines(f"{sepolicy}/vendor/genfs_contexts"):
        report(line in compiled, f"in the compiled policy: {line}")

    for file, attributes in LABEL_ATTRIBUTES:
        for name in label_types(f"{sepolicy}/{file}"):
            try:
                have = {str(a) for a in whole.lookup_type(name).attributes()}
            except setools.exception.InvalidType:
                have = set()
            missing = [a for a in attributes if a not in have]
            report(not missing, f"{file}: {name} " +
                   (f"lacks {', '.join(missing)}" if missing else f"is {', '.join(attributes)}"))

    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(f"usage: {sys.argv[0]} MERGED WHOLE SEPOLICY_DIR")
    sys.exit(main(*sys.argv[1:]))
