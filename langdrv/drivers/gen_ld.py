#!/usr/bin/env python3
"""Builds the language drivers of the library from their text inputs.

    gen_ld.py --out DIR [--src DIR]

Reads drivers.txt (one block per driver), the collation order files it
names, lics.txt and soundex.txt, and writes for every driver DIR/<NAME>.LD
(the driver bytes, identical in file and resource form), DIR/LDID.bin (the
map from driver id to name string) and DIR/kld01.rc, the resource script
that compiles the drivers, the map and the string table of driver names
into the library.  Python 3 standard library only;
the code pages' mappings are Python's codecs (the published tables).
"""
import argparse
import os
import struct
import sys
import unicodedata

CHARSET = {437: 1, 850: 1, 865: 1, 1252: 2}
KIND_EXPANSION, KIND_IGNORABLE = 0x4000, 0xC000
CASE_BIT = 0x2000
SPACING = {0x0300: "`", 0x0301: "\u00b4", 0x0302: "^", 0x0308: "\u00a8", 0x0303: "~", 0x0331: "_"}


def fail(msg):
    sys.exit("gen_ld.py: " + msg)


def decode_cp(cp):
    """Unicode character of every byte of a code page, None where undefined."""
    out = []
    for b in range(256):
        try:
            out.append(bytes([b]).decode("cp%d" % cp))
        except UnicodeDecodeError:
            out.append(None)
    return out


def encoder(chars):
    rev = {}
    for b, c in enumerate(chars):
        if c is not None and c not in rev:
            rev[c] = b
    return rev


def parse_char(tok):
    if tok.startswith("U+"):
        return chr(int(tok[2:], 16))
    if len(tok) != 1:
        fail("not one character: %r" % tok)
    return tok


def read_blocks(path):
    blocks, cur = [], None
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("["):
            cur = {"name": line.strip("[]").strip()}
            blocks.append(cur)
        else:
            k, v = (x.strip() for x in line.split("=", 1))
            cur[k] = v
    return blocks


def read_order(path):
    order = {"ignore": [], "expand": {}, "pair": {}, "base": {}, "digit": [], "letter": []}
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        kw, args = line[0], line[1:]
        if kw == "ignore":
            order["ignore"] += [parse_char(a) for a in args]
        elif kw in ("expand", "pair"):
            order[kw][parse_char(args[0])] = args[1]
            if kw == "expand":
                order["pair"][parse_char(args[0])] = args[1]
        elif kw == "base":
            order["base"][parse_char(args[0])] = parse_char(args[1])
        elif kw in ("digit", "letter"):
            order[kw].append([parse_char(a) for a in args])
        else:
            fail("%s: unknown keyword %s" % (path, kw))
    return order


def read_lics(path):
    table = [None] * 256
    for b in range(0x80):
        table[b] = chr(b)
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].split()
        if line:
            table[int(line[0], 16)] = parse_char(line[1])
    return table


def read_soundex(path):
    codes = {}
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].split()
        if line:
            for letter in line[1:]:
                codes[letter] = int(line[0])
    return codes


def strip_accent(c):
    d = unicodedata.normalize("NFD", c)
    return d[0] if d and d[0] != c else None


def best_fit(c, rev):
    """Substitute in a code page for a character it lacks: the base letter
    of an accented one, a spacing accent for a combining one, else '?'."""
    base = strip_accent(c)
    if base is not None and base in rev:
        return rev[base]
    if ord(c) in SPACING:
        for cand in (SPACING[ord(c)], unicodedata.normalize("NFKD", SPACING[ord(c)])):
            if cand in rev:
                return rev[cand]
    return ord("?")


def single(s):
    return s if len(s) == 1 else None


