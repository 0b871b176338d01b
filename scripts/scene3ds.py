#!/usr/bin/env python3
"""Writes 3D Studio (.3DS) files: named meshes with texture coordinates, materials, omni lights
and a node hierarchy. Standard library only.

As a module:

    from scene3ds import Scene, Material, uv_sphere, box
    scene = Scene()
    scene.add_material(Material("red", diffuse=(1, 0, 0), shininess=0.6, texture="CHECKER.BMP"))
    scene.add_mesh(uv_sphere("sphere001", 1.0, material="red", position=(0, 0, 1)))
    scene.add_light("omni01", (5, -5, 8), color=(1, 1, 1))
    scene.save("test.3DS")

Positions of meshes and lights are relative to their parent (a mesh named by `parent`); mesh
vertices are given in the mesh's own space. Rotation is not written: nodes only translate.

As a program: `scene3ds.py demo OUT.3DS` writes a small test scene (and its texture CHECKER.BMP
next to it); `scene3ds.py --help` lists the options.
"""

import argparse
import math
import os
import struct

# Chunk identifiers of the format.
MAIN = 0x4D4D
VERSION = 0x0002
EDITOR = 0x3D3D
MESH_VERSION = 0x3D3E
MASTER_SCALE = 0x0100
COLOR_F = 0x0010
COLOR_24 = 0x0011
PERCENT_I = 0x0030
MATERIAL = 0xAFFF
MAT_NAME = 0xA000
MAT_AMBIENT = 0xA010
MAT_DIFFUSE = 0xA020
MAT_SPECULAR = 0xA030
MAT_SHININESS = 0xA040
MAT_SHININESS_STRENGTH = 0xA041
MAT_TRANSPARENCY = 0xA050
MAT_TEXTURE = 0xA200
MAT_MAP_NAME = 0xA300
OBJECT = 0x4000
TRIMESH = 0x4100
POINTS = 0x4110
FACES = 0x4120
FACE_MATERIAL = 0x4130
TEXCOORDS = 0x4140
SMOOTH_GROUPS = 0x4150
MESH_MATRIX = 0x4160
LIGHT = 0x4600
KEYFRAMER = 0xB000
KF_HEADER = 0xB00A
KF_SEGMENT = 0xB008
KF_CURTIME = 0xB009
OBJECT_NODE = 0xB002
LIGHT_NODE = 0xB005
NODE_ID = 0xB030
NODE_HEADER = 0xB010
PIVOT = 0xB013
POSITION_TRACK = 0xB020
ROTATION_TRACK = 0xB021
SCALE_TRACK = 0xB022
COLOR_TRACK = 0xB025

MAX_VERTICES = 0xFFFF
NO_PARENT = 0xFFFF


def chunk(ident, payload=b"", children=()):
    body = payload + b"".join(children)
    return struct.pack("<HI", ident, 6 + len(body)) + body


def cstring(text):
    data = text.encode("latin-1")
    if b"\0" in data:
        raise ValueError("names cannot hold NUL characters")
    return data + b"\0"


def color24(rgb):
    return chunk(COLOR_24, bytes(max(0, min(255, round(c * 255))) for c in rgb))


def percent(value):
    return chunk(PERCENT_I, struct.pack("<h", max(0, min(100, round(value * 100)))))


def track(ident, values):
    """A track with one key at frame 0; values are floats."""
    header = struct.pack("<H8sI", 0, b"\0" * 8, 1)
    key = struct.pack("<IH", 0, 0) + struct.pack("<%df" % len(values), *values)
    return chunk(ident, header + key)


class Material:
    """Colours are (r, g, b) in 0..1; shininess, shininess_strength and opacity in 0..1;
    texture is the diffuse map's file name, relative to the .3DS file."""

    def __init__(self, name, ambient=(0.2, 0.2, 0.2), diffuse=(0.8, 0.8, 0.8),
                 specular=(1, 1, 1), shininess=0.3, shininess_strength=0.5, opacity=1.0,
                 texture=None, texture_strength=1.0):
        self.name = name
        self.ambient = ambient
        self.diffuse = diffuse
        self.specular = specular
        self.shininess = shininess
        self.shininess_strength = shininess_strength
        self.opacity = opacity
        self.texture = texture
        self.texture_strength = texture_strength

    def encode(self, keyframer=True):
        parts = [chunk(MAT_NAME, cstring(self.name)),
                 chunk(MAT_AMBIENT, children=[color24(self.ambient)]),
                 chunk(MAT_DIFFUSE, children=[color24(self.diffuse)]),
                 chunk(MAT_SPECULAR, children=[color24(self.specular)]),
                 chunk(MAT_SHININESS, children=[percent(self.shininess)]),
                 chunk(MAT_SHININESS_STRENGTH, children=[percent(self.shininess_strength)]),
                 chunk(MAT_TRANSPARENCY, children=[percent(1.0 - self.opacity)])]
        if self.texture:
            parts.append(chunk(MAT_TEXTURE, children=[
                percent(self.texture_strength), chunk(MAT_MAP_NAME, cstring(self.texture))]))
        return chunk(MATERIAL, children=parts)


