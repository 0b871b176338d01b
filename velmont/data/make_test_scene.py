#!/usr/bin/env python3
"""Writes velmont's test scene into the given folder: test.3DS and the cube map e/.

Everything is drawn or modelled here, nothing is downloaded. The scene holds "sphere001" among
the root's direct children, a floor, a few other objects, three materials and three lights (the
viewer keeps two of them). With --no-sphere the sphere is left out, for the viewer's tests.

The cube map is a sky: six PNG faces named as GLCubeTexture reads them (posx ... negz), with a
sun above, ground below and a different skyline on each side, so that a mirror shows where it
faces.
"""
import argparse
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

import scene3ds  # noqa: E402  (found through the path above)

FACE_SIZE = 128
FLOOR_TEXTURE = "FLOOR.BMP"
FACES = ("posx", "negx", "posy", "negy", "posz", "negz")


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b) in 0-255."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


SKY_TOP = (70, 120, 210)
SKY_HORIZON = (190, 215, 240)
GROUND = (95, 80, 60)
# One skyline colour and building rhythm per side face.
SIDES = {
    "posx": ((200, 60, 50), 5),
    "negx": ((60, 160, 70), 7),
    "posy": ((230, 180, 40), 4),
    "negy": ((120, 70, 170), 9),
}


def side_face(name):
    color, rhythm = SIDES[name]

    def pixel(x, y):
        v = y / (FACE_SIZE - 1)
        if v > 0.55:
            return mix(GROUND, (60, 50, 40), (v - 0.55) / 0.45)
        column = int(x / FACE_SIZE * rhythm * 2)
        height = 0.3 + 0.2 * ((column * 37) % 5) / 4
        if column % 2 == 0 and v > height:
            return color
        return mix(SKY_TOP, SKY_HORIZON, v / 0.55)
    return pixel


def top_face(x, y):
    u, v = x / (FACE_SIZE - 1) - 0.5, y / (FACE_SIZE - 1) - 0.5
    d = math.hypot(u - 0.1, v + 0.1)
    if d < 0.08:
        return (255, 245, 200)
    return mix(SKY_TOP, SKY_HORIZON, math.hypot(u, v) * 1.2)


def bottom_face(x, y):
    tile = (x // 16 + y // 16) % 2
    return (80, 68, 52) if tile else (105, 90, 68)


def write_cube_map(folder):
    os.makedirs(folder, exist_ok=True)
    for name in FACES:
        if name in SIDES:
            pixel = side_face(name)
        elif name == "posz":
            pixel = top_face
        else:
            pixel = bottom_face
        write_png(os.path.join(folder, name + ".png"), FACE_SIZE, FACE_SIZE, pixel)


def build_scene(with_sphere):
    """Sizes are in the file's units; the viewer loads it at scale 0.15, so the scene is about
    eight units across there."""
    scene = scene3ds.Scene()
    scene.add_material(scene3ds.Material("floor", diffuse=(0.9, 0.9, 0.9), shininess=0.1,
                                         texture=FLOOR_TEXTURE))
    scene.add_material(scene3ds.Material("chrome", diffuse=(0.75, 0.75, 0.8), shininess=0.9,
                                         shininess_strength=1.0))
    scene.add_material(scene3ds.Material("brick", diffuse=(0.75, 0.2, 0.12), shininess=0.2))
    scene.add_material(scene3ds.Material("glass", diffuse=(0.3, 0.6, 0.9), opacity=0.5,
                                         shininess=0.9))
    scene.add_mesh(scene3ds.plane("floor", (56, 56), material="floor"))
    if with_sphere:
        scene.add_mesh(scene3ds.uv_sphere("sphere001", 8.0, segments=32, rings=16,
                                          material="chrome", position=(0, 0, 8)))
    scene.add_mesh(scene3ds.box("crate", (12, 12, 12), material="brick", position=(20, 10, 0)))
    scene.add_mesh(scene3ds.uv_sphere("bubble", 4.0, material="glass", position=(0, 0, 16),
                                      parent="crate"))
    scene.add_mesh(scene3ds.box("pillar", (6, 6, 30), material="brick", position=(-18, 14, 0)))
    # Three lights: the viewer keeps the first two.
    scene.add_light("light_key", (40, 36, 44), color=(1.0, 0.97, 0.9))
    scene.add_light("light_fill", (-36, -12, 30), color=(0.45, 0.5, 0.6))
    scene.add_light("light_rim", (0, 40, 24), color=(0.9, 0.3, 0.3))
    return scene


def write_scene(path, with_sphere):
    build_scene(with_sphere).save(path)
    scene3ds.write_checker_bmp(os.path.join(os.path.dirname(os.path.abspath(path)),
                                            FLOOR_TEXTURE), size=64, squares=8,
                               colors=((225, 225, 215), (120, 120, 110)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", help="the data folder to write")
    parser.add_argument("--no-sphere", action="store_true", help="leave sphere001 out")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    write_scene(os.path.join(args.folder, "test.3DS"), not args.no_sphere)
    write_cube_map(os.path.join(args.folder, "e"))


if __name__ == "__main__":
    main()
