#!/usr/bin/python3
"""Authoring tool: writes content/levels.json from the picture definitions in this file.

Each level is drawn back to front out of simple shapes (circles, ellipses, smooth closed curves,
thick strokes); a shape drawn later covers the ones before it, so every piece is its shape minus
everything in front of it, shrunk by half the gap between neighbours. The outlines are written as
smooth SVG paths (C through the points, L along straight edges) in mould coordinates (x right, y
away from the player), and each level's pieces are ordered so that, put at the eight spawn points,
their convex hulls neither overlap nor leave the table.

Needs Debian's python3-shapely (apt-get install python3-shapely). Usage:
    tools/make_levels.py [OUT.json]        then tools/level_preview.py to look at the result.
"""
import itertools
import json
import math
import os
import sys

from shapely import affinity
from shapely.geometry import LineString, MultiPolygon, Point, Polygon, box
from shapely.ops import split, unary_union

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
DRAFT = "--draft" in sys.argv  # report problems and write anyway (for looking at work in progress)
OUT = ARGS[0] if ARGS else os.path.join(HERE, "..", "content", "levels.json")


def fail(message):
    if not DRAFT:
        raise SystemExit(message)
    print("  problem:", message)

GAP = 0.024          # between neighbouring pieces in the mould
PICTURE = 1.3        # the picture area is [-1.3, 1.3] squared
BORDER_X, BORDER_Z = 2.0, 4.0
MOULD_CLEAR = 1.56   # loose pieces stay clear of the box around the mould at spawn (|z| beyond this)
SPAWN_GAP = 0.06     # between convex hulls of loose pieces at spawn
PIECE_TYPES = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta"]

# Eight spawn points on the table, four above the mould and four below. The first four (one per
# half-band) are used by every level; levels with more pieces fill the outer row too.
SPAWN_POINTS = [
    ((-1.0, 2.5), 6.0),
    ((1.0, -2.5), -8.0),
    ((1.0, 2.5), -12.0),
    ((-1.0, -2.5), 10.0),
    ((-1.0, 3.6), -15.0),
    ((1.0, -3.6), 18.0),
    ((1.0, 3.6), 14.0),
    ((-1.0, -3.6), -20.0),
]

# ------------------------------------------------------------------------------------------------
# Shapes


def circle(x, y, r):
    return Point(x, y).buffer(r, resolution=48)


def ellipse(x, y, rx, ry, angle=0.0):
    e = affinity.scale(Point(0, 0).buffer(1.0, resolution=48), rx, ry)
    return affinity.translate(affinity.rotate(e, angle, origin=(0, 0)), x, y)


def poly(*pts):
    return Polygon(pts)


def rounded_box(x0, y0, x1, y1, r):
    return box(x0 + r, y0 + r, x1 - r, y1 - r).buffer(r, resolution=24)


def smooth(pts, samples=14):
    """A closed Catmull-Rom curve through the points."""
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        for k in range(samples):
            t = k / samples
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    return Polygon(out).buffer(0)


def curve(pts, samples=16):
    """An open Catmull-Rom curve through the points (as a line)."""
    ext = [pts[0]] + list(pts) + [pts[-1]]
    out = []
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        for k in range(samples):
            t = k / samples
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    out.append(pts[-1])
    return out


