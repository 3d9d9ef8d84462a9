#!/usr/bin/env python3
"""Lists the functions of the tree that nothing reaches.

Reads the object files of a build made with one section per function
(-ffunction-sections, unoptimised so that no call is inlined away) and
follows their relocations the way the linker's --gc-sections does, over all
programs and libraries at once: a function is used when some program, test,
benchmark or library reaches it. The roots are

  - every program's main and the static initialisers (test and benchmark
    registrations, tables filled at start-up);
  - the functions a component's public headers declare (include/ folders:
    the exports and layer interfaces other programs call), also as the
    engine entry kv_NAME of an exported NAME;
  - the functions a hidden library exports by name, and the functions a
    string literal names (found with dlsym);
  - the words of the tree's sources this build does not compile (the
    benchmarks when they are left out), read as uses;
  - the functions tools/unused-awaiting.txt lists: their callers are still
    to be built (one that has a caller now is reported, to leave the list).

A function whose address some data holds (a handler table, a virtual
function table) is used, as the data is; the functions a bison
grammar's actions call are reached from the compiled grammar. Only
functions defined in the tree's own sources are reported.

  tools/unused_functions.py BUILD_DIR [SOURCE_DIR]
prints "file:line name" for every unused function of SOURCE_DIR (the tree
by default) and exits 1 when there are any, 2 when the build is not up to
date.
"""
import json
import struct
import os
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

ROOT_SECTIONS = (".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors")
# Sections whose relocations do not make a function used: unwinding tables
# and exception tables point at every function they describe.
IGNORED_SECTIONS = (".eh_frame", ".gcc_except_table", ".debug", ".note", ".comment", ".group")
# Copies the compiler makes of a function keep its name before the dot.
CLONE = re.compile(r"\.(cold|part|constprop|isra|lto_priv|localalias)(\.\d+)*")
# Functions of the system's and the test framework's libraries.
LIBRARY = ("std::", "__gnu_cxx::", "testing::", "benchmark::", "void std::", "bool std::")
THUNK = re.compile(r"^(non-)?virtual thunk to |^covariant return thunk to ")
SOURCE_EXT = (".c", ".cc", ".cpp", ".h", ".hpp", ".y", ".inc")
SHT_SYMTAB, SHT_RELA, SHT_REL, SHT_SYMTAB_SHNDX = 2, 4, 9, 18
SHN_UNDEF, SHN_XINDEX, SHN_LORESERVE = 0, 0xFFFF, 0xFF00
SHF_ALLOC, SHF_EXECINSTR = 0x2, 0x4
R_X86_64_PC32 = 2
SYMBOL_TYPES = {0: "NOTYPE", 1: "OBJECT", 2: "FUNC", 3: "SECTION"}
BINDS = {0: "LOCAL", 1: "GLOBAL", 2: "WEAK"}


class Obj:
    """One object file: its sections, symbols and the references of each section."""

    def __init__(self, path, source):
        self.path = path
        self.source = source
        self.sections = {}   # index -> name
        self.symbols = []    # index -> (type, bind, visibility, section index or None, name)
        self.refs = {}       # section index -> set of symbol indices
        self.data = set()    # indices of the sections that hold data


def cstring(table, offset):
    return table[offset:table.index(b"\0", offset)].decode("utf-8", "replace")


