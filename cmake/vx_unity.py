#!/usr/bin/env python3
"""Groups the sources of a test program or a library into unity files whose file-local names do not meet.

    vx_unity.py configure MANIFEST MAX_FILES MAX_LINES
    vx_unity.py build OUT_DIR STAMP SOURCE...

A unity file includes its members one after another, so what each member declares at namespace
scope (in an anonymous namespace above all) is seen by the members after it. This reads each
source roughly - comments, strings and bodies skipped - for the names it declares at namespace
scope and its using-directives, and puts a file in a group only when none of its names is
declared by another member and the members have the same using-directives. A file that defines
macros, has meta-object code or cannot be read with confidence is compiled alone. A variable
that registers a gtest environment is renamed per member: nothing else names it.

A unity file includes its members by a path relative to itself, so that the compiler cache
serves another clone of the tree, and is only rewritten when its text changes. Configure makes
the layout (how many unity files, which sources alone); the build regroups the sources into it
after an edit, and has the next build configure again when they no longer fit.
"""
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
# What registers a gtest environment: a variable nothing else names, renamed per member.
ENV_VAR = re.compile(r"(\w+)\s*=\s*::testing::AddGlobalTestEnvironment\s*\(")
KEYWORDS = {
    "const", "constexpr", "static", "inline", "extern", "thread_local", "volatile", "unsigned",
    "signed", "auto", "mutable", "consteval", "constinit", "struct", "class", "enum", "union",
    "typename", "noexcept", "override", "final", "explicit", "virtual", "friend", "register",
}


TOKEN = re.compile(r"""//[^\n]*|/\*.*?\*/|\bR"([^(\s"]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])*'""", re.S)


def strip(text):
    """The text without comments, string and character literals (kept as empty quotes)."""
    def keep(m):
        t = m.group(0)
        if t.startswith("//"):
            return ""
        if t.startswith("/*"):
            return " "
        return '""' if t[0] in 'R"' else "''"
    return TOKEN.sub(keep, text)


def drop_templates(s):
    """s less template<...> heads and less <...> arguments, so that commas and names inside
    them are not read as declarations."""
    out, depth = [], 0
    last = ""  # the last character kept that is not a space
    for i, c in enumerate(s):
        if depth:
            if c == "<":
                depth += 1
            elif c == ">":
                depth -= 1
            continue
        if c == "<" and not s.startswith("<<", i) and not s.startswith("<=", i) \
                and (last.isalnum() or last in "_:") and not re.search(r"operator\s*$", s[max(0, i - 12):i]):
            depth = 1
            continue
        out.append(c)
        if not c.isspace():
            last = c
    return re.sub(r"\btemplate\b", " ", "".join(out))


def is_function(head):
    """Whether a statement's head declares a function: a `(` before any `=`."""
    h = drop_templates(strip_macros(head))
    return "(" in h.split("=")[0] and not re.match(r"(struct|class|union|enum)\b", h)


def top_level_split(s):
    """s parted at the commas outside brackets."""
    parts, depth, last = [], 0, 0
    for i, c in enumerate(s):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(s[last:i])
            last = i + 1
    parts.append(s[last:])
    return parts


def strip_macros(head):
    """head less the macro invocations it starts with (a test's head, IMPLEMENT_... lines
    without a semicolon): they declare no name of their own."""
    head = head.strip()
    while True:
        m = re.match(r"[A-Z_][A-Z0-9_]*\s*\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)\s*;?", head)
        if not m:
            return head
        head = head[m.end():].strip()


