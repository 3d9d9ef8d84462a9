#!/usr/bin/env python3
"""Draws the configuration utility's bitmaps (24-bit BMP files beside this
script): the tab-edge pieces (resources 2 and 102: seven pieces of 9 x 16,
pure green transparent), the background pattern BRUSH (8 x 8), and the two
button bitmaps DOTS_BUTTON and COMBO_ARROW (two frames of 15 x 16, up and
pressed, drawn in light and dark gray).  Run it again after a change:

    python3 make_bitmaps.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GREEN, BLACK, WHITE = (0, 255, 0), (0, 0, 0), (255, 255, 255)
LIGHT, DARK = (192, 192, 192), (128, 128, 128)


def write_bmp(name, pixels):
    h, w = len(pixels), len(pixels[0])
    row = (w * 3 + 3) & ~3
    data = b""
    for y in range(h - 1, -1, -1):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        data += line + b"\0" * (row - w * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def edge_pieces(selected_fill, other_fill):
    """Seven 9 x 16 pieces: the slanted sides of tabs hanging below y = 0."""
    W, H = 9, 16

    def piece(left_fill, right_fill, slope):
        # slope "down": the edge runs from (0, 0) to (8, 15) (a left edge);
        # "up": from (8, 0) to (0, 15) (a right edge).
        p = [[GREEN] * W for _ in range(H)]
        for y in range(H):
            x_edge = (y * (W - 1)) // (H - 1) if slope == "down" else (W - 1) - (y * (W - 1)) // (H - 1)
            for x in range(W):
                if x < x_edge and left_fill:
                    p[y][x] = left_fill
                elif x > x_edge and right_fill:
                    p[y][x] = right_fill
            p[y][x_edge] = BLACK
        return p

    pieces = [
        piece(None, selected_fill, "down"),      # 0 left edge of the selected first tab
        piece(None, other_fill, "down"),         # 1 left edge of an unselected first tab
        piece(selected_fill, None, "up"),        # 2 right edge of the selected last tab
        piece(other_fill, None, "up"),           # 3 right edge of an unselected last tab
        piece(other_fill, selected_fill, "down"),  # 4 unselected tab meets the selected one
        piece(selected_fill, other_fill, "up"),  # 5 selected tab meets an unselected one
        piece(other_fill, other_fill, "down"),   # 6 two unselected tabs
    ]
    return [sum((pieces[k][y] for k in range(7)), []) for y in range(H)]


def button(symbol):
    frames = []
    for pressed in (False, True):
        p = [[LIGHT] * 15 for _ in range(16)]
        for x in range(15):
            p[0][x] = DARK if pressed else WHITE
            p[15][x] = WHITE if pressed else BLACK
        for y in range(16):
            p[y][0] = DARK if pressed else WHITE
            p[y][14] = WHITE if pressed else BLACK
        if not pressed:
            for x in range(1, 14):
                p[14][x] = DARK
            for y in range(1, 15):
                p[y][13] = DARK
        d = 1 if pressed else 0
        if symbol == "dots":
            for x in (4, 7, 10):
                p[10 + d][x + d] = BLACK
        else:
            for i, half in enumerate(range(4, -1, -1)):
                for x in range(7 - half, 8 + half):
                    p[6 + i + d][x + d] = BLACK
        frames.append(p)
    return [frames[0][y] + frames[1][y] for y in range(16)]


write_bmp("tabs_style1.bmp", edge_pieces(LIGHT, WHITE))
write_bmp("tabs_style0.bmp", edge_pieces(WHITE, LIGHT))
write_bmp("brush.bmp", [[LIGHT if (x + y) % 2 else WHITE for x in range(8)] for y in range(8)])
write_bmp("dots_button.bmp", button("dots"))
write_bmp("combo_arrow.bmp", button("arrow"))
