#!/usr/bin/env python3
"""Development tool: draws every level of content/levels.json to PNG files.

For each level, /tmp/levels/NN_Name.png shows the picture in the mould (each piece in its colour,
the picture area as a frame) and, beside it, the table as the level starts: every piece at its
spawn point with its rotation, the mould and the drag borders. /tmp/levels/all.png puts the
twenty pictures side by side. Needs python3 and rsvg-convert (apt-get install librsvg2-bin).

Usage: tools/level_preview.py [CONTENT_DIR] [OUT_DIR]
"""
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "content")
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/levels"
PICTURE = 1.3  # half size of the picture area
BORDER_X, BORDER_Z = 2.0, 4.0


def colours():
    with open(os.path.join(CONTENT, "colors.json")) as f:
        data = json.load(f)
    return {c["colorType"]: c["color"][:7] for c in data["colors"]}


def piece_path(outline, style):
    return f'<path d="{outline}" {style}/>'


def bounds_centre(outline):
    # Numbers of the path in pairs; control points included, which is close enough for a preview
    # only if the outline's extremes are on-curve points. Instead, flatten roughly.
    pts = flatten(outline)
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2


def flatten(d):
    """Points of an absolute M/L/C/Q/Z path (enough for the preview's bounds)."""
    tokens = d.replace(",", " ").split()
    pts, i, cmd, cur = [], 0, None, (0.0, 0.0)

    def num():
        nonlocal i
        v = float(tokens[i])
        i += 1
        return v

    while i < len(tokens):
        t = tokens[i]
        if t.isalpha():
            cmd = t
            i += 1
            if cmd in "Zz":
                continue
        if cmd in ("M", "L"):
            cur = (num(), num())
            pts.append(cur)
        elif cmd == "C":
            c1, c2, p = (num(), num()), (num(), num()), (num(), num())
            for k in range(1, 9):
                s = k / 8
                a, b, c, e = (1 - s) ** 3, 3 * s * (1 - s) ** 2, 3 * s * s * (1 - s), s ** 3
                pts.append((a * cur[0] + b * c1[0] + c * c2[0] + e * p[0], a * cur[1] + b * c1[1] + c * c2[1] + e * p[1]))
            cur = p
        elif cmd == "Q":
            q, p = (num(), num()), (num(), num())
            for k in range(1, 9):
                s = k / 8
                a, b, c = (1 - s) ** 2, 2 * s * (1 - s), s * s
                pts.append((a * cur[0] + b * q[0] + c * p[0], a * cur[1] + b * q[1] + c * p[1]))
            cur = p
        else:
            raise ValueError("preview reads absolute M L C Q Z paths only, got " + str(cmd))
    return pts


def shade(hexc, f):
    r, g, b = (int(hexc[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(c * f))) for c in (r, g, b))


def picture_svg(level, cols, size):
    """The picture in the mould, mould units scaled to size pixels for the 2.6 wide area."""
    s = size / (2 * PICTURE + 0.2)
    body = [f'<rect width="{size}" height="{size}" fill="#EFE7DA"/>',
            f'<g transform="translate({size / 2},{size / 2}) scale({s},{-s})">',
            f'<rect x="{-PICTURE}" y="{-PICTURE}" width="{2 * PICTURE}" height="{2 * PICTURE}" fill="#FFFFFF" '
            f'stroke="#C9BBA6" stroke-width="{1 / s}"/>']
    for p in level["pieces"]:
        c = cols[p["colorType"]]
        body.append(piece_path(p["outline"], f'fill="{c}" stroke="{shade(c, 0.78)}" stroke-width="{1.5 / s}"'))
    body.append("</g>")
    return body


def table_svg(data, level, cols, width, height, ox):
    s = min(width / (2 * BORDER_X + 0.4), height / (2 * BORDER_Z + 0.4))
    body = [f'<g transform="translate({ox + width / 2},{height / 2}) scale({s},{-s})">',
            f'<rect x="{-BORDER_X}" y="{-BORDER_Z}" width="{2 * BORDER_X}" height="{2 * BORDER_Z}" fill="#E6D6BE" '
            f'stroke="#A08060" stroke-width="{1 / s}"/>',
            f'<rect x="{-PICTURE}" y="{-PICTURE}" width="{2 * PICTURE}" height="{2 * PICTURE}" fill="#F7F3EC" '
            f'stroke="#A08060" stroke-width="{1 / s}"/>']
    for p in level["pieces"]:  # faint places in the mould
        body.append(piece_path(p["outline"], f'fill="none" stroke="#B8A890" stroke-width="{1 / s}"'))
    for i, p in enumerate(level["pieces"]):
        sp = data["spawnPoints"][i]
        x, z = sp["position"]
        a = math.radians(sp["rotationY"])
        cx, cy = bounds_centre(p["outline"])
        c, sn = math.cos(a), math.sin(a)
        # Turning about world y by a: (x, z) -> (x cos a + z sin a, -x sin a + z cos a).
        m = f"matrix({c},{-sn},{sn},{c},{x},{z}) translate({-cx},{-cy})"
        col = cols[p["colorType"]]
        body.append(f'<g transform="{m}">' +
                    piece_path(p["outline"], f'fill="{col}" stroke="{shade(col, 0.7)}" stroke-width="{1.5 / s}"') + "</g>")
        body.append(f'<circle cx="{x}" cy="{z}" r="0.04" fill="#333"/>')
    body.append("</g>")
    return body


def write_png(svg_lines, width, height, path):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">' + "".join(svg_lines) +
           "</svg>")
    tmp = path[:-4] + ".svg"
    with open(tmp, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", path, tmp], check=True)
    os.remove(tmp)


def main():
    os.makedirs(OUT, exist_ok=True)
    cols = colours()
    with open(os.path.join(CONTENT, "levels.json")) as f:
        data = json.load(f)
    sheet = []
    tile = 300
    for n, level in enumerate(data["levels"]):
        pic = picture_svg(level, cols, 600)
        extra = [f'<rect x="{12 + 34 * k}" y="12" width="28" height="28" rx="6" fill="{cols[c]}" stroke="#0004"/>'
                 for k, c in enumerate(level["additionalColors"])]
        lines = pic + extra + table_svg(data, level, cols, 300, 600, 600)
        write_png(lines, 900, 600, os.path.join(OUT, "%02d_%s.png" % (n, level["levelName"])))
        row, col = divmod(n, 5)
        sheet.append(f'<g transform="translate({col * tile},{row * tile}) scale(0.5)">' + "".join(pic) + "</g>")
        sheet.append(f'<text x="{col * tile + 8}" y="{row * tile + 20}" font-family="sans-serif" font-size="16" '
                     f'fill="#555">{n + 1} {level["levelName"]}</text>')
    write_png(sheet, 5 * tile, 4 * tile, os.path.join(OUT, "all.png"))
    print("wrote", len(data["levels"]), "levels to", OUT)


if __name__ == "__main__":
    main()
