#!/usr/bin/env python3
"""Draws the library's 16x16 icons as PNG files next to this script.

The pictures are our own: simple shapes, rendered with 4x4 supersampling. Run it again after a
change; the PNG files it writes are what the resource bundle compiles in.
"""
import math
import os
import struct
import zlib

SIZE = 16
SUB = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def line(ax, ay, bx, by, width, color):
    return lambda x, y: color if seg_dist(x, y, ax, ay, bx, by) <= width / 2 else None


def rect(x0, y0, x1, y1, color):
    return lambda x, y: color if x0 <= x <= x1 and y0 <= y <= y1 else None


def ring(cx, cy, r0, r1, color):
    return lambda x, y: color if r0 <= math.hypot(x - cx, y - cy) <= r1 else None


def disc(cx, cy, r, color):
    return ring(cx, cy, 0, r, color)


def polygon(points, color):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return color if hit else None
    return inside


def gear(cx, cy, r_in, r_out, teeth, color):
    def shape(x, y):
        d = math.hypot(x - cx, y - cy)
        a = math.atan2(y - cy, x - cx)
        tooth = math.cos(a * teeth) > 0.1
        outer = r_out if tooth else r_out - 1.6
        return color if r_in <= d <= outer else None
    return shape


def render(shapes):
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    color = None
                    for shape in shapes:
                        c = shape(x, y) or color
                        color = c
                    if color:
                        for k in range(3):
                            acc[k] += color[k]
                        acc[3] += 1
            n = SUB * SUB
            if acc[3]:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                              int(255 * acc[3] / n)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


GREEN = (46, 160, 67)
DARK_GREEN = (24, 110, 40)
RED = (200, 40, 40)
GREY = (90, 96, 104)
LIGHT = (236, 240, 244)
BLUE = (52, 101, 164)
GLASS = (170, 200, 235)
PINK = (232, 120, 150)
WHITE = (205, 210, 218)

ICONS = {
    "list-add.png": [line(8, 2.5, 8, 13.5, 3.2, DARK_GREEN), line(2.5, 8, 13.5, 8, 3.2, DARK_GREEN),
                     line(8, 3, 8, 13, 2, GREEN), line(3, 8, 13, 8, 2, GREEN)],
    "edit-delete.png": [line(3.5, 3.5, 12.5, 12.5, 3, RED), line(12.5, 3.5, 3.5, 12.5, 3, RED)],
    "edit-find.png": [disc(6.5, 6.5, 4.5, GLASS), ring(6.5, 6.5, 3.6, 5.2, GREY),
                      line(10.2, 10.2, 14.2, 14.2, 2.6, GREY)],
    "configure.png": [gear(8, 8, 2.2, 7.2, 8, GREY)],
    "edit-clear.png": [polygon([(2, 10), (8, 4), (14, 10), (10, 14), (6, 14)], PINK),
                       polygon([(2, 10), (5, 7), (11, 13), (10, 14), (6, 14)], WHITE),
                       line(2.5, 14.8, 14.5, 14.8, 1, GREY)],
    "edit-table-insert-row-below.png": [
        rect(1, 1, 15, 10, GREY), rect(2, 2, 14, 4.6, BLUE), rect(2, 5.6, 14, 9, LIGHT),
        rect(7.6, 2, 8.4, 9, GREY), line(10, 10.5, 10, 15.5, 2, GREEN),
        line(7.5, 13, 12.5, 13, 2, GREEN)],
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in ICONS.items():
        write_png(os.path.join(here, name), render(shapes))