def collation_tables(chars, rev, order):
    """Tables 5 and 6: the weights of every byte; primary weights count up
    in the order ignorables, symbols, digits, letters."""
    w5, w6 = [None] * 256, [None] * 256
    w5[0] = w6[0] = 0
    p5 = p6 = 1
    named = set(order["ignore"]) | set(order["expand"])
    for group in order["digit"] + order["letter"]:
        for c in group:
            named.add(c)
            u = single(c.upper())
            if u:
                named.add(u)

    def give(c, weight5, weight6):
        b = rev.get(c)
        if b is None or b == 0 or w5[b] is not None:
            return
        w5[b], w6[b] = weight5, weight6

    for c in order["ignore"]:
        if c in rev:
            give(c, KIND_IGNORABLE | p5, KIND_IGNORABLE | p6)
            p5, p6 = p5 + 1, p6 + 1
    symbols = sorted((c for c in rev if not unicodedata.category(c).startswith("L") and c not in named
                      and c not in "0123456789" and rev[c] != 0), key=ord)
    undefined = [b for b in range(1, 256) if chars[b] is None]
    for c in symbols:
        give(c, p5, p6)
        p5, p6 = p5 + 1, p6 + 1
    for b in undefined:
        w5[b], w6[b] = p5, p6
        p5, p6 = p5 + 1, p6 + 1
    for group in order["digit"]:
        for sec, c in enumerate(group):
            give(c, p5 | sec << 8, p6 | sec << 8)
        p5, p6 = p5 + 1, p6 + 1

    def letter(group):
        nonlocal p5, p6
        present = [c for c in group if c in rev or single(c.upper()) in rev]
        if not present:
            return
        has_upper = any(single(c.upper()) in rev and single(c.upper()) != c for c in group)
        for sec, c in enumerate(group):
            give(c, p5 | sec << 8, p6 | sec << 8)
            u = single(c.upper())
            if u and u != c:
                give(u, (p5 + 1 if has_upper else p5) | sec << 8 | CASE_BIT, p6 | sec << 8 | CASE_BIT)
        p5 += 2 if has_upper else 1
        p6 += 1

    for group in order["letter"]:
        letter(group)
    rest = sorted((c for c in rev if unicodedata.category(c).startswith("L") and c not in named), key=ord)
    for c in rest:
        b = rev[c]
        if w5[b] is not None:
            continue
        low = single(c.lower())
        if low and low != c and low in rev:
            continue  # a capital is placed with its small form
        letter([c])
    for c, xy in order["expand"].items():
        for form, pair in ((c, xy), (single(c.upper()), xy.upper())):
            if form is None or form not in rev or (form != c and form == c):
                continue
            b = rev[form]
            first = rev.get(pair[0])
            if first is None:
                fail("expansion %s: %s not in the code page" % (form, pair[0]))
            w5[b] = KIND_EXPANSION | (w5[first] & 0x3FFF)
            w6[b] = KIND_EXPANSION | (w6[first] & 0x3FFF)
    for b in range(256):
        if w5[b] is None:
            fail("byte %#x has no weight" % b)
    if max(w & 0xFF for w in w5) > 255 or p5 > 256:
        fail("more than 255 primary weights (%d)" % (p5 - 1))
    return w5, w6


