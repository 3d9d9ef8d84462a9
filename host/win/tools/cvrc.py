#!/usr/bin/env python3
"""Resource compiler: turns a UTF-8 resource script into a C++ file with the
module's resource table (see cvmodule.h and win/restempl.h).

Usage: cvrc.py script.rc -o out.cpp [--depfile out.d] [-I dir]...

Script syntax, close to the usual .rc files:
  // and /* */ comments; #include "file.h" reads the #define lines of a
  header (for ids shared with the code), searched beside the script, in
  the -I directories and in the layer's include directory; an
  #include <...> that is not found there is skipped; #define NAME expr.
  Numbers: decimal, 0x hex, a trailing L is ignored; expressions with
  | + - ( ) and NOT x (clears bits in a style). The WS_/DS_/BS_/ES_/SS_/
  LBS_/CBS_/SBS_ constants come from the layer's own headers.

  STRINGTABLE { id, "text" ... }           (BEGIN/END work like { })
  name DIALOG x, y, cx, cy
    STYLE expr | EXSTYLE expr | CAPTION "text" | FONT size, "face"
    | MENU name | CLASS "name"
  { controls }
    CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
    PUSHBUTTON DEFPUSHBUTTON LTEXT CTEXT RTEXT CHECKBOX AUTOCHECKBOX
    RADIOBUTTON AUTORADIOBUTTON GROUPBOX STATE3 AUTO3STATE
        "text", id, x, y, cx, cy [, style [, exstyle]]
    EDITTEXT LISTBOX COMBOBOX SCROLLBAR  id, x, y, cx, cy [, style [, exstyle]]
    ICON "name" | number, id, x, y [, cx, cy [, style]]
  name MENU { POPUP "text" [, flags] { ... }  MENUITEM "text", id [, flags]
              MENUITEM SEPARATOR }     flags: GRAYED INACTIVE CHECKED
                                       MENUBREAK MENUBARBREAK HELP
  name BITMAP "file.bmp"
  name type [FILE] "path"                  (bytes of a file)
  name type { byte, byte, "text", ... }    (numbers are bytes 0..255)

Names and types are numbers (or #defined names) or else upper-cased names.
Paths are relative to the script. Strings are UTF-8 in the script and
1252 in the table; a character 1252 lacks is an error. Escapes: \\n \\t \\r
\\0 \\\\ \\" \\xNN (a raw byte), and "" inside a string is one quote.
"""
import argparse
import os
import re
import sys

RT_BITMAP, RT_MENU, RT_DIALOG, RT_STRING, RT_RCDATA = 2, 4, 5, 6, 10

HERE = os.path.dirname(os.path.abspath(__file__))
STD_HEADERS = [os.path.join(HERE, "..", "include", "win", n)
               for n in ("user.h", "dialogs.h", "gdi.h")]


class RcError(Exception):
    pass


STD_INCLUDE = os.path.join(HERE, "..", "include")

TOKEN_RE = re.compile(r'''
    (?P<ws>\s+) |
    (?P<lcomment>//[^\n]*) |
    (?P<bcomment>/\*.*?\*/) |
    (?P<string>L?"(?:[^"\\\n]|\\.|"")*") |
    (?P<number>0[xX][0-9A-Fa-f]+[lLuU]*|\d+[lLuU]*) |
    (?P<name>[A-Za-z_][A-Za-z0-9_]*) |
    (?P<op>[{}(),|+\-~\#<>./]) ''', re.VERBOSE | re.DOTALL)


class Tok:
    def __init__(self, kind, text, line, path):
        self.kind, self.text, self.line, self.path = kind, text, line, path

    def __repr__(self):
        return f"{self.kind}:{self.text}"


def tokenize(text, path):
    toks, pos, line = [], 0, 1
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        if not m:
            raise RcError(f"{path}:{line}: unexpected character {text[pos]!r}")
        kind = m.lastgroup
        s = m.group(kind)
        if kind not in ("ws", "lcomment", "bcomment"):
            toks.append(Tok(kind, s, line, path))
        line += s.count("\n")
        pos = m.end()
    return toks