def stroke(pts, width, profile=None, cap=True):
    """A thick smooth stroke along the points; profile(t) scales the width along it (t from 0 to 1)."""
    line = curve(pts)
    if profile is None:
        return LineString(line).buffer(width / 2, cap_style=1 if cap else 2, resolution=24)
    left, right = [], []
    n = len(line)
    for i, p in enumerate(line):
        a = line[max(0, i - 1)]
        b = line[min(n - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        l = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / l, dx / l
        w = width / 2 * profile(i / (n - 1))
        left.append((p[0] + nx * w, p[1] + ny * w))
        right.append((p[0] - nx * w, p[1] - ny * w))
    shape = Polygon(left + right[::-1]).buffer(0)
    if cap:
        shape = unary_union([shape, Point(line[0]).buffer(width / 2 * profile(0.0), resolution=16),
                             Point(line[-1]).buffer(width / 2 * profile(1.0), resolution=16)])
    return shape


def leaf(base, tip, width, bend=0.0):
    """An almond leaf from base to tip; bend curves its mid line sideways."""
    bx, by = base
    tx, ty = tip
    dx, dy = tx - bx, ty - by
    l = math.hypot(dx, dy)
    nx, ny = -dy / l, dx / l
    mid = (bx + dx * 0.5 + nx * bend * l, by + dy * 0.5 + ny * bend * l)
    side = width / 2
    pts = [base,
           (bx + dx * 0.2 + nx * (side * 0.75 + bend * l * 0.6), by + dy * 0.2 + ny * (side * 0.75 + bend * l * 0.6)),
           (mid[0] + nx * side, mid[1] + ny * side),
           (bx + dx * 0.8 + nx * (side * 0.6 + bend * l * 0.6), by + dy * 0.8 + ny * (side * 0.6 + bend * l * 0.6)),
           tip,
           (bx + dx * 0.8 - nx * (side * 0.6 - bend * l * 0.6), by + dy * 0.8 - ny * (side * 0.6 - bend * l * 0.6)),
           (mid[0] - nx * side, mid[1] - ny * side),
           (bx + dx * 0.2 - nx * (side * 0.75 - bend * l * 0.6), by + dy * 0.2 - ny * (side * 0.75 - bend * l * 0.6))]
    return smooth(pts)


def star(cx, cy, outer, inner, points=5, rotation=90.0):
    pts = []
    for k in range(points * 2):
        a = math.radians(rotation + k * 180.0 / points)
        r = outer if k % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return Polygon(pts)


def soften(g, r):
    """Rounds convex corners (opening) and concave ones (closing) by r."""
    return g.buffer(-r, resolution=16).buffer(2 * r, resolution=16).buffer(-r, resolution=16)


def wave_line(x0, x1, y, amp, waves, steps=120):
    return [(x0 + (x1 - x0) * k / steps, y + amp * math.sin(2 * math.pi * waves * k / steps)) for k in range(steps + 1)]


def below(line_pts, bottom=-3.0):
    """The region under a polyline running left to right."""
    return Polygon([(line_pts[0][0], bottom)] + list(line_pts) + [(line_pts[-1][0], bottom)]).buffer(0)


def above(line_pts, top=3.0):
    return Polygon([(line_pts[0][0], top)] + list(line_pts) + [(line_pts[-1][0], top)]).buffer(0)


def rotate(g, angle, origin=(0, 0)):
    return affinity.rotate(g, angle, origin=origin)


def mirror_x(g):
    return affinity.scale(g, -1, 1, origin=(0, 0))


# ------------------------------------------------------------------------------------------------
# Levels


class Level:
    def __init__(self, name, additional):
        self.name = name
        self.additional = additional
        self.shapes = []  # (colour, shape, cuts_earlier)

    def add(self, colour, shape, cuts=True):
        """Draws shape in front of everything added so far (cuts=False: lies beside it, not over it)."""
        self.shapes.append((colour, shape, cuts))
        return self

    def pieces(self):
        result = []
        for i, (colour, shape, _) in enumerate(self.shapes):
            front = [s for (_, s, cuts) in self.shapes[i + 1:] if cuts]
            region = shape.difference(unary_union(front)) if front else shape
            region = region.buffer(-GAP / 2, join_style=1, resolution=16)
            if isinstance(region, MultiPolygon):
                parts = sorted(region.geoms, key=lambda g: -g.area)
                if parts[1].area > 1e-4:
                    fail("%s piece %d (%s) falls apart into %d parts (%s)" %
                                     (self.name, i, colour, len(parts), [round(p.area, 4) for p in parts]))
                region = parts[0]
            if region.is_empty or region.area < 0.01:
                fail("%s piece %d (%s) is empty" % (self.name, i, colour))
            if len(region.interiors):
                fail("%s piece %d (%s) has a hole" % (self.name, i, colour))
            minx, miny, maxx, maxy = region.bounds
            if min(minx, miny) < -PICTURE + 0.02 or max(maxx, maxy) > PICTURE - 0.02:
                fail("%s piece %d (%s) leaves the picture: %s" % (self.name, i, colour, region.bounds))
            result.append((colour, Polygon(region.exterior.coords)))
        return result


def pear():
    L = Level("Pear", ["Eta", "Alpha"])
    body = soften(unary_union([circle(0, -0.48, 0.72), circle(0.05, 0.24, 0.41)]).buffer(0.0), 0.32)
    L.add("Iota", body)
    L.add("Tau", stroke([(0.06, 0.56), (0.1, 0.82), (0.2, 1.1)], 0.13, cap=True))
    L.add("Kappa", leaf((0.16, 0.84), (0.92, 1.04), 0.36, bend=-0.08))
    return L


def strawberry():
    L = Level("Strawberry", ["Delta", "Eta"])
    berry = smooth([(0, -1.2), (0.5, -0.86), (0.88, -0.2), (0.94, 0.28), (0.66, 0.6), (0.2, 0.66), (0, 0.62),
                    (-0.2, 0.66), (-0.66, 0.6), (-0.94, 0.28), (-0.88, -0.2), (-0.5, -0.86)])
    L.add("Alpha", berry)
    crown = unary_union([leaf((0, 0.62), (-0.78, 0.38), 0.3, 0.05), leaf((0, 0.62), (-0.4, 0.16), 0.28),
                         leaf((0, 0.62), (0.0, 0.12), 0.26), leaf((0, 0.62), (0.4, 0.16), 0.28),
                         leaf((0, 0.62), (0.78, 0.38), 0.3, -0.05), ellipse(0, 0.7, 0.34, 0.16)])
    L.add("Kappa", crown)
    L.add("Lambda", stroke([(0.0, 0.78), (0.04, 0.98), (0.16, 1.18)], 0.14))
    return L


def star_level():
    L = Level("Star", ["Theta", "Alpha"])
    cx, cy, outer, inner = 0.0, -0.06, 1.25, 0.52
    for k in range(5):
        a0 = math.radians(90 + 72 * k)
        a1 = math.radians(90 + 72 * k + 36)
        a_1 = math.radians(90 + 72 * k - 36)
        tip = (cx + outer * math.cos(a0), cy + outer * math.sin(a0))
        p1 = (cx + inner * math.cos(a1), cy + inner * math.sin(a1))
        p0 = (cx + inner * math.cos(a_1), cy + inner * math.sin(a_1))
        point = soften(Polygon([p0, tip, p1, (cx, cy)]), 0.05)
        L.add("Eta", point, cuts=False)
    centre = Polygon([(cx + inner * math.cos(math.radians(90 + 36 + 72 * k)),
                       cy + inner * math.sin(math.radians(90 + 36 + 72 * k))) for k in range(5)])
    L.add("Epsilon", centre)
    return L


def banana(pts, thick, tip=0.12):
    """A banana along a curve: thick in the middle, narrow at both ends."""
    return stroke(pts, thick, profile=lambda t: (tip + (1 - tip) * math.sin(math.pi * t) ** 0.55), cap=False)


def bananas():
    L = Level("Bananas", ["Iota", "Epsilon"])
    L.add("Eta", banana([(-0.62, 0.78), (-0.1, 0.62), (0.55, 0.68), (1.1, 0.98)], 0.46))
    L.add("Eta", banana([(-0.66, 0.7), (-0.35, 0.12), (0.35, -0.08), (1.08, 0.2)], 0.5))
    L.add("Theta", banana([(-0.7, 0.64), (-0.68, -0.1), (-0.2, -0.7), (0.58, -0.86)], 0.5))
    L.add("Tau", stroke([(-0.66, 0.7), (-0.8, 0.98), (-0.98, 1.14)], 0.17, profile=lambda t: 1.3 - 0.5 * t))
    return L


def beet():
    L = Level("Beet", ["Beta", "Rho"])
    L.add("Kappa", unary_union([leaf((-0.12, 0.2), (-0.95, 1.12), 0.5, 0.06), stroke([(-0.1, 0.1), (-0.32, 0.45)], 0.1)]))
    L.add("Lambda", unary_union([leaf((0.1, 0.3), (0.92, 1.15), 0.5, -0.06), stroke([(0.06, 0.1), (0.3, 0.45)], 0.1)]))
    L.add("Kappa", unary_union([leaf((0.0, 0.28), (0.02, 1.22), 0.5), stroke([(0, 0.1), (0, 0.45)], 0.1)]))
    root = smooth([(0.0, 0.36), (0.5, 0.3), (0.78, -0.08), (0.7, -0.5), (0.32, -0.84), (0.06, -1.24),
                   (-0.06, -1.0), (-0.38, -0.82), (-0.72, -0.5), (-0.78, -0.08), (-0.5, 0.3)])
    L.add("Sigma", root)
    return L


def island():
    L = Level("Island", ["Nu", "Epsilon"])
    L.add("Eta", circle(0.82, 0.86, 0.32))
    sea = below(wave_line(-1.24, 1.24, -0.62, 0.05, 3.5)).intersection(rounded_box(-1.24, -1.22, 1.24, 0, 0.12))
    L.add("Xi", sea.intersection(box(-2, -2, 0, 2)))
    L.add("Xi", sea.intersection(box(0, -2, 2, 2)), cuts=False)
    L.add("Chi", smooth([(-0.78, -1.24), (-0.74, -0.7), (-0.4, -0.44), (0.1, -0.4), (0.56, -0.56), (0.8, -0.92),
                         (0.78, -1.24)], 10).intersection(box(-2, -1.22, 2, 2)))
    L.add("Tau", stroke([(-0.02, -0.5), (-0.12, 0.05), (-0.34, 0.6)], 0.2, profile=lambda t: 1.3 - 0.5 * t))
    top = (-0.36, 0.66)
    L.add("Kappa", unary_union([leaf(top, (-1.1, 0.42), 0.32, 0.12), leaf(top, (-0.9, 1.1), 0.3, -0.08),
                                leaf(top, (-0.32, 1.22), 0.26, -0.1)]))
    L.add("Lambda", unary_union([leaf(top, (0.42, 0.9), 0.3, 0.1), leaf(top, (0.28, 0.28), 0.3, -0.12)]))
    return L


def egg(cx, cy, w, h, angle=0.0):
    pts = []
    for k in range(64):
        t = 2 * math.pi * k / 64
        x = math.cos(t) * w / 2
        y = math.sin(t) * h / 2
        x *= 1.0 - 0.16 * math.sin(t)  # narrower at the top
        pts.append((x, y))
    return affinity.translate(affinity.rotate(Polygon(pts), angle, origin=(0, 0)), cx, cy)


def eggs():
    L = Level("Eggs", ["Alpha", "Kappa", "Phi"])
    L.add("Gamma", egg(-0.5, 0.02, 0.74, 1.0, 14))
    L.add("Mu", egg(0.52, 0.0, 0.74, 1.0, -12))
    middle = egg(0.0, 0.28, 0.82, 1.1)
    L.add("Eta", middle)
    L.add("Rho", middle.intersection(below(wave_line(-0.6, 0.6, 0.2, 0.07, 3))))
    nest = smooth([(-0.94, -0.28), (-0.5, -0.4), (0, -0.42), (0.5, -0.4), (0.94, -0.28), (0.82, -0.84), (0.5, -1.14),
                   (0, -1.22), (-0.5, -1.14), (-0.82, -0.84)])
    L.add("Upsilon", nest)
    return L


def shovel():
    L = Level("Shovel", ["Epsilon", "Kappa"])
    blade = smooth([(-0.42, 0.0), (0.0, 0.04), (0.42, 0.0), (0.44, -0.55), (0.2, -0.95), (0.0, -1.08), (-0.2, -0.95),
                    (-0.44, -0.55)])
    collar = rounded_box(-0.14, -0.04, 0.14, 0.26, 0.05)
    shaft = box(-0.075, 0.22, 0.075, 1.45)
    grip = unary_union([rounded_box(-0.36, 1.42, 0.36, 1.62, 0.09), poly((-0.1, 1.3), (0.1, 1.3), (0.16, 1.5),
                                                                       (-0.16, 1.5))])
    angle, shift = -38, (-0.08, -0.28)
    move = lambda g: affinity.translate(rotate(g, angle), *shift)
    L.add("Upsilon", move(shaft))
    L.add("Psi", move(blade))
    L.add("TventyFive", move(collar))
    L.add("Alpha", move(grip))
    return L


def flower():
    L = Level("Flower", ["Pi", "Alpha"])
    cx, cy = 0.0, 0.32
    L.add("Kappa", stroke([(0.0, 0.0), (0.06, -0.5), (-0.04, -1.0), (0.0, -1.18)], 0.13, cap=True))
    L.add("Lambda", leaf((0.03, -0.72), (0.75, -0.46), 0.34, -0.1))
    for k in range(5):
        a = math.radians(90 + 72 * k)
        L.add("Gamma", ellipse(cx + 0.54 * math.cos(a), cy + 0.54 * math.sin(a), 0.36, 0.29, 72 * k + 90))
    L.add("Eta", circle(cx, cy, 0.3))
    return L


def cat():
    L = Level("Cat", ["Tau", "Alpha"])
    face = ellipse(0, -0.14, 0.92, 0.84)
    ear = smooth([(-0.82, 0.2), (-0.8, 0.8), (-0.74, 1.18), (-0.46, 0.95), (-0.2, 0.68)], 10)
    head = soften(unary_union([face, ear, mirror_x(ear)]), 0.06)
    # The face divides along a line through the eyes and the nose.
    cut = curve([(-1.4, 0.06), (-0.38, 0.0), (0.0, -0.22), (0.38, 0.0), (1.4, 0.06)])
    L.add("Epsilon", head.intersection(above(cut)))
    L.add("Chi", head.intersection(below(cut)), cuts=False)
    # Two-tone ears: the inner half of each ear is pink.
    inner = head.intersection(ear).intersection(poly((-0.75, 1.5), (-0.56, 0.6), (0.3, 0.6), (0.3, 1.5)))
    inner = inner.difference(face.buffer(0.04))
    L.add("Gamma", inner)
    L.add("Gamma", mirror_x(inner))
    L.add("Kappa", ellipse(-0.38, 0.02, 0.19, 0.24))
    L.add("Kappa", ellipse(0.38, 0.02, 0.19, 0.24))
    L.add("Delta", smooth([(-0.19, -0.1), (0.19, -0.1), (0.0, -0.36)], 10))
    return L


def blueberry():
    L = Level("Blueberry", ["Nu", "Pi"])
    L.add("Kappa", leaf((-0.15, 0.78), (-1.0, 1.12), 0.36, 0.08))
    L.add("Lambda", leaf((0.1, 0.8), (0.95, 1.18), 0.34, -0.08))
    L.add("Omicron", circle(-0.48, 0.2, 0.58))
    L.add("Rho", circle(0.55, 0.24, 0.52))
    L.add("Xi", circle(0.02, -0.55, 0.66))
    L.add("TventyFive", star(0.02, 0.1, 0.24, 0.11, rotation=90))
    return L


def gift():
    L = Level("Gift", ["Kappa", "Phi"])
    body = rounded_box(-0.95, -1.22, 0.95, 0.24, 0.06)
    lid = rounded_box(-1.12, 0.26, 1.12, 0.62, 0.06)
    ribbon = box(-0.15, -1.24, 0.15, 0.25)
    knot = box(-0.15, 0.25, 0.15, 0.78).union(circle(0, 0.74, 0.17))
    L.add("Alpha", body.intersection(box(-2, -2, 0, 2)))
    L.add("Alpha", body.intersection(box(0, -2, 2, 2)), cuts=False)
    L.add("Beta", lid.intersection(box(-2, -2, 0, 2)))
    L.add("Beta", lid.intersection(box(0, -2, 2, 2)), cuts=False)
    L.add("Eta", smooth([(0.0, 0.82), (-0.36, 1.18), (-0.78, 1.16), (-0.72, 0.84), (-0.2, 0.7)], 12))
    L.add("Eta", smooth([(0.0, 0.82), (0.36, 1.18), (0.78, 1.16), (0.72, 0.84), (0.2, 0.7)], 12))
    L.add("Theta", ribbon)
    L.add("Theta", knot)
    return L


def sneaker(dx, dy, s):
    """A sneaker seen from the side, toe to the right: one silhouette cut into sole, toe cap and upper."""
    shoe = smooth([(-0.86, -0.16), (0.0, -0.17), (0.8, -0.16), (0.96, -0.02), (0.9, 0.16), (0.5, 0.32), (0.12, 0.48),
                   (-0.16, 0.76), (-0.32, 0.76), (-0.5, 0.6), (-0.74, 0.72), (-0.88, 0.42), (-0.92, 0.04)], 10)
    sole_line = curve([(-1.2, 0.02), (0.5, 0.02), (0.84, 0.08), (1.2, 0.3)])
    sole = shoe.intersection(below(sole_line))
    toe = shoe.difference(sole).intersection(
        Polygon([(2, -1), (0.5, -1)] + curve([(0.5, -0.2), (0.44, 0.15), (0.56, 0.5)]) + [(0.56, 1), (2, 1)]).buffer(0))
    upper = shoe.difference(sole).difference(toe)
    move = lambda g: affinity.translate(affinity.scale(g, s, s, origin=(0, 0)), dx, dy)
    return move(upper), move(toe), move(sole)


def shoes():
    L = Level("Shoes", ["Eta", "Omicron"])
    u1, t1, s1 = sneaker(0.3, 0.3, 0.94)
    u2, t2, s2 = sneaker(-0.26, -0.74, 0.94)
    L.add("Alpha", u1)
    L.add("Phi", t1, cuts=False)
    L.add("Phi", s1, cuts=False)
    L.add("Xi", u2)
    L.add("Phi", t2, cuts=False)
    L.add("Phi", s2, cuts=False)
    return L


def peach():
    L = Level("Peach", ["Alpha", "Eta"])
    body = soften(unary_union([circle(-0.28, -0.28, 0.88), circle(0.3, -0.22, 0.86)]), 0.08)
    crease = curve([(0.02, 1.2), (0.02, 0.5), (-0.05, 0.0), (0.02, -0.6), (0.3, -1.3)])
    left = body.intersection(Polygon([(-2, -2), (-2, 2)] + crease).buffer(0))
    right = body.difference(left)
    L.add("Gamma", left)
    L.add("Zeta", right, cuts=False)
    L.add("Tau", stroke([(0.02, 0.5), (0.0, 0.72), (-0.1, 0.92)], 0.11))
    L.add("Kappa", leaf((0.06, 0.7), (0.9, 1.08), 0.4, -0.06))
    return L


def umbrella():
    L = Level("Umbrella", ["Mu", "Rho"])
    tip = (0.0, 1.04)
    # Canopy: a dome with a scalloped hem between five points.
    hem = [(-1.2, 0.0), (-0.6, 0.0), (0.0, 0.0), (0.6, 0.0), (1.2, 0.0)]
    dome = ellipse(0, 0.0, 1.2, 1.04).intersection(box(-2, 0.0, 2, 2))
    scallops = unary_union([ellipse((hem[i][0] + hem[i + 1][0]) / 2, 0.0, 0.3, 0.13) for i in range(4)])
    canopy = dome.difference(scallops)
    # Slice the canopy with lines from the tip down to the hem points.
    cuts = [LineString([tip, (hx * 1.3, hy - 0.25)]) for hx, hy in hem[1:4]]
    pieces = [canopy]
    for c in cuts:
        nxt = []
        for p in pieces:
            nxt.extend(split(p, c).geoms)
        pieces = nxt
    pieces.sort(key=lambda g: g.centroid.x)
    colours = ["Alpha", "Eta", "Alpha", "Eta"]
    L.add("Omega", stroke([(0.0, 0.1), (0.0, -0.82), (-0.04, -1.04), (-0.22, -1.12), (-0.4, -1.02), (-0.42, -0.86)],
                          0.13))
    for colour, g in zip(colours, pieces):
        L.add(colour, g)
    L.add("Omega", stroke([(0.0, 0.98), (0.0, 1.16)], 0.2), cuts=True)
    return L


def icecream():
    L = Level("Icecream", ["Mu", "Omega"])
    L.add("Upsilon", soften(poly((-0.54, -0.1), (0.54, -0.1), (0.0, -1.3)), 0.05).intersection(box(-1, -1.24, 1, 1)))
    drip = [(-0.62, 0.02), (-0.55, -0.24), (-0.42, -0.12), (-0.28, -0.34), (-0.12, -0.16), (0.06, -0.3),
            (0.22, -0.12), (0.38, -0.28), (0.54, -0.14), (0.62, 0.0)]
    scoop1 = unary_union([circle(0, 0.14, 0.6).intersection(box(-1, 0.0, 1, 1)),
                          smooth(drip + [(0.58, 0.3), (-0.58, 0.3)], 6)])
    L.add("Chi", scoop1)
    L.add("Gamma", soften(unary_union([circle(0, 0.64, 0.5), ellipse(0, 0.34, 0.58, 0.2)]), 0.05))
    L.add("Tau", rotate(rounded_box(-0.07, 0.5, 0.07, 1.22, 0.04), 28, origin=(0, 0.5)))
    L.add("Alpha", unary_union([circle(0.1, 0.98, 0.17), stroke([(0.12, 1.06), (0.24, 1.18), (0.42, 1.22)], 0.07)]))
    return L


def chick():
    L = Level("Chick", ["Phi", "Kappa"])
    L.add("Epsilon", smooth([(-0.34, -0.9), (-0.5, -1.22), (-0.38, -1.24), (-0.26, -1.1), (-0.14, -1.24),
                             (-0.02, -1.2), (-0.16, -0.9)], 8))
    L.add("Epsilon", smooth([(0.16, -0.9), (0.08, -1.22), (0.2, -1.24), (0.3, -1.1), (0.42, -1.24), (0.54, -1.2),
                             (0.36, -0.9)], 8))
    body = ellipse(0.08, -0.3, 0.86, 0.72)
    L.add("Eta", body)
    L.add("Upsilon", smooth([(0.42, -0.08), (0.95, -0.2), (0.86, -0.5), (0.55, -0.62), (0.4, -0.36)], 10))
    head = unary_union([circle(-0.18, 0.6, 0.52),
                        smooth([(-0.28, 1.02), (-0.3, 1.24), (-0.14, 1.08), (-0.02, 1.2), (-0.02, 1.02)], 8)])
    cut = curve([(-1.0, 0.72), (-0.24, 0.62), (0.5, 0.66)])
    L.add("Eta", head.intersection(above(cut)))
    L.add("Theta", head.intersection(below(cut)))
    L.add("TventyFive", circle(-0.3, 0.64, 0.11))
    L.add("Epsilon", smooth([(-0.62, 0.56), (-0.95, 0.46), (-0.62, 0.36)], 8))
    return L


def smoothies():
    L = Level("Cmoothies", ["Pi", "Eta", "Tau"])
    glass1 = poly((-1.18, 0.5), (-0.2, 0.5), (-0.3, -1.2), (-1.08, -1.2)).buffer(0.04).buffer(-0.04)
    L.add("Nu", stroke([(-0.62, 0.4), (-0.5, 0.98), (-0.26, 1.22)], 0.11), cuts=False)
    cream = soften(unary_union([ellipse(-0.69, 0.58, 0.5, 0.2), circle(-0.88, 0.72, 0.2), circle(-0.56, 0.78, 0.22)]),
                   0.04)
    L.add("Phi", cream)
    L.add("Gamma", glass1)
    glass2 = poly((0.12, 0.22), (1.16, 0.22), (1.04, -1.2), (0.24, -1.2)).buffer(0.04).buffer(-0.04)
    L.add("Alpha", stroke([(0.5, 0.1), (0.42, 0.7), (0.2, 1.0)], 0.1), cuts=False)
    L.add("Iota", glass2)
    slice_ = circle(0.95, 0.26, 0.32).difference(box(-2, -2, 2, 0.24))
    L.add("Epsilon", rotate(slice_, -24, origin=(0.95, 0.26)))
    return L


def earth():
    L = Level("Earth", ["Eta", "Tau"])
    globe = circle(0, 0, 1.22)
    north = globe.intersection(above(wave_line(-1.4, 1.4, 0.82, 0.06, 3.5)))
    south = globe.intersection(below(wave_line(-1.4, 1.4, -0.84, 0.05, 3)))
    americas = smooth([(-0.95, 0.9), (-0.3, 0.92), (-0.22, 0.6), (-0.5, 0.34), (-0.42, 0.08), (-0.16, -0.12),
                       (-0.06, -0.5), (-0.22, -0.95), (-0.42, -0.95), (-0.52, -0.4), (-0.72, -0.06), (-0.9, 0.3),
                       (-1.06, 0.66)])
    eurafrica = smooth([(0.18, 0.92), (0.9, 0.92), (1.1, 0.5), (1.26, 0.3), (0.9, 0.12), (0.86, -0.28),
                        (0.62, -0.62), (0.44, -0.56), (0.36, -0.2), (0.16, -0.02), (0.22, 0.36), (0.34, 0.6)])
    land = unary_union([americas, eurafrica]).intersection(globe)
    ocean = globe.difference(unary_union([north, south, land]))
    oceans = sorted([g for g in ocean.geoms if g.area > 0.01], key=lambda g: g.centroid.x)
    L.add("Kappa", americas.intersection(globe))
    L.add("Iota", eurafrica.intersection(globe), cuts=False)
    for g in oceans:
        L.add("Xi", g, cuts=False)
    L.add("Phi", north)
    L.add("Phi", south)
    return L


def cake():
    L = Level("Cake", ["Kappa", "Alpha"])
    L.add("Psi", ellipse(0, -1.1, 0.92, 0.13))
    L.add("Tau", rounded_box(-0.82, -1.02, 0.82, -0.42, 0.08))
    L.add("Phi", below(wave_line(-0.9, 0.9, -0.3, 0.03, 5)).intersection(rounded_box(-0.84, -0.5, 0.84, -0.2, 0.06)))
    L.add("Tau", rounded_box(-0.82, -0.36, 0.82, 0.26, 0.08))
    drips = [(-0.86, 0.2), (-0.74, 0.02), (-0.6, 0.18), (-0.44, -0.08), (-0.28, 0.16), (-0.1, 0.0), (0.06, 0.18),
             (0.24, -0.06), (0.42, 0.16), (0.58, 0.02), (0.74, 0.18), (0.86, 0.2)]
    frosting = smooth(drips + [(0.88, 0.5), (0.5, 0.56), (-0.5, 0.56), (-0.88, 0.5)], 6)
    L.add("Gamma", frosting)
    L.add("Nu", rounded_box(-0.1, 0.5, 0.1, 0.98, 0.03))
    L.add("Eta", smooth([(0.0, 1.25), (0.12, 1.1), (0.1, 1.0), (-0.1, 1.0), (-0.12, 1.1)], 8))
    return L


LEVELS = [pear, strawberry, star_level, bananas, beet, island, eggs, shovel, flower, cat, blueberry, gift, shoes,
          peach, umbrella, icecream, chick, smoothies, earth, cake]

# ------------------------------------------------------------------------------------------------
# Outlines as paths


def ccw(coords):
    area = sum(coords[i][0] * coords[(i + 1) % len(coords)][1] - coords[(i + 1) % len(coords)][0] * coords[i][1]
               for i in range(len(coords)))
    return coords if area > 0 else coords[::-1]


def to_path(polygon):
    """Smooth path through a simplified ring: cubic Catmull-Rom pieces, straight lines between corners."""
    simple = polygon.simplify(0.004, preserve_topology=True)
    pts = ccw(list(simple.exterior.coords)[:-1])
    n = len(pts)

    def turn(i):
        a, b, c = pts[i - 1], pts[i], pts[(i + 1) % n]
        u = (b[0] - a[0], b[1] - a[1])
        v = (c[0] - b[0], c[1] - b[1])
        lu, lv = math.hypot(*u), math.hypot(*v)
        cosang = (u[0] * v[0] + u[1] * v[1]) / (lu * lv)
        return math.degrees(math.acos(max(-1.0, min(1.0, cosang))))

    corner = [turn(i) > 38 for i in range(n)]
    # Start at a corner if there is one, so the path begins on a sharp point.
    start = corner.index(True) if any(corner) else 0
    pts = pts[start:] + pts[:start]
    corner = corner[start:] + corner[:start]

    def tangent(i):
        if corner[i % n]:
            return None
        a, c = pts[(i - 1) % n], pts[(i + 1) % n]
        return ((c[0] - a[0]) / 2, (c[1] - a[1]) / 2)

    f = lambda v: ("%.3f" % v).rstrip("0").rstrip(".").replace("-0", "-0") if abs(v) >= 0.0005 else "0"
    out = ["M %s %s" % (f(pts[0][0]), f(pts[0][1]))]
    for i in range(n):
        p, q = pts[i], pts[(i + 1) % n]
        t0, t1 = tangent(i), tangent(i + 1)
        if t0 is None and t1 is None:
            if i < n - 1:
                out.append("L %s %s" % (f(q[0]), f(q[1])))
            continue
        # Handles a third of the chord long along the tangent (no overshoot where points are spaced
        # unevenly); a corner end keeps its handle on the chord, so the curve leaves it straight.
        chord = (q[0] - p[0], q[1] - p[1])
        length = math.hypot(*chord)
        unit = lambda v: (v[0] / math.hypot(*v), v[1] / math.hypot(*v))
        t0 = unit(t0 or chord)
        t1 = unit(t1 or chord)
        c1 = (p[0] + t0[0] * length / 3, p[1] + t0[1] * length / 3)
        c2 = (q[0] - t1[0] * length / 3, q[1] - t1[1] * length / 3)
        out.append("C %s %s %s %s %s %s" % (f(c1[0]), f(c1[1]), f(c2[0]), f(c2[1]), f(q[0]), f(q[1])))
    out.append("Z")
    return " ".join(out)


def flatten(d):
    tokens = d.split()
    pts, i, cur = [], 0, None
    while i < len(tokens):
        t = tokens[i]
        if t == "M" or t == "L":
            cur = (float(tokens[i + 1]), float(tokens[i + 2]))
            pts.append(cur)
            i += 3
        elif t == "C":
            c1 = (float(tokens[i + 1]), float(tokens[i + 2]))
            c2 = (float(tokens[i + 3]), float(tokens[i + 4]))
            p = (float(tokens[i + 5]), float(tokens[i + 6]))
            for k in range(1, 13):
                s = k / 12
                a, b, c, e = (1 - s) ** 3, 3 * s * (1 - s) ** 2, 3 * s * s * (1 - s), s ** 3
                pts.append((a * cur[0] + b * c1[0] + c * c2[0] + e * p[0], a * cur[1] + b * c1[1] + c * c2[1] + e * p[1]))
            cur = p
            i += 7
        elif t == "Z":
            i += 1
        else:
            raise ValueError(t)
    return Polygon(pts)


# ------------------------------------------------------------------------------------------------
# Spawn order


def placed_hull(shape, spawn):
    (x, z), rot = spawn
    minx, miny, maxx, maxy = shape.bounds
    hull = affinity.translate(shape.convex_hull, -(minx + maxx) / 2, -(miny + maxy) / 2)
    a = math.radians(rot)
    c, s = math.cos(a), math.sin(a)
    # Turning about world y: (x, z) -> (x cos + z sin, -x sin + z cos), then to the spawn point.
    return affinity.affine_transform(hull, [c, s, -s, c, x, z])


def spawn_ok(hull):
    minx, miny, maxx, maxy = hull.bounds
    if minx < -BORDER_X or maxx > BORDER_X or miny < -BORDER_Z or maxy > BORDER_Z:
        return False
    return miny >= MOULD_CLEAR or maxy <= -MOULD_CLEAR


def spawn_order(name, shapes):
    n = len(shapes)
    hulls = [[placed_hull(s, SPAWN_POINTS[k]) for k in range(n)] for s in shapes]
    best = None

    def search(slot, used, chosen):
        nonlocal best
        if best is not None:
            return
        if slot == n:
            best = list(chosen)
            return
        for i in range(n):
            if i in used:
                continue
            h = hulls[i][slot]
            if not spawn_ok(h):
                continue
            if any(h.distance(hulls[j][k]) < SPAWN_GAP for k, j in enumerate(chosen)):
                continue
            chosen.append(i)
            used.add(i)
            search(slot + 1, used, chosen)
            chosen.pop()
            used.discard(i)

    # Prefer keeping the drawing order where it works: try as drawn first (search goes in order).
    search(0, set(), [])
    if best is None:
        report = []
        for i, s in enumerate(shapes):
            ok = [k for k in range(n) if spawn_ok(hulls[i][k])]
            minx, miny, maxx, maxy = s.bounds
            report.append("piece %d %.2fx%.2f fits slots %s" % (i, maxx - minx, maxy - miny, ok))
        fail("%s: no spawn order works\n  %s" % (name, "\n  ".join(report)))
        return list(range(n))
    return best


# ------------------------------------------------------------------------------------------------


def main():
    levels = []
    for make in LEVELS:
        level = make()
        pieces = level.pieces()
        if not 3 <= len(pieces) <= 8:
            raise SystemExit("%s has %d pieces" % (level.name, len(pieces)))
        paths = [to_path(p) for _, p in pieces]
        flat = [flatten(d) for d in paths]
        for i, (f, (_, p)) in enumerate(zip(flat, pieces)):
            if not f.is_valid:
                fail("%s piece %d: written outline is not a simple polygon" % (level.name, i))
            dev = f.hausdorff_distance(p)
            if dev > 0.01:
                fail("%s piece %d: written outline strays %.4f from its shape" % (level.name, i, dev))
        for i, j in itertools.combinations(range(len(flat)), 2):
            if flat[i].distance(flat[j]) < 0.012:
                fail("%s pieces %d and %d touch" % (level.name, i, j))
        if DRAFT:
            sizes = []
            for f in flat:
                minx, miny, maxx, maxy = f.bounds
                sizes.append("%.2fx%.2f" % (maxx - minx, maxy - miny))
            print("  sizes:", " ".join(sizes))
        order = spawn_order(level.name, flat)
        colours = set(c for c, _ in pieces)
        for c in level.additional:
            if c in colours:
                fail("%s: additional colour %s is also a piece colour" % (level.name, c))
        levels.append({
            "levelName": level.name,
            "additionalColors": level.additional,
            "pieces": [{"pieceType": PIECE_TYPES[k], "colorType": pieces[i][0], "outline": paths[i]}
                       for k, i in enumerate(order)],
        })
        print("%-11s %d pieces, order %s" % (level.name, len(pieces), order))
    data = {"spawnPoints": [{"position": [x, z], "rotationY": r} for (x, z), r in SPAWN_POINTS], "levels": levels}
    # One piece per line keeps the file readable and its diffs small.
    lines = ['{', '  "spawnPoints": [']
    lines.append(",\n".join('    {"position": [%s, %s], "rotationY": %s}' % (x, z, r) for (x, z), r in SPAWN_POINTS))
    lines += ['  ],', '  "levels": [']
    blocks = []
    for lv in levels:
        b = ['    {', '      "levelName": %s,' % json.dumps(lv["levelName"]),
             '      "additionalColors": %s,' % json.dumps(lv["additionalColors"]), '      "pieces": [']
        b.append(",\n".join('        {"pieceType": %s, "colorType": %s, "outline": %s}' %
                            (json.dumps(p["pieceType"]), json.dumps(p["colorType"]), json.dumps(p["outline"]))
                            for p in lv["pieces"]))
        b += ['      ]', '    }']
        blocks.append("\n".join(b))
    lines.append(",\n".join(blocks))
    lines += ['  ]', '}']
    text = "\n".join(lines) + "\n"
    assert json.loads(text) == data or DRAFT
    with open(OUT, "w") as f:
        f.write(text)
    print("wrote", OUT)


if __name__ == "__main__":
    main()
