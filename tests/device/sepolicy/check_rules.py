"""The compiled policy's rules and labels, read with setools:
    check_rules.py WHOLE SEPOLICY_DIR PLATFORM_DIR INTERFACE DEVICE GSI
DEVICE and GSI are the policy as init merges it (versioned, by secilc) on the
device it was built for and under a generic system image: their rules, and
the label each gives INTERFACE from the hwservice_contexts files it reads.
WHOLE is the policy as checkpolicy builds it, whose types keep their
attributes (for the types of the labels). Prints "ok: ..." or "FAIL: ..."
for each check, those of the GSI set after "gsi: "."""

import re
import sys

import setools

# What the callers and the server may do, and what nobody may. LABEL is the
# type the set's hwservice_contexts give the interface.
LABEL = "hal_touchscreen_hwservice"
RULES = [
    # A framework caller and a vendor caller find the service and call it.
    (True, "system_app", LABEL, "hwservice_manager", "find"),
    (True, "system_app", "hal_touchscreen_default", "binder", "call"),
    (True, "vendor_touch_client", LABEL, "hwservice_manager", "find"),
    (True, "vendor_touch_client", "hal_touchscreen_default", "binder", "call"),
    # The server registers, reaches the nodes, and is started by init.
    (True, "hal_touchscreen_default", LABEL, "hwservice_manager", "add"),
    (True, "hal_touchscreen_default", "proc_touchscreen", "file", "read"),
    (True, "hal_touchscreen_default", "proc_touchscreen", "file", "write"),
    (True, "init", "hal_touchscreen_default", "process", "transition"),
    (True, "hal_touchscreen_default", "hal_touchscreen_default_exec", "file", "entrypoint"),
    # The interface has no callbacks: the server calls no client.
    (False, "hal_touchscreen_default", "system_app", "binder", "call"),
    (False, "hal_touchscreen_default", "vendor_touch_client", "binder", "call"),
    # Only clients find it; callers reach the nodes through the service alone.
    (False, "system_server", LABEL, "hwservice_manager", "find"),
    (False, "untrusted_app", LABEL, "hwservice_manager", "find"),
    (False, "system_app", LABEL, "hwservice_manager", "add"),
    (False, "system_app", "proc_touchscreen", "file", "read"),
]

# Each contexts file, the attributes each type it labels with must have.
LABEL_ATTRIBUTES = [
    ("vendor/file_contexts", ["file_type", "vendor_file_type"]),
    ("private/hwservice_contexts", ["hwservice_manager_type"]),
    ("vendor/hwservice_contexts", ["hwservice_manager_type"]),
    ("vendor/genfs_contexts", ["fs_type", "proc_type"]),
]

failures = 0


def report(good, text):
    global failures
    print(("ok: " if good else "FAIL: ") + text)
    failures += 0 if good else 1


def allowed(policy, source, target, tclass, perm):
    try:
        query = setools.TERuleQuery(policy, ruletype=["allow"], source=source, target=target,
                                    tclass=[tclass], perms={perm})
    except setools.exception.InvalidType:
        return False  # a type this policy does not hold
    return any(True for _ in query.results())


# Where each set's hwservicemanager reads hwservice_contexts, in its order:
# the platform's, system_ext's (from its private folder), the vendor's. A GSI
# brings its own system_ext, without the device's.
CONTEXTS = {
    "device": ["platform", "private", "vendor"],
    "gsi": ["platform", "vendor"],
}


def hwservice_label(folders, interface):
    """The context libselinux gives the interface from the files, as
    hwservicemanager looks it up: the line of its name, else the "*" line;
    and the file it comes from. Two different contexts for one name fail."""
    found = {}
    for folder, path in folders:
        try:
            with open(path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            continue
        for line in lines:
            fields = line.split()
            if len(fields) == 2 and not fields[0].startswith("#"):
                found.setdefault(fields[0], []).append((fields[1], f"{folder}/hwservice_contexts"))
    for name in (interface, "*"):
        labels = found.get(name, [])
        if len({context for context, _ in labels}) > 1:
            return None, "more than one context: " + ", ".join(f"{c} ({f})" for c, f in labels)
        if labels:
            return labels[0]
    return None, "no line for it, nor \"*\""


def check_set(name, policy, folders, sepolicy, interface):
    prefix = "" if name == "device" else name + ": "

    context, source = hwservice_label(folders, interface)
    match = re.fullmatch(r"u:object_r:([a-z0-9_]+):s0", context or "")
    label = match.group(1) if match else None
    # On the device any of its files may give the label; under a GSI only the
    # vendor's can, as it is the only one of the device's that is left.
    good = label == LABEL and (name == "device" or source == "vendor/hwservice_contexts")
    report(good, f"{prefix}{interface} labelled {context or 'nothing'} by {source}" +
           ("" if good else f", not {LABEL} by vendor/hwservice_contexts"))

    for expected, source, target, tclass, perm in RULES:
        target = label or "no label" if target == LABEL else target
        rule = f"{source} {target}:{tclass} {perm}"
        found = allowed(policy, source, target, tclass, perm)
        report(found == expected, prefix + ("allowed: " if found else "denied: ") + rule)

    transitions = setools.TERuleQuery(policy, ruletype=["type_transition"], source="init",
                                      target="hal_touchscreen_default_exec", tclass=["process"])
    defaults = sorted(str(rule.default) for rule in transitions.results())
    report(defaults == ["hal_touchscreen_default"],
           f"{prefix}init runs the service's program in {', '.join(defaults) or 'no domain'}")

    permissive = sorted(str(t) for t in policy.types() if t.ispermissive)
    report(not permissive, f"{prefix}permissive domains: {', '.join(permissive) or 'none'}")

    compiled = {" ".join(str(genfs).split()) for genfs in policy.genfscons()}
    for line in genfs_lines(f"{sepolicy}/vendor/genfs_contexts"):
        report(line in compiled, f"{prefix}in the compiled policy: {line}")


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


def main(whole_path, sepolicy, platform, interface, device_path, gsi_path):
    whole = setools.SELinuxPolicy(whole_path)
    for name, path in (("device", device_path), ("gsi", gsi_path)):
        folders = [(folder, f"{platform if folder == 'platform' else sepolicy + '/' + folder}"
                    "/hwservice_contexts") for folder in CONTEXTS[name]]
        check_set(name, setools.SELinuxPolicy(path), folders, sepolicy, interface)

    for file, attributes in LABEL_ATTRIBUTES:
        try:
            names = label_types(f"{sepolicy}/{file}")
        except FileNotFoundError:
            continue
        for name in names:
            try:
                have = {str(a) for a in whole.lookup_type(name).attributes()}
            except setools.exception.InvalidType:
                have = set()
            missing = [a for a in attributes if a not in have]
            report(not missing, f"{file}: {name} " +
                   (f"lacks {', '.join(missing)}" if missing else f"is {', '.join(attributes)}"))

    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(f"usage: {sys.argv[0]} WHOLE SEPOLICY_DIR PLATFORM_DIR INTERFACE DEVICE GSI")
    sys.exit(main(*sys.argv[1:]))