def to_1252(s, where):
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            simple = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, '"': 34, "a": 7}
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            if n in "xX":
                m = re.match(r"[0-9A-Fa-f]{1,2}", s[i + 2:])
                if not m:
                    raise RcError(f"{where}: bad \\x escape")
                out.append(int(m.group(0), 16))
                i += 2 + len(m.group(0))
                continue
            out.append(92)
            i += 1
            continue
        if c == '"' and i + 1 < len(s) and s[i + 1] == '"':
            out.append(34)
            i += 2
            continue
        try:
            out += c.encode("cp1252")
        except UnicodeEncodeError:
            raise RcError(f"{where}: character {c!r} (U+{ord(c):04X}) is not in code page 1252")
        i += 1
    return bytes(out)


def string_value(tok):
    t = tok.text
    if t.startswith("L"):
        t = t[1:]
    return to_1252(t[1:-1], f"{tok.path}:{tok.line}")


class Defines:
    def __init__(self):
        self.values = {}
        self.raw = {}

    def load_header(self, path, deps):
        deps.add(os.path.abspath(path))
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.DOTALL)
        text = re.sub(r"\\\n", " ", text)
        for line in text.splitlines():
            m = re.match(r"\s*#\s*define\s+([A-Za-z_]\w*)\s+(.+)$", line)
            if not m:
                continue
            body = re.sub(r"//.*", "", m.group(2)).strip()
            if body and not re.search(r'["\'{};]', body) and "(" not in m.group(1):
                self.raw.setdefault(m.group(1), body)

    def get(self, name, depth=0):
        if name in self.values:
            return self.values[name]
        if name not in self.raw or depth > 20:
            return None
        try:
            toks = tokenize(self.raw[name], "<define>")
            p = ExprParser(toks, self, depth + 1)
            v = p.expr()
            if p.i != len(toks):
                return None
        except RcError:
            return None
        self.values[name] = v
        return v


class ExprParser:
    def __init__(self, toks, defs, depth=0):
        self.toks, self.i, self.defs, self.depth = toks, 0, defs, depth

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def expr(self):
        v = self.term()
        while self.peek() and self.peek().text in ("|", "+", "-"):
            op = self.toks[self.i].text
            self.i += 1
            r = self.term()
            v = v | r if op == "|" else (v + r if op == "+" else v - r)
        return v

    def term(self):
        t = self.peek()
        if t is None:
            raise RcError("expression expected")
        if t.text == "(":
            self.i += 1
            v = self.expr()
            if not self.peek() or self.peek().text != ")":
                raise RcError(f"{t.path}:{t.line}: ')' expected")
            self.i += 1
            return v
        if t.text == "-":
            self.i += 1
            return -self.term()
        if t.text == "~":
            self.i += 1
            return ~self.term() & 0xFFFFFFFF
        if t.kind == "number":
            self.i += 1
            return int(t.text.rstrip("lLuU"), 0)
        if t.kind == "name":
            if t.text.upper() == "NOT":
                self.i += 1
                return ~self.term() & 0xFFFFFFFF
            v = self.defs.get(t.text, self.depth)
            if v is None:
                raise RcError(f"{t.path}:{t.line}: unknown name {t.text}")
            self.i += 1
            return v
        raise RcError(f"{t.path}:{t.line}: number expected, got {t.text!r}")


