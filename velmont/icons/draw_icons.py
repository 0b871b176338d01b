#!/usr/bin/env python3
"""Draws the viewer's icons as PNG files next to this script.

The pictures are our own, made of simple shapes with 4x4 supersampling: the program icon is a
shaded sphere on a tiled floor, the exit icon a door with an arrow leaving it. Run it again after
a change; the resource bundle compiles in the PNG files it writes.
"""
import math
import os
import struct
import zlib

SUB = 4


def write_png(path, size, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def render(size, shade):
    """shade(u, v) gives (r, g, b, a) floats 0-1 or None at a point of the unit square."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    u = (x + (sx + 0.5) / SUB) / size
                    v = (y + (sy + 0.5) / SUB) / size
                    c = shade(u, v)
                    if c is not None:
                        r, g, b, a = c
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                color = [min(255, round(255 * acc[i] / acc[3])) for i in range(3)]
            else:
                color = [0, 0, 0]
            row.append((*color, round(255 * alpha)))
        rows.append(row)
    return rows


def sphere_on_floor(u, v):
    cx, cy, r = 0.5, 0.44, 0.3
    dx, dy = (u - cx) / r, (v - cy) / r
    d2 = dx * dx + dy * dy
    if d2 <= 1.0:
        nz = math.sqrt(1.0 - d2)
        light = (-0.45, -0.55, 0.7)
        norm = math.sqrt(sum(c * c for c in light))
        diffuse = max(0.0, (dx * light[0] + dy * light[1] + nz * light[2]) / norm)
        # Blinn highlight with the eye along +z.
        hx, hy, hz = light[0] / norm, light[1] / norm, light[2] / norm + 1.0
        hn = math.sqrt(hx * hx + hy * hy + hz * hz)
        highlight = max(0.0, (dx * hx + dy * hy + nz * hz) / hn) ** 40
        base = (0.15, 0.45, 0.85)
        col = [min(1.0, 0.12 + c * (0.25 + 0.75 * diffuse) + highlight) for c in base]
        return (*col, 1.0)
    # Floor: an ellipse of checker tiles under the sphere, with the sphere's shadow.
    fx, fy = (u - 0.5) / 0.46, (v - 0.8) / 0.14
    if fx * fx + fy * fy <= 1.0:
        tile = (int((u + 2) * 8) + int((v + 2) * 16)) % 2
        g = 0.62 if tile else 0.8
        sx, sy = (u - 0.54) / 0.26, (v - 0.79) / 0.07
        if sx * sx + sy * sy <= 1.0:
            g *= 0.55
        return (g, g, g * 0.95, 1.0)
    return None


def exit_door(u, v):
    # Door frame and leaf on the left, a red arrow pointing right out of it.
    if 0.12 <= u <= 0.56 and 0.08 <= v <= 0.92:
        inner = 0.18 <= u <= 0.5 and 0.14 <= v <= 0.92
        if not inner:
            return (0.3, 0.22, 0.15, 1.0)
        if 0.4 <= u <= 0.45 and 0.48 <= v <= 0.54:
            return (0.95, 0.8, 0.2, 1.0)
        return (0.62, 0.45, 0.28, 1.0)
    shaft = 0.44 <= u <= 0.74 and 0.42 <= v <= 0.58
    head = 0.72 <= u <= 0.94 and abs(v - 0.5) <= (0.94 - u) * 1.05
    if shaft or head:
        return (0.85, 0.12, 0.1, 1.0)
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "velmont_128.png"), 128, render(128, sphere_on_floor))
    write_png(os.path.join(here, "application-exit.png"), 32, render(32, exit_door))


if __name__ == "__main__":
    main()
