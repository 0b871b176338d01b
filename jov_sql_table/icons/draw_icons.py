#!/usr/bin/env python3
"""Draws the library's icons as PNG files next to this script: name.png at 16x16 and
name@2x.png at 32x32, which Qt picks on screens of device pixel ratio 2.

The pictures are our own: simple shapes on a 16-unit square, rendered with 4x4 supersampling at
each size. Run it again after a change; the PNG files it writes are what the resource bundle
compiles in. Other icon sets (the Designer plug-ins) import its shapes.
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


def round_rect(x0, y0, x1, y1, r, color):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return None
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return color if math.hypot(x - cx, y - cy) <= r else None
    return inside


def framed(x0, y0, x1, y1, border, fill, edge=1.0):
    """A rectangle in the colour fill with a border of width edge."""
    return [rect(x0, y0, x1, y1, border), rect(x0 + edge, y0 + edge, x1 - edge, y1 - edge, fill)]


def arrow_head(tip_x, tip_y, dx, dy, length, half_width, color):
    """A triangle whose tip is at (tip_x, tip_y), pointing along the unit vector (dx, dy)."""
    bx, by = tip_x - dx * length, tip_y - dy * length
    return polygon([(tip_x, tip_y), (bx - dy * half_width, by + dx * half_width),
                    (bx + dy * half_width, by - dx * half_width)], color)


def double_arrow(ax, ay, bx, by, color, width=1.6, head=3.5):
    length = math.hypot(bx - ax, by - ay)
    dx, dy = (bx - ax) / length, (by - ay) / length
    return [line(ax + dx * head, ay + dy * head, bx - dx * head, by - dy * head, width, color),
            arrow_head(bx, by, dx, dy, head, head * 0.8, color),
            arrow_head(ax, ay, -dx, -dy, head, head * 0.8, color)]


def dashed(ax, ay, bx, by, dash, width, color):
    length = math.hypot(bx - ax, by - ay)
    shapes = []
    t = 0.0
    while t < length:
        t1 = min(length, t + dash)
        shapes.append(line(ax + (bx - ax) * t / length, ay + (by - ay) * t / length,
                           ax + (bx - ax) * t1 / length, ay + (by - ay) * t1 / length,
                           width, color))
        t += 2 * dash
    return shapes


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


def render(shapes, scale=1):
    rows = []
    for py in range(SIZE * scale):
        row = bytearray()
        for px in range(SIZE * scale):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / scale
                    y = (py + (sy + 0.5) / SUB) / scale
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

    header = struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0)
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
PURE_WHITE = (255, 255, 255)
DARK_BLUE = (32, 74, 135)
BROWN = (143, 89, 2)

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
    "dialog-close.png": [disc(8, 8, 7, RED), line(5.2, 5.2, 10.8, 10.8, 2, PURE_WHITE),
                         line(10.8, 5.2, 5.2, 10.8, 2, PURE_WHITE)],
    "view-grid.png": [rect(1 + 5 * (i % 3), 1 + 5 * (i // 3), 4 + 5 * (i % 3), 4 + 5 * (i // 3),
                           BLUE if i % 2 else GREY) for i in range(9)],
    "edit-copy.png": framed(1.5, 1.5, 10, 11, GREY, LIGHT) + framed(6, 5, 14.5, 14.5, GREY, LIGHT)
    + [line(8, 8, 12.5, 8, 1, GREY), line(8, 10.5, 12.5, 10.5, 1, GREY)],
    "node.png": [disc(8, 8, 6.2, DARK_BLUE), disc(8, 8, 5, BLUE), disc(6.5, 6.5, 1.6, GLASS)],
    "node-add.png": [disc(6.5, 6.5, 5.2, DARK_BLUE), disc(6.5, 6.5, 4, BLUE),
                     disc(12, 12, 4, PURE_WHITE), line(12, 9, 12, 15, 2, GREEN),
                     line(9, 12, 15, 12, 2, GREEN)],
    "expand_x.png": [line(1, 3, 1, 13, 1.4, GREY), line(15, 3, 15, 13, 1.4, GREY)]
    + double_arrow(2.5, 8, 13.5, 8, BLUE),
    "expand_y.png": [line(3, 1, 13, 1, 1.4, GREY), line(3, 15, 13, 15, 1.4, GREY)]
    + double_arrow(8, 2.5, 8, 13.5, BLUE),
    "expand_s_x.png": [line(8, 4, 8, 12, 1.4, GREY)] + double_arrow(3, 8, 13, 8, DARK_GREEN, 1.4, 3),
    "expand_s_y.png": [line(4, 8, 12, 8, 1.4, GREY)] + double_arrow(8, 3, 8, 13, DARK_GREEN, 1.4, 3),
    "zoom-fit-best.png": [line(1, 1.5, 5, 1.5, 1.4, GREY), line(1.5, 1, 1.5, 5, 1.4, GREY),
                          line(11, 1.5, 15, 1.5, 1.4, GREY), line(14.5, 1, 14.5, 5, 1.4, GREY),
                          line(1, 14.5, 5, 14.5, 1.4, GREY), line(1.5, 11, 1.5, 15, 1.4, GREY),
                          disc(7.5, 7.5, 3.4, GLASS), ring(7.5, 7.5, 2.7, 4, GREY),
                          line(10.3, 10.3, 14, 14, 2, GREY)],
    "edit-guides.png": [rect(5, 5, 14, 14, LIGHT)] + dashed(1, 5, 15, 5, 1.5, 1.2, BLUE)
    + dashed(5, 1, 5, 15, 1.5, 1.2, BLUE) + [rect(7, 7, 12, 12, GREY)],
    "edit-clear-locationbar-rtl.png": [
        polygon([(0.5, 8), (5, 2.5), (15.5, 2.5), (15.5, 13.5), (5, 13.5)], GREY),
        line(7.5, 5.5, 12.5, 10.5, 1.8, PURE_WHITE), line(12.5, 5.5, 7.5, 10.5, 1.8, PURE_WHITE)],
    "item.png": framed(3, 1.5, 13, 14.5, GREY, PURE_WHITE)
    + [rect(5, 4, 11, 5.2, BLUE), line(5, 7.5, 11, 7.5, 1, GREY), line(5, 10, 11, 10, 1, GREY),
       line(5, 12.5, 9, 12.5, 1, GREY)],
    "sql_table.png": framed(0.5, 1.5, 15.5, 14.5, DARK_BLUE, LIGHT) + [
        rect(1.5, 2.5, 14.5, 5.5, BLUE), line(1.5, 8.5, 14.5, 8.5, 1, GREY),
        line(1.5, 11.5, 14.5, 11.5, 1, GREY), line(6, 5.5, 6, 14, 1, GREY),
        line(10.5, 5.5, 10.5, 14, 1, GREY)],
    "edit-paste.png": [round_rect(2, 2, 14, 15, 1.5, BROWN), rect(4, 4.5, 12, 13.5, PURE_WHITE),
                       round_rect(5.5, 1, 10.5, 4.5, 1, GREY), line(5.5, 7.5, 10.5, 7.5, 1, GREY),
                       line(5.5, 10, 10.5, 10, 1, GREY)],
    "document-save.png": [round_rect(1.5, 1.5, 14.5, 14.5, 1.5, DARK_BLUE),
                          rect(4.5, 1.5, 11.5, 6, LIGHT), rect(9, 2.5, 10.5, 5, DARK_BLUE),
                          rect(3.5, 8.5, 12.5, 14.5, PURE_WHITE),
                          line(5, 10.5, 11, 10.5, 1, GREY), line(5, 12.5, 11, 12.5, 1, GREY)],
}



def write_icons(icons, folder):
    for name, shapes in icons.items():
        write_png(os.path.join(folder, name), render(shapes))
        base, ext = os.path.splitext(name)
        write_png(os.path.join(folder, base + "@2x" + ext), render(shapes, 2))


if __name__ == "__main__":
    write_icons(ICONS, os.path.dirname(os.path.abspath(__file__)))