class Parser:
    def __init__(self, toks, defs, base_dir, deps, include_dirs=()):
        self.toks, self.i, self.defs, self.base, self.deps = toks, 0, defs, base_dir, deps
        self.include_dirs = [os.path.abspath(x) for x in include_dirs]
        self.resources = []  # (type, name, bytes)

    # -- helpers
    def peek(self, k=0):
        j = self.i + k
        return self.toks[j] if j < len(self.toks) else None

    def err(self, msg, tok=None):
        tok = tok or self.peek() or (self.toks[-1] if self.toks else None)
        where = f"{tok.path}:{tok.line}" if tok else "<end>"
        raise RcError(f"{where}: {msg}")

    def next(self):
        t = self.peek()
        if t is None:
            self.err("unexpected end of script")
        self.i += 1
        return t

    def accept(self, text):
        t = self.peek()
        if t and (t.text == text or (t.kind == "name" and t.text.upper() == text)):
            self.i += 1
            return True
        return False

    def expect(self, text):
        if not self.accept(text):
            self.err(f"'{text}' expected")

    def begin(self):
        if not (self.accept("{") or self.accept("BEGIN")):
            self.err("'{' or BEGIN expected")

    def at_end(self):
        t = self.peek()
        return t is not None and (t.text == "}" or (t.kind == "name" and t.text.upper() == "END"))

    def end(self):
        if not (self.accept("}") or self.accept("END")):
            self.err("'}' or END expected")

    def comma(self):
        self.accept(",")

    def number(self):
        # An expression up to the next comma (or a token that cannot continue it).
        start = self.i
        depth = 0
        j = self.i
        while j < len(self.toks):
            t = self.toks[j]
            if t.text == "(":
                depth += 1
            elif t.text == ")":
                if depth == 0:
                    break
                depth -= 1
            elif depth == 0 and t.text in (",", "{", "}"):
                break
            elif depth == 0 and j > start and t.kind in ("name", "number", "string"):
                prev = self.toks[j - 1]
                if prev.text not in ("|", "+", "-", "(", "~") and prev.text.upper() != "NOT":
                    break
            j += 1
        sub = self.toks[start:j]
        if not sub:
            self.err("number expected")
        p = ExprParser(sub, self.defs)
        v = p.expr()
        if p.i != len(sub):
            self.err("bad expression", sub[p.i])
        self.i = j
        return v

    def style(self, default=0):
        """A style: values joined by |, where NOT value clears those bits of
        the default and of what came before."""
        value = default
        while True:
            neg = self.accept("NOT")
            v = self.style_term()
            value = (value & ~v) if neg else (value | v)
            if not self.accept("|"):
                return value & 0xFFFFFFFF

    def style_term(self):
        t = self.peek()
        if t and t.text == "(":
            return self.number_until_bar()
        return self.number_until_bar()

    def number_until_bar(self):
        start = self.i
        depth = 0
        j = self.i
        while j < len(self.toks):
            t = self.toks[j]
            if t.text == "(":
                depth += 1
            elif t.text == ")":
                depth -= 1
            elif depth == 0 and (t.text in (",", "|", "{", "}") or
                                 (j > start and t.kind in ("name", "number", "string") and
                                  self.toks[j - 1].text not in ("+", "-", "(", "~"))):
                break
            j += 1
        sub = self.toks[start:j]
        if not sub:
            self.err("style value expected")
        p = ExprParser(sub, self.defs)
        v = p.expr()
        if p.i != len(sub):
            self.err("bad style expression", sub[p.i])
        self.i = j
        return v

    def string(self):
        t = self.next()
        if t.kind != "string":
            self.err("string expected", t)
        return string_value(t)

    def id_or_name(self):
        """A resource name or type: number, #defined name, string or plain name."""
        t = self.next()
        if t.kind == "number":
            return int(t.text.rstrip("lLuU"), 0)
        if t.kind == "string":
            return string_value(t).decode("cp1252").upper()
        if t.kind == "name":
            v = self.defs.get(t.text)
            if v is not None:
                return v
            return t.text.upper()
        self.err("name or number expected", t)

    def path(self):
        p = self.string().decode("cp1252")
        full = p if os.path.isabs(p) else os.path.join(self.base, p)
        if not os.path.isfile(full):
            self.err(f"file not found: {p}")
        self.deps.add(os.path.abspath(full))
        with open(full, "rb") as f:
            return f.read()

    # -- statements
    def parse(self):
        while self.peek() is not None:
            t = self.peek()
            if t.text == "#":
                self.directive()
                continue
            if t.kind == "name" and t.text.upper() == "STRINGTABLE":
                self.i += 1
                self.stringtable()
                continue
            name = self.id_or_name()
            kw = self.peek()
            if kw is None:
                self.err("resource type expected")
            up = kw.text.upper() if kw.kind == "name" else ""
            if up in ("DIALOG", "DIALOGEX"):
                self.i += 1
                self.dialog(name)
            elif up == "MENU" or up == "MENUEX":
                self.i += 1
                self.menu(name)
            elif up == "BITMAP":
                self.i += 1
                self.options()
                data = self.path()
                if len(data) < 14 or data[:2] != b"BM":
                    self.err("not a .bmp file")
                self.resources.append((RT_BITMAP, name, data[14:]))
            else:
                rtype = RT_RCDATA if up == "RCDATA" else None
                if rtype is None:
                    rtype = self.id_or_name()
                else:
                    self.i += 1
                self.options()
                if self.accept("FILE") or (self.peek() and self.peek().kind == "string"):
                    data = self.path()
                else:
                    data = self.byte_list()
                self.resources.append((rtype, name, data))

    def options(self):
        while self.peek() and self.peek().kind == "name" and self.peek().text.upper() in (
                "DISCARDABLE", "MOVEABLE", "PURE", "IMPURE", "PRELOAD", "LOADONCALL", "FIXED"):
            self.i += 1

    def directive(self):
        hash_tok = self.next()
        d = self.next()
        if d.text == "include":
            f = self.peek()
            if f is not None and f.kind == "string":
                self.i += 1
                p, angle = f.text.strip('"'), False
            else:
                # <name.h>: the tokens up to '>' on this line.
                parts = []
                line = d.line
                while self.peek() and self.peek().line == line:
                    parts.append(self.next().text)
                p, angle = "".join(parts).strip("<>"), True
                f = d
            dirs = ([] if angle else [self.base]) + self.include_dirs + [STD_INCLUDE]
            full = next((os.path.join(x, p) for x in dirs
                         if os.path.isfile(os.path.join(x, p))), None)
            if os.path.isabs(p) and os.path.isfile(p):
                full = p
            if full is None:
                if angle:
                    return  # a system header: nothing the script needs
                self.err(f"include file not found: {p}", f)
            if os.path.abspath(full) not in self.deps:
                self.defs.load_header(full, self.deps)
        elif d.text == "define":
            name = self.next()
            line = name.line
            body = []
            while self.peek() and self.peek().line == line:
                body.append(self.next())
            if body:
                p = ExprParser(body, self.defs)
                self.defs.values[name.text] = p.expr()
            else:
                self.defs.values[name.text] = 1
        else:
            # Other directives (#pragma, #ifdef...) are skipped to the end of the line.
            line = hash_tok.line
            while self.peek() and self.peek().line == line:
                self.i += 1

    def stringtable(self):
        self.options()
        self.begin()
        while not self.at_end():
            sid = self.number()
            self.comma()
            text = self.string()
            if not 0 <= sid <= 0xFFFF:
                self.err(f"string id {sid} out of range")
            if any(r[0] == RT_STRING and r[1] == sid for r in self.resources):
                self.err(f"string {sid} defined twice")
            self.resources.append((RT_STRING, sid, text))
        self.end()

    def byte_list(self):
        self.begin()
        out = bytearray()
        while not self.at_end():
            if self.peek().kind == "string":
                out += self.string()
            else:
                v = self.number()
                if not 0 <= v <= 255:
                    self.err(f"byte value {v} out of range")
                out.append(v)
            self.comma()
        self.end()
        return bytes(out)

    def dialog(self, name):
        self.options()
        x = self.number(); self.comma()
        y = self.number(); self.comma()
        cx = self.number(); self.comma()
        cy = self.number()
        style = None
        exstyle = 0
        caption = b""
        menu = b""
        cls = b""
        font = None
        while not (self.peek() and (self.peek().text == "{" or self.peek().text.upper() == "BEGIN")):
            kw = self.next().text.upper()
            if kw == "STYLE":
                style = self.style()
            elif kw == "EXSTYLE":
                exstyle = self.style()
            elif kw == "CAPTION":
                caption = self.string()
            elif kw == "FONT":
                size = self.number(); self.comma()
                face = self.string()
                font = (size, face)
            elif kw == "MENU":
                m = self.id_or_name()
                menu = (f"#{m}" if isinstance(m, int) else m).encode("cp1252")
            elif kw == "CLASS":
                cls = self.string()
            elif kw in ("LANGUAGE", "VERSION", "CHARACTERISTICS"):
                self.number()
                self.comma()
                if kw == "LANGUAGE":
                    self.number()
            else:
                self.err(f"unknown dialog option {kw}")
        d = self.defs.get
        if style is None:
            style = d("WS_POPUP") | d("WS_BORDER") | d("WS_SYSMENU")
        if caption:
            style |= d("WS_CAPTION")
        if font:
            style |= 0x40  # DS_SETFONT
        controls = []
        self.begin()
        while not self.at_end():
            controls.append(self.control())
        self.end()
        out = bytearray()
        out += le32(style) + le32(exstyle) + le16(len(controls))
        for v in (x, y, cx, cy):
            out += le16(v)
        out += menu + b"\0" + cls + b"\0" + caption + b"\0"
        if font:
            out += le16(font[0]) + font[1] + b"\0"
        for c in controls:
            out += c
        self.resources.append((RT_DIALOG, name, bytes(out)))

    def control(self):
        d = self.defs.get
        kw_tok = self.next()
        kw = kw_tok.text.upper()
        child = d("WS_CHILD") | d("WS_VISIBLE")
        tab, group = d("WS_TABSTOP"), d("WS_GROUP")
        text_first = {
            "PUSHBUTTON": ("BUTTON", d("BS_PUSHBUTTON") | tab),
            "DEFPUSHBUTTON": ("BUTTON", d("BS_DEFPUSHBUTTON") | tab),
            "CHECKBOX": ("BUTTON", d("BS_CHECKBOX") | tab),
            "AUTOCHECKBOX": ("BUTTON", d("BS_AUTOCHECKBOX") | tab),
            "RADIOBUTTON": ("BUTTON", d("BS_RADIOBUTTON")),
            "AUTORADIOBUTTON": ("BUTTON", d("BS_AUTORADIOBUTTON")),
            "STATE3": ("BUTTON", d("BS_3STATE") | tab),
            "AUTO3STATE": ("BUTTON", d("BS_AUTO3STATE") | tab),
            "GROUPBOX": ("BUTTON", d("BS_GROUPBOX")),
            "LTEXT": ("STATIC", d("SS_LEFT") | group),
            "CTEXT": ("STATIC", d("SS_CENTER") | group),
            "RTEXT": ("STATIC", d("SS_RIGHT") | group),
        }
        no_text = {
            "EDITTEXT": ("EDIT", d("ES_LEFT") | d("WS_BORDER") | tab),
            "LISTBOX": ("LISTBOX", d("LBS_NOTIFY") | d("WS_BORDER") | d("WS_VSCROLL")),
            "COMBOBOX": ("COMBOBOX", d("CBS_SIMPLE") | tab),
            "SCROLLBAR": ("SCROLLBAR", d("SBS_HORZ")),
        }
        for table in (text_first, no_text):
            for k, (cls, st) in table.items():
                if st is None:
                    self.err(f"style constants for {k} are missing from the headers", kw_tok)
        exstyle = 0
        if kw == "CONTROL":
            text = self.text_or_id(); self.comma()
            cid = self.number(); self.comma()
            cls = self.string().decode("cp1252")
            self.comma()
            style = self.style(child); self.comma()
            x = self.number(); self.comma()
            y = self.number(); self.comma()
            cx = self.number(); self.comma()
            cy = self.number()
            if self.accept(","):
                exstyle = self.style()
            up = cls.upper()
            if up in ("BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR"):
                cls = up
        elif kw in text_first or kw in no_text:
            if kw in text_first:
                cls, style = text_first[kw]
                text = self.text_or_id(); self.comma()
            else:
                cls, style = no_text[kw]
                text = b""
            cid = self.number(); self.comma()
            x = self.number(); self.comma()
            y = self.number(); self.comma()
            cx = self.number(); self.comma()
            cy = self.number()
            style |= child
            if self.accept(","):
                style = self.style(style)
                if self.accept(","):
                    exstyle = self.style()
        elif kw == "ICON":
            text = self.text_or_id(); self.comma()
            cid = self.number(); self.comma()
            x = self.number(); self.comma()
            y = self.number()
            cx = cy = 0
            style = d("SS_ICON") | child
            if self.accept(","):
                cx = self.number(); self.comma()
                cy = self.number()
                if self.accept(","):
                    style = self.style(style)
            cls = "STATIC"
        else:
            self.err(f"unknown control {kw_tok.text}", kw_tok)
        style &= 0xFFFFFFFF
        out = bytearray()
        for v in (x, y, cx, cy):
            out += le16(v)
        out += le16(cid) + le32(style) + le32(exstyle)
        out += cls.encode("cp1252") + b"\0" + text + b"\0"
        return bytes(out)

    def text_or_id(self):
        t = self.peek()
        if t and t.kind == "string":
            return self.string()
        return f"#{self.number()}".encode("cp1252")

    def menu(self, name):
        self.options()
        out = bytearray(le16(0) + le16(0))
        self.begin()
        items = self.menu_items()
        self.end()
        if not items:
            self.err("empty menu")
        out += encode_menu(items)
        self.resources.append((RT_MENU, name, bytes(out)))

    def menu_items(self):
        flags_map = {"GRAYED": 0x01, "INACTIVE": 0x02, "CHECKED": 0x08,
                     "MENUBARBREAK": 0x20, "MENUBREAK": 0x40, "HELP": 0x4000}
        items = []
        while not self.at_end():
            kw = self.next().text.upper()
            if kw == "POPUP":
                text = self.string()
                flags = 0x10
                while self.accept(","):
                    f = self.next().text.upper()
                    if f not in flags_map:
                        self.err(f"unknown menu flag {f}")
                    flags |= flags_map[f]
                self.begin()
                kids = self.menu_items()
                self.end()
                if not kids:
                    self.err("empty popup")
                items.append((flags, 0, text, kids))
            elif kw == "MENUITEM":
                if self.accept("SEPARATOR"):
                    items.append((0x800, 0, b"", None))
                    continue
                text = self.string(); self.comma()
                mid = self.number()
                flags = 0
                while self.accept(","):
                    f = self.next().text.upper()
                    if f not in flags_map:
                        self.err(f"unknown menu flag {f}")
                    flags |= flags_map[f]
                items.append((flags, mid, text, None))
            else:
                self.err(f"POPUP or MENUITEM expected, got {kw}")
        return items