def read_object(path, source):
    """Reads the section names, the symbol table and the relocations of
    every section but the debugging and unwinding ones (ELF64, little-endian)."""
    obj = Obj(path, source)
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
            return obj
        shoff, = struct.unpack_from("<Q", head, 0x28)
        shnum, shstrndx = struct.unpack_from("<HH", head, 0x3C)
        f.seek(shoff)
        first = f.read(64)
        if shnum == 0:
            shnum, = struct.unpack_from("<Q", first, 32)
        if shstrndx == SHN_XINDEX:
            shstrndx, = struct.unpack_from("<I", first, 40)
        f.seek(shoff)
        raw = f.read(64 * shnum)
        headers = [struct.unpack_from("<IIQQQQIIQQ", raw, 64 * i) for i in range(shnum)]

        def data(i):
            f.seek(headers[i][4])
            return f.read(headers[i][5])

        names = data(shstrndx)
        for i, h in enumerate(headers):
            obj.sections[i] = cstring(names, h[0])
            if h[2] & SHF_ALLOC and not h[2] & SHF_EXECINSTR \
                    and not obj.sections[i].startswith(IGNORED_SECTIONS):
                obj.data.add(i)
        symtab = next((i for i, h in enumerate(headers) if h[1] == SHT_SYMTAB), None)
        if symtab is None:
            return obj
        strings = data(headers[symtab][6])
        xindex = next((data(i) for i, h in enumerate(headers)
                       if h[1] == SHT_SYMTAB_SHNDX and h[6] == symtab), b"")
        for n, (name, info, other, shndx, _v, _s) in enumerate(
                struct.iter_unpack("<IBBHQQ", data(symtab))):
            if shndx == SHN_XINDEX:
                shndx, = struct.unpack_from("<I", xindex, 4 * n)
            elif shndx == SHN_UNDEF or shndx >= SHN_LORESERVE:
                shndx = None
            obj.symbols.append((SYMBOL_TYPES.get(info & 0xF, "OTHER"),
                                BINDS.get(info >> 4, "OTHER"),
                                "DEFAULT" if other & 3 == 0 else "HIDDEN",
                                shndx, cstring(strings, name)))
        code_sections = {n for n, s in enumerate(obj.symbols) if s[0] == "SECTION"
                         and s[3] is not None and headers[s[3]][2] & SHF_EXECINSTR}
        for h in headers:
            if h[1] not in (SHT_RELA, SHT_REL) or h[6] != symtab:
                continue
            target = h[7]
            if obj.sections.get(target, "").startswith(IGNORED_SECTIONS):
                continue
            layout = "<QQq" if h[1] == SHT_RELA else "<QQ"
            f.seek(h[4])
            refs = obj.refs.setdefault(target, set())
            in_data = not headers[target][2] & SHF_EXECINSTR
            for r in struct.iter_unpack(layout, f.read(h[5])):
                sym = r[1] >> 32
                # A switch's jump table lies in the object's read-only data
                # beside its strings and points into its function with
                # PC-relative offsets: no use of that function.
                if in_data and r[1] & 0xFFFFFFFF == R_X86_64_PC32 and sym in code_sections:
                    continue
                refs.add(sym)
    return obj


def objects_of(build):
    """(object path, source path, built hidden) of every compile of the build."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    result = []
    for c in commands:
        m = re.search(r"\s-o\s+(\S+)", c["command"])
        if not m:
            continue
        out = os.path.normpath(os.path.join(c["directory"], m.group(1)))
        # An object missing or older than its source would make functions
        # look unused.
        if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(c["file"]):
            print("unused_functions: %s is not built up to date (%s); build it first"
                  % (build, os.path.relpath(out, build)), file=sys.stderr)
            sys.exit(2)
        result.append((out, os.path.realpath(c["file"]), "-fvisibility=hidden" in c["command"]))
    return result


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                         text=True, check=True).stdout.splitlines()
    return dict(zip(names, out))


BRACKETS = re.compile(r"[<>()]")


def unqualified(demangled):
    """The function's own name: ns::Cls<T>::fn(int) const -> fn."""
    demangled = demangled.replace("(anonymous namespace)", "")
    head, depth, last = [], 0, 0
    for m in BRACKETS.finditer(demangled):
        ch = m.group()
        if depth == 0:
            head.append(demangled[last:m.start()])
            if ch == "(":
                break
        if ch in "<(":
            depth += 1
        else:
            depth -= 1
        last = m.end()
    else:
        head.append(demangled[last:] if depth == 0 else "")
    name = "".join(head).split("::")[-1].strip()
    name = re.sub(r"\[abi:\w+\]", "", name).split(" ")[-1]
    return name.lstrip("~")


def words_of(paths):
    words = set()
    for p in paths:
        with open(p, errors="replace") as f:
            words.update(re.findall(r"[A-Za-z_]\w*", f.read()))
    return words


def literals_of(paths):
    names = set()
    for p in paths:
        with open(p, errors="replace") as f:
            names.update(re.findall(r'"([A-Za-z_]\w*)"', f.read()))
    return names


def tree_sources(src):
    """Every source and header of the tree's component folders."""
    result = []
    for top in sorted(os.listdir(src)):
        base = os.path.join(src, top)
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(base):
            continue
        for d, dirs, files in os.walk(base):
            dirs[:] = [x for x in dirs if not x.startswith(".") and not x.startswith("build")]
            result += [os.path.join(d, f) for f in files if f.endswith(SOURCE_EXT)]
    return result


def definitions(objs):
    """Where each global name is defined: (object, section) pairs."""
    defs = {}
    for oi, o in enumerate(objs):
        for typ, bind, _vis, sec, name in o.symbols:
            if sec is not None and bind != "LOCAL" and name:
                defs.setdefault(name, []).append((oi, sec))
    return defs


def reach_all(objs, defs, roots, reached=None):
    """The sections reached from roots through the relocations, as the
    linker's garbage collection of sections follows them; reached, when
    given, is a set already closed and grows."""
    reached = set() if reached is None else reached
    work = [r for r in roots if r not in reached]
    reached.update(work)
    while work:
        oi, sec = work.pop()
        o = objs[oi]
        for si in o.refs.get(sec, ()):
            if si >= len(o.symbols):
                continue
            _typ, _bind, _vis, target, name = o.symbols[si]
            if target is not None:
                found = [(oi, target)]
            else:
                # A wrapped symbol's __real_ name calls the original; a
                # program linked with --wrap calls __wrap_NAME for NAME.
                found = defs.get(name[len("__real_"):] if name.startswith("__real_") else name, [])
                found = found + defs.get("__wrap_" + name, [])
            for r in found:
                if r not in reached:
                    reached.add(r)
                    work.append(r)
    return reached


