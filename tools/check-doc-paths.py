#!/usr/bin/env python3
"""Fails when a document of the tree names a file or folder that is not there.

Reads README.md, docs/*.md and every folder's README.md, takes each
`quoted` word that looks like a path (it holds a slash, no blank) and looks
it up: from the top of the tree, from the document's folder, or as the end
of a path the tree holds (a document about one folder names its files from
there; `cvhost/command.h` is an include path). A star matches as in the
shell. Words in capitals (ROOM, NAME) stand for any name and are skipped,
as are addresses, the build's output and other projects' paths.
  tools/check-doc-paths.py        prints "document:line: path" for each miss
"""
import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
QUOTED = re.compile(r"`([^`\s]+)`")
PATHLIKE = re.compile(r"^[\w.*/+-]+$")


def tree_files():
    out = subprocess.run(["git", "-C", ROOT, "ls-files"], capture_output=True, text=True,
                         check=True).stdout.split("\n")
    files = [f for f in out if f]
    folders = {os.path.dirname(f) for f in files}
    for d in list(folders):
        while d:
            folders.add(d)
            d = os.path.dirname(d)
    return files, folders


def documents(files):
    return [f for f in files if f.endswith(".md") and
            (f.startswith("docs/") or os.path.basename(f) == "README.md")]


SOURCE_EXT = (".c", ".cpp", ".h", ".y", ".inc", ".py", ".sh", ".md", ".rc", ".txt", ".json",
              ".cmake", ".cfg", ".png")


def is_path(word, top):
    """A path of the tree: it begins with a top-level folder of the tree or
    names a source file; words like Get/SetWindowLong, the build's output
    (build/...) and paths of other projects are not."""
    if "/" not in word or "://" in word or not PATHLIKE.match(word):
        return False
    if word.startswith(("-", "/", "$")) or re.search(r"(^|/)[A-Z][A-Z_]+(/|\.|$)", word):
        return False   # an option, an absolute path of the machine, a placeholder
    first = word[2:].split("/")[0] if word.startswith("./") else word.split("/")[0]
    if first.startswith("build"):
        return False
    return first in top or word.endswith(SOURCE_EXT)


def found(word, doc_dir, files, folders):
    word = word.rstrip("/").lstrip("./") if word.startswith("./") else word.rstrip("/")
    for base in ("", doc_dir):
        cand = os.path.normpath(os.path.join(base, word))
        if any(ch in cand for ch in "*?["):
            if fnmatch.filter(files, cand):
                return True
        elif cand in folders or cand in files:
            return True
    tail = "/" + word
    if any(ch in word for ch in "*?["):
        return bool(fnmatch.filter(files, "*" + tail))
    return any(f.endswith(tail) for f in files) or any(d.endswith(tail) for d in folders)


def main():
    files, folders = tree_files()
    top = {f.split("/")[0] for f in files}
    misses = []
    for doc in documents(files):
        with open(os.path.join(ROOT, doc), errors="replace") as f:
            for n, line in enumerate(f, 1):
                for word in QUOTED.findall(line):
                    if is_path(word, top) and not found(word, os.path.dirname(doc), files, folders):
                        misses.append("%s:%d: %s" % (doc, n, word))
    for m in misses:
        print(m)
    sys.exit(1 if misses else 0)


if __name__ == "__main__":
    main()