def declared_name(head):
    """The name a namespace-scope statement (its text before `{` or `;`) declares, or None."""
    head = strip_macros(head)
    head = re.sub(r"\[\[.*?\]\]", " ", head)
    head = re.sub(r"\balignas\s*\([^)]*\)", " ", head)
    head = drop_templates(head).strip()
    if not head:
        return None
    m = re.match(r"(?:(?:export|inline)\s+)*(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(\w+)\s*(?:final\b)?\s*(:.*)?$", head, re.S)
    if m:
        return m.group(1)
    if re.match(r"(?:struct|class|union|enum)\b", head):
        return None  # a forward declaration or an unnamed type
    m = re.match(r"using\s+(\w+)\s*=", head)
    if m:
        return m.group(1)
    if head.startswith("using") or head.startswith("static_assert"):
        return None
    m = re.match(r"typedef\b.*?(\w+)\s*(\[[^\]]*\])?$", head, re.S)
    if m:
        return m.group(1)
    m = re.search(r"\boperator\s*([^\s(]+|\(\))\s*\((.*)\)", head, re.S)
    if m:
        return "operator" + m.group(1) + "(" + re.sub(r"\s+", "", re.sub(r"\b\w+\s*(,|$)", r"\1", m.group(2))) + ")"
    # The first of `=`, `(`, `{`, `[` at the top: what stands before it is the declarator.
    m = re.search(r"[=({\[;]", head)
    before = head[: m.start()] if m else head
    if m and m.group(0) == "(" and re.search(r"\(\s*[*&]", head[m.start():m.start() + 3]):
        return None  # a pointer to function: rare, read alone
    words = IDENT.findall(before)
    if not words:
        return None
    name = words[-1]
    if re.search(r"::\s*~?\s*" + re.escape(name) + r"\s*$", before):
        return None  # a member defined outside its class
    if name in KEYWORDS:
        return None
    return name