def main():
    build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build-asan")
    src = os.path.realpath(sys.argv[2] if len(sys.argv) > 2 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    compiles = objects_of(build)
    if not compiles:
        sys.exit("unused_functions: no objects in %s; build it first" % build)
    with ProcessPoolExecutor(os.cpu_count() or 4) as pool:
        objs = list(pool.map(read_object, [c[0] for c in compiles], [c[1] for c in compiles],
                             chunksize=8))
    hidden = {c[0] for c in compiles if c[2]}

    sources = tree_sources(src)
    compiled = {c[1] for c in compiles}
    public = words_of([p for p in sources if "/include/" in p[len(src):]])
    not_built = words_of([p for p in sources if p.endswith((".c", ".cc", ".cpp"))
                          and p not in compiled])
    named = literals_of(sources)

    funcs = sorted({s[4] for o in objs for s in o.symbols if s[0] == "FUNC" and s[4]})
    demangled = demangle(funcs)
    plain = {n: unqualified(d) for n, d in demangled.items() if not d.startswith(LIBRARY)}

    def is_root(o, typ, bind, vis, name):
        word = plain.get(name, name)
        if name == "main" or word in public or word in not_built or name in named:
            return True
        if word.startswith("kv_") and word[3:] in public:
            return True
        # What a library built hidden marks visible is its export.
        return o.path in hidden and bind != "LOCAL" and vis == "DEFAULT"

    roots = set()
    for oi, o in enumerate(objs):
        roots.update((oi, i) for i, name in o.sections.items()
                     if name.startswith(ROOT_SECTIONS) or i in o.data)
        roots.update((oi, s[3]) for s in o.symbols
                     if s[0] == "FUNC" and s[3] is not None and is_root(o, s[0], s[1], s[2], s[4]))
    defs = definitions(objs)
    reached = reach_all(objs, defs, roots)
    # Functions that stand ready for a caller still to come are used too; one
    # that something reaches now leaves the list.
    awaiting = read_awaiting(os.path.join(src, "tools", "unused-awaiting.txt"))
    ready = [(oi, s[3]) for oi, o in enumerate(objs) for s in o.symbols
             if s[0] == "FUNC" and s[3] is not None and plain.get(s[4], s[4]) in awaiting]
    stale = sorted({plain.get(s[4], s[4]) for oi, o in enumerate(objs) for s in o.symbols
                    if s[0] == "FUNC" and s[3] is not None and (oi, s[3]) in reached
                    and plain.get(s[4], s[4]) in awaiting and not o.source.startswith(build)})
    reach_all(objs, defs, ready, reached)

    def key(oi, bind, name):
        # One name for a constructor's or destructor's variants and thunks.
        base = THUNK.sub("", demangled[CLONE.sub("", name)] if CLONE.sub("", name) in demangled
                         else demangled[name])
        return base if bind != "LOCAL" else (oi, base)

    used = {key(oi, s[1], s[4]) for oi, o in enumerate(objs) for s in o.symbols
            if s[0] == "FUNC" and s[3] is not None and (oi, s[3]) in reached}
    dead = []
    for oi, o in enumerate(objs):
        if not o.source.startswith(src + os.sep):
            continue   # generated sources: the grammar's parser, resource tables
        for typ, bind, _vis, sec, name in o.symbols:
            if typ != "FUNC" or sec is None or not name or CLONE.search(name):
                continue
            if key(oi, bind, name) not in used and not demangled[name].startswith(LIBRARY):
                dead.append((o.path, o.sections[sec], demangled[name]))
    with ProcessPoolExecutor(os.cpu_count() or 4) as pool:
        found = list(pool.map(locate, dead, [src] * len(dead)))
    report = sorted({f for f in found if f})
    for line in report:
        print(line)
    for name in stale:
        print("tools/unused-awaiting.txt: %s has a caller now; take it off the list" % name)
    sys.exit(1 if report or stale else 0)


def read_awaiting(path):
    """The names of tools/unused-awaiting.txt (one a line, # comments)."""
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def locate(dead, src):
    """file:line name of a dead function, or None when it is defined outside
    the tree (an instance of a library's template or inline function)."""
    path, section, name = dead
    where = subprocess.run(["addr2line", "-e", path, "-j", section, "0"],
                           capture_output=True, text=True).stdout.strip()
    file, _, line = where.rpartition(":")
    file = os.path.realpath(file) if file else ""
    if not file.startswith(src + os.sep):
        return None
    return "%s:%s %s" % (os.path.relpath(file, src), line.split(" ")[0], name)


if __name__ == "__main__":
    main()