class Mesh:
    """vertices: (x, y, z) in the mesh's space; faces: (a, b, c) vertex indices, counter-clockwise
    seen from outside; uvs: one (u, v) per vertex or None; smooth: one smoothing group for all
    faces (else every face is flat)."""

    def __init__(self, name, vertices, faces, uvs=None, material=None, position=(0, 0, 0),
                 parent=None, smooth=True):
        if len(vertices) > MAX_VERTICES or len(faces) > MAX_VERTICES:
            raise ValueError("%s: a 3DS mesh holds at most 65535 vertices and faces" % name)
        if uvs is not None and len(uvs) != len(vertices):
            raise ValueError("%s: one texture coordinate per vertex" % name)
        for face in faces:
            if any(not 0 <= i < len(vertices) for i in face):
                raise ValueError("%s: face %r names a missing vertex" % (name, face))
        self.name = name
        self.vertices = [tuple(map(float, v)) for v in vertices]
        self.faces = [tuple(f) for f in faces]
        self.uvs = uvs
        self.material = material
        self.position = tuple(map(float, position))
        self.parent = parent
        self.smooth = smooth


class Light:
    def __init__(self, name, position, color=(1, 1, 1), parent=None):
        self.name = name
        self.position = tuple(map(float, position))
        self.color = tuple(map(float, color))
        self.parent = parent


