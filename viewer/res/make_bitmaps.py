#!/usr/bin/env python3
"""Draws the viewer's bitmaps and writes them as 24-bit BMP files beside
this script (they are committed; run again after changing a picture).

Every bitmap holds icons side by side with their masks: for an icon of
size s, row k starts at y = (s + 1) * k + 1, the image at x = 1 and the
mask at x = s + 2. The image is white outside the icon and the mask black
inside it, so MERGEPAINT of the mask then SRCAND of the image keeps the
background around the icon.

  100.bmp  view icons, 24 x 24, rows: all, forms, reports, programs
  101.bmp  file icons, 11 x 11, rows: kinds 0-9 (small)
  102.bmp  file icons, 15 x 15, rows: kinds 0-9 (large)
  103.bmp  folder button icon, 11 x 11
  104.bmp  folder button icon, 15 x 15
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE, BLACK = (255, 255, 255), (0, 0, 0)

# Colour of each object kind: other, table, form, query, report, script,
# library, SQL, text, spreadsheet.
KIND_COLOURS = [(128, 128, 128), (0, 96, 192), (0, 160, 80), (192, 96, 0), (160, 0, 160),
                (192, 160, 0), (96, 64, 32), (0, 128, 128), (64, 64, 64), (0, 128, 0)]


def sheet(width, height):
    return [[WHITE] * width for _ in range(height)]


def put_icon(img, s, row, pixels):
    """pixels: s x s list of colours or None (outside the icon)."""
    y0 = (s + 1) * row + 1
    for y in range(s):
        for x in range(s):
            c = pixels[y][x]
            img[y0 + y][1 + x] = c if c is not None else WHITE
            img[y0 + y][s + 2 + x] = BLACK if c is not None else WHITE


def document(s, colour, kind):
    """A page with a folded corner and a band in the kind's colour."""
    p = [[None] * s for _ in range(s)]
    left, right = 1, s - 2
    fold = max(2, s // 4)
    for y in range(s):
        for x in range(left, right + 1):
            if y < fold and x > right - fold + y:
                continue
            edge = x in (left, right) or y in (0, s - 1) or (y < fold and x == right - fold + y)
            p[y][x] = BLACK if edge else WHITE
    if kind == 1 or kind == 9:  # tables and sheets: a grid
        for y in range(fold + 1, s - 1):
            for x in range(left + 1, right):
                p[y][x] = colour if (y - fold) % 3 == 0 or (x - left) % 3 == 0 else WHITE
    else:
        for y in range(fold + 1, s - 1, 2):
            for x in range(left + 2, right - 1):
                p[y][x] = colour
    return p


def folder(s, colour=(224, 192, 64)):
    p = [[None] * s for _ in range(s)]
    top = s // 4
    for y in range(top, s - 1):
        for x in range(0, s):
            edge = x in (0, s - 1) or y in (top, s - 2)
            p[y][x] = BLACK if edge else colour
    for x in range(1, s // 2):
        p[top - 1][x] = BLACK
    return p


def view_icon(kind):
    s = 24
    colours = [(0, 96, 192), (0, 160, 80), (160, 0, 160), (192, 160, 0)]
    p = [[None] * s for _ in range(s)]
    c = colours[kind]
    for i in range(3 if kind == 0 else 1):  # "all": three stacked pages
        off = i * 3
        for y in range(2 + off, 18 + off):
            for x in range(3 + off, 15 + off):
                edge = x in (3 + off, 14 + off) or y in (2 + off, 17 + off)
                p[y][x] = BLACK if edge else (c if y % 3 == 0 and 4 + off < x < 13 + off else WHITE)
    if kind == 1:  # forms: a window with fields
        for y in range(4, 20):
            for x in range(2, 22):
                edge = x in (2, 21) or y in (4, 19)
                p[y][x] = BLACK if edge else (c if y < 7 else (WHITE if not (y in (10, 14) and 5 < x < 18) else c))
    if kind == 2:  # reports: a page with columns
        for y in range(2, 22):
            for x in range(5, 19):
                edge = x in (5, 18) or y in (2, 21)
                p[y][x] = BLACK if edge else (c if y % 3 == 0 and x != 11 else WHITE)
    if kind == 3:  # programs: a scroll with code lines
        for y in range(3, 21):
            for x in range(4, 20):
                edge = x in (4, 19) or y in (3, 20)
                p[y][x] = BLACK if edge else (c if y % 2 == 0 and 6 < x < 6 + (y * 7) % 11 + 4 else WHITE)
    return p


def write_bmp(path, img):
    h, w = len(img), len(img[0])
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for (r, g, b) in img[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    img = sheet(51, 101)
    for k in range(4):
        put_icon(img, 24, k, view_icon(k))
    write_bmp(os.path.join(HERE, "100.bmp"), img)
    for name, s in (("101.bmp", 11), ("102.bmp", 15)):
        img = sheet(2 * s + 3, (s + 1) * 10 + 1)
        for k in range(10):
            put_icon(img, s, k, document(s, KIND_COLOURS[k], k))
        write_bmp(os.path.join(HERE, name), img)
    for name, s in (("103.bmp", 11), ("104.bmp", 15)):
        img = sheet(2 * s + 3, s + 2)
        put_icon(img, s, 0, folder(s))
        write_bmp(os.path.join(HERE, name), img)


if __name__ == "__main__":
    main()
