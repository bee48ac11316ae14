"""The split build's versioning of the public policy, for CIL that checkpolicy
writes:
    version_policy.py public  PUBLIC_CIL VERSION OUT
    version_policy.py vendor  PUBLIC_CIL VENDOR_CIL VERSION OUT
    version_policy.py mapping PUBLIC_CIL [EXCEPT_CIL] VERSION OUT
Every type that PUBLIC_CIL declares is named T_VERSION (VERSION 30.0 gives
T_30_0) wherever the vendor side names it: an attribute that only a mapping
fills. `public` is plat_pub_versioned.cil, the public policy's types and rules
so versioned (the vendor image's copy of what it was built against); `vendor`
is vendor_sepolicy.cil, the vendor side's CIL without what PUBLIC_CIL holds,
versioned; `mapping` is the mapping file of the side that declares the types,
T_VERSION filled with T, for every type of PUBLIC_CIL that EXCEPT_CIL (the
public policy of the side below, as system_ext's mapping leaves out the
platform's) does not declare. Attributes are not versioned."""

import sys

# The statements of types and rules: the rest (classes, SIDs, MLS, users,
# contexts) is the platform's alone.
TYPE_STATEMENTS = {
    "type", "typeattribute", "typeattributeset", "expandtypeattribute", "roletype",
    "allow", "auditallow", "dontaudit", "neverallow",
    "allowx", "auditallowx", "dontauditx", "neverallowx",
    "typetransition", "typechange", "typemember",
}
# Statements whose types stand in a context, where an attribute may not.
CONTEXT_STATEMENTS = {"sidcontext", "genfscon", "fsuse", "filecon", "portcon", "nodecon",
                      "netifcon", "context"}


def parse(text):
    """The top-level statements, each a nested list of symbols and strings."""
    stack, statements, i = [[]], [], 0
    while i < len(text):
        c = text[i]
        if c == ";":
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if c == "(":
            stack.append([])
        elif c == ")":
            done = stack.pop()
            if len(stack) == 1:
                statements.append(done)
            else:
                stack[-1].append(done)
        elif c == '"':
            end = text.index('"', i + 1)
            stack[-1].append(text[i:end + 1])
            i = end
        elif not c.isspace():
            end = i
            while end < len(text) and not text[end].isspace() and text[end] not in '();"':
                end += 1
            stack[-1].append(text[i:end])
            i = end - 1
        i += 1
    if len(stack) != 1:
        sys.exit("version_policy.py: unbalanced parentheses")
    return statements


def text(node):
    return "(" + " ".join(text(n) if isinstance(n, list) else n for n in node) + ")"


def rename(node, names, suffix):
    return [rename(n, names, suffix) if isinstance(n, list) else
            (n + suffix if n in names else n) for n in node]


def read(path):
    with open(path) as f:
        return parse(f.read())


def declared_types(statements):
    return [s[1] for s in statements if s[0] == "type"]


def public(statements, suffix):
    types = set(declared_types(statements))
    out = []
    for s in statements:
        if s[0] not in TYPE_STATEMENTS:
            continue
        if s[0] == "type":
            out.append(["typeattribute", s[1] + suffix])
        elif s[0] == "roletype" and s[2] in types:
            continue  # the type's role is given where the type is declared
        else:
            out.append(rename(s, types, suffix))
    return out


def vendor(base, statements, suffix):
    types = set(declared_types(base))
    shared = {text(s) for s in base}
    return [s if s[0] in CONTEXT_STATEMENTS else rename(s, types, suffix)
            for s in statements if text(s) not in shared]


def mapping(statements, below, suffix):
    lower = set(declared_types(below))
    out = []
    for name in declared_types(statements):
        if name not in lower:
            out.append(["typeattributeset", name + suffix, [name]])
            out.append(["expandtypeattribute", [name + suffix], "true"])
    return out


def main(argv):
    kind, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    counts = {"public": [3], "vendor": [4], "mapping": [3, 4]}
    if kind not in counts or len(args) not in counts[kind]:
        sys.exit(__doc__)
    version, out_path = args[-2], args[-1]
    suffix = "_" + version.replace(".", "_")
    base = read(args[0])
    if kind == "public":
        result = public(base, suffix)
    elif kind == "vendor":
        result = vendor(base, read(args[1]), suffix)
    else:
        result = mapping(base, read(args[1]) if len(args) == 4 else [], suffix)
    with open(out_path, "w") as out:
        out.writelines(text(s) + "\n" for s in result)


if __name__ == "__main__":
    main(sys.argv)
