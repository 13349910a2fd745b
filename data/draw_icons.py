#!/usr/bin/env python3
"""Draws the program's icons and database logos as SVG files.

Run from anywhere: writes data/icons/*.svg and data/logos/*.svg beside this
script. Every drawing is made of filled rects, circles and paths only: GTK
recolours symbolic icons by forcing the fill of exactly those elements, so
lines are drawn as filled outlines, never as strokes.

Style: a 16 px grid, lines 1.5 px wide with round ends, symbolic icons in
#2e3436; coloured icons use the palette below.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#2e3436"
W = 1.5  # line width

# Palette of the coloured icons.
BLUE = "#3b82f6"
BLUE_DARK = "#1d4ed8"
TEAL = "#0d9488"
PURPLE = "#8b5cf6"
ORANGE = "#f59e0b"
RED = "#ef4444"
GREEN = "#22c55e"
GREY = "#6b7280"
LIGHT_GREY = "#d1d5db"
YELLOW = "#facc15"
PINK = "#ec4899"
WHITE = "#ffffff"


def fmt(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---- primitives: each returns SVG element text ----------------------------

def rect(x, y, w, h, r=0, fill=INK, extra=""):
    rr = f' rx="{fmt(r)}"' if r else ""
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}"{rr} fill="{fill}"{extra}/>'


def circle(cx, cy, r, fill=INK):
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="{fill}"/>'


def path(d, fill=INK, evenodd=False):
    rule = ' fill-rule="evenodd"' if evenodd else ""
    return f'<path d="{d}" fill="{fill}"{rule}/>'


def poly_d(points, close=True):
    d = "M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in points)
    return d + (" Z" if close else "")


def rrect_d(x, y, w, h, r):
    """A rounded rectangle as a closed sub-path (clockwise)."""
    if r <= 0:
        return poly_d([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])
    r = min(r, w / 2, h / 2)
    return (f"M{fmt(x + r)} {fmt(y)} H{fmt(x + w - r)} A{fmt(r)} {fmt(r)} 0 0 1 {fmt(x + w)} {fmt(y + r)} "
            f"V{fmt(y + h - r)} A{fmt(r)} {fmt(r)} 0 0 1 {fmt(x + w - r)} {fmt(y + h)} "
            f"H{fmt(x + r)} A{fmt(r)} {fmt(r)} 0 0 1 {fmt(x)} {fmt(y + h - r)} "
            f"V{fmt(y + r)} A{fmt(r)} {fmt(r)} 0 0 1 {fmt(x + r)} {fmt(y)} Z")


def circle_d(cx, cy, r):
    return (f"M{fmt(cx - r)} {fmt(cy)} A{fmt(r)} {fmt(r)} 0 1 0 {fmt(cx + r)} {fmt(cy)} "
            f"A{fmt(r)} {fmt(r)} 0 1 0 {fmt(cx - r)} {fmt(cy)} Z")


def frame(x, y, w, h, r=1.5, t=W, fill=INK):
    """The outline of a rounded rectangle, `t` thick, inside the box."""
    return path(rrect_d(x, y, w, h, r) + " " + rrect_d(x + t, y + t, w - 2 * t, h - 2 * t, max(r - t, 0)),
                fill, evenodd=True)


def ring(cx, cy, r, t=W, fill=INK):
    return path(circle_d(cx, cy, r) + " " + circle_d(cx, cy, r - t), fill, evenodd=True)


def line(points, t=W, fill=INK, caps=True):
    """A polyline `t` wide with mitred joins and, optionally, round ends."""
    h = t / 2
    n = len(points)
    normals = []
    for i in range(n - 1):
        (x1, y1), (x2, y2) = points[i], points[i + 1]
        length = math.hypot(x2 - x1, y2 - y1)
        normals.append((-(y2 - y1) / length, (x2 - x1) / length))

    def offset(side):
        out = []
        for i in range(n):
            if i == 0:
                nx, ny = normals[0]
                out.append((points[0][0] + side * h * nx, points[0][1] + side * h * ny))
            elif i == n - 1:
                nx, ny = normals[-1]
                out.append((points[i][0] + side * h * nx, points[i][1] + side * h * ny))
            else:
                ax, ay = normals[i - 1]
                bx, by = normals[i]
                mx, my = ax + bx, ay + by
                ml = math.hypot(mx, my)
                if ml < 1e-6:
                    mx, my, scale = ax, ay, 1
                else:
                    mx, my = mx / ml, my / ml
                    scale = 1 / max(mx * ax + my * ay, 0.3)
                out.append((points[i][0] + side * h * scale * mx, points[i][1] + side * h * scale * my))
        return out

    left = offset(1)
    right = offset(-1)
    parts = [path(poly_d(left + right[::-1]), fill)]
    if caps:
        parts.append(circle(points[0][0], points[0][1], h, fill))
        parts.append(circle(points[-1][0], points[-1][1], h, fill))
    return "".join(parts)


def arc_points(cx, cy, r, start_deg, end_deg, steps=24):
    pts = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def arc(cx, cy, r, start_deg, end_deg, t=W, fill=INK, caps=True):
    return line(arc_points(cx, cy, r, start_deg, end_deg), t, fill, caps)


def triangle(points, fill=INK):
    return path(poly_d(points), fill)


def arrow_head(x, y, direction_deg, size=3.2, fill=INK):
    """A filled arrow head pointing along `direction_deg` with its tip at (x, y)."""
    a = math.radians(direction_deg)
    bx, by = x - size * math.cos(a), y - size * math.sin(a)
    nx, ny = -math.sin(a), math.cos(a)
    return triangle([(x, y), (bx + nx * size * 0.75, by + ny * size * 0.75),
                     (bx - nx * size * 0.75, by - ny * size * 0.75)], fill)


def svg(body, size=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">{body}</svg>\n')


# ---- shared glyphs (symbolic) ----------------------------------------------

def chevron(direction):
    pts = {"down": [(4, 6), (8, 10), (12, 6)], "up": [(4, 10), (8, 6), (12, 10)],
           "left": [(10, 4), (6, 8), (10, 12)], "right": [(6, 4), (10, 8), (6, 12)]}[direction]
    return line(pts)


def cross(c=8, s=4, t=W, fill=INK):
    return line([(c - s, c - s), (c + s, c + s)], t, fill) + line([(c + s, c - s), (c - s, c + s)], t, fill)


def plus(cx=8, cy=8, s=5, t=W, fill=INK):
    return line([(cx - s, cy), (cx + s, cy)], t, fill) + line([(cx, cy - s), (cx, cy + s)], t, fill)


def check(fill=INK, t=W):
    return line([(3, 8.5), (6.5, 12), (13, 4.5)], t, fill)


def database(x=3, y=1.5, w=10, h=13, fill=INK):
    """A cylinder outline with two bands."""
    cx = x + w / 2
    ry = 2
    top = path(f"M{fmt(x)} {fmt(y + ry)} A{fmt(w / 2)} {fmt(ry)} 0 1 0 {fmt(x + w)} {fmt(y + ry)} "
               f"A{fmt(w / 2)} {fmt(ry)} 0 1 0 {fmt(x)} {fmt(y + ry)} Z "
               f"M{fmt(x + W)} {fmt(y + ry)} A{fmt(w / 2 - W)} {fmt(ry - W / 1.5)} 0 1 0 {fmt(x + w - W)} {fmt(y + ry)} "
               f"A{fmt(w / 2 - W)} {fmt(ry - W / 1.5)} 0 1 0 {fmt(x + W)} {fmt(y + ry)} Z", fill, evenodd=True)
    sides = rect(x, y + ry, W, h - 2 * ry, fill=fill) + rect(x + w - W, y + ry, W, h - 2 * ry, fill=fill)
    bands = ""
    for by in (y + h / 2 + 0.5, y + h - ry + W):
        bands += path(f"M{fmt(x)} {fmt(by - W)} A{fmt(w / 2)} {fmt(ry)} 0 0 0 {fmt(x + w)} {fmt(by - W)} "
                      f"L{fmt(x + w)} {fmt(by)} A{fmt(w / 2)} {fmt(ry)} 0 0 1 {fmt(x)} {fmt(by)} Z", fill)
    return top + sides + bands


def bell():
    body = path("M8 1.5 C5.2 1.5 4 3.6 4 6 V9.2 L2.5 11.5 H13.5 L12 9.2 V6 C12 3.6 10.8 1.5 8 1.5 Z "
                "M8 3 C6.3 3 5.5 4.3 5.5 6 V9.7 L5 10 H11 L10.5 9.7 V6 C10.5 4.3 9.7 3 8 3 Z", evenodd=True)
    return body + path("M6.2 12.6 H9.8 A1.8 1.8 0 0 1 6.2 12.6 Z")


def eye(slash=False):
    outer = path("M8 3 C4.5 3 2 5.5 1 8 C2 10.5 4.5 13 8 13 C11.5 13 14 10.5 15 8 C14 5.5 11.5 3 8 3 Z "
                 "M8 4.5 C10.6 4.5 12.5 6.2 13.4 8 C12.5 9.8 10.6 11.5 8 11.5 C5.4 11.5 3.5 9.8 2.6 8 "
                 "C3.5 6.2 5.4 4.5 8 4.5 Z", evenodd=True)
    body = outer + circle(8, 8, 2.2)
    if slash:
        body += line([(2.5, 13.5), (13.5, 2.5)])
    return body


def gear(cx=8, cy=8):
    teeth = ""
    for i in range(8):
        a = i * 45
        teeth += path(_rot_rect_d(cx, cy, 6.6, a, 2.4, 2.6))
    return teeth + ring(cx, cy, 5, 2.2)


def _rot_rect_d(cx, cy, dist, angle_deg, w, h):
    """A w x h rectangle centred `dist` from the centre along the angle."""
    a = math.radians(angle_deg)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    mx, my = cx + ux * (dist - h / 2), cy + uy * (dist - h / 2)
    pts = [(mx + vx * w / 2, my + vy * w / 2), (mx + vx * w / 2 + ux * h, my + vy * w / 2 + uy * h),
           (mx - vx * w / 2 + ux * h, my - vy * w / 2 + uy * h), (mx - vx * w / 2, my - vy * w / 2)]
    return poly_d(pts)


def refresh():
    return arc(8, 8, 5.2, -60, 230) + arrow_head(12.9, 2.6, -10, 3.4)


def sync():
    return (arc(8, 8, 5.2, 200, 330, caps=False) + arrow_head(13.3, 6.6, 70, 3.2)
            + arc(8, 8, 5.2, 20, 150, caps=False) + arrow_head(2.7, 9.4, 250, 3.2))


def pane(side):
    body = frame(1.5, 2.5, 13, 11, 2)
    if side == "left":
        body += rect(1.5, 2.5, 5, 11, 2) + rect(4.5, 2.5, 2, 11)
    elif side == "right":
        body += rect(9.5, 2.5, 5, 11, 2) + rect(9.5, 2.5, 2, 11)
    elif side == "bottom":
        body += rect(1.5, 9, 13, 4.5, 2) + rect(1.5, 9, 13, 2)
    return body


def lock(open_=False):
    if open_:
        # The open shackle is lifted to the right.
        shackle = arc(11, 5, 2.75, 180, 360, caps=False) + rect(13.75 - W / 2, 5, W, 1.5, 0.7) \
            + rect(8.25 - W / 2, 5, W, 2.5)
    else:
        shackle = arc(8, 6, 3, 180, 360, caps=False) + rect(5 - W / 2, 6, W, 1.5) + rect(11 - W / 2, 6, W, 1.5)
    body = path(rrect_d(3, 7.5, 10, 7, 1.5) + " " + circle_d(8, 11, 1.1), evenodd=True)
    return shackle + body


def table_grid(x=1.5, y=2.5, w=13, h=11):
    return (frame(x, y, w, h, 1.5) + rect(x, y + 3.5, w, W) + rect(x + w / 2 - W / 2, y + 3.5, W, h - 3.5)
            + rect(x, y + 7, w, 1))


def trash():
    return (rect(2, 3.5, 12, W, 0.6) + rect(6, 1.5, 4, W, 0.6)
            + path("M3.5 5.5 H12.5 L11.8 13.6 A1.5 1.5 0 0 1 10.3 15 H5.7 A1.5 1.5 0 0 1 4.2 13.6 Z "
                   "M5.1 7 L5.7 13.3 H10.3 L10.9 7 Z", evenodd=True)
            + rect(7.25, 8, W, 4))


def search_glyph():
    return ring(6.5, 6.5, 4.75) + line([(10, 10), (14, 14)], 2)


def zoom(kind):
    body = search_glyph()
    if kind == "in":
        body += line([(4.5, 6.5), (8.5, 6.5)], 1.3) + line([(6.5, 4.5), (6.5, 8.5)], 1.3)
    elif kind == "out":
        body += line([(4.5, 6.5), (8.5, 6.5)], 1.3)
    else:
        body += rect(5.8, 4.3, 1.4, 4.4)
    return body


def power():
    return arc(8, 8.5, 5.5, -55, 235) + line([(8, 1.5), (8, 7.5)])


def folder_shape(fill, tab_fill):
    return (path("M1.5 4 A1.5 1.5 0 0 1 3 2.5 H6.5 L8 4 H13 A1.5 1.5 0 0 1 14.5 5.5 V6 H1.5 Z", tab_fill)
            + path(rrect_d(1.5, 5.5, 13, 8.5, 1.5), fill))


def info_glyph(letter="i"):
    body = ring(8, 8, 6.75)
    if letter == "i":
        body += rect(7.25, 7, W, 5, 0.7) + circle(8, 4.9, 1)
    else:
        body += line([(6, 6.2), (6.3, 5.2), (7.2, 4.5), (8.8, 4.5), (9.9, 5.3), (10, 6.5), (9.3, 7.4),
                      (8, 8.3), (8, 9.5)], 1.4) + circle(8, 11.8, 0.95)
    return body


def sparkle(cx, cy, s):
    k = s * 0.22
    return path(f"M{fmt(cx)} {fmt(cy - s)} Q{fmt(cx + k)} {fmt(cy - k)} {fmt(cx + s)} {fmt(cy)} "
                f"Q{fmt(cx + k)} {fmt(cy + k)} {fmt(cx)} {fmt(cy + s)} Q{fmt(cx - k)} {fmt(cy + k)} "
                f"{fmt(cx - s)} {fmt(cy)} Q{fmt(cx - k)} {fmt(cy - k)} {fmt(cx)} {fmt(cy - s)} Z")


def sparkles():
    return sparkle(6.5, 9, 5.5) + sparkle(12.5, 3.5, 2.5) + sparkle(12.5, 12.5, 2)


def commit_glyph():
    return ring(8, 8, 3.25) + rect(1, 7.25, 3.5, W, 0.75) + rect(11.5, 7.25, 3.5, W, 0.75)


def bar_chart():
    return rect(2, 9, 3, 5, 0.8) + rect(6.5, 5, 3, 9, 0.8) + rect(11, 2, 3, 12, 0.8)


def menu_glyph():
    return rect(2, 3.25, 12, W, 0.75) + rect(2, 7.25, 12, W, 0.75) + rect(2, 11.25, 12, W, 0.75)


def connection_group():
    return (frame(1.5, 1.5, 6, 6, 1.5) + frame(8.5, 1.5, 6, 6, 1.5) + frame(1.5, 8.5, 6, 6, 1.5)
            + frame(8.5, 8.5, 6, 6, 1.5))


def command_glyph():
    return frame(1.5, 2.5, 13, 11, 2) + line([(4.5, 6), (7, 8), (4.5, 10)], 1.4) + rect(8, 9.5, 4, 1.4, 0.7)


def plug():
    return (rect(5, 1.5, W, 4, 0.7) + rect(9.5, 1.5, W, 4, 0.7)
            + path("M3.5 5 H12.5 V7.5 A4.5 4.5 0 0 1 8.75 11.9 V14.5 H7.25 V11.9 A4.5 4.5 0 0 1 3.5 7.5 Z"))


def calendar():
    return (frame(1.5, 2.5, 13, 12, 2) + rect(1.5, 2.5, 13, 4, 2) + rect(1.5, 5, 13, 1.5)
            + rect(4.5, 1, W, 3, 0.7) + rect(10, 1, W, 3, 0.7)
            + rect(4, 8.5, 2, 2) + rect(7, 8.5, 2, 2) + rect(10, 8.5, 2, 2) + rect(4, 11.5, 2, 1.5)
            + rect(7, 11.5, 2, 1.5))


def key_glyph():
    return (path(circle_d(5.5, 8, 4) + " " + circle_d(5.5, 8, 1.5), evenodd=True)
            + rect(9, 7.1, 6, 1.8, 0.5) + rect(12, 8, 1.6, 3.5, 0.5) + rect(14, 8, 1, 2.5, 0.4))


# ---- coloured object icons -------------------------------------------------

def table_colour(head=BLUE, body=WHITE, line_colour=None):
    lc = line_colour or head
    return (path(rrect_d(1.5, 2.5, 13, 11, 1.5), body) + frame(1.5, 2.5, 13, 11, 1.5, 1, lc)
            + path(rrect_d(1.5, 2.5, 13, 3.5, 1.5), head) + rect(1.5, 4.5, 13, 1.5, fill=head)
            + rect(7.5, 6, 1, 7, fill=lc) + rect(1.5, 9.25, 13, 1, fill=lc))


def badge(cx, cy, r, colour, glyph=""):
    return circle(cx, cy, r + 0.8, WHITE) + circle(cx, cy, r, colour) + glyph


def letter_tile(colour, letter_paths, dark=False):
    return path(rrect_d(1.5, 1.5, 13, 13, 3), colour) + letter_paths


def glyph_f(fill=WHITE):
    return (line([(10.5, 4.5), (9.2, 4), (8, 4.6), (7.6, 6), (7, 12)], 1.5, fill)
            + line([(5.5, 7.5), (10, 7.5)], 1.5, fill))


def glyph_p(fill=WHITE):
    return line([(6, 12.5), (6, 4), (8.5, 4), (10, 4.6), (10.6, 6), (10, 7.4), (8.5, 8), (6, 8)], 1.5, fill)


def glyph_v(fill=WHITE):
    return line([(4.5, 4.5), (8, 11.5), (11.5, 4.5)], 1.6, fill)


def glyph_s(fill=WHITE):
    return line([(10.5, 5), (9.5, 4.2), (8, 4), (6.5, 4.3), (5.7, 5.5), (6.2, 6.9), (8, 7.8), (9.8, 8.7),
                 (10.3, 10.1), (9.5, 11.5), (8, 11.9), (6.3, 11.6), (5.4, 10.8)], 1.5, fill)


def glyph_hash(fill=WHITE):
    return (line([(6.5, 4), (5.5, 12)], 1.3, fill) + line([(10.5, 4), (9.5, 12)], 1.3, fill)
            + line([(4, 6.5), (12, 6.5)], 1.3, fill) + line([(4, 9.5), (12, 9.5)], 1.3, fill))


def glyph_t(fill=WHITE):
    return line([(5, 4.5), (11, 4.5)], 1.6, fill) + line([(8, 4.5), (8, 12)], 1.6, fill)


def glyph_k(fill=WHITE):
    return (line([(5.5, 4), (5.5, 12)], 1.5, fill) + line([(10.5, 4), (6, 8.5)], 1.5, fill)
            + line([(7.3, 7.3), (10.8, 12)], 1.5, fill))


def glyph_x(fill=WHITE):
    return line([(4.5, 4.5), (11.5, 11.5)], 1.6, fill) + line([(11.5, 4.5), (4.5, 11.5)], 1.6, fill)


def glyph_c(fill=WHITE):
    return arc(8, 8, 4, 40, 320, 1.6, fill)


def glyph_u(fill=WHITE):
    return line([(5, 4), (5, 9.5), (5.6, 11.3), (8, 12), (10.4, 11.3), (11, 9.5), (11, 4)], 1.5, fill)


def warning_triangle(colour, mark=WHITE, double=False):
    tri = path("M8 1.2 C8.5 1.2 8.9 1.5 9.2 2 L15 12.7 C15.5 13.6 14.9 14.6 13.9 14.6 H2.1 "
               "C1.1 14.6 0.5 13.6 1 12.7 L6.8 2 C7.1 1.5 7.5 1.2 8 1.2 Z", colour)
    if double:
        return tri + rect(5.6, 5.5, 1.6, 5, 0.8, mark) + rect(8.8, 5.5, 1.6, 5, 0.8, mark) \
            + circle(6.4, 12.4, 0.95, mark) + circle(9.6, 12.4, 0.95, mark)
    return tri + rect(7.2, 5.5, 1.6, 5, 0.8, mark) + circle(8, 12.4, 0.95, mark)


def shield(colour, mark=WHITE, double=False):
    sh = path("M8 1 L14 3.2 V7.5 C14 11 11.5 13.8 8 15 C4.5 13.8 2 11 2 7.5 V3.2 Z", colour)
    if double:
        return sh + path(rrect_d(5, 7.5, 6, 4.5, 1), mark) + arc(8, 7.5, 1.8, 180, 360, 1.2, mark, caps=False) \
            + rect(6.2 - 0.6, 7.5, 1.2, 0.6, fill=mark) + rect(9.8 - 0.6, 7.5, 1.2, 0.6, fill=mark) \
            + circle(8, 9.7, 0.7, colour)
    return sh + check(mark, 1.6)


# ---- the icon table --------------------------------------------------------

ICONS = {
    # symbolic
    "zv-backup-symbolic": database(1.5, 1.5, 9, 12) + line([(13.25, 6), (13.25, 12)], caps=True)
    + arrow_head(13.25, 15, 90, 3),
    "zv-cancel-symbolic": ring(8, 8, 6.5) + line([(3.6, 12.4), (12.4, 3.6)]),
    "zv-check-symbolic": check(),
    "zv-chevron-down-symbolic": chevron("down"),
    "zv-chevron-left-symbolic": chevron("left"),
    "zv-chevron-right-symbolic": chevron("right"),
    "zv-chevron-up-symbolic": chevron("up"),
    "zv-close-symbolic": cross(),
    "zv-columns-symbolic": frame(1.5, 2.5, 13, 11, 1.5) + rect(5.75, 2.5, W, 11) + rect(9.75, 2.5, W, 11),
    "zv-commit-symbolic": commit_glyph(),
    "zv-connection-group-symbolic": connection_group(),
    "zv-database-symbolic": database(),
    "zv-diagram-symbolic": frame(1.5, 1.5, 5, 4, 1) + frame(9.5, 10.5, 5, 4, 1) + frame(9.5, 1.5, 5, 4, 1)
    + line([(4, 5.5), (4, 12.5), (9.5, 12.5)], 1.2, caps=False) + line([(6.5, 3.5), (9.5, 3.5)], 1.2, caps=False),
    "zv-editor-symbolic": frame(1.5, 1.5, 13, 13, 2) + rect(4, 4.5, 5, W, 0.75) + rect(4, 7.25, 8, W, 0.75)
    + rect(4, 10, 6, W, 0.75),
    "zv-expand-horizontal-symbolic": line([(1.5, 8), (14.5, 8)], caps=False) + arrow_head(1, 8, 180)
    + arrow_head(15, 8, 0) + rect(1, 3, W, 10, 0.75) + rect(13.5, 3, W, 10, 0.75),
    "zv-eye-slash-symbolic": eye(True),
    "zv-eye-symbolic": eye(),
    "zv-file-symbolic": path("M3 1.5 H9.5 L13 5 V13 A1.5 1.5 0 0 1 11.5 14.5 H4.5 A1.5 1.5 0 0 1 3 13 Z "
                             "M4.5 3 V13 H11.5 V6 H8.5 V3 Z", evenodd=True),
    "zv-gear-symbolic": gear(),
    "zv-grip-symbolic": "".join(circle(x, y, 1.1) for x in (6, 10) for y in (3.5, 8, 12.5)),
    "zv-hb-bell-symbolic": bell(),
    "zv-hb-bottom-pane-symbolic": pane("bottom"),
    "zv-hb-chart-bar-symbolic": bar_chart(),
    "zv-hb-close-symbolic": cross(),
    "zv-hb-command-symbolic": command_glyph(),
    "zv-hb-commit-symbolic": commit_glyph(),
    "zv-hb-connection-group-symbolic": connection_group(),
    "zv-hb-database-symbolic": database(),
    "zv-hb-eye-symbolic": eye(),
    "zv-hb-left-pane-symbolic": pane("left"),
    "zv-hb-menu-symbolic": menu_glyph(),
    "zv-hb-refresh-symbolic": refresh(),
    "zv-hb-right-pane-symbolic": pane("right"),
    "zv-hb-shutdown-symbolic": power(),
    "zv-hb-unlock-symbolic": lock(True),
    "zv-help-symbolic": info_glyph("?"),
    "zv-info-symbolic": info_glyph("i"),
    "zv-jump-column-symbolic": frame(1.5, 2.5, 13, 11, 1.5) + rect(6, 2.5, 4, 11),
    "zv-jump-page-row-symbolic": frame(2.5, 1.5, 11, 13, 1.5) + rect(2.5, 6.5, 11, 3) + rect(5, 3.5, 6, 1)
    + rect(5, 11.5, 6, 1),
    "zv-jump-swap-symbolic": line([(2, 5), (12.5, 5)], caps=False) + arrow_head(14.5, 5, 0)
    + line([(3.5, 11), (14, 11)], caps=False) + arrow_head(1.5, 11, 180),
    "zv-jump-table-row-symbolic": frame(1.5, 2.5, 13, 11, 1.5) + rect(1.5, 7, 13, 3) + rect(1.5, 5, 13, 1),
    "zv-key-fill-symbolic": key_glyph(),
    "zv-left-pane-symbolic": pane("left"),
    "zv-lock-symbolic": lock(),
    "zv-metrics-bar-chart-symbolic": bar_chart(),
    "zv-metrics-board-symbolic": frame(1.5, 1.5, 13, 13, 2) + rect(4, 4, 3.5, 3.5, 0.8) + rect(9, 4, 3, 8, 0.8)
    + rect(4, 9, 3.5, 3, 0.8),
    "zv-metrics-button-symbolic": frame(1.5, 4.5, 13, 7, 3.5) + rect(5, 7.3, 6, 1.4, 0.7),
    "zv-metrics-connection-symbolic": plug(),
    "zv-metrics-dropdown-symbolic": frame(1.5, 4.5, 13, 7, 1.5) + triangle([(9, 7), (12.5, 7), (10.75, 9.3)])
    + rect(4, 7.3, 3.5, 1.4, 0.7),
    "zv-metrics-exporter-symbolic": path("M3 9 V13 A1.5 1.5 0 0 0 4.5 14.5 H11.5 A1.5 1.5 0 0 0 13 13 V9 H11.5 V13 "
                                         "H4.5 V9 Z") + line([(8, 10), (8, 3)], caps=True) + arrow_head(8, 1.2, 270),
    "zv-metrics-importer-symbolic": path("M3 9 V13 A1.5 1.5 0 0 0 4.5 14.5 H11.5 A1.5 1.5 0 0 0 13 13 V9 H11.5 V13 "
                                         "H4.5 V9 Z") + line([(8, 1.5), (8, 8)], caps=True) + arrow_head(8, 11, 90),
    "zv-metrics-input-symbolic": frame(1.5, 4.5, 13, 7, 1.5) + rect(4, 6.5, 1.2, 3, 0.4),
    "zv-metrics-line-chart-symbolic": rect(1.5, 13, 13, W, 0.75) + rect(1.5, 2, W, 12.5, 0.75)
    + line([(4, 10.5), (7, 6.5), (9.5, 8.5), (13.5, 3.5)], 1.5),
    "zv-metrics-pie-chart-symbolic": path("M7.25 2.05 A6 6 0 1 0 13.95 8.75 H7.25 Z")
    + path("M8.75 0.8 A6.5 6.5 0 0 1 15.2 7.25 H8.75 Z"),
    "zv-metrics-scoreboard-symbolic": frame(1.5, 3.5, 13, 9, 1.5) + rect(4, 6, 1.5, 4, 0.6)
    + line([(7.5, 6.5), (8.4, 6), (9.4, 6.4), (9.4, 7.6), (7.6, 10), (9.8, 10)], 1.2)
    + line([(11.3, 6), (12.6, 6), (11.8, 7.8), (12.6, 8.6), (12.2, 10), (11.2, 10)], 1.1),
    "zv-metrics-table-symbolic": table_grid(),
    "zv-minus-symbolic": line([(3, 8), (13, 8)]),
    "zv-plug-symbolic": plug(),
    "zv-plus-symbolic": plus(),
    "zv-restore-symbolic": arc(8, 8, 5.5, 150, 450) + arrow_head(2.4, 9.6, 110, 3.3)
    + line([(8, 5), (8, 8), (10, 9.5)], 1.3),
    "zv-return-symbolic": line([(13, 3), (13, 8.5), (4, 8.5)], caps=True) + arrow_head(1.8, 8.5, 180, 3.4),
    "zv-rotate-refresh-symbolic": refresh(),
    "zv-schedule-symbolic": calendar(),
    "zv-search-symbolic": search_glyph(),
    "zv-settings-cpu-symbolic": frame(3.5, 3.5, 9, 9, 1.5) + rect(6.5, 6.5, 3, 3, 0.5)
    + "".join(rect(x, 1, 1.2, 2.5, 0.5) + rect(x, 12.5, 1.2, 2.5, 0.5) for x in (5.4, 7.4, 9.4))
    + "".join(rect(1, y, 2.5, 1.2, 0.5) + rect(12.5, y, 2.5, 1.2, 0.5) for y in (5.4, 7.4, 9.4)),
    "zv-settings-info-symbolic": info_glyph("i"),
    "zv-settings-keyboard-symbolic": frame(1, 3.5, 14, 9, 1.5)
    + "".join(rect(x, 5.8, 1.5, 1.5, 0.3) for x in (3.3, 5.8, 8.3, 10.8))
    + rect(3.3, 8.3, 1.5, 1.5, 0.3) + rect(5.8, 8.3, 4.5, 1.5, 0.3) + rect(11, 8.3, 1.5, 1.5, 0.3),
    "zv-settings-palette-symbolic": path("M8 1.5 C4.3 1.5 1.5 4.3 1.5 8 C1.5 11.7 4.3 14.5 8 14.5 C9.1 14.5 9.6 13.8 "
                                         "9.6 13 C9.6 12.1 8.9 11.7 8.9 10.9 C8.9 10.1 9.6 9.6 10.4 9.6 H12 "
                                         "C13.4 9.6 14.5 8.5 14.5 7 C14.5 3.9 11.6 1.5 8 1.5 Z "
                                         "M5 6 A1.2 1.2 0 1 0 5 8.4 A1.2 1.2 0 1 0 5 6 Z "
                                         "M8 3.6 A1.2 1.2 0 1 0 8 6 A1.2 1.2 0 1 0 8 3.6 Z "
                                         "M11 5 A1.2 1.2 0 1 0 11 7.4 A1.2 1.2 0 1 0 11 5 Z "
                                         "M5.5 9.6 A1.2 1.2 0 1 0 5.5 12 A1.2 1.2 0 1 0 5.5 9.6 Z", evenodd=True),
    "zv-settings-sparkles-symbolic": sparkles(),
    "zv-settings-table-symbolic": table_grid(),
    "zv-sliders-symbolic": rect(2, 3.75, 12, W - 0.5, 0.5) + circle(10, 4.25, 2) + rect(2, 7.75, 12, 1, 0.5)
    + circle(5, 8.25, 2) + rect(2, 11.75, 12, 1, 0.5) + circle(9, 12.25, 2),
    "zv-sort-layout-symbolic": rect(2, 3, 7, W, 0.75) + rect(2, 7.25, 5, W, 0.75) + rect(2, 11.5, 3, W, 0.75)
    + line([(12, 2.5), (12, 11.5)], caps=False) + arrow_head(12, 14, 90),
    "zv-sparkles-symbolic": sparkles(),
    "zv-split-view-symbolic": frame(1.5, 2.5, 13, 11, 1.5) + rect(7.25, 2.5, W, 11),
    "zv-square-on-square-symbolic": frame(5, 5, 9.5, 9.5, 1.5) + path("M1.5 3 A1.5 1.5 0 0 1 3 1.5 H9.5 "
                                                                     "A1.5 1.5 0 0 1 11 3 V3.5 H9.5 V3 H3 V9.5 "
                                                                     "H3.5 V11 H3 A1.5 1.5 0 0 1 1.5 9.5 Z"),
    "zv-sync-symbolic": sync(),
    "zv-table-symbolic": table_grid(),
    "zv-trash-symbolic": trash(),
    "zv-unlock-symbolic": lock(True),
    "zv-window-close-symbolic": cross(8, 3.5),
    "zv-window-maximize-symbolic": frame(3.5, 3.5, 9, 9, 1.5),
    "zv-window-minimize-symbolic": rect(3.5, 10.5, 9, W, 0.75),
    "zv-window-restore-symbolic": frame(3.5, 5.5, 7, 7, 1.2) + path("M5.5 3.5 H11 A1.5 1.5 0 0 1 12.5 5 V10.5 "
                                                                     "H11 V5 H5.5 Z"),
    "zv-zoom-actual-symbolic": zoom("actual"),
    "zv-zoom-in-symbolic": zoom("in"),
    "zv-zoom-out-symbolic": zoom("out"),

    # coloured: object kinds
    "zv-table": table_colour(),
    "zv-table-altered": table_colour() + badge(12, 12, 3, ORANGE, line([(10.8, 12.4), (11.8, 13.3), (13.4, 11)],
                                                                           1.1, WHITE)),
    "zv-table-deleted": table_colour() + badge(12, 12, 3, RED, line([(10.4, 12), (13.6, 12)], 1.2, WHITE)),
    "zv-table-new": table_colour() + badge(12, 12, 3, GREEN, plus(12, 12, 1.7, 1.2, WHITE)),
    "zv-table-pinned": circle(8, 5.5, 4, RED) + circle(6.8, 4.3, 1.2, "#fca5a5") + rect(7.4, 9, 1.2, 5.5, 0.6, GREY),
    "zv-view": table_colour(TEAL, WHITE),
    "zv-mview": table_colour(PURPLE, WHITE),
    "zv-function": letter_tile(PURPLE, glyph_f()),
    "zv-procedure": letter_tile(ORANGE, glyph_p()),
    "zv-sequence": letter_tile(TEAL, glyph_hash()),
    "zv-sequence-dark": letter_tile("#2dd4bf", glyph_hash("#134e4a")),
    "zv-userdefined": letter_tile(PINK, glyph_t()),
    "zv-userdefined-dark": letter_tile("#f9a8d4", glyph_t("#831843")),
    "zv-schema": path(rrect_d(1.5, 1.5, 13, 13, 3), BLUE_DARK) + frame(4, 4, 3.5, 3.5, 0.8, 1, WHITE)
    + frame(8.5, 8.5, 3.5, 3.5, 0.8, 1, WHITE) + line([(5.75, 7.5), (5.75, 10.25), (8.5, 10.25)], 1, WHITE, False),
    "zv-group": path("M2 5 A2 2 0 0 1 4 3 H8.5 L10.5 5 H20 A2 2 0 0 1 22 7 V9 H2 Z", "#60a5fa")
    + path(rrect_d(2, 7.5, 20, 13.5, 2), BLUE),
    "zv-folder-local": folder_shape("#fbbf24", "#f59e0b"),
    "zv-folder-referenced": folder_shape("#60a5fa", BLUE) + circle(11.5, 11.5, 3.3, WHITE)
    + line([(10, 11.5), (13, 11.5)], 1.1, BLUE) + arrow_head(13.6, 11.5, 0, 1.8, BLUE),
    "zv-arrow-right": line([(1.5, 8), (11, 8)], 2, GREY) + arrow_head(15, 8, 0, 5, GREY),

    # coloured: completion kinds
    "zv-completion-keyword": letter_tile(BLUE, glyph_k()),
    "zv-completion-table": letter_tile(BLUE_DARK, glyph_t()),
    "zv-completion-column": letter_tile(TEAL, glyph_c()),
    "zv-completion-view": letter_tile(GREEN, glyph_v()),
    "zv-completion-schema": letter_tile(PURPLE, glyph_s()),
    "zv-completion-variable": letter_tile(ORANGE, glyph_x()),

    # coloured: warnings and safe-mode levels
    "zv-warning-0": warning_triangle(ORANGE),
    "zv-warning-1": warning_triangle("#ea580c", double=True),
    "zv-safe-0": shield(GREEN),
    "zv-safe-1": shield("#15803d", double=True),

    # coloured: metrics refresh states
    "zv-metrics-refresh-active": arc(8, 8, 5.2, -60, 230, 1.6, GREEN) + arrow_head(12.9, 2.6, -10, 3.4, GREEN),
    "zv-metrics-refresh-inactive": arc(8, 8, 5.2, -60, 230, 1.6, GREY) + arrow_head(12.9, 2.6, -10, 3.4, GREY),
    "zv-metrics-status-inactive": ring(8, 8, 6, 1.6, GREY) + rect(5.8, 5.5, 1.5, 5, 0.5, GREY)
    + rect(8.7, 5.5, 1.5, 5, 0.5, GREY),

    # coloured: theme choices
    "zv-theme-light": path(rrect_d(1.5, 2.5, 13, 11, 2), "#f3f4f6") + frame(1.5, 2.5, 13, 11, 2, 1, GREY)
    + rect(3.5, 5, 4, 1.2, 0.6, GREY) + rect(3.5, 7.5, 7, 1.2, 0.6, LIGHT_GREY),
    "zv-theme-dark": path(rrect_d(1.5, 2.5, 13, 11, 2), "#1f2937") + frame(1.5, 2.5, 13, 11, 2, 1, "#111827")
    + rect(3.5, 5, 4, 1.2, 0.6, "#9ca3af") + rect(3.5, 7.5, 7, 1.2, 0.6, "#4b5563"),
    "zv-theme-auto": path(rrect_d(1.5, 2.5, 13, 11, 2), "#f3f4f6")
    + path("M14.5 2.5 V11.5 A2 2 0 0 1 12.5 13.5 H3.5 Z", "#1f2937") + frame(1.5, 2.5, 13, 11, 2, 1, GREY),
}

# "zv-group" is drawn on a 24 px canvas (shown at dialog size).
LARGE = {"zv-group": 24}

# ---- database logos --------------------------------------------------------
# A rounded square in the kind's colour with one or two white letters or a
# simple mark; drawn on a 32 px canvas.

LETTERS = {
    # capitals on a 10 x 14 box, as polylines (x, y in box units 0..10, 0..14)
    "A": [[(0, 14), (5, 0), (10, 14)], [(2, 9), (8, 9)]],
    "B": [[(0, 0), (0, 14), (6, 14), (9, 12.5), (10, 10.5), (9, 8), (6, 7), (0, 7)],
          [(0, 0), (5.5, 0), (8.5, 1.5), (9, 3.5), (8.5, 5.5), (5.5, 7)]],
    "C": [[(10, 2), (7.5, 0.2), (4.5, 0), (1.5, 1.8), (0, 5), (0, 9), (1.5, 12.2), (4.5, 14), (7.5, 13.8), (10, 12)]],
    "D": [[(0, 0), (0, 14), (5, 14), (8.5, 12.2), (10, 9), (10, 5), (8.5, 1.8), (5, 0), (0, 0)]],
    "E": [[(10, 0), (0, 0), (0, 14), (10, 14)], [(0, 7), (7.5, 7)]],
    "G": [[(10, 2), (7.5, 0.2), (4.5, 0), (1.5, 1.8), (0, 5), (0, 9), (1.5, 12.2), (4.5, 14), (7.5, 13.8), (10, 12),
           (10, 8), (6, 8)]],
    "H": [[(0, 0), (0, 14)], [(10, 0), (10, 14)], [(0, 7), (10, 7)]],
    "I": [[(5, 0), (5, 14)], [(2, 0), (8, 0)], [(2, 14), (8, 14)]],
    "L": [[(0, 0), (0, 14), (9, 14)]],
    "M": [[(0, 14), (0, 0), (5, 8), (10, 0), (10, 14)]],
    "O": [[(5, 0), (8.5, 1.8), (10, 5), (10, 9), (8.5, 12.2), (5, 14), (1.5, 12.2), (0, 9), (0, 5), (1.5, 1.8),
           (5, 0)]],
    "P": [[(0, 14), (0, 0), (6, 0), (9, 1.5), (10, 4), (9, 6.5), (6, 8), (0, 8)]],
    "Q": [[(5, 0), (8.5, 1.8), (10, 5), (10, 9), (8.5, 12.2), (5, 14), (1.5, 12.2), (0, 9), (0, 5), (1.5, 1.8),
           (5, 0)], [(6.5, 10.5), (10, 14)]],
    "R": [[(0, 14), (0, 0), (6, 0), (9, 1.5), (10, 4), (9, 6.5), (6, 8), (0, 8)], [(5.5, 8), (10, 14)]],
    "S": [[(10, 1.8), (7.5, 0.1), (3.5, 0), (0.8, 1.6), (0.3, 4.2), (2, 6.2), (5, 7), (8, 7.8), (9.8, 9.8),
           (9.5, 12.4), (6.5, 14), (2.5, 13.9), (0, 12)]],
    "T": [[(0, 0), (10, 0)], [(5, 0), (5, 14)]],
    "V": [[(0, 0), (5, 14), (10, 0)]],
    "Y": [[(0, 0), (5, 7), (10, 0)], [(5, 7), (5, 14)]],
    "1": [[(2, 3), (6, 0), (6, 14)]],
    "2": [[(0.5, 3), (2.5, 0.4), (5.5, 0), (8.5, 1.3), (9.5, 4), (8, 7), (0, 14), (10, 14)]],
}


def letters(text, colour=WHITE, cx=16, cy=16, height=12, width=None, t=2.6):
    scale = height / 14
    glyph_w = 10 * scale
    gap = 2.2 * scale + t / 2
    total = len(text) * glyph_w + (len(text) - 1) * gap
    x0 = cx - total / 2
    y0 = cy - height / 2
    out = ""
    for i, ch in enumerate(text):
        for stroke in LETTERS[ch]:
            pts = [(x0 + i * (glyph_w + gap) + x * scale, y0 + y * scale) for x, y in stroke]
            out += line(pts, t, colour)
    return out


LOGOS = [
    # stem, colour, letters
    ("athena", "#7c3aed", "A"),
    ("bigquery", "#2563eb", "BQ"),
    ("cassandra", "#0891b2", "C"),
    ("clickhouse", "#ca8a04", "CH"),
    ("cloudflared1", "#ea580c", "D1"),
    ("cockroach", "#4f46e5", "CR"),
    ("duckdb", "#d97706", "D"),
    ("dynamodb", "#1d4ed8", "DY"),
    ("elasticsearch", "#0d9488", "E"),
    ("greenplum", "#16a34a", "G"),
    ("influxdb", "#9333ea", "I"),
    ("libsql", "#059669", "L"),
    ("mariadb", "#92400e", "M"),
    ("mongodb", "#15803d", "MG"),
    ("mysql", "#0369a1", "MY"),
    ("oracle", "#dc2626", "O"),
    ("postgres", "#1e40af", "P"),
    ("redis", "#b91c1c", "R"),
    ("redshift", "#be123c", "RS"),
    ("snowflake", "#0ea5e9", "S"),
    ("sqlite", "#0f766e", "SL"),
    ("sqlserver", "#6d28d9", "MS"),
    ("vertica", "#475569", "V"),
]


def logo(colour, text):
    tile = path(rrect_d(1, 1, 30, 30, 7), colour)
    shine = path("M1 8 A7 7 0 0 1 8 1 H24 A7 7 0 0 1 31 8 V12 C22 9.5 10 9.5 1 12 Z", WHITE)
    shine = shine.replace('fill="#ffffff"', 'fill="#ffffff" fill-opacity="0.12"')
    if len(text) == 1:
        body = letters(text, height=15, t=3)
    else:
        body = letters(text, height=12, t=2.5)
    return tile + shine + body


def main():
    icons = os.path.join(HERE, "icons")
    logos = os.path.join(HERE, "logos")
    os.makedirs(icons, exist_ok=True)
    os.makedirs(logos, exist_ok=True)
    for name, body in ICONS.items():
        with open(os.path.join(icons, name + ".svg"), "w") as f:
            f.write(svg(body, LARGE.get(name, 16)))
    for stem, colour, text in LOGOS:
        with open(os.path.join(logos, f"zv-{stem}-type.svg"), "w") as f:
            f.write(svg(logo(colour, text), 32))
    print(f"{len(ICONS)} icons, {len(LOGOS)} logos")


if __name__ == "__main__":
    main()
