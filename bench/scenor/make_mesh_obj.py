#!/usr/bin/env python3
"""Writes a Wavefront OBJ model of about the given number of triangles: a rippled square
sheet, one grid of quads split in two, without normals or materials (the viewer computes what
it needs). Standard library only.

    make_mesh_obj.py OUT.obj [--triangles 1000000]
"""
import argparse
import math


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--triangles", type=int, default=1000000)
    args = parser.parse_args()
    side = max(1, math.ceil(math.sqrt(max(2, args.triangles) / 2)))
    points = side + 1
    with open(args.output, "w") as out:
        out.write("# %d triangles\no sheet\n" % (2 * side * side))
        lines = []
        for j in range(points):
            y = j / side * 10 - 5
            for i in range(points):
                x = i / side * 10 - 5
                z = 0.3 * math.sin(x * 2.1) * math.cos(y * 1.7)
                lines.append("v %.5f %.5f %.5f\n" % (x, z, -y))
        out.write("".join(lines))
        lines = []
        for j in range(side):
            for i in range(side):
                a = j * points + i + 1
                b, c, d = a + 1, a + points, a + points + 1
                lines.append("f %d %d %d\nf %d %d %d\n" % (a, b, d, a, d, c))
        out.write("".join(lines))
    print("%s: %d triangles" % (args.output, 2 * side * side))


if __name__ == "__main__":
    main()
