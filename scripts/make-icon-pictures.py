#!/usr/bin/python3
"""Draws the GUI's icon pictures (RGBA PNGs on a transparent background) and lists them in the
resource files. Usage: make-icon-pictures.py SOURCE_ROOT (the folder holding src/).

Every picture is a few flat shapes with a dark outline, drawn from signed distances so that the
edges come out antialiased without supersampling; the outline keeps a light symbol readable on
video and on the white faces of the video buttons alike. Icons of the icon service are 32 x 32,
the PTZ markers 48 x 48. Pictures that already exist are left as they are unless --all is given."""
import math
import os
import struct
import sys
import zlib

# --- PNG -------------------------------------------------------------------------------------


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) floats in 0..1, straight alpha."""
    rows = []
    for row in pixels:
        line = bytearray([0])
        for r, g, b, a in row:
            if a <= 0.0:
                line += b"\0\0\0\0"
            else:
                line += bytes((round(r * 255), round(g * 255), round(b * 255), round(min(a, 1.0) * 255)))
        rows.append(bytes(line))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        out.write(chunk(b"IEND", b""))


# --- Signed distances in a 32-unit design square ----------------------------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, radius=0.0):
    def d(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return d


def rect(x0, y0, x1, y1, radius=0.0):
    return box((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, radius)


def seg(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy or 1.0)))
        return math.hypot(px - vx * h, py - vy * h) - r
    return d


def poly(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        sign = 1.0
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey or 1.0)))
            best = min(best, (wx - ex * h) ** 2 + (wy - ey * h) ** 2)
            c1, c2, c3 = y >= yi, y < yj, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)
    return d


def ring(shape, half_width):
    return lambda x, y: abs(shape(x, y)) - half_width


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, *holes):
    return lambda x, y: max(shape(x, y), -min(h(x, y) for h in holes))


def both(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def turned(shape, degrees, cx=16.0, cy=16.0):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return lambda x, y: shape(cx + (x - cx) * c + (y - cy) * s, cy - (x - cx) * s + (y - cy) * c)


def moved(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


def scaled(shape, f, cx=16.0, cy=16.0):
    return lambda x, y: shape(cx + (x - cx) / f, cy + (y - cy) / f) * f


def sector(cx, cy, r, start, end, half_width):
    """An arc of a circle from angle start to end (degrees, counter-clockwise from east, y down)."""
    a0, a1 = math.radians(start), math.radians(end)

    def d(x, y):
        a = math.atan2(-(y - cy), x - cx)
        while a < a0:
            a += 2 * math.pi
        if a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - half_width
        p0 = (cx + r * math.cos(a0), cy - r * math.sin(a0))
        p1 = (cx + r * math.cos(a1), cy - r * math.sin(a1))
        return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - half_width
    return d


# --- Colours -----------------------------------------------------------------------------------

INK = (0.16, 0.19, 0.25)
WHITE = (0.97, 0.97, 0.97)
GREY = (0.62, 0.64, 0.68)
DARK = (0.35, 0.37, 0.42)
BLUE = (0.27, 0.53, 0.82)
SKY = (0.62, 0.80, 0.96)
GREEN = (0.22, 0.68, 0.31)
RED = (0.85, 0.23, 0.19)
AMBER = (0.96, 0.72, 0.15)
ORANGE = (0.95, 0.50, 0.12)
PURPLE = (0.55, 0.36, 0.75)
BROWN = (0.65, 0.45, 0.25)
PAPER = (0.99, 0.98, 0.94)


class Picture:
    def __init__(self, size):
        self.size = size
        self.unit = size / 32.0
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
        self.views = []

    def paint(self, shape, colour, alpha=1.0):
        for view in reversed(self.views):
            if view[0] == "move":
                shape = moved(shape, view[1], view[2])
            elif view[0] == "turn":
                shape = turned(shape, view[1])
            else:
                f, cx, cy = view
                shape = scaled(moved(shape, cx - 16, cy - 16), f, cx, cy)
        u = self.unit
        for py in range(self.size):
            row = self.pixels[py]
            y = (py + 0.5) / u
            for px in range(self.size):
                cover = 0.5 - shape((px + 0.5) / u, y) * u
                if cover <= 0.0:
                    continue
                a = min(cover, 1.0) * alpha
                r0, g0, b0, a0 = row[px]
                out = a + a0 * (1.0 - a)
                k = a0 * (1.0 - a)
                row[px] = ((colour[0] * a + r0 * k) / out, (colour[1] * a + g0 * k) / out,
                           (colour[2] * a + b0 * k) / out, out)

    def shape(self, shape, colour, line=INK, width=1.0):
        """A filled shape with an outline of the given width around it."""
        if line is not None:
            self.paint(lambda x, y: shape(x, y) - width, line)
        self.paint(shape, colour)


# --- Symbols -----------------------------------------------------------------------------------
# Each takes the picture and draws into the 32-unit square.


def arrow_shape(degrees, length=11.0, shaft=2.6, head=7.0):
    """An arrow from the centre pointing at the given angle (0 = up, clockwise)."""
    up = union(rect(16 - shaft, 16 - length + head - 1, 16 + shaft, 16 + length),
               poly([(16, 16 - length - 2), (16 + head + 1, 16 - length + head), (16 - head - 1, 16 - length + head)]))
    return turned(up, degrees)


def arrow(degrees, colour=WHITE):
    return lambda p: p.shape(arrow_shape(degrees), colour, width=1.5)


def plus_shape(cx=16, cy=16, r=9.0, w=2.6):
    return union(box(cx, cy, r, w), box(cx, cy, w, r))


def minus_shape(cx=16, cy=16, r=9.0, w=2.6):
    return box(cx, cy, r, w)


def cross_shape(cx=16, cy=16, r=8.0, w=2.4):
    return turned(plus_shape(cx, cy, r, w), 45, cx, cy)


def check_shape(w=2.6):
    return union(seg(7, 17, 13, 23, w), seg(13, 23, 25, 9, w))


def badge(p, kind, cx=24, cy=24):
    """A small round sign in the bottom-right corner: add, remove, ok, error, edit, arrow."""
    colours = {"add": GREEN, "remove": RED, "ok": GREEN, "error": RED, "go": GREEN, "save": BLUE, "stop": RED}
    p.shape(circle(cx, cy, 6.5), colours.get(kind, BLUE))
    if kind == "add":
        p.paint(plus_shape(cx, cy, 4.2, 1.3), WHITE)
    elif kind == "remove":
        p.paint(minus_shape(cx, cy, 4.2, 1.3), WHITE)
    elif kind == "ok":
        p.paint(union(seg(cx - 3.5, cy, cx - 1, cy + 2.8, 1.2), seg(cx - 1, cy + 2.8, cx + 3.5, cy - 2.8, 1.2)), WHITE)
    elif kind in ("error", "stop"):
        p.paint(cross_shape(cx, cy, 3.8, 1.2), WHITE)
    elif kind in ("go", "save"):
        p.paint(poly([(cx - 2.5, cy - 3.8), (cx + 4, cy), (cx - 2.5, cy + 3.8)]), WHITE)
    elif kind == "edit":
        p.paint(union(seg(cx - 2.2, cy + 2.2, cx + 3, cy - 3, 1.3), poly([(cx - 4, cy + 4), (cx - 3.4, cy + 1.2), (cx - 1.2, cy + 3.4)])), WHITE)


def camera_body(p, colour=GREY):
    p.shape(rect(3, 10, 22, 24, 2.5), colour)
    p.shape(poly([(22, 14), (29, 10), (29, 24), (22, 20)]), DARK)
    p.shape(circle(10, 17, 3.6), SKY)


def video(p):
    camera_body(p, BLUE)


def cctv(p, body=WHITE, parts=DARK, light=RED, line=INK):
    p.shape(rect(14, 20, 17, 28), parts, line)
    p.shape(rect(8, 26, 24, 29, 1), parts, line)
    p.shape(turned(rect(4, 8, 26, 17, 3), -12), body, line)
    p.shape(turned(rect(24, 9, 29, 16, 1), -12), parts, line)
    p.shape(circle(26.5, 16.5, 1.6), light, line=None)


def snapshot(p):
    p.shape(rect(3, 10, 29, 26, 3), DARK)
    p.shape(rect(8, 7, 15, 11, 1), DARK)
    p.shape(circle(16, 18, 6), SKY)
    p.shape(circle(16, 18, 3), BLUE, line=None)


def speaker_shape(dx=0.0):
    return moved(union(rect(4, 12, 10, 20, 1), poly([(8, 12), (17, 5), (17, 27), (8, 20)])), dx, 0)


def speaker(p, waves=2, colour=GREY):
    p.shape(speaker_shape(), colour)
    for i in range(waves):
        p.shape(sector(17, 16, 5 + 4.5 * i, -50, 50, 1.1), INK, line=None)


def microphone(p, colour=GREY):
    p.shape(rect(12, 3, 20, 19, 4), colour)
    p.shape(sector(16, 13, 8, 200, 340, 1.2), INK, line=None)
    p.shape(rect(15, 21, 17, 26), INK, line=None)
    p.shape(rect(10, 26, 22, 28, 1), INK, line=None)


def note(p):
    p.shape(circle(10, 23, 4.2), BLUE)
    p.shape(circle(23, 20, 4.2), BLUE)
    p.shape(union(rect(12.5, 6, 14.5, 23), rect(25.5, 4, 27.5, 20), poly([(12.5, 6), (27.5, 3), (27.5, 7), (12.5, 10)])), INK, line=None)


def monitor(p, screen=SKY):
    p.shape(rect(3, 5, 29, 23, 2), DARK)
    p.paint(rect(5.5, 7.5, 26.5, 20.5), screen)
    p.shape(rect(14, 23, 18, 27), DARK)
    p.shape(rect(9, 26, 23, 28.5, 1), DARK)


def window(p, top=BLUE):
    p.shape(rect(3, 5, 29, 27, 2), WHITE)
    p.paint(rect(4, 6, 28, 11), top)


def grid(p, cells):
    p.shape(rect(3, 4, 29, 28, 2), WHITE)
    for x0, y0, x1, y1 in cells:
        p.paint(rect(x0 + 0.8, y0 + 0.8, x1 - 0.8, y1 - 0.8, 1), BLUE)


FOUR = [(4, 5, 16, 16), (16, 5, 28, 16), (4, 16, 16, 27), (16, 16, 28, 27)]
ONE = [(4, 5, 28, 27)]


def document(p, lines=True, colour=PAPER):
    p.shape(poly([(7, 3), (20, 3), (26, 9), (26, 29), (7, 29)]), colour)
    p.shape(poly([(20, 3), (26, 9), (20, 9)]), GREY, width=0.6)
    if lines:
        for y in (13, 17, 21, 25):
            p.paint(rect(10, y, 23, y + 1.2), GREY)


def folder(p, colour=AMBER):
    p.shape(poly([(3, 8), (12, 8), (14, 11), (29, 11), (29, 26), (3, 26)]), colour)
    p.paint(rect(3.5, 14, 28.5, 15), (0.85, 0.6, 0.1))


def gear(p, colour=GREY, cx=16, cy=16, f=1.0):
    teeth = [turned(box(cx, cy - 11 * f, 2.6 * f, 3 * f), 45 * i, cx, cy) for i in range(8)]
    body = cut(union(circle(cx, cy, 9 * f), *teeth), circle(cx, cy, 3.6 * f))
    p.shape(body, colour)


def cylinder(p, colour=GREY, top=SKY):
    p.shape(union(rect(5, 7, 27, 25), circle_e(16, 25, 11, 4)), colour)
    p.shape(circle_e(16, 7, 11, 4), top)
    p.paint(sector_e(16, 13, 11, 4), INK)
    p.paint(sector_e(16, 19, 11, 4), INK)


def circle_e(cx, cy, rx, ry):
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * min(rx, ry)


def sector_e(cx, cy, rx, ry):
    ell = circle_e(cx, cy, rx, ry)
    return both(lambda x, y: abs(ell(x, y)) - 0.6, lambda x, y: cy - y)


def server(p, colour=GREY, light=GREEN):
    for y in (4, 13, 22):
        p.shape(rect(5, y, 27, y + 7, 1.5), colour)
        p.paint(circle(23, y + 3.5, 1.5), light)
        p.paint(rect(8, y + 3, 17, y + 4), INK)


def hdd(p):
    p.shape(rect(3, 8, 29, 24, 2.5), GREY)
    p.paint(rect(6, 18, 20, 20), INK)
    p.paint(circle(24, 19, 1.6), GREEN)


def lock(p, colour=AMBER):
    p.shape(sector(16, 12, 6, 0, 180, 1.6), GREY)
    p.shape(union(rect(9.4, 11.5, 11.2, 15), rect(20.8, 11.5, 22.6, 15)), GREY)
    p.shape(rect(6, 15, 26, 29, 2), colour)
    p.paint(union(circle(16, 20.5, 2.2), rect(15, 21, 17, 25.5)), INK)


def key(p, colour=AMBER):
    p.shape(union(cut(circle(9, 16, 6), circle(8, 16, 2)), rect(13, 14.5, 29, 17.5), rect(22, 17, 25, 22), rect(26, 17, 29, 21)), colour)


def person_shape(cx=16, cy=16, f=1.0):
    return union(circle(cx, cy - 6 * f, 5.2 * f),
                 both(circle(cx, cy + 14 * f, 11 * f), lambda x, y: y - (cy + 12 * f)))


def person(p, colour=BLUE, cx=16, cy=16, f=1.0):
    p.shape(person_shape(cx, cy, f), colour)


def bell(p, colour=AMBER):
    p.shape(union(poly([(7, 23), (9, 12), (12, 7), (20, 7), (23, 12), (25, 23)]), circle(16, 9, 5), rect(4, 22, 28, 25, 1.5)), colour)
    p.shape(circle(16, 27, 2.6), colour)


def warning_sign(p, f=1.0):
    p.shape(scaled(poly([(16, 3), (30, 28), (2, 28)]), f, 16, 16), AMBER, width=1.2)
    p.paint(scaled(union(seg(16, 11, 16, 19, 1.6), circle(16, 23.5, 1.8)), f, 16, 16), INK)


def round_sign(p, colour, mark, f=1.0):
    p.shape(circle(16, 16, 13 * f), colour)
    p.paint(mark, WHITE)


def info_mark():
    return union(rect(14.2, 13.5, 17.8, 24, 1), circle(16, 9, 2.3))


def question_mark():
    return union(sector(16, 12, 4.6, -90, 180, 1.8), rect(14.3, 16, 17.7, 19.5), circle(16, 23.5, 2))


def clock(p, colour=WHITE):
    p.shape(circle(16, 16, 13), colour)
    p.paint(union(seg(16, 16, 16, 8, 1.3), seg(16, 16, 22, 19, 1.3)), INK)


def calendar(p, day=False):
    p.shape(rect(4, 6, 28, 28, 2), WHITE)
    p.paint(rect(4.5, 6.5, 27.5, 12), RED)
    p.paint(union(rect(9, 3, 11, 9, 1), rect(21, 3, 23, 9, 1)), INK)
    if day:
        p.paint(rect(11, 15, 21, 25, 1), BLUE)
    else:
        for y in (15, 20, 24.5):
            for x in (8, 13, 18, 23):
                p.paint(rect(x, y, x + 3, y + 2.5), GREY)


def pin_mark(p, colour=RED, cx=16, cy=13):
    p.shape(union(circle(cx, cy, 7.5), poly([(cx - 6.5, cy + 3.5), (cx + 6.5, cy + 3.5), (cx, cy + 16)])), colour)
    p.paint(circle(cx, cy, 2.8), WHITE)


def emap(p):
    p.shape(poly([(3, 8), (11, 5), (21, 8), (29, 5), (29, 26), (21, 29), (11, 26), (3, 29)]), (0.7, 0.85, 0.6))
    p.paint(union(rect(10.5, 5.5, 11.5, 26), rect(20.5, 8, 21.5, 28.5)), (0.45, 0.6, 0.4))
    pin_mark(p, RED, 21, 10)


def ribbon(p, colour=RED):
    p.shape(poly([(8, 3), (24, 3), (24, 29), (16, 22), (8, 29)]), colour)


def star_shape(cx=16, cy=16, r=14, inner=6):
    points = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        rr = r if i % 2 == 0 else inner
        points.append((cx + rr * math.cos(a), cy + 2 + rr * math.sin(a)))
    return poly(points)


def star(p, colour=AMBER):
    p.shape(star_shape(), colour)


def circular_arrows(p, colour=GREEN):
    p.shape(sector(16, 16, 10, 20, 160, 2), colour)
    p.shape(sector(16, 16, 10, 200, 340, 2), colour)
    p.shape(poly([(20.5, 5), (28, 9.5), (21, 14)]), colour, width=0.8)
    p.shape(poly([(11.5, 27), (4, 22.5), (11, 18)]), colour, width=0.8)


def curved_arrow(p, back, colour=BLUE):
    shape = union(sector(16, 19, 9, 20, 180, 2.2), poly([(2, 18), (14, 18), (8, 26)]))
    if not back:
        shape = mirror(shape)
    p.shape(shape, colour)


def mirror(shape):
    return lambda x, y: shape(32 - x, y)


def octagon_shape(r=13):
    return poly([(16 + r * math.cos(math.radians(22.5 + 45 * i)), 16 + r * math.sin(math.radians(22.5 + 45 * i)))
                 for i in range(8)])


def door(p, colour=BROWN, arrow_in=None):
    p.shape(rect(7, 3, 25, 29, 1), colour)
    p.paint(circle(21, 17, 1.6), AMBER)
    if arrow_in is not None:
        shape = union(rect(4, 14.5, 16, 19.5), poly([(16, 10.5), (23, 17), (16, 23.5)]))
        if not arrow_in:
            shape = mirror(shape)
        p.shape(moved(shape, -1, 0) if arrow_in else moved(shape, 1, 0), GREEN, width=1.2)


def plug(p, colour=GREY, out=False):
    """An input (a plug going into a socket) or an output (a lamp)."""
    if out:
        p.shape(union(circle(16, 13, 9), rect(12, 18, 20, 24)), colour)
        p.shape(rect(12, 24, 20, 29, 1), DARK)
    else:
        p.shape(rect(5, 12, 27, 28, 2), colour)
        p.paint(union(rect(11, 4, 14, 18, 1), rect(18, 4, 21, 18, 1)), INK)


def flame(p):
    p.shape(poly([(16, 2), (24, 13), (25, 21), (21, 28), (11, 28), (7, 21), (9, 14), (12, 17)]), ORANGE)
    p.paint(poly([(16, 13), (20, 20), (19, 26), (13, 26), (12, 21)]), AMBER)


def thermometer(p):
    p.shape(union(rect(12.5, 3, 19.5, 22, 3.5), circle(16, 24.5, 5.5)), WHITE)
    p.paint(union(rect(14.6, 10, 17.4, 23), circle(16, 24.5, 3.6)), RED)
    for y in (7, 11, 15, 19):
        p.paint(seg(20.5, y, 23.5, y, 0.6), INK)


def waves(p, colour=BLUE):
    p.shape(circle(9, 22, 3), colour)
    for r in (8, 13, 18):
        p.shape(sector(9, 22, r, 0, 90, 1.2), colour, width=0.8)


def zone(p, colour=(0.95, 0.55, 0.5)):
    p.shape(poly([(4, 8), (16, 3), (28, 10), (25, 27), (8, 28)]), colour)
    for x, y in ((4, 8), (16, 3), (28, 10), (25, 27), (8, 28)):
        p.shape(box(x, y, 1.8, 1.8), WHITE, width=0.8)


def eye(p, colour=WHITE):
    p.shape(both(circle(16, 28, 18), circle(16, 4, 18)), colour)
    p.shape(circle(16, 16, 5.5), BLUE)
    p.paint(circle(16, 16, 2.4), INK)


def pos(p):
    p.shape(rect(4, 15, 28, 28, 2), GREY)
    p.shape(rect(8, 4, 24, 14, 1), DARK)
    p.paint(rect(10, 6, 22, 12), (0.6, 0.95, 0.6))
    for x in (8, 14, 20):
        p.paint(rect(x, 18, x + 4, 20.5), WHITE)
        p.paint(rect(x, 23, x + 4, 25.5), WHITE)


def plate(p):
    p.shape(rect(2, 9, 30, 23, 2), WHITE)
    for i, x in enumerate((5, 9, 13, 18, 22, 26)):
        p.paint(rect(x, 12, x + 2, 20), INK if i != 2 else BLUE)


def keyboard(p):
    p.shape(rect(2, 9, 30, 24, 2), GREY)
    for y in (12, 16):
        for x in range(5, 27, 4):
            p.paint(rect(x, y, x + 2.6, y + 2.6), WHITE)
    p.paint(rect(9, 20, 23, 22), WHITE)


def funnel(p):
    p.shape(poly([(3, 5), (29, 5), (19, 17), (19, 28), (13, 24), (13, 17)]), SKY)


def lightning(p, colour=AMBER):
    p.shape(poly([(19, 2), (7, 18), (15, 18), (12, 30), (25, 13), (17, 13)]), colour)


def globe(p):
    p.shape(circle(16, 16, 13), SKY)
    p.paint(ring(circle_e(16, 16, 5.5, 13), 0.6), INK)
    p.paint(union(rect(3, 15.4, 29, 16.6), rect(15.4, 3, 16.6, 29)), INK)


def envelope(p):
    p.shape(rect(3, 7, 29, 25, 1.5), WHITE)
    p.paint(union(seg(4, 8, 16, 18, 0.8), seg(16, 18, 28, 8, 0.8)), INK)


def chart(p):
    p.shape(rect(3, 3, 29, 29, 2), WHITE)
    for x, h, c in ((7, 10, BLUE), (13, 16, GREEN), (19, 7, RED), (25, 20, AMBER)):
        p.paint(rect(x - 2.2, 26 - h, x + 2.2, 26), c)


def barcode(p):
    p.shape(rect(3, 6, 29, 26, 1), WHITE)
    x = 6.0
    for w in (1, 2, 1, 1, 3, 1, 2, 1, 1, 2, 1, 3):
        p.paint(rect(x, 9, x + w * 0.8, 23), INK)
        x += w * 0.8 + 1.0


def pointer(p):
    p.shape(poly([(8, 3), (8, 26), (13, 21), (17, 29), (21, 27), (17, 19.5), (24, 19.5)]), WHITE)


def power(p, colour=RED):
    p.shape(sector(16, 17, 10, 120, 420, 2.2), colour)
    p.shape(rect(14, 3, 18, 16, 2), colour)


def bug(p):
    p.paint(union(*[seg(16, 17, 16 + dx, 17 + dy, 1) for dx, dy in ((-12, -6), (12, -6), (-12, 2), (12, 2), (-11, 10), (11, 10))]), INK)
    p.shape(circle_e(16, 18, 7, 10), RED)
    p.shape(circle(16, 8, 4.5), INK)


def floppy(p, colour=BLUE):
    p.shape(poly([(4, 4), (24, 4), (28, 8), (28, 28), (4, 28)]), colour)
    p.paint(rect(9, 4.5, 21, 12), WHITE)
    p.paint(rect(8, 17, 24, 27.5, 1), WHITE)


def clipboard(p):
    p.shape(rect(5, 5, 27, 29, 2), BROWN)
    p.paint(rect(8, 9, 24, 26), PAPER)
    p.shape(rect(11, 3, 21, 8, 1.5), GREY)


def scissors(p):
    p.shape(union(seg(9, 4, 21, 20, 1.6), seg(23, 4, 11, 20, 1.6)), GREY)
    p.shape(ring(circle(9, 24, 4), 1.3), RED, width=0.8)
    p.shape(ring(circle(23, 24, 4), 1.3), RED, width=0.8)


def chain(p):
    p.shape(turned(ring(box(11, 16, 7, 3.5, 3.5), 1.3), -35), GREY)
    p.shape(turned(ring(box(21, 16, 7, 3.5, 3.5), 1.3), -35), GREY)


def package(p):
    p.shape(poly([(16, 3), (29, 9), (29, 23), (16, 29), (3, 23), (3, 9)]), BROWN)
    p.paint(union(seg(3.5, 9.3, 16, 15, 0.6), seg(16, 15, 28.5, 9.3, 0.6), seg(16, 15, 16, 28.5, 0.6)), INK)


def cube(p, colour=SKY):
    p.shape(poly([(16, 3), (28, 9), (28, 23), (16, 29), (4, 23), (4, 9)]), colour)
    p.paint(poly([(16, 15.5), (27.5, 9.6), (27.5, 22.7), (16, 28.4)]), BLUE, 0.6)
    p.paint(union(seg(4.5, 9.3, 16, 15, 0.6), seg(16, 15, 27.5, 9.3, 0.6), seg(16, 15, 16, 28.5, 0.6)), INK)


def house(p):
    p.shape(poly([(16, 3), (30, 16), (26, 16), (26, 29), (6, 29), (6, 16), (2, 16)]), WHITE)
    p.paint(rect(13, 19, 19, 29), BROWN)


def bars(p):
    p.paint(union(rect(4, 6, 28, 10, 1.5), rect(4, 14, 28, 18, 1.5), rect(4, 22, 28, 26, 1.5)), INK)


def push_pin(p, colour=RED):
    p.shape(turned(union(rect(11, 4, 21, 7, 1), rect(13, 6, 19, 15), poly([(8, 15), (24, 15), (24, 18), (8, 18)])), 30), colour)
    p.shape(turned(rect(15.2, 18, 16.8, 29), 30), GREY, width=0.6)


def gauge(p, needle_degrees):
    p.shape(cut(circle(16, 20, 13), rect(0, 22, 32, 32)), WHITE)
    a = math.radians(needle_degrees)
    p.paint(seg(16, 20, 16 + 10 * math.cos(a), 20 - 10 * math.sin(a), 1.4), RED)
    p.paint(circle(16, 20, 2.2), INK)


def aperture(p, opening):
    p.shape(circle(16, 16, 13), DARK)
    p.paint(circle(16, 16, opening), SKY)
    for i in range(6):
        p.paint(turned(seg(16 + opening, 16, 16 + opening * 0.3, 29, 0.6), 60 * i), INK)


def tab_shape():
    return union(poly([(3, 12), (5, 6), (15, 6), (17, 12)]), rect(3, 11, 29, 27, 1.5))


def satellite(p):
    p.shape(both(circle(12, 20, 12), lambda x, y: (x - y) + 4), WHITE)
    p.paint(seg(12, 20, 22, 10, 1), INK)
    p.shape(circle(23, 9, 2.2), RED)
    p.shape(rect(6, 26, 18, 29, 1), DARK)


def ship(p):
    p.shape(poly([(3, 19), (29, 19), (25, 27), (7, 27)]), DARK)
    p.shape(rect(9, 11, 21, 19, 1), WHITE)
    p.shape(rect(17, 5, 20, 11), RED)


def heat(p):
    for r, c in ((13, (0.3, 0.5, 0.95)), (10, GREEN), (7, AMBER), (4, RED)):
        p.paint(circle(16, 16, r), c)
    p.paint(ring(circle(16, 16, 13), 0.5), INK)


def tally(p):
    p.shape(rect(3, 8, 29, 24, 2), (0.12, 0.12, 0.12))
    for x in (7, 13, 19, 25):
        p.paint(union(rect(x - 2, 11, x + 2, 12.2), rect(x - 2, 19.8, x + 2, 21), rect(x + 0.8, 11, x + 2, 21)), (0.4, 1.0, 0.4))


def connector(p):
    p.shape(poly([(3, 9), (29, 9), (26, 23), (6, 23)]), GREY)
    for x in (8, 12, 16, 20, 24):
        p.paint(circle(x, 13.5, 1.2), INK)
    for x in (10, 14, 18, 22):
        p.paint(circle(x, 18, 1.2), INK)


def film(p):
    p.shape(rect(3, 6, 29, 26, 1.5), INK)
    p.paint(rect(7, 9, 25, 23, 1), SKY)
    for y in (7.5, 23):
        for x in (4, 26):
            p.paint(rect(x, y, x + 2, y + 1.5), WHITE)


def power_dot(p, colour):
    p.shape(circle(16, 16, 11), colour)
    p.paint(circle(12.5, 12.5, 3.5), WHITE, 0.5)


def crossed_circle(p, colour=GREY):
    p.shape(cut(circle(16, 16, 13), circle(16, 16, 9.5)), colour)
    p.shape(turned(box(16, 16, 11, 1.8), 45), colour, line=None)


def toolbox(p):
    p.shape(rect(3, 11, 29, 28, 2), RED)
    p.shape(ring(rect(11, 5, 21, 12, 2), 1.2), DARK)
    p.paint(rect(3.5, 17, 28.5, 18.5), INK)


def hex_stop(p):
    p.shape(octagon_shape(13), RED)
    p.paint(cross_shape(16, 16, 6.5, 1.8), WHITE)


def triangles(p, count, back, colour=GREEN):
    w = 20.0 / count
    shape = union(*[poly([(6 + i * w * 0.9, 6), (6 + i * w * 0.9 + w + 2, 16), (6 + i * w * 0.9, 26)])
                    for i in range(count)])
    p.shape(mirror(shape) if back else shape, colour)


def panel_arrow(p, degrees):
    p.shape(turned(poly([(6, 20), (16, 10), (26, 20)]), degrees), DARK)


def extend(p):
    p.shape(union(poly([(2, 16), (10, 9), (10, 23)]), poly([(30, 16), (22, 9), (22, 23)]), rect(9, 14, 23, 18)), BLUE)


def window_controls(p, kind):
    if kind == "minimize":
        p.shape(rect(7, 21, 25, 25, 1), WHITE)
    elif kind == "restore":
        p.shape(ring(rect(11, 6, 26, 18), 1.2), WHITE)
        p.shape(rect(5, 12, 21, 27), WHITE)
    else:
        p.shape(cross_shape(16, 16, 10, 2.2), WHITE, width=1.2)


def text_lines(p):
    p.paint(union(rect(5, 6, 27, 9), rect(5, 12, 22, 15), rect(5, 18, 27, 21), rect(5, 24, 18, 27)), INK)


def window_top(p):
    window(p)
    p.shape(arrow_shape(0, 7, 2, 5), GREEN, width=1.0)


def ptz_dome(p):
    p.shape(rect(4, 4, 28, 9, 1), GREY)
    p.shape(both(circle(16, 9, 11), lambda x, y: 9 - y), (0.25, 0.28, 0.35))
    p.paint(circle(16, 14, 3.2), SKY)
    for deg in (90, 270):
        p.shape(turned(poly([(16, 21), (20, 25.5), (12, 25.5)]), deg, 16, 16), WHITE, width=0.8)
    p.shape(poly([(16, 30), (20, 25.5), (12, 25.5)]), WHITE, width=0.8)


def crosshair(p, colour=WHITE):
    p.shape(ring(circle(16, 16, 10), 1.6), colour)
    p.shape(union(rect(14.8, 1.5, 17.2, 10), rect(14.8, 22, 17.2, 30.5), rect(1.5, 14.8, 10, 17.2), rect(22, 14.8, 30.5, 17.2)), colour)
    p.shape(circle(16, 16, 1.8), RED)


def magnifier(p, sign=None, colour=WHITE):
    p.shape(turned(rect(17, 20.5, 30, 25.5, 2), -45, 24, 23), DARK)
    p.shape(ring(circle(13, 13, 9), 1.8), DARK)
    p.paint(circle(13, 13, 7.2), colour, 0.85)
    if sign == "+":
        p.paint(plus_shape(13, 13, 5, 1.5), INK)
    elif sign == "-":
        p.paint(minus_shape(13, 13, 5, 1.5), INK)


def with_badge(draw, kind):
    def d(p):
        draw(p)
        badge(p, kind)
    return d


def small(draw, f=0.7, cx=12, cy=12):
    """The symbol shrunk towards the top left, to leave room for a badge."""
    def d(p):
        p.views.append((f, cx, cy))
        draw(p)
        p.views.pop()
    return d


def sign(colour, mark):
    return lambda p: round_sign(p, colour, mark)


OK_SIGN = sign(GREEN, union(seg(9.5, 16.5, 14, 21, 2), seg(14, 21, 22.5, 11, 2)))
ERROR_SIGN = sign(RED, cross_shape(16, 16, 6.5, 2))
INFO_SIGN = sign(BLUE, info_mark())
QUESTION_SIGN = sign(BLUE, question_mark())
NO_SIGN = lambda p: crossed_circle(p, RED)
WARNING = lambda p: warning_sign(p)
CAMERA = video
AUDIO = lambda p: speaker(p)
PRESET = lambda p: (ptz_dome(p), badge(p, "go"))

# Pictures of the icon service (32 x 32) and of the buttons, labels and layers that load them
# by resource path; names as the GUI asks for them.
ICONS = {
    # Status overlays, drawn scaled into the corner of another icon
    "overlay_notavailable": NO_SIGN,
    "overlay_ok": OK_SIGN,
    "overlay_warning": WARNING,
    "error": ERROR_SIGN,
    "overlay_connecting": lambda p: circular_arrows(p, AMBER),
    "overlay_sound": lambda p: speaker(p, 2, AMBER),
    "overlay_motion": lambda p: waves(p, RED),
    "overlay_administrator": lambda p: key(p),
    # Objects of the servers
    "video": CAMERA,
    "camera": CAMERA,
    "cctv_camera": cctv,
    "videoPlayback": with_badge(small(video), "go"),
    "edge_recording": with_badge(small(video), "go"),
    "audio": AUDIO,
    "audio_mic": lambda p: microphone(p),
    "audioback": lambda p: (microphone(p, BLUE), badge(p, "go")),
    "input": lambda p: plug(p, GREY),
    "input_fire": flame,
    "input_thermometer": thermometer,
    "input_clock": lambda p: (clock(p), badge(p, "go")),
    "input_hdd": hdd,
    "input_gauge": lambda p: gauge(p, 40),
    "output": lambda p: plug(p, AMBER, out=True),
    "on_output": lambda p: plug(p, AMBER, out=True),
    "off_output": lambda p: plug(p, GREY, out=True),
    "output_check_box": lambda p: (p.shape(rect(4, 4, 28, 28, 3), WHITE), p.paint(check_shape(), GREEN)),
    "serial": connector,
    "pos": pos,
    "door": door,
    "door_in": lambda p: door(p, BROWN, True),
    "door_out": lambda p: door(p, BROWN, False),
    # The door states over video and in the door list: door, last access and alarm, by colour.
    "door_green": lambda p: door(p, GREEN),
    "door_red": lambda p: door(p, RED),
    "door_yellow": lambda p: door(p, AMBER),
    "door_gray": lambda p: door(p, GREY),
    "key": lambda p: key(p),
    "key_gray": lambda p: key(p, GREY),
    "key_green": lambda p: key(p, GREEN),
    "key_yellow": lambda p: key(p, AMBER),
    "key_red": lambda p: key(p, RED),
    "bell_gray": lambda p: bell(p, GREY),
    "bell_red": lambda p: bell(p, RED),
    "entrance": lambda p: door(p, GREEN, True),
    "sensor": lambda p: waves(p, BLUE),
    "motion": lambda p: waves(p, RED),
    "zone": zone,
    "lpr": plate,
    "vca": eye,
    "fisheye": lambda p: (p.shape(circle(16, 16, 13), DARK), p.paint(circle(16, 16, 9), SKY), p.paint(circle(16, 16, 4), BLUE)),
    "heatmap": heat,
    "counter": tally,
    "kols": lambda p: server(p, GREY, GREEN),
    "server": lambda p: server(p, GREY, GREEN),
    "central": lambda p: server(p, BLUE, AMBER),
    "hux": lambda p: monitor(p, BLUE),
    "item": cube,
    "object": cube,
    "group": lambda p: folder(p, SKY),
    "dvr": lambda p: server(p, DARK, GREEN),
    "satel": satellite,
    "ship": ship,
    "controller": lambda p: (p.shape(rect(3, 6, 29, 26, 2), GREY), [p.paint(circle(x, 16, 2.2), c) for x, c in ((9, GREEN), (16, AMBER), (23, RED))]),
    "user": person,
    "person": person,
    "user_group": lambda p: (person(p, SKY, 21, 14, 0.75), person(p, BLUE, 12, 18, 0.85)),
    "user_add": with_badge(small(person), "add"),
    "user_unknown": lambda p: (person(p, GREY), p.paint(scaled(question_mark(), 0.45, 16, 10), WHITE)),
    "administrator": lambda p: (person(p, BLUE), badge(p, "ok")),
    "emap": emap,
    "location": lambda p: pin_mark(p, RED),
    "bookmark_location": lambda p: pin_mark(p, BLUE),
    "bookmark_location_private": lambda p: (pin_mark(p, PURPLE), badge(p, "stop")),
    "window": window,
    "windows": lambda p: (p.shape(rect(9, 3, 29, 19, 2), WHITE), p.paint(rect(10, 4, 28, 8), SKY), p.shape(rect(3, 11, 23, 28, 2), WHITE), p.paint(rect(4, 12, 22, 16), BLUE)),
    "window_top": window_top,
    "monitor": monitor,
    "video_wall": lambda p: grid(p, FOUR),
    "layout": lambda p: grid(p, [(4, 5, 20, 27), (20, 5, 28, 16), (20, 16, 28, 27)]),
    "grid_four": lambda p: grid(p, FOUR),
    "grid_one": lambda p: grid(p, ONE),
    "tab": lambda p: p.shape(tab_shape(), SKY),
    "tab_add": with_badge(lambda p: p.shape(tab_shape(), SKY), "add"),
    "live": lambda p: (video(p), badge(p, "stop")),
    "archive": film,
    # PTZ
    "ptz": ptz_dome,
    "up": arrow(0),
    "down": arrow(180),
    "left": arrow(270),
    "right": arrow(90),
    "up_left": arrow(315),
    "up_right": arrow(45),
    "down_left": arrow(225),
    "down_right": arrow(135),
    "zoom": magnifier,
    "default": pointer,
    "zoom_in": lambda p: magnifier(p, "+"),
    "zoom_out": lambda p: magnifier(p, "-"),
    "iris_open": lambda p: aperture(p, 8),
    "iris_close": lambda p: aperture(p, 3.5),
    "focus_near": lambda p: (p.shape(ring(circle(16, 16, 11), 1.5), DARK), p.shape(circle(16, 16, 5), BLUE)),
    "focus_far": lambda p: (p.shape(ring(circle(16, 16, 11), 1.5), DARK), p.shape(circle(16, 16, 2), BLUE)),
    "autopan": lambda p: (p.shape(sector(16, 16, 11, 100, 420, 1.8), BLUE), p.shape(poly([(5.5, 7.5), (14, 7), (10, 14)]), BLUE, width=0.8)),
    "home": house,
    "speed_slow": lambda p: gauge(p, 150),
    "speed_normal": lambda p: gauge(p, 90),
    "speed_fast": lambda p: gauge(p, 30),
    "preset_recall": PRESET,
    "PtzPreset": PRESET,
    "preset_save": lambda p: (ptz_dome(p), badge(p, "save")),
    "ptz_cmd": lambda p: (ptz_dome(p), badge(p, "ok")),
    # Playback
    "play": lambda p: triangles(p, 1, False),
    "play_forw": lambda p: triangles(p, 1, False),
    "play_back": lambda p: triangles(p, 1, True),
    "play_fast_forw": lambda p: triangles(p, 2, False),
    "play_fast_back": lambda p: triangles(p, 2, True),
    "step_forward": lambda p: p.shape(union(poly([(6, 7), (20, 16), (6, 25)]), rect(21, 7, 25, 25)), GREEN),
    "step_back": lambda p: p.shape(mirror(union(poly([(6, 7), (20, 16), (6, 25)]), rect(21, 7, 25, 25))), GREEN),
    "stop": lambda p: p.shape(rect(7, 7, 25, 25, 2), RED),
    "record_media": lambda p: (p.shape(circle(16, 16, 11), RED), p.paint(circle(12.5, 12.5, 3.5), WHITE, 0.5)),
    "export_avi": lambda p: (film(p), badge(p, "go")),
    "day": lambda p: calendar(p, True),
    "calendar": calendar,
    "go_to": lambda p: (clock(p), badge(p, "go")),
    "time": clock,
    "history": lambda p: (clock(p, SKY), badge(p, "go")),
    "time_table": lambda p: (calendar(p), badge(p, "ok")),
    "bookmark": ribbon,
    "bookmark_add": with_badge(small(ribbon), "add"),
    "bookmark_edit": with_badge(small(ribbon), "edit"),
    "bookmark_delete": with_badge(small(ribbon), "remove"),
    "extend": extend,
    "panel_resize_left": lambda p: panel_arrow(p, 270),
    "panel_resize_right": lambda p: panel_arrow(p, 90),
    "panel_resize_up": lambda p: panel_arrow(p, 0),
    "panel_resize_down": lambda p: panel_arrow(p, 180),
    "play_music": note,
    "snapshot": snapshot,
    # Commands and tools
    "close": lambda p: p.shape(cross_shape(16, 16, 10, 2.6), RED, width=1.2),
    "cancel": lambda p: p.shape(cross_shape(16, 16, 10, 2.6), RED, width=1.2),
    "minimize": lambda p: window_controls(p, "minimize"),
    "restore": lambda p: window_controls(p, "restore"),
    "button_delete": ERROR_SIGN,
    "apply": lambda p: p.shape(check_shape(), GREEN, width=1.2),
    "ok": OK_SIGN,
    "yes": OK_SIGN,
    "yes_off": lambda p: p.shape(check_shape(), GREY, width=1.2),
    "confirm": OK_SIGN,
    "no": NO_SIGN,
    "no_off": lambda p: crossed_circle(p, GREY),
    "ignore": lambda p: crossed_circle(p, GREY),
    "critical": lambda p: hex_stop(p),
    "warning": WARNING,
    "info": INFO_SIGN,
    "help": QUESTION_SIGN,
    "question": QUESTION_SIGN,
    "circle_green": lambda p: power_dot(p, GREEN),
    "circle_red": lambda p: power_dot(p, RED),
    "circle_yellow": lambda p: power_dot(p, AMBER),
    "circle_gray": lambda p: power_dot(p, GREY),
    "add": lambda p: p.shape(plus_shape(), GREEN, width=1.2),
    "minus": lambda p: p.shape(minus_shape(), RED, width=1.2),
    "delete": lambda p: p.shape(cross_shape(16, 16, 10, 2.6), RED, width=1.2),
    "edit": lambda p: (p.shape(turned(union(rect(13, 3, 19, 24), poly([(13, 24), (19, 24), (16, 30)])), 45), AMBER), p.paint(turned(rect(13, 3, 19, 7), 45), RED)),
    "config": gear,
    "general": gear,
    "tools": lambda p: (gear(p, GREY, 13, 13, 0.7), gear(p, DARK, 22, 22, 0.55)),
    "database_config": lambda p: (cylinder(p), gear(p, DARK, 24, 24, 0.45)),
    "database": cylinder,
    "database_events": lambda p: (cylinder(p), badge(p, "ok")),
    "hdd": hdd,
    "backup": lambda p: (hdd(p), badge(p, "save")),
    "sync": circular_arrows,
    "browser_refresh": circular_arrows,
    "browser_stop": hex_stop,
    "back": lambda p: p.shape(arrow_shape(270), GREEN, width=1.2),
    "forward": lambda p: p.shape(arrow_shape(90), GREEN, width=1.2),
    "right_arrow": lambda p: p.shape(arrow_shape(90), BLUE, width=1.2),
    "undo": lambda p: curved_arrow(p, True),
    "redo": lambda p: curved_arrow(p, False),
    "favorites": star,
    "icon": lambda p: (p.shape(rect(4, 4, 28, 28, 3), WHITE), p.paint(star_shape(16, 15, 9, 4), AMBER)),
    "folder": folder,
    "browse": lambda p: (folder(p), badge(p, "go")),
    "file": document,
    "data_add": with_badge(small(cylinder), "add"),
    "item_add": with_badge(small(cube), "add"),
    "save": floppy,
    "copy": lambda p: (moved_draw(p, document, -3, -2), moved_draw(p, document, 3, 2)),
    "cut": scissors,
    "paste": clipboard,
    "select_all": lambda p: (p.shape(ring(rect(4, 4, 28, 28), 1), BLUE, line=None), text_lines(p)),
    "find": magnifier,
    "search": magnifier,
    "replace": lambda p: (magnifier(p), badge(p, "go")),
    "filter": funnel,
    "action": lightning,
    "run": lambda p: triangles(p, 1, False),
    "task": lambda p: (clipboard(p), p.paint(scaled(check_shape(), 0.6, 16, 18), GREEN)),
    "scheduler": lambda p: (calendar(p), badge(p, "go")),
    "script": lambda p: document(p),
    "script_manager": lambda p: (document(p), gear(p, DARK, 24, 24, 0.45)),
    "script_save": lambda p: (document(p), badge(p, "save")),
    "script_go": lambda p: (document(p), badge(p, "go")),
    "debug_go": bug,
    "log": document,
    "reports": chart,
    "message": envelope,
    "keyboard": keyboard,
    "menu": bars,
    "pin_up": push_pin,
    "on_pin_up": lambda p: push_pin(p, RED),
    "off_pin_up": lambda p: turned_draw(p, lambda q: push_pin(q, GREY), 45),
    "dock": push_pin,
    "locked": lock,
    "password": key,
    "access": key,
    "web": globe,
    "html": globe,
    "network": globe,
    "link": chain,
    "packages": package,
    "toolbox": toolbox,
    "toolbar": lambda p: (p.shape(rect(3, 10, 29, 22, 2), GREY), [p.paint(rect(x, 13, x + 5, 19, 1), WHITE) for x in (6, 13.5, 21)]),
    "view": window,
    "text": text_lines,
    "pointer": pointer,
    "barcode": barcode,
    "exit": lambda p: (door(p, GREY), p.shape(arrow_shape(90, 8, 2, 5), GREEN, width=1.0)),
    "button_shutdown": power,
    "disconnect": lambda p: (p.shape(turned(union(rect(4, 13, 12, 19, 1), rect(12, 14.5, 15, 17.5)), -45), GREY), p.shape(turned(union(rect(20, 13, 28, 19, 1), rect(17, 14.5, 20, 17.5)), -45), GREY), p.paint(union(seg(5, 27, 10, 22, 0.8), seg(27, 5, 22, 10, 0.8)), RED)),
    "alarm": bell,
    "empty": lambda p: None,
    # Labels of HTML texts, drawn small
    "warning_small": WARNING,
    "error_small": ERROR_SIGN,
    "addressbar_show": lambda p: (p.shape(rect(2, 10, 30, 22, 2), WHITE), p.paint(rect(5, 15, 20, 17), GREY)),
}

# The PTZ layer's pictures over the video: the markers at 48 x 48, the others at the icon size.
LAYER = {
    "ptz_click": (48, crosshair),
    "ptz_zoom_in": (48, lambda p: magnifier(p, "+")),
    "ptz_zoom_out": (48, lambda p: magnifier(p, "-")),
    "ptz_arrow": (48, lambda p: p.shape(arrow_shape(0, 12, 3, 8), WHITE, width=1.6)),
    "item_add": (96, ICONS["item_add"]),
    # The analytics zones' counting and direction indicators turn this one picture.
    "arrow": (64, lambda p: p.shape(arrow_shape(0), GREY, width=1.2)),
}

SMALL = {"warning_small": 16, "error_small": 16}

# Branding pictures (the start page's logo and demo tile, the main header's logo, the About box and
# its action, the application icon, the splash screens); the dealer's own files replace them.
# Name: (width, height, colour, word, lens, rounded). A splash screen fills its whole rectangle.
BRAND = (0.16, 0.35, 0.59)
SERVER_BRAND = (0.45, 0.29, 0.19)
DEALER = {
    "dealer/logo_header": (160, 40, BRAND, "HUX", True, True),
    "dealer/logo": (160, 120, BRAND, "HUX", True, True),
    "dealer/logo_demo": (96, 96, (0.30, 0.50, 0.27), "DEMO", True, True),
    "dealer/app_icon_client_large": (64, 64, BRAND, "", True, True),
    "dealer/dealer_bitmap": (64, 64, BRAND, "", True, True),
    "dealer/splash_screen_client": (480, 270, BRAND, "HUX", True, False),
    "dealer/splash_screen_server": (480, 270, SERVER_BRAND, "VANTOR", True, False),
}

# The picture of a video area without a camera (the video display draws it scaled into the area and
# fills the rest with its colour, read two pixels in): a muted surveillance camera on a flat
# background, the same edge to edge (the light one keeps the grey of the earlier plate, 220, which
# the player's road finds its grid by). Name: (background, body, parts, outline, light).
EMPTY_AREA = (220 / 255, 220 / 255, 220 / 255)
CAMERA_PLATES = {
    "dealer/camera_bitmap_client_light": (EMPTY_AREA, (0.76, 0.77, 0.79), (0.66, 0.67, 0.70),
                                          (0.55, 0.56, 0.60), BRAND),
    "dealer/camera_bitmap_client_dark": ((0.16, 0.16, 0.17), (0.30, 0.31, 0.33), (0.24, 0.25, 0.27),
                                         (0.40, 0.41, 0.44), BRAND),
    "dealer/camera_bitmap_server_light": (EMPTY_AREA, (0.76, 0.77, 0.79), (0.66, 0.67, 0.70),
                                          (0.55, 0.56, 0.60), SERVER_BRAND),
    "dealer/camera_bitmap_server_dark": ((0.16, 0.16, 0.17), (0.30, 0.31, 0.33), (0.24, 0.25, 0.27),
                                         (0.40, 0.41, 0.44), SERVER_BRAND),
}
CAMERA_PLATE_SIZE = (384, 288)

# Capital letters as strokes in a unit box (x to the right, y down).
STROKES = {
    "H": [[(0, 0), (0, 1)], [(1, 0), (1, 1)], [(0, 0.5), (1, 0.5)]],
    "U": [[(0, 0), (0, 0.68), (0.15, 0.92), (0.5, 1), (0.85, 0.92), (1, 0.68), (1, 0)]],
    "X": [[(0, 0), (1, 1)], [(1, 0), (0, 1)]],
    "D": [[(0, 0), (0, 1), (0.5, 1), (0.85, 0.85), (1, 0.5), (0.85, 0.15), (0.5, 0), (0, 0)]],
    "E": [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    "M": [[(0, 1), (0, 0), (0.5, 0.6), (1, 0), (1, 1)]],
    "O": [[(0.5 + 0.5 * math.sin(a * math.pi / 8), 0.5 - 0.5 * math.cos(a * math.pi / 8)) for a in range(17)]],
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.62), (0.78, 0.62)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 1)]],
    "R": [[(0, 1), (0, 0), (0.65, 0), (0.9, 0.1), (1, 0.27), (0.9, 0.44), (0.65, 0.54), (0, 0.54)],
          [(0.5, 0.54), (1, 1)]],
}


def word_shape(word, x0, y0, height, stroke):
    """The word in white strokes, letters 0.7 of the height wide, from (x0, y0)."""
    width = 0.7 * height
    parts = []
    for i, letter in enumerate(word):
        lx = x0 + i * (width + 0.45 * height)
        for line in STROKES[letter]:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                parts.append(seg(lx + ax * width, y0 + ay * height, lx + bx * width, y0 + by * height, stroke))
    return union(*parts)


def word_width(word, height):
    return len(word) * 0.7 * height + max(0, len(word) - 1) * 0.45 * height


def render(path, width, height, layers):
    """Writes the layers (shape in pixel units, colour), the first at the bottom."""
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            r_, g_, b_, a_ = 0.0, 0.0, 0.0, 0.0
            for shape, c in layers:
                a = max(0.0, min(1.0, 0.5 - shape(x + 0.5, y + 0.5)))
                if a <= 0.0:
                    continue
                out = a + a_ * (1 - a)
                r_, g_, b_ = [(c[k] * a + v * a_ * (1 - a)) / out for k, v in enumerate((r_, g_, b_))]
                a_ = out
            row.append((r_, g_, b_, a_))
        pixels.append(row)
    write_png(path, width, height, pixels)


class Layers:
    """Records what a symbol draws (the Picture's paint and shape) in its 32-unit square."""

    def __init__(self):
        self.list = []

    def paint(self, shape, colour, alpha=1.0):
        self.list.append((shape, colour))

    def shape(self, shape, colour, line=INK, width=1.0):
        if line is not None:
            self.paint(lambda x, y, s=shape: s(x, y) - width, line)
        self.paint(shape, colour)


def placed(layers, x0, y0, scale):
    """The 32-unit layers at (x0, y0) in pixels, scale pixels a unit."""
    return [(lambda x, y, s=shape: s((x - x0) / scale, (y - y0) / scale) * scale, c) for shape, c in layers.list]


def camera_plate(path, width, height, back, body, parts, line, light):
    """The background of a video area without a camera."""
    symbol = Layers()
    cctv(symbol, body, parts, light, line)
    scale = height * 0.42 / 32
    layers = [(rect(-1, -1, width + 1, height + 1), back)]
    layers += placed(symbol, (width - 32 * scale) / 2, (height - 32 * scale) / 2, scale)
    render(path, width, height, layers)


def brand(path, width, height, colour, word, lens, rounded=True):
    """A plate in the dealer's colour with a camera lens and the word in white: rounded with a pixel
    around it, or filling the whole rectangle."""
    if rounded:
        layers = [(box(width / 2, height / 2, width / 2 - 1, height / 2 - 1, min(width, height) / 6), colour)]
    else:
        layers = [(rect(-1, -1, width + 1, height + 1), colour)]
    wide = width >= 2 * height
    if wide:  # lens left of the word, both centred
        r = height * 0.32
        letters = height * 0.46
        total = 2 * r + (height * 0.3 + word_width(word, letters) if word else 0)
        cx = (width - total) / 2 + r
        cy = height / 2
        wx, wy = cx + r + height * 0.3, (height - letters) / 2
    else:  # lens above the word
        letters = height * 0.18 if word else 0
        r = height * (0.24 if word else 0.36)
        cx = width / 2
        cy = height * (0.38 if word else 0.5)
        wx, wy = (width - word_width(word, letters)) / 2, cy + r + height * 0.1
    if lens:
        layers += [(circle(cx, cy, r), WHITE), (circle(cx, cy, r * 0.72), INK), (circle(cx, cy, r * 0.42), BLUE),
                   (circle(cx - r * 0.2, cy - r * 0.2, r * 0.14), WHITE)]
    if word:
        layers.append((word_shape(word, wx, wy, letters, max(1.0, letters * 0.09)), WHITE))
    render(path, width, height, layers)


# Pictures the helpers of hux_utils load themselves; every other one goes with hux_base.
UTILS = {"warning_small", "error_small", "icon", "help", "warning", "close", "window", "question"}


def moved_draw(p, draw, dx, dy):
    p.views.append(("move", dx, dy))
    draw(p)
    p.views.pop()


def turned_draw(p, draw, degrees):
    p.views.append(("turn", degrees))
    draw(p)
    p.views.pop()


def qrc_add(qrc, entries):
    text = open(qrc).read()
    lines = ["        <file alias=\"icons/%s.png\">resources/icons/%s.png</file>\n" % (n, n)
             for n in sorted(entries) if "\"icons/%s.png\"" % n not in text]
    if lines:
        at = text.rindex("    </qresource>")
        text = text[:at] + "".join(lines) + text[at:]
        with open(qrc, "w") as out:
            out.write(text)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    redraw = "--all" in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    places = {lib: os.path.join(root, "src", lib) for lib in ("hux_base", "hux_utils")}
    listed = {lib: [] for lib in places}
    pictures = dict((n, (SMALL.get(n, 32), d)) for n, d in ICONS.items())
    pictures.update(LAYER)
    for name, (size, draw) in sorted(pictures.items()):
        lib = "hux_utils" if name in UTILS else "hux_base"
        other = "hux_base" if lib == "hux_utils" else "hux_utils"
        if os.path.exists(os.path.join(places[other], "resources", "icons", name + ".png")):
            continue  # an older picture of the other library already answers the name
        path = os.path.join(places[lib], "resources", "icons", name + ".png")
        listed[lib].append(name)
        if os.path.exists(path) and not redraw:
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        picture = Picture(size)
        draw(picture)
        write_png(path, size, size, picture.pixels)
    for name, (width, height, colour, word, lens, rounded) in DEALER.items():
        path = os.path.join(places["hux_base"], "resources", "icons", name + ".png")
        listed["hux_base"].append(name)
        if redraw or not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            brand(path, width, height, colour, word, lens, rounded)
    for name, tones in CAMERA_PLATES.items():
        path = os.path.join(places["hux_base"], "resources", "icons", name + ".png")
        listed["hux_base"].append(name)
        if redraw or not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            camera_plate(path, *CAMERA_PLATE_SIZE, *tones)
    for lib, names in listed.items():
        qrc_add(os.path.join(places[lib], lib + ".qrc"), names)


if __name__ == "__main__":
    main()
