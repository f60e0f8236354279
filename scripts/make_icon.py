#!/usr/bin/env python3
"""Draws the game's icon at the sizes of the hicolor theme:
packaging/icons/hicolor/<N>x<N>/apps/com.contrail.game.png.

The plane as the player sees it in flight, from behind: white body, blue wings, red fin, over
the sky and the ground of the game's palette (src/content/scene_kit.h, the camera's sky), with
its two contrails. Only the standard library; every run gives the same bytes."""

import math
import struct
import zlib
from pathlib import Path

SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
NAME = "com.contrail.game.png"

# The game's colours.
SKY = (0.53, 0.78, 0.94)
SKY_HIGH = (0.33, 0.62, 0.88)
GROUND = (0.36, 0.62, 0.32)
GROUND_DARK = (0.31, 0.55, 0.28)
TRACK = (0.55, 0.60, 0.30)
BODY = (0.92, 0.94, 0.97)
WINGS = (0.20, 0.45, 0.90)
FIN = (0.90, 0.20, 0.20)
CANOPY = (0.20, 0.30, 0.45)
TRAIL = (1.0, 1.0, 1.0)

MARGIN = 0.03  # of the size, around the rounded square
CORNER = 0.19
HORIZON = 0.63


def clamp01(v):
    return max(0.0, min(1.0, v))


def mix(a, b, t):
    return tuple(x * (1 - t) + y * t for x, y in zip(a, b))


def shade(colour, f):
    return tuple(clamp01(c * f) for c in colour)


class Canvas:
    """An RGB picture with a coverage mask, painted with exact area coverage per pixel."""

    def __init__(self, size):
        self.size = size
        self.rgb = [[(0.0, 0.0, 0.0)] * size for _ in range(size)]
        self.alpha = [[0.0] * size for _ in range(size)]

    def paint(self, x, y, colour, cover):
        if cover <= 0:
            return
        self.rgb[y][x] = mix(self.rgb[y][x], colour, min(cover, 1.0))

    def rect(self, x0, y0, x1, y1, colour, opacity=1.0):
        """A box given in units of the size (0..1); partly covered pixels blend."""
        s = self.size
        x0, y0, x1, y1 = x0 * s, y0 * s, x1 * s, y1 * s
        for y in range(max(0, math.floor(y0)), min(s, math.ceil(y1))):
            cy = min(y + 1, y1) - max(y, y0)
            for x in range(max(0, math.floor(x0)), min(s, math.ceil(x1))):
                cx = min(x + 1, x1) - max(x, x0)
                self.paint(x, y, colour, cx * cy * opacity)

    def polygon(self, corners, colour, opacity=1.0, opacity_low=None):
        """A convex polygon, corners clockwise on screen in units of the size; the edge is
        smoothed over one pixel by the distance to it. With `opacity_low`, the opacity goes
        from `opacity` at the top to that at the bottom."""
        s = self.size
        pts = [(x * s, y * s) for x, y in corners]
        edges = []
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            ex, ey = bx - ax, by - ay
            length = math.hypot(ex, ey)
            edges.append((ax, ay, ey / length, -ex / length))
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        for y in range(max(0, math.floor(min(ys)) - 1), min(s, math.ceil(max(ys)) + 1)):
            for x in range(max(0, math.floor(min(xs)) - 1), min(s, math.ceil(max(xs)) + 1)):
                px, py = x + 0.5, y + 0.5
                d = max((px - ax) * nx + (py - ay) * ny for ax, ay, nx, ny in edges)
                o = opacity
                if opacity_low is not None:
                    t = clamp01((py - min(ys)) / (max(ys) - min(ys)))
                    o = opacity + (opacity_low - opacity) * t
                self.paint(x, y, colour, clamp01(0.5 - d) * o)

    def png(self):
        rows = []
        for y in range(self.size):
            row = bytearray([0])  # filter type: none
            for x in range(self.size):
                row += bytes(round(clamp01(c) * 255) for c in self.rgb[y][x])
                row.append(round(clamp01(self.alpha[y][x]) * 255))
            rows.append(bytes(row))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)  # 8-bit RGBA
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def rounded_square_cover(size, x, y):
    half = size / 2.0
    radius = CORNER * size
    inner = half - MARGIN * size - radius
    qx = abs(x + 0.5 - half) - inner
    qy = abs(y + 0.5 - half) - inner
    d = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return clamp01(0.5 - d)


def thick(t, size, pixels):
    """A thickness of at least `pixels` pixels, so that small icons keep their parts."""
    return max(t, pixels / size)


def draw(size):
    c = Canvas(size)
    # Sky and ground.
    for y in range(size):
        v = (y + 0.5) / size
        colour = mix(SKY_HIGH, SKY, clamp01(v / HORIZON))
        for x in range(size):
            c.rgb[y][x] = colour
            c.alpha[y][x] = rounded_square_cover(size, x, y)
    c.rect(0, HORIZON, 1, 1, GROUND)
    c.rect(0, HORIZON, 1, HORIZON + thick(0.035, size, 1), GROUND_DARK)
    # The track, running to the horizon.
    c.polygon([(0.47, HORIZON), (0.53, HORIZON), (0.80, 1.0), (0.20, 1.0)], TRACK)

    cx = 0.5
    wing_y = 0.50
    wing_h = thick(0.055, size, 1.5)
    half_span = 0.36
    # Contrails from the wing tips, widening as they come nearer.
    for side in (-1, 1):
        tip = cx + side * (half_span - 0.02)
        near = cx + side * 0.60
        w0, w1 = thick(0.016, size, 0.8), 0.09
        quad = [(tip - w0, wing_y), (tip + w0, wing_y), (near + w1, 1.05), (near - w1, 1.05)]
        c.polygon(quad, TRAIL, 0.95, 0.45)

    # The plane from behind, built of boxes as in the game.
    body_w, body_top, body_bottom = 0.17, 0.43, 0.59
    fin_w = thick(0.032, size, 1)
    c.rect(cx - 0.05, body_top - thick(0.035, size, 1), cx + 0.05, body_top, CANOPY)
    c.rect(cx - half_span, wing_y, cx + half_span, wing_y + wing_h, WINGS)
    c.rect(cx - half_span, wing_y + wing_h * 0.6, cx + half_span, wing_y + wing_h,
           shade(WINGS, 0.7))
    c.rect(cx - body_w / 2, body_top, cx + body_w / 2, body_bottom, BODY)
    c.rect(cx + body_w / 2 - body_w * 0.28, body_top, cx + body_w / 2, body_bottom,
           shade(BODY, 0.82))
    tail_y = 0.445
    tail_h = thick(0.03, size, 1)
    c.rect(cx - 0.15, tail_y, cx + 0.15, tail_y + tail_h, shade(WINGS, 1.08))
    c.rect(cx - fin_w / 2, 0.29, cx + fin_w / 2, tail_y + tail_h, FIN)
    return c.png()


def main():
    root = Path(__file__).resolve().parent.parent / "packaging" / "icons" / "hicolor"
    for size in SIZES:
        out = root / f"{size}x{size}" / "apps" / NAME
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(draw(size))
        print(out.relative_to(root.parent.parent.parent))


if __name__ == "__main__":
    main()