def build_driver(d, src, lics, soundex):
    cp, alt = int(d["primary"]), int(d["alternate"])
    chars, alt_chars = decode_cp(cp), decode_cp(alt)
    rev, alt_rev = encoder(chars), encoder(alt_chars)
    order = read_order(os.path.join(src, d["order"])) if "order" in d else \
        {"ignore": [], "expand": {}, "pair": {}, "base": {}, "digit": [], "letter": []}
    name, desc = d["name"], d["description"]
    if not (1 <= len(name) <= 8) or any(ch in name for ch in "./\\:"):
        fail("bad driver name %r" % name)
    if len(desc) > 19:
        fail("description of %s longer than 19 characters" % name)

    cls, up, low, base, sdx = [0] * 256, list(range(256)), list(range(256)), list(range(256)), [0] * 256
    for b, c in enumerate(chars):
        if c is None:
            continue
        cat = unicodedata.category(c)
        if c in "0123456789":
            cls[b] = 0x01
        elif cat == "Lu":
            cls[b] = 0x02
        elif cat == "Ll":
            cls[b] = 0x04
        u, l = single(c.upper()), single(c.lower())
        if u in rev:
            up[b] = rev[u]
        if l in rev:
            low[b] = rev[l]

    pairs = {}
    for c, xy in order["pair"].items():
        for form, two in ((c, xy), (single(c.upper()), xy.upper())):
            if form in rev and two[0] in rev and two[1] in rev:
                pairs[rev[form]] = (rev[two[0]], rev[two[1]])
    for b, c in enumerate(chars):
        if c is None or b in pairs:
            if b in pairs:
                base[b] = 0
            continue
        if c in order["base"] and order["base"][c] in rev:
            base[b] = rev[order["base"][c]]
        elif single(c.upper()) and c.lower() != c and c.lower() in order["base"]:
            bl = order["base"][c.lower()].upper()
            if bl in rev:
                base[b] = rev[bl]
        else:
            s = strip_accent(c)
            if s is not None and s in rev and unicodedata.category(c).startswith("L"):
                base[b] = rev[s]
    for b, c in enumerate(chars):
        if c is None or not (cls[b] & 0x06):
            continue
        first = pairs[b][0] if b in pairs else base[b]
        letter = chars[first].lower() if chars[first] else ""
        sdx[b] = soundex.get(letter, 0)

    table3 = b"".join(bytes([b, x, y]) for b, (x, y) in sorted(pairs.items())) + b"\0\0\0"
    table4 = b"\0" * 6

    if d["compare"] == "collating":
        kind = 2
        w5, w6 = collation_tables(chars, rev, order)
    elif d["compare"] == "binary":
        kind = 1
        w5 = list(range(256))
        w6 = [up[b] for b in range(256)]
    else:
        fail("compare must be collating or binary")

    lics_rev = encoder(lics)
    to_lics, from_lics = [0] * 256, [0] * 256
    for b, c in enumerate(chars):
        if b == 0:
            continue
        if c is None:
            to_lics[b] = ord("?")
        elif c in lics_rev:
            to_lics[b] = lics_rev[c]
        else:
            to_lics[b] = best_fit(c, lics_rev)
    for code, c in enumerate(lics):
        if code == 0 or c is None:
            continue
        from_lics[code] = rev[c] if c in rev else best_fit(c, rev)

    def conversion(src_chars, dst_rev):
        out = []
        for b, c in enumerate(src_chars):
            if b == 0:
                out.append(0)
            elif c is not None and c in dst_rev and dst_rev[c] != 0:
                out.append(dst_rev[c])
            else:
                out.append(best_fit(c, dst_rev) << 8 if c is not None else ord("?") << 8)
        return out

    to_alt, to_prim = conversion(chars, alt_rev), conversion(alt_chars, rev)

    words = lambda ws: struct.pack("<256H", *ws)
    tables = [bytes(cls), bytes(up), bytes(low), table3, table4, words(w5), words(w6), bytes(sdx),
              bytes(from_lics), bytes(to_lics), words(to_alt), words(to_prim), bytes(base)]
    count = 14
    offsets, at = [], 61 + 2 * count
    for t in tables:
        offsets.append(at)
        at += len(t)
    offsets.append(at)
    if at > 0xFFFF:
        fail("driver %s too large" % name)
    header = struct.pack("<5H7B20s20sHH", int(d["id"]), int(d["country"]), cp, alt, int(d["family"]),
                         CHARSET[cp], CHARSET[alt], int(d["collation"], 0), kind, 1, 1, int(d["revision"]),
                         desc.encode("ascii"), name.encode("ascii"), 0x1FFF, count)
    assert len(header) == 61
    return header + struct.pack("<%dH" % count, *offsets) + b"".join(tables)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--src", default=os.path.dirname(os.path.abspath(__file__)))
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    lics = read_lics(os.path.join(a.src, "lics.txt"))
    soundex = read_soundex(os.path.join(a.src, "soundex.txt"))
    drivers = read_blocks(os.path.join(a.src, "drivers.txt"))
    ids = set()
    built = []
    for d in drivers:
        if int(d["id"]) in ids:
            fail("duplicate driver id %s" % d["id"])
        ids.add(int(d["id"]))
        data = build_driver(d, a.src, lics, soundex)
        built.append((d, data))
        with open(os.path.join(a.out, d["name"] + ".LD"), "wb") as f:
            f.write(data)
    ldid = [0] * 256
    for k, (d, _) in enumerate(built):
        if int(d["id"]) <= 200:
            ldid[int(d["id"])] = 101 + k
    with open(os.path.join(a.out, "LDID.bin"), "wb") as f:
        f.write(struct.pack("<256H", *ldid))
    out = ["// The resources of the language-driver library: its drivers (type 1001",
           "// by name), the map from driver id to name string (\"LDID\", type 1002)",
           "// and the driver names, one string per id from 101 on.",
           "// Generated by langdrv/drivers/gen_ld.py from the driver inputs.",
           "STRINGTABLE", "{"]
    for k, (d, _) in enumerate(built):
        out.append('    %d, "%s"' % (101 + k, d["name"]))
    out.append("}")
    for d, _ in built:
        out.append('%s 1001 FILE "%s.LD"' % (d["name"], d["name"]))
    out.append('LDID 1002 FILE "LDID.bin"')
    path = os.path.join(a.out, "kld01.rc")
    text = "\n".join(out) + "\n"
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