def scan(path, header=False):
    """(names, using-directives, ok, env variables) of one source."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    if not header and (re.search(r"\bQ_(OBJECT|GADGET|NAMESPACE)\b", raw) or re.search(r"^\s*#\s*(define|pragma)\b", raw, re.M)
                       or re.search(r'^\s*#\s*include\s*"[^"]*\.moc"', raw, re.M) or "__COUNTER__" in raw):
        return set(), (), False, []
    text = strip(raw)
    text = re.sub(r"^\s*#.*?(?<!\\)$", " ", text, flags=re.M)
    env = ENV_VAR.findall(text)
    names, usings = set(), []
    stack = []  # "ns" or "body" for each open brace
    start = 0  # where the statement being read began
    enum_at = None  # where the body of an unscoped enumeration began
    for m in re.finditer(r"[{};]", text):
        c = m.group(0)
        if stack and stack[-1] == "body":
            if c == "{":
                stack.append("body")
            elif c == "}":
                stack.pop()
                start = m.end()
                if enum_at is not None and (not stack or stack[-1] == "ns"):
                    # An unscoped enumeration's enumerators are names of the namespace.
                    for part in top_level_split(text[enum_at:m.start()]):
                        e = re.match(r"\s*(\w+)", part)
                        if e:
                            names.add(e.group(1))
                    enum_at = None
            continue
        h = text[start:m.start()]
        start = m.end()
        if c == "{":
            # What follows a brace list (a message map's rows) may start with its comma.
            h = strip_macros(h.lstrip(", \t\n"))
            if re.fullmatch(r"(inline\s+)?namespace(\s+[\w:]+)?(\s*\[\[.*?\]\])?", h, re.S) or re.fullmatch(r'extern\s*""', h):
                stack.append("ns")
            else:
                name = declared_name(h)
                if name and not (header and is_function(h)):
                    names.add(name)
                if re.match(r"(typedef\s+)?enum\b(?!\s+(class|struct)\b)", h):
                    enum_at = m.end()
                stack.append("body")
        elif c == "}":
            if not stack:
                return set(), (), False, []
            stack.pop()
        else:
            h = h.strip()
            u = re.fullmatch(r"using\s+(namespace\s+[\w:]+|enum\s+[\w:]+)", h)
            d = re.fullmatch(r"using\s+((?:\w+::)+(\w+))", h)
            a = re.fullmatch(r"namespace\s+(\w+)\s*=\s*([\w:]+)", h)
            if u:
                # `using enum` brings the enumerators in: members must bring the same.
                usings.append(re.sub(r"\s+", " ", u.group(1)))
            elif d:
                names.add(d.group(2) + "@" + d.group(1))  # the same declaration again is allowed
            elif a:
                names.add(a.group(1) + "=" + a.group(2))  # the same alias again is allowed
            elif h:
                parts = top_level_split(drop_templates(h))
                name = declared_name(h)
                if header and (is_function(h) or "=" not in h and not h.startswith(("using", "typedef"))):
                    name = None  # a header's declarations: declared again, they do not clash
                if name:
                    names.add(name)
                # The further declarators of `int a = 1, b = 2;`.
                for part in parts[1:] if name and "(" not in parts[0].split("=")[0] else []:
                    m2 = re.match(r"[\s*&]*(\w+)", part)
                    if m2:
                        names.add(m2.group(1))
    if stack:
        return set(), (), False, []
    return names - set(env), tuple(sorted(usings)), True, env


def clash(a, b):
    """Whether two sets of declared names conflict: a name defined twice, or brought in by a
    using-declaration in one and defined - or brought from elsewhere - in the other."""
    da = {n for n in a if "@" not in n}
    db = {n for n in b if "@" not in n}
    if da & db:
        return True
    # A name one side has from several places is compared as the set of them: one pick of a
    # set would make the grouping depend on the interpreter's hash seed.
    ua, ub = {}, {}
    for names, out in ((a, ua), (b, ub)):
        for n in names:
            if "@" in n:
                out.setdefault(n.split("@")[0], set()).add(n)
    if da & ub.keys() or db & ua.keys():
        return True
    return any(ua[k] != ub[k] for k in ua.keys() & ub.keys())


TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_header_index = None
_header_names = {}


def find_header(name, here):
    """The project header `#include "name"` in a file of folder `here` means, or None."""
    global _header_index
    local = os.path.join(here, name)
    if os.path.isfile(local):
        return os.path.normpath(local)
    if _header_index is None:
        _header_index = {}
        for root, dirs, files in os.walk(TOP):
            dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
            if os.sep + "include" in root + os.sep:
                for f in files:
                    path = os.path.join(root, f)
                    rel = path.split(os.sep + "include" + os.sep, 1)[1]
                    _header_index.setdefault(rel, path)
    return _header_index.get(name)


def header_names(path, seen):
    """What the project headers a file includes - and those they include - declare at namespace
    scope, each as `name@header`: a header included twice is read once, but two headers (or a
    header and a file) that declare one name cannot meet in one object."""
    out = set()
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
    except OSError:
        return out
    for inc in re.findall(r'^\s*#\s*include\s*"([^"]+)"', raw, re.M):
        h = find_header(inc, os.path.dirname(path))
        if not h or h in seen or h.endswith((".cpp", ".moc")):
            continue
        seen.add(h)
        if h not in _header_names:
            names = scan(h, header=True)[0]
            _header_names[h] = {n.split("@")[0] + "@" + h for n in names if "=" not in n}
        out |= _header_names[h]
        out |= header_names(h, seen)
    return out


def group(sources, max_files, max_lines, slots=None, alone=None):
    """The groups ([members]) and the sources compiled alone. With slots and alone (a layout
    made before), the members go into that many groups, no limit of size, and the same sources
    stay alone; None when they do not fit."""
    groups = []  # [usings, names, members, lines]
    out_alone = []
    scans = {}
    for s in sources:
        scans[s] = scan(s)
        if scans[s][2]:
            scans[s] = (scans[s][0] | header_names(s, set()),) + scans[s][1:]
        if alone is not None and s in alone:
            out_alone.append(s)
            continue
        names, usings, ok, env = scans[s]
        with open(s, encoding="utf-8", errors="replace") as f:
            lines = f.read().count("\n")
        if not ok:
            if alone is not None:
                return None, None, scans
            out_alone.append(s)
            continue
        for g in groups:
            if g[0] == usings and not clash(g[1], names) and \
                    (slots is not None or (len(g[2]) < max_files and g[3] + lines <= max_lines)):
                g[1] |= names
                g[2].append(s)
                g[3] += lines
                break
        else:
            if slots is not None and len(groups) == slots:
                return None, None, scans
            groups.append([usings, set(names), [s], lines])
    members = [g[2] for g in groups]
    if slots is None:
        # A group of one is a source compiled alone.
        out_alone += [m[0] for m in members if len(m) == 1]
        members = [m for m in members if len(m) > 1]
    return members, sorted(out_alone), scans


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def write_unity(out_dir, members, scans):
    """Writes unity_<n>.cpp for each group (an empty one for a slot left unused)."""
    os.makedirs(out_dir, exist_ok=True)
    paths = []
    for k, group_members in enumerate(members):
        text = ["// Generated by the build: sources compiled as one (cmake/vx_unity.py).\n"]
        for m, s in enumerate(group_members):
            env = scans[s][3]
            for e in env:
                text.append(f"#define {e} {e}_{m}\n")
            text.append(f'#include "{os.path.relpath(s, out_dir)}"\n')
            for e in env:
                text.append(f"#undef {e}\n")
        path = os.path.join(out_dir, f"unity_{k}.cpp")
        write_if_changed(path, "".join(text))
        paths.append(path)
    for name in os.listdir(out_dir):
        if name.startswith("unity_") and os.path.join(out_dir, name) not in paths:
            os.remove(os.path.join(out_dir, name))
    return paths


def configure(manifest, max_files, max_lines):
    """Each manifest row is `target<TAB>out dir<TAB>source;source...`; prints the sources each
    target compiles as `target<TAB>path` rows, and keeps the layout for the build's check."""
    rows = []
    with open(manifest, encoding="utf-8") as f:
        entries = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for target, out_dir, sources in entries:
        sources = sorted(sources.split(";"))
        members, alone, scans = group(sources, max_files, max_lines)
        paths = write_unity(out_dir, members, scans)
        write_if_changed(os.path.join(out_dir, "regroup"), "")
        # The first build after a configure takes its grouping as it stands.
        if os.path.exists(os.path.join(out_dir, "stamp")):
            os.remove(os.path.join(out_dir, "stamp"))
        write_if_changed(os.path.join(out_dir, "layout"),
                         f"{len(paths)} {max_files} {max_lines}\n" + "".join(a + "\n" for a in alone))
        rows += [f"{target}\t{p}" for p in paths + alone]
    print("\n".join(rows))