class Scene:
    def __init__(self, master_scale=1.0):
        self.master_scale = master_scale
        self.materials = []
        self.meshes = []
        self.lights = []

    def add_material(self, material):
        self.materials.append(material)
        return material

    def add_mesh(self, mesh):
        self.meshes.append(mesh)
        return mesh

    def add_light(self, name, position, color=(1, 1, 1), parent=None):
        light = Light(name, position, color, parent)
        self.lights.append(light)
        return light

    # World offsets: a node's position is relative to its parent mesh.
    def _world_offset(self, node):
        names = {m.name: m for m in self.meshes}
        offset = [0.0, 0.0, 0.0]
        seen = set()
        while node is not None:
            if node.name in seen:
                raise ValueError("parent cycle at %s" % node.name)
            seen.add(node.name)
            offset = [a + b for a, b in zip(offset, node.position)]
            if node.parent is not None and node.parent not in names:
                raise ValueError("%s: no mesh named %s" % (node.name, node.parent))
            node = names.get(node.parent)
        return offset

    def _encode_mesh(self, mesh):
        # The format keeps vertices in scene space with the object's frame beside them.
        ox, oy, oz = self._world_offset(mesh)
        points = struct.pack("<H", len(mesh.vertices)) + b"".join(
            struct.pack("<3f", x + ox, y + oy, z + oz) for x, y, z in mesh.vertices)
        parts = [chunk(POINTS, points)]
        if mesh.uvs is not None:
            parts.append(chunk(TEXCOORDS, struct.pack("<H", len(mesh.uvs)) + b"".join(
                struct.pack("<2f", float(u), float(v)) for u, v in mesh.uvs)))
        parts.append(chunk(MESH_MATRIX, struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, ox, oy, oz)))
        face_children = []
        if mesh.material is not None:
            face_children.append(chunk(FACE_MATERIAL, cstring(mesh.material) + struct.pack(
                "<H", len(mesh.faces)) + struct.pack("<%dH" % len(mesh.faces),
                                                     *range(len(mesh.faces)))))
        face_children.append(chunk(SMOOTH_GROUPS, struct.pack(
            "<%dI" % len(mesh.faces), *self._smoothing_groups(mesh))))
        faces = struct.pack("<H", len(mesh.faces)) + b"".join(
            struct.pack("<4H", a, b, c, 7) for a, b, c in mesh.faces)
        parts.append(chunk(FACES, faces, face_children))
        return chunk(OBJECT, cstring(mesh.name), [chunk(TRIMESH, children=parts)])

    @staticmethod
    def _smoothing_groups(mesh):
        """One group for a smooth mesh; otherwise each pair of triangles (a quad) in a group of
        its own, so that readers treating group 0 as "smooth with everything" keep the edges."""
        if mesh.smooth:
            return [1] * len(mesh.faces)
        return [1 << ((i // 2) % 32) for i in range(len(mesh.faces))]

    def _encode_light(self, light):
        x, y, z = self._world_offset(light)
        return chunk(OBJECT, cstring(light.name), [chunk(
            LIGHT, struct.pack("<3f", x, y, z), [chunk(COLOR_F, struct.pack("<3f", *light.color))])])

    def _encode_keyframer(self):
        ids = {}
        nodes = []
        for index, node in enumerate(self.meshes + self.lights):
            ids[node.name] = index
        for node in self.meshes + self.lights:
            parent = ids[node.parent] if node.parent is not None else NO_PARENT
            header = chunk(NODE_HEADER, cstring(node.name) + struct.pack("<HHH", 0, 0, parent))
            if isinstance(node, Mesh):
                nodes.append(chunk(OBJECT_NODE, children=[
                    chunk(NODE_ID, struct.pack("<H", ids[node.name])), header,
                    chunk(PIVOT, struct.pack("<3f", 0, 0, 0)),
                    track(POSITION_TRACK, node.position),
                    track(ROTATION_TRACK, (0.0, 0.0, 0.0, 1.0)),
                    track(SCALE_TRACK, (1.0, 1.0, 1.0))]))
            else:
                nodes.append(chunk(LIGHT_NODE, children=[
                    chunk(NODE_ID, struct.pack("<H", ids[node.name])), header,
                    track(POSITION_TRACK, node.position), track(COLOR_TRACK, node.color)]))
        return chunk(KEYFRAMER, children=[
            chunk(KF_HEADER, struct.pack("<H", 5) + cstring("scene3ds") + struct.pack("<I", 100)),
            chunk(KF_SEGMENT, struct.pack("<II", 0, 100)),
            chunk(KF_CURTIME, struct.pack("<I", 0))] + nodes)

    def encode(self, keyframer=True):
        names = [n.name for n in self.meshes + self.lights]
        if len(set(names)) != len(names):
            raise ValueError("object names must be unique")
        materials = {m.name for m in self.materials}
        for mesh in self.meshes:
            if mesh.material is not None and mesh.material not in materials:
                raise ValueError("%s: no material named %s" % (mesh.name, mesh.material))
        editor = [chunk(MESH_VERSION, struct.pack("<I", 3))]
        editor += [m.encode() for m in self.materials]
        editor.append(chunk(MASTER_SCALE, struct.pack("<f", self.master_scale)))
        editor += [self._encode_mesh(m) for m in self.meshes]
        editor += [self._encode_light(light) for light in self.lights]
        sections = [chunk(VERSION, struct.pack("<I", 3)), chunk(EDITOR, children=editor)]
        if keyframer:
            sections.append(self._encode_keyframer())
        return chunk(MAIN, children=sections)

    def save(self, path, keyframer=True):
        """Without keyframer the file holds no node section, as many exporters write it: the
        objects are then placed by their vertices alone."""
        data = self.encode(keyframer)
        with open(path, "wb") as out:
            out.write(data)
        return len(data)


def uv_sphere(name, radius, segments=24, rings=12, **kwargs):
    """A sphere around the mesh's origin, with texture coordinates."""
    vertices, uvs, faces = [], [], []
    for ring in range(rings + 1):
        phi = math.pi * ring / rings
        for seg in range(segments + 1):
            theta = 2 * math.pi * seg / segments
            vertices.append((radius * math.sin(phi) * math.cos(theta),
                             radius * math.sin(phi) * math.sin(theta), radius * math.cos(phi)))
            uvs.append((seg / segments, 1 - ring / rings))
    row = segments + 1
    for ring in range(rings):
        for seg in range(segments):
            a, b = ring * row + seg, ring * row + seg + 1
            c, d = a + row, b + row
            if ring != 0:
                faces.append((a, c, b))
            if ring != rings - 1:
                faces.append((b, c, d))
    return Mesh(name, vertices, faces, uvs=uvs, **kwargs)


def box(name, size=(1, 1, 1), **kwargs):
    """A box from (-sx/2, -sy/2, 0) to (sx/2, sy/2, sz), standing on the mesh's origin."""
    sx, sy, sz = size
    corners = [(x * sx - sx / 2, y * sy - sy / 2, z * sz) for z in (0, 1) for y in (0, 1)
               for x in (0, 1)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    vertices, uvs, faces = [], [], []
    for quad in quads:
        base = len(vertices)
        for k, corner in enumerate(quad):
            vertices.append(corners[corner])
            uvs.append([(0, 0), (1, 0), (1, 1), (0, 1)][k])
        faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    kwargs.setdefault("smooth", False)
    return Mesh(name, vertices, faces, uvs=uvs, **kwargs)


def plane(name, size=(10, 10), **kwargs):
    sx, sy = size
    vertices = [(-sx / 2, -sy / 2, 0), (sx / 2, -sy / 2, 0), (sx / 2, sy / 2, 0), (-sx / 2, sy / 2, 0)]
    kwargs.setdefault("smooth", False)
    return Mesh(name, vertices, [(0, 1, 2), (0, 2, 3)], uvs=[(0, 0), (4, 0), (4, 4), (0, 4)],
                **kwargs)


def write_checker_bmp(path, size=64, squares=8, colors=((230, 230, 230), (40, 90, 200))):
    """A 24-bit BMP checkerboard, for a texture that needs no image library."""
    row_bytes = (size * 3 + 3) & ~3
    pixels = bytearray()
    cell = max(1, size // squares)
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r, g, b = colors[((x // cell) + (y // cell)) % 2]
            row += bytes((b, g, r))
        pixels += row + b"\0" * (row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def demo_scene(texture="CHECKER.BMP", lights=3):
    """The test scene: a textured ground, a sphere named sphere001, a box with a child sphere,
    and omni lights."""
    scene = Scene()
    scene.add_material(Material("ground", diffuse=(0.9, 0.9, 0.9), shininess=0.1,
                                texture=texture))
    scene.add_material(Material("chrome", diffuse=(0.7, 0.7, 0.75), specular=(1, 1, 1),
                                shininess=0.8, shininess_strength=1.0))
    scene.add_material(Material("red", diffuse=(0.8, 0.1, 0.1), shininess=0.4))
    scene.add_material(Material("glass", diffuse=(0.3, 0.6, 0.9), opacity=0.5, shininess=0.9))
    scene.add_mesh(plane("ground", (20, 20), material="ground"))
    scene.add_mesh(uv_sphere("sphere001", 2.0, material="chrome", position=(0, 0, 2)))
    scene.add_mesh(box("box001", (3, 3, 3), material="red", position=(5, 2, 0)))
    scene.add_mesh(uv_sphere("sphere002", 1.0, material="glass", position=(0, 0, 4),
                             parent="box001"))
    # The key light stands above and to the side, so that shadows fall on the ground in view.
    spots = [("omni01", (12, 10, 14), (1, 1, 1)), ("omni02", (-8, 4, 10), (0.6, 0.6, 0.8)),
             ("omni03", (0, 10, 6), (0.8, 0.6, 0.4)), ("omni04", (-4, -10, 4), (0.4, 0.8, 0.4))]
    for name, position, color in spots[:lights]:
        scene.add_light(name, position, color)
    return scene


def grid_scene(count=10, segments=48, lights=1):
    """A heavier scene for timing: count x count spheres on a ground, lit by omni lights."""
    scene = Scene()
    scene.add_material(Material("ground", diffuse=(0.8, 0.8, 0.8), shininess=0.1))
    scene.add_material(Material("ball", diffuse=(0.8, 0.3, 0.2), shininess=0.6))
    scene.add_mesh(plane("ground", (count * 3 + 3, count * 3 + 3), material="ground"))
    for i in range(count):
        for j in range(count):
            scene.add_mesh(uv_sphere("ball%03d" % (i * count + j), 1.0, segments=segments,
                                     rings=segments // 2, material="ball",
                                     position=((i - count / 2) * 3 + 1.5, (j - count / 2) * 3 + 1.5,
                                               1)))
    for k in range(lights):
        scene.add_light("omni%02d" % (k + 1), (count * 1.5 - 4 * k, -count * 2, count * 2))
    return scene


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    demo = sub.add_parser("demo", help="write the test scene and its texture")
    demo.add_argument("output")
    demo.add_argument("--lights", type=int, default=3, help="omni lights, 0 to 4 (default 3)")
    demo.add_argument("--no-texture", action="store_true", help="leave the texture file out")
    demo.add_argument("--no-keyframer", action="store_true",
                      help="leave the keyframer (node) section out")
    grid = sub.add_parser("grid", help="write a grid of spheres, for benchmarks")
    grid.add_argument("output")
    grid.add_argument("--count", type=int, default=10, help="spheres per side (default 10)")
    grid.add_argument("--segments", type=int, default=48, help="segments per sphere (default 48)")
    grid.add_argument("--lights", type=int, default=1, help="omni lights (default 1)")
    args = parser.parse_args()
    if args.command == "grid":
        size = grid_scene(max(1, args.count), max(3, args.segments), max(0, args.lights)).save(
            args.output)
        print("%s: %d bytes" % (args.output, size))
        return
    scene = demo_scene(lights=max(0, min(4, args.lights)))
    size = scene.save(args.output, keyframer=not args.no_keyframer)
    if not args.no_texture:
        write_checker_bmp(os.path.join(os.path.dirname(os.path.abspath(args.output)),
                                       "CHECKER.BMP"))
    print("%s: %d bytes" % (args.output, size))


if __name__ == "__main__":
    main()
