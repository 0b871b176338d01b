#!/usr/bin/env python3
"""Draws the connection editor's Add and Remove icons (22 x 22 RGBA PNG) with the standard
library only, so that the pictures can be made again without any drawing program:

    python3 make_icons.py   # writes list-add.png and edit-delete.png beside this script
"""
import os
import struct
import zlib

SIZE = 22


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def fill(pixels, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y][x] = colour


def plus():
    """A green cross with a dark outline."""
    p = blank()
    outline, body = (20, 90, 20, 255), (70, 170, 60, 255)
    fill(p, 8, 3, 14, 19, outline)
    fill(p, 3, 8, 19, 14, outline)
    fill(p, 9, 4, 13, 18, body)
    fill(p, 4, 9, 18, 13, body)
    return p


def bin_can():
    """A grey waste bin with a lid and three slots."""
    p = blank()
    outline, body, slot = (60, 60, 70, 255), (170, 170, 185, 255), (90, 90, 105, 255)
    fill(p, 9, 2, 13, 4, outline)  # handle
    fill(p, 3, 4, 19, 7, outline)  # lid
    fill(p, 4, 5, 18, 6, body)
    fill(p, 5, 7, 17, 20, outline)  # can
    fill(p, 6, 8, 16, 19, body)
    for x in (8, 10, 13):
        fill(p, x, 9, x + 1, 18, slot)
    return p


here = os.path.dirname(os.path.abspath(__file__))
for name, picture in (("list-add.png", plus()), ("edit-delete.png", bin_can())):
    with open(os.path.join(here, name), "wb") as f:
        f.write(png(picture))