def build(out_dir, stamp, sources):
    """At build time, after an edit: the sources regrouped into the layout configure made.
    When they no longer fit, the next build configures again."""
    if not os.path.exists(stamp):
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("")
        return 0
    with open(os.path.join(out_dir, "layout"), encoding="utf-8") as f:
        rows = f.read().split("\n")
    slots, max_files, max_lines = (int(x) for x in rows[0].split())
    alone = set(r for r in rows[1:] if r)
    sources = sorted(sources)
    # The grouping configure would make, where it keeps the layout; else the layout filled.
    members, fresh_alone, scans = group(sources, max_files, max_lines)
    if len(members) > slots or set(fresh_alone) != alone:
        members, _, scans = group(sources, 0, 0, slots, alone)
    if members is None:
        with open(os.path.join(out_dir, "regroup"), "w", encoding="utf-8") as f:
            f.write("an edit needs another grouping of the sources\n")
        sys.stderr.write(f"vx_unity: the sources of {out_dir} need another grouping; build again\n")
        return 1
    members += [[] for _ in range(slots - len(members))]
    write_unity(out_dir, members, scans)
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("")
    return 0


def main():
    if sys.argv[1] == "configure":
        configure(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return 0
    return build(sys.argv[2], sys.argv[3], sys.argv[4:])


if __name__ == "__main__":
    sys.exit(main())
