#!/usr/bin/env python3
"""Development tool: draws an OBJ mesh (as written by mesh_dump) from two angles into a PNG.

Left: shaded view from the player's side, above the table. Right: the same with the triangle
edges drawn, so the tessellation can be checked. Painter's algorithm over triangles, shaded with
the mesh's own vertex normals. Usage: obj_render.py IN.obj OUT.png [#RRGGBB]
"""
import math
import subprocess
import sys


def load(path):
    verts, normals, faces = [], [], []
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "v":
            verts.append(tuple(float(v) for v in parts[1:4]))
        elif parts[0] == "vn":
            normals.append(tuple(float(v) for v in parts[1:4]))
        elif parts[0] == "f":
            faces.append(tuple(int(v.split("/")[0]) - 1 for v in parts[1:4]))
    return verts, normals, faces


def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm(a):
    l = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / l, a[1] / l, a[2] / l)


def view(pitch_deg, yaw_deg):
    # Camera on the player's side (-z), looking at +z and down by pitch; yaw turns it around y.
    p, y = math.radians(pitch_deg), math.radians(yaw_deg)
    forward = norm((math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p)))
    right = norm(cross((0, 1, 0), forward))
    up = cross(forward, right)
    return right, up, forward


def render(verts, normals, faces, colour, pitch, yaw, wire, ox, size, scale):
    right, up, forward = view(pitch, yaw)
    light = norm((-0.4, 1.0, -0.6))
    r0, g0, b0 = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    tris = []
    for f in faces:
        a, b, c = (verts[i] for i in f)
        face_n = norm(cross(sub(b, a), sub(c, a)))
        if dot(face_n, forward) > 0:  # back face
            continue
        n = norm(tuple(sum(normals[i][k] for i in f) for k in range(3))) if normals else face_n
        diffuse = max(0.0, dot(n, light))
        half = norm(sub(light, forward))
        highlight = max(0.0, dot(n, half)) ** 40
        shade = 0.45 + 0.55 * diffuse
        col = tuple(min(255, int(ch * shade + 255 * 0.6 * highlight)) for ch in (r0, g0, b0))
        depth = sum(dot(v, forward) for v in (a, b, c)) / 3
        pts = [(ox + size / 2 + dot(v, right) * scale, size / 2 - dot(v, up) * scale) for v in (a, b, c)]
        tris.append((depth, pts, col))
    tris.sort(key=lambda t: -t[0])
    out = []
    for _, pts, col in tris:
        d = " ".join(f"{x:.2f},{y:.2f}" for x, y in pts)
        stroke = "#00000060" if wire else "rgb(%d,%d,%d)" % col
        out.append(f'<polygon points="{d}" fill="rgb({col[0]},{col[1]},{col[2]})" stroke="{stroke}" '
                   f'stroke-width="{0.6 if wire else 0.4}"/>')
    return out


def main():
    src, dst = sys.argv[1], sys.argv[2]
    colour = sys.argv[3] if len(sys.argv) > 3 else "#E8453C"
    verts, normals, faces = load(src)
    extent = max(max(abs(v[0]), abs(v[2]), abs(v[1])) for v in verts) or 1.0
    size = 600
    scale = size * 0.42 / extent
    body = render(verts, normals, faces, colour, 40, 20, False, 0, size, scale)
    body += render(verts, normals, faces, colour, 60, -25, True, size, size, scale)
    if len(sys.argv) > 4 and sys.argv[4] == "top":
        body += render(verts, normals, faces, colour, 89.9, 0, True, 2 * size, size, scale)
    width = (3 if len(sys.argv) > 4 and sys.argv[4] == "top" else 2) * size
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{size}">'
           f'<rect width="100%" height="100%" fill="#EDE6DA"/>' + "".join(body) + "</svg>")
    with open("/tmp/jm_mesh.svg", "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", dst, "/tmp/jm_mesh.svg"], check=True)


if __name__ == "__main__":
    main()
