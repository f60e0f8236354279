#!/usr/bin/env python3
"""Draws the cross-promotion icons, one 128x128 PNG per game of every developer file:
assets/CrossPromotion/Icons/<Developer>/<bundleid>.png. Only the standard library; the same
files give the same bytes on every run (colours and emblem come from a hash of the bundle id)."""

import colorsys
import hashlib
import math
import struct
import sys
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

SIZE = 128
RADIUS = 22.0

# 5x7 capitals, one string of five columns per row ('#' is ink).
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
}


def clamp01(v):
    return max(0.0, min(1.0, v))


def rounded_square_distance(x, y):
    """Signed distance from pixel centre (x, y) to the icon's rounded square (negative inside)."""
    half = SIZE / 2.0
    qx = abs(x - half) - (half - RADIUS)
    qy = abs(y - half) - (half - RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - RADIUS


def emblem_distance(kind, x, y):
    """Signed distance to the emblem centred at (64, 46)."""
    cx, cy = 64.0, 46.0
    dx, dy = x - cx, y - cy
    if kind == 0:  # sun
        return math.hypot(dx, dy) - 22.0
    if kind == 1:  # ring
        return abs(math.hypot(dx, dy) - 18.0) - 6.0
    if kind == 2:  # diamond
        return convex_distance([(0, -26), (26, 0), (0, 26), (-26, 0)], dx, dy)
    # mountain: a triangle pointing up
    return convex_distance([(0, -24), (28, 20), (-28, 20)], dx, dy)


def convex_distance(corners, x, y):
    """Signed distance to a convex polygon (clockwise on screen), exact enough for edge shading:
    the largest distance to the line of any of its edges."""
    worst = -1e9
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        # outward normal of a clockwise edge (y down)
        worst = max(worst, ((x - ax) * ey - (y - ay) * ex) / length)
    return worst


def initials(name):
    letters = [w[0].upper() for w in name.split() if w and w[0].upper() in FONT]
    return "".join(letters[:2]) or "?"


def text_mask(text, scale, top):
    """Set of (x, y) pixels covered by `text` in the bitmap font, centred horizontally."""
    glyphs = [FONT[c] for c in text if c in FONT]
    width = len(glyphs) * 5 * scale + max(0, len(glyphs) - 1) * scale
    left = (SIZE - width) // 2
    ink = set()
    for i, glyph in enumerate(glyphs):
        gx = left + i * 6 * scale
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                for yy in range(scale):
                    for xx in range(scale):
                        ink.add((gx + col * scale + xx, top + row * scale + yy))
    return ink


def hsv(h, s, v):
    return colorsys.hsv_to_rgb(h % 1.0, s, v)


def draw_icon(name, bundle_id):
    digest = hashlib.sha256(bundle_id.encode("utf-8")).digest()
    hue = digest[0] / 256.0
    kind = digest[1] % 4
    top_colour = hsv(hue, 0.55, 0.92)
    bottom_colour = hsv(hue + 0.07, 0.75, 0.52)
    emblem_colour = hsv(hue + 0.5, 0.18, 1.0)
    ink = text_mask(initials(name), 4, 82)
    shadow = {(x + 2, y + 2) for (x, y) in ink}

    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        t = y / (SIZE - 1)
        base = [top_colour[i] * (1 - t) + bottom_colour[i] * t for i in range(3)]
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            alpha = clamp01(0.5 - rounded_square_distance(px, py))
            colour = list(base)
            cover = clamp01(0.5 - emblem_distance(kind, px, py))
            colour = [c * (1 - cover) + e * cover for c, e in zip(colour, emblem_colour)]
            if (x, y) in shadow:
                colour = [c * 0.45 for c in colour]
            if (x, y) in ink:
                colour = [1.0, 1.0, 1.0]
            row += bytes(round(clamp01(c) * 255) for c in colour)
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = Path(__file__).resolve().parent.parent / "assets" / "CrossPromotion"
    developers = sorted((root / "Developers").glob("*.xml"))
    if not developers:
        sys.exit(f"no developer files under {root / 'Developers'}")
    for file in developers:
        games = list(ET.parse(file).getroot())
        folder = root / "Icons" / file.stem
        folder.mkdir(parents=True, exist_ok=True)
        for game in games:
            name = "".join(game.find("name").itertext()).strip()
            bundle_id = "".join(game.find("bundleid").itertext()).strip()
            out = folder / f"{bundle_id}.png"
            out.write_bytes(png(draw_icon(name, bundle_id)))
            print(out.relative_to(root.parent.parent))


if __name__ == "__main__":
    main()