def encode_menu(items):
    out = bytearray()
    for n, (flags, mid, text, kids) in enumerate(items):
        f = flags | (0x80 if n == len(items) - 1 else 0)
        out += le16(f)
        if not (flags & 0x10):
            out += le16(mid)
        out += text + b"\0"
        if kids:
            out += encode_menu(kids)
    return out


def le16(v):
    return (v & 0xFFFF).to_bytes(2, "little")


def le32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "little")


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    return "\n".join(lines) if lines else "    0,"


def c_string(s):
    return '"' + "".join(c if c.isalnum() or c in " _-." else f"\\x{ord(c):02X}\"\"" for c in s) + '"'


def generate(resources, script):
    out = [f"// Generated from {os.path.basename(script)} by cvrc.py; do not edit.",
           "#include <cvmodule.h>", "", "namespace {", ""]
    names = {}

    def ref(v):
        if isinstance(v, int):
            return f"{v}u"
        if v not in names:
            names[v] = f"kName{len(names)}"
            out.append(f"const char {names[v]}[] = {c_string(v)};")
        return f"reinterpret_cast<uintptr_t>({names[v]})"

    entries = []
    for n, (rtype, name, data) in enumerate(resources):
        t = ref(rtype)
        nm = ref(name)
        payload = data + b"\0" if rtype == RT_STRING else data
        out.append(f"const unsigned char kData{n}[] = {{\n{c_bytes(payload)}\n}};")
        entries.append(f"    {{{t}, {nm}, kData{n}, {len(data)}u}},")
    out.append("")
    if entries:
        out.append("const CvResource kResources[] = {")
        out += entries
        out.append("};")
        out.append("const CvResourceTable kTable = {kResources, sizeof(kResources) / sizeof(kResources[0])};")
    else:
        out.append("const CvResourceTable kTable = {nullptr, 0};")
    out += ["",
            "struct Registrar {",
            "  Registrar() { CvRegisterResources(&kTable, &kTable); }",
            "} registrar;",
            "",
            "}  // namespace", ""]
    return "\n".join(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("script")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--depfile")
    ap.add_argument("-I", "--include", action="append", default=[])
    args = ap.parse_args(argv)
    deps = set([os.path.abspath(args.script)])
    try:
        defs = Defines()
        for h in STD_HEADERS:
            if os.path.isfile(h):
                defs.load_header(h, deps)
        with open(args.script, "rb") as f:
            raw = f.read()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            raise RcError(f"{args.script}: not UTF-8 ({e})")
        if text.startswith("\ufeff"):
            text = text[1:]
        toks = tokenize(text, args.script)
        p = Parser(toks, defs, os.path.dirname(os.path.abspath(args.script)), deps, args.include)
        p.parse()
        seen = set()
        for rtype, name, _ in p.resources:
            if (rtype, name) in seen:
                raise RcError(f"{args.script}: resource {name} of type {rtype} defined twice")
            seen.add((rtype, name))
        code = generate(p.resources, args.script)
    except RcError as e:
        print(f"cvrc: error: {e}", file=sys.stderr)
        return 1
    tmp = args.output + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(code)
    os.replace(tmp, args.output)
    if args.depfile:
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write(args.output.replace(" ", "\\ ") + ": " +
                    " ".join(sorted(d.replace(" ", "\\ ") for d in deps)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
