#!/usr/bin/env python3
"""Writes brush levels in the editors' .map text format, deterministically
(every random choice comes from random.Random seeded with the level's seed).

Levels:
  tworooms  data/tworooms.map, the map of our own: two rooms at different
            floor heights, a corridor with stairs between them, a ramp to a
            platform, a window, pillars (two of them turned), a slanted wall,
            one info_player_start; our textures "floor" and "wall".
  bench1k   the map-loading benchmark's small map: 4 x 4 rooms joined by
            corridors with stairs, about 1,100 world brushes and 7,000 faces.
  bench3k   the same with 7 x 6 rooms, about 3,000 brushes and 20,000 faces.
  faraway   tests/data/maps/faraway.map: 2 x 2 such rooms, 6,000 units out
            along x and y, where a float's rounding is near the loader's
            tolerances (its slanted walls once made corners off the map).

Units are game units: a player is 56 high and 32 wide, stairs are 16 high,
doors 128 high, walls 16 thick. Every level is sealed: rooms and corridors
are closed by overlapping slabs, and openings in walls lead only into other
rooms or corridors.

A face line is three points p0 p1 p2 whose normal (p0 - p1) x (p2 - p1)
points out of the brush, then the texture and its projection: Valve 220
("[ ux uy uz uoffset ] [ vx vy vz voffset ] rotation xscale yscale", the
worldspawn holding "mapversion" "220") or the standard Quake one
("xoffset yoffset rotation xscale yscale").

Usage: tools/make_map.py LEVEL [output path] [--format valve|quake]
  (default output data/LEVEL.map; default format: valve, quake for bench1k)
"""
import argparse
import math
import os
import random

WALL = 16  # wall, floor and ceiling thickness
STEP = 16  # stair rise
DOOR = 128  # door height

# ------------------------------------------------------------ brush shapes
# A brush is a list of faces, each a loop of vertices counter-clockwise seen
# from outside; vertices are whole (x, y, z).

# Prism axes: the polygon's two coordinates and the extrusion's, a cyclic
# order of x, y, z so that counter-clockwise in the polygon's plane is seen
# from the extrusion's high side.
AXES = {"z": (0, 1, 2), "x": (1, 2, 0), "y": (2, 0, 1)}


def point(axes, a, b, c):
    p = [0, 0, 0]
    p[axes[0]], p[axes[1]], p[axes[2]] = a, b, c
    return tuple(p)


def prism(poly, lo, hi, axis="z"):
    """A convex polygon of (a, b) points, either way round, extruded from lo
    to hi along axis."""
    ax = AXES[axis]
    if sum(cross2(poly[0], poly[i], poly[i + 1]) for i in range(1, len(poly) - 1)) < 0:
        poly = poly[::-1]
    n = len(poly)
    faces = [[point(ax, a, b, hi) for a, b in poly],
             [point(ax, a, b, lo) for a, b in reversed(poly)]]
    for i in range(n):
        (a0, b0), (a1, b1) = poly[i], poly[(i + 1) % n]
        faces.append([point(ax, a0, b0, lo), point(ax, a1, b1, lo),
                      point(ax, a1, b1, hi), point(ax, a0, b0, hi)])
    return faces


def box(lo, hi):
    return prism([(lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])], lo[2], hi[2])


def cross2(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def strictly_convex(poly):
    """The polygon without repeated or collinear corners; None when it no
    longer turns left at every corner."""
    out = []
    for p in poly:
        if not out or out[-1] != p:
            out.append(p)
    if len(out) > 1 and out[0] == out[-1]:
        out.pop()
    changed = True
    while changed and len(out) >= 3:
        changed = False
        for i in range(len(out)):
            if cross2(out[i - 1], out[i], out[(i + 1) % len(out)]) == 0:
                del out[i]
                changed = True
                break
    if len(out) < 3:
        return None
    n = len(out)
    return out if all(cross2(out[i - 1], out[i], out[(i + 1) % n]) > 0 for i in range(n)) else None


def turned_polygon(cx, cy, radius, sides, angle):
    """A regular polygon turned by angle (radians), corners on whole units."""
    poly = [(round(cx + radius * math.cos(angle + 2 * math.pi * i / sides)),
             round(cy + radius * math.sin(angle + 2 * math.pi * i / sides))) for i in range(sides)]
    return strictly_convex(poly)


def turned_rectangle(cx, cy, hx, hy, angle):
    c, s = math.cos(angle), math.sin(angle)
    poly = [(round(cx + c * x - s * y), round(cy + s * x + c * y))
            for x, y in ((-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy))]
    return strictly_convex(poly)


def wedge(lo, hi, rising):
    """A ramp filling the box lo..hi: its top slopes up towards the side
    named by rising ("+x", "-x", "+y", "-y")."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    if rising[1] == "x":
        tri = [(z0, x0), (z0, x1), (z1, x1)] if rising[0] == "+" else \
              [(z0, x0), (z0, x1), (z1, x0)]
        return prism(tri, y0, y1, "y")
    tri = [(y0, z0), (y1, z0), (y1, z1)] if rising[0] == "+" else \
          [(y0, z0), (y1, z0), (y0, z1)]
    return prism(tri, x0, x1, "x")


def slab_with_holes(lo, hi, axis, holes):
    """A wall slab lo..hi that is thin along axis ("x" or "y"), cut into
    boxes around rectangular holes given as ((u0, z0), (u1, z1)) in the
    wall's other horizontal coordinate u and z."""
    u = 1 if axis == "x" else 0
    us = sorted({lo[u], hi[u]} | {h[k][0] for h in holes for k in (0, 1)})
    zs = sorted({lo[2], hi[2]} | {h[k][1] for h in holes for k in (0, 1)})
    out = []
    for i in range(len(us) - 1):
        run = None
        for j in range(len(zs) - 1):
            um, zm = (us[i] + us[i + 1]) / 2, (zs[j] + zs[j + 1]) / 2
            inside = any(h[0][0] < um < h[1][0] and h[0][1] < zm < h[1][1] for h in holes)
            if not inside:
                run = (run[0] if run else zs[j], zs[j + 1])
            if (inside or j == len(zs) - 2) and run:
                a, b = list(lo), list(hi)
                a[u], b[u], a[2], b[2] = us[i], us[i + 1], run[0], run[1]
                out.append(box(tuple(a), tuple(b)))
                run = None
    return out


# ------------------------------------------------------------ face lines

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / n, v[1] / n, v[2] / n)


def num(v):
    r = round(v, 6)
    return str(int(r)) if r == int(r) else "%.6g" % r


def face_axes(normal):
    """Valve 220 axes as an editor aligns them with a face: floors and
    ceilings x and -y, other faces level along the face and down it."""
    n = unit(normal)
    if abs(n[2]) >= max(abs(n[0]), abs(n[1])):
        return (1, 0, 0), (0, -1, 0)
    u = unit(cross((0, 0, 1), n))
    return u, unit(cross(u, n))


class Writer:
    def __init__(self, fmt, textures, shift=(0, 0, 0)):
        """textures: the scale of each texture name that is not 1; shift: added to every
        point and origin."""
        self.fmt, self.textures, self.shift = fmt, textures, shift
        self.lines, self.brushes, self.faces = [], 0, 0
        self.planes, self.turned = set(), 0  # distinct planes; brushes not along the axes

    def brush(self, faces, texture):
        """texture: a name, or a function of the outward normal."""
        self.lines.append("// brush %d" % self.brushes)
        self.lines.append("{")
        turned = False
        for f in faces:
            v0, v1, v2 = f[0], f[1], f[2]
            normal = cross(sub(v1, v0), sub(v2, v0))
            n = unit(normal)
            turned |= sum(1 for c in normal if c != 0) > 1
            self.planes.add(tuple(round(c, 4) for c in n) +
                            (round(n[0] * v0[0] + n[1] * v0[1] + n[2] * v0[2], 2),))
            name = texture(normal) if callable(texture) else texture
            pts = " ".join("( %s )" % " ".join(num(c + d) for c, d in zip(p, self.shift))
                           for p in (v2, v1, v0))
            scale = self.textures.get(name, 1.0)
            if self.fmt == "valve":
                u, v = face_axes(normal)
                proj = "[ %s 0 ] [ %s 0 ] 0 %s %s" % (" ".join(num(c) for c in u),
                                                      " ".join(num(c) for c in v),
                                                      num(scale), num(scale))
            else:
                proj = "0 0 0 %s %s" % (num(scale), num(scale))
            self.lines.append("%s %s %s" % (pts, name, proj))
            self.faces += 1
        self.lines.append("}")
        self.brushes += 1
        self.turned += turned

    def moved(self, key, value):
        if key != "origin":
            return key, value
        return key, " ".join(num(float(c) + d) for c, d in zip(value.split(), self.shift))

    def text(self, worldspawn, entities):
        head = ["// Written by tools/make_map.py; remake it there, do not edit.", "{",
                '"classname" "worldspawn"']
        if self.fmt == "valve":
            head.append('"mapversion" "220"')
        head += ['"%s" "%s"' % kv for kv in worldspawn]
        out = head + self.lines + ["}"]
        for e in entities:
            out += ["{"] + ['"%s" "%s"' % self.moved(k, v) for k, v in e] + ["}"]
        return "\n".join(out) + "\n"


def floor_or(wall, floor):
    return lambda n: floor if n[2] > 0 and abs(n[2]) >= max(abs(n[0]), abs(n[1])) else wall


def room_shell(w, lo, hi, holes, texture):
    """The six slabs around the room lo..hi (its inside), the walls cut by
    holes: {"-x": [((u0, z0), (u1, z1)), ...], ...}."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    t = WALL
    w.brush(box((x0 - t, y0 - t, z0 - t), (x1 + t, y1 + t, z0)), texture)
    w.brush(box((x0 - t, y0 - t, z1), (x1 + t, y1 + t, z1 + t)), texture)
    slabs = {"-x": ((x0 - t, y0 - t, z0), (x0, y1 + t, z1), "x"),
             "+x": ((x1, y0 - t, z0), (x1 + t, y1 + t, z1), "x"),
             "-y": ((x0, y0 - t, z0), (x1, y0, z1), "y"),
             "+y": ((x0, y1, z0), (x1, y1 + t, z1), "y")}
    for side, (a, b, axis) in slabs.items():
        for f in slab_with_holes(a, b, axis, holes.get(side, [])):
            w.brush(f, texture)


def grown(lo, hi, k, by):
    a, b = list(lo), list(hi)
    a[k] -= by
    b[k] += by
    return tuple(a), tuple(b)


def corridor(w, lo, hi, axis, texture):
    """Floor, ceiling and side walls of a corridor whose inside is lo..hi,
    running along axis; its ends are open (into the rooms' wall holes)."""
    t = WALL
    side = 1 if axis == "x" else 0
    wide_lo, wide_hi = grown(lo, hi, side, t)
    w.brush(box(wide_lo[:2] + (lo[2] - t,), wide_hi[:2] + (lo[2],)), texture)
    w.brush(box(wide_lo[:2] + (hi[2],), wide_hi[:2] + (hi[2] + t,)), texture)
    for edge, inward in ((lo[side], -1), (hi[side], 1)):
        a, b = list(lo), list(hi)
        a[side], b[side] = (edge - t, edge) if inward < 0 else (edge, edge + t)
        w.brush(box(tuple(a), tuple(b)), texture)


def stairs(w, lo, hi, axis, upward, depth, texture):
    """Steps of STEP filling lo..hi from its floor to its top, climbing
    along axis ("x" or "y"), towards the high end when upward."""
    k = 0 if axis == "x" else 1
    count = (hi[2] - lo[2]) // STEP
    for i in range(count):
        a, b = list(lo), list(hi)
        b[2] = lo[2] + STEP * (i + 1)
        if upward:
            a[k] = lo[k] + depth * i
            if i < count - 1:
                b[k] = lo[k] + depth * (i + 1)
        else:
            b[k] = hi[k] - depth * i
            if i < count - 1:
                a[k] = hi[k] - depth * (i + 1)
        w.brush(box(tuple(a), tuple(b)), texture)


# ------------------------------------------------------------ tworooms

def tworooms(fmt):
    w = Writer(fmt, {"floor": 0.5, "wall": 0.5})
    tex = floor_or("wall", "floor")
    # Room A: x 0..512, y 0..512, z 0..256. Its east wall has a door at the
    # north end and a window into the corridor.
    room_shell(w, (0, 0, 0), (512, 512, 256),
               {"+x": [((288, 0), (352, 112)), ((96, 40), (224, 120))]}, tex)
    # Corridor: x 528..656, y 0..512, z 0..192, between the rooms' walls;
    # its south end climbs four steps to the door into room B.
    w.brush(box((512, -16, -16), (672, 528, 0)), tex)
    w.brush(box((512, -16, 192), (672, 528, 208)), tex)
    w.brush(box((512, -16, 0), (656, 0, 192)), tex)
    w.brush(box((512, 512, 0), (656, 528, 192)), tex)
    stairs(w, (528, 0, 0), (656, 176, 64), "y", False, 32, tex)
    # Room B: x 672..1184, y 0..512, z 64..320, its west wall the
    # corridor's east wall, which goes on down to the corridor's floor.
    room_shell(w, (672, 0, 64), (1184, 512, 320), {"-x": [((8, 64), (72, 176))]}, tex)
    w.brush(box((656, -16, -16), (672, 528, 48)), tex)
    # Room A: two square pillars and two turned octagonal ones, a platform
    # along the north wall reached by a ramp from the east.
    w.brush(box((96, 96, 0), (128, 128, 256)), "wall")
    w.brush(box((96, 288, 0), (128, 320, 256)), "wall")
    for cx, cy, turn in ((288, 96, 0.2), (288, 288, 0.55)):
        w.brush(prism(turned_polygon(cx, cy, 24, 8, turn), 0, 256), "wall")
    w.brush(box((0, 416, 0), (320, 512, 64)), tex)
    w.brush(wedge((320, 416, 0), (512, 512, 64), "-x"), tex)
    # Room B: a wall leaning into the room along the east side, a crate,
    # and a turned block.
    w.brush(prism([(64, 1120), (64, 1184), (320, 1184), (320, 1168)], 64, 448, "y"), "wall")
    w.brush(box((800, 320, 64), (864, 384, 128)), "wall")
    w.brush(prism(turned_rectangle(928, 160, 48, 24, 0.4), 64, 160), tex)
    ents = [[("classname", "info_player_start"), ("origin", "160 200 24"), ("angle", "0")],
            [("classname", "light"), ("origin", "256 256 200"), ("light", "300")],
            [("classname", "light"), ("origin", "928 256 260"), ("light", "300")]]
    return w.text([("message", "Two rooms")], ents), w


# ------------------------------------------------------------ benchmark maps

BENCH_TEXTURES = ["floor", "wall", "metal/plate1", "brick_2", "+0trim", "concrete7",
                  "wood/crate1", "stone*dark"]


TILE = 96  # the floor's grid of things in a room
MARGIN = 96  # kept free along the walls, for the doors' approaches


def room_tiles(lo, hi):
    return [(x, y) for x in range(lo[0] + MARGIN, hi[0] - MARGIN - TILE + 1, TILE)
            for y in range(lo[1] + MARGIN, hi[1] - MARGIN - TILE + 1, TILE)]


def room_contents(w, rng, lo, hi, reserved):
    """Ceiling beams, columns and baseboards along the walls, a platform in a
    corner with stairs or a ramp, and on the floor's tiles pillars, crates,
    wedges, turned low walls and leaning slabs, inside the room lo..hi; the
    tiles keep MARGIN from the walls (the doors' approaches) and leave the
    reserved one empty."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    tex = lambda: rng.choice(BENCH_TEXTURES)
    floor_tex = floor_or(tex(), "floor")
    # Ceiling beams across the room and columns along the walls.
    for i in range(rng.randint(2, 4)):
        x = x0 + (x1 - x0) * (i + 1) // 5 // 16 * 16
        w.brush(box((x, y0, z1 - 24), (x + 16, y1, z1)), tex())
    for x in range(x0 + 64, x1 - 63, 128):
        for y, d in ((y0, 16), (y1 - 16, 16)):
            if rng.random() < 0.6:
                w.brush(box((x, y, z0), (x + 24, y + d, z1)), tex())
    for y in range(y0 + 64, y1 - 63, 128):
        for x in (x0, x1 - 16):
            if rng.random() < 0.6:
                w.brush(box((x, y, z0), (x + 16, y + 24, z1)), tex())
    # Baseboards along the walls.
    for a, b in (((x0, y0, z0), (x1, y0 + 8, z0 + 8)), ((x0, y1 - 8, z0), (x1, y1, z0 + 8)),
                 ((x0, y0, z0), (x0 + 8, y1, z0 + 8)), ((x1 - 8, y0, z0), (x1, y1, z0 + 8))):
        w.brush(box(a, b), tex())
    # Tiles of TILE inside the margin, each with one thing or nothing.
    tiles = [t for t in room_tiles(lo, hi) if t != reserved]
    for tx, ty in tiles:
        cx, cy = tx + TILE // 2, ty + TILE // 2
        kind = rng.random()
        if kind < 0.26:
            poly = turned_polygon(cx, cy, rng.choice((20, 24, 32)), rng.choice((6, 8, 12)),
                                  rng.uniform(0, math.pi))
            w.brush(prism(poly, z0, z1), tex())
        elif kind < 0.36:
            # A square pillar with a base and a cap.
            w.brush(box((cx - 24, cy - 24, z0), (cx + 24, cy + 24, z1)), tex())
            w.brush(box((cx - 32, cy - 32, z0), (cx + 32, cy + 32, z0 + 16)), tex())
            w.brush(box((cx - 32, cy - 32, z1 - 16), (cx + 32, cy + 32, z1)), tex())
        elif kind < 0.52:
            # A stack of crates, the top one turned.
            w.brush(box((cx - 32, cy - 32, z0), (cx + 32, cy + 32, z0 + 64)), "wood/crate1")
            w.brush(box((cx - 24, cy - 24, z0 + 64), (cx + 24, cy + 24, z0 + 112)), "wood/crate1")
            poly = turned_rectangle(cx, cy, 16, 16, rng.uniform(0.1, 1.4))
            w.brush(prism(poly, z0 + 112, z0 + 144), "wood/crate1")
        elif kind < 0.64:
            side = rng.choice(("+x", "-x", "+y", "-y"))
            w.brush(wedge((cx - 40, cy - 40, z0), (cx + 40, cy + 40, z0 + 40), side), floor_tex)
        elif kind < 0.78:
            # A low wall, turned, with a post at its middle.
            poly = turned_rectangle(cx, cy, 44, 8, rng.uniform(0, math.pi))
            w.brush(prism(poly, z0, z0 + 64), tex())
            w.brush(box((cx - 8, cy - 8, z0 + 64), (cx + 8, cy + 8, z0 + 80)), tex())
        elif kind < 0.86:
            # A leaning slab.
            w.brush(prism([(z0, cx - 40), (z0, cx - 24), (z0 + 96, cx + 40), (z0 + 96, cx + 24)],
                          cy - 40, cy + 40, "y"), tex())
        # else: an empty tile.
    # A platform in one corner with stairs up to it, or a ramp.
    px0, px1 = x0 + 16, x0 + 160
    py0, py1 = y1 - 112, y1 - 16
    top = z0 + 64
    w.brush(box((px0, py0, z0), (px1, py1, top)), floor_tex)
    if rng.random() < 0.5:
        stairs(w, (px1, py0, z0), (px1 + 24 * 4, py1, top), "x", False, 24, floor_tex)
    else:
        w.brush(wedge((px1, py0, z0), (px1 + 128, py1, top), "-x"), floor_tex)


def bench(fmt, nx, ny, seed, shift=(0, 0, 0)):
    rng = random.Random(seed)
    w = Writer(fmt, {"floor": 0.5, "wall": 0.5}, shift)
    pitch = 1024
    rooms = {}
    for i in range(nx):
        for j in range(ny):
            sx, sy = rng.choice((512, 576, 640, 704, 768)), rng.choice((512, 576, 640, 704, 768))
            cx, cy = i * pitch, j * pitch
            floor = rng.choice((0, 32, 64, 96, 128))
            height = rng.choice((256, 288, 320))
            rooms[i, j] = ((cx - sx // 2, cy - sy // 2, floor), (cx + sx // 2, cy + sy // 2,
                                                                 floor + height))
    holes = {k: {} for k in rooms}
    corridors = []
    for (i, j), (lo, hi) in sorted(rooms.items()):
        for di, dj, axis in ((1, 0, "x"), (0, 1, "y")):
            if (i + di, j + dj) not in rooms:
                continue
            olo, ohi = rooms[i + di, j + dj]
            k, u = (0, 1) if axis == "x" else (1, 0)
            width = rng.choice((96, 128))
            centre = (i if axis == "y" else j) * pitch
            u0 = centre + rng.randrange(-128, 128 - width + 1, 16)
            zlow, ztop = min(lo[2], olo[2]), max(lo[2], olo[2]) + DOOR
            near, far = ("+" + axis, "-" + axis)
            holes[i, j].setdefault(near, []).append(((u0, lo[2]), (u0 + width, ztop)))
            holes[i + di, j + dj].setdefault(far, []).append(((u0, olo[2]), (u0 + width, ztop)))
            a, b = [0, 0, zlow], [0, 0, ztop]
            a[k], b[k] = hi[k], olo[k]
            a[u], b[u] = u0, u0 + width
            corridors.append((tuple(a), tuple(b), axis, lo[2] < olo[2], olo[2] != lo[2]))
    start = None
    ents = []
    for key, (lo, hi) in sorted(rooms.items()):
        tex = floor_or(rng.choice(BENCH_TEXTURES[1:]), "floor")
        room_shell(w, lo, hi, holes[key], tex)
        cx, cy = (lo[0] + hi[0]) // 2, (lo[1] + hi[1]) // 2
        # The tile under the room's centre stays empty: the player start or
        # the room's light is there.
        reserved = None
        tiles = room_tiles(lo, hi)
        if tiles:
            half = TILE // 2
            reserved = min(tiles, key=lambda t: abs(t[0] + half - cx) + abs(t[1] + half - cy))
            cx, cy = reserved[0] + TILE // 2, reserved[1] + TILE // 2
        room_contents(w, rng, lo, hi, reserved)
        if start is None:
            start = (cx, cy, lo[2] + 24)
        ents.append([("classname", "light"), ("origin", "%d %d %d" % (cx, cy, hi[2] - 48)),
                     ("light", "250")])
    for a, b, axis, upward, climbs in corridors:
        tex = floor_or("concrete7", "floor")
        # The corridor reaches into both rooms' walls.
        corridor(w, a, b, axis, tex)
        if climbs:
            k = 0 if axis == "x" else 1
            lo, hi = list(a), list(b)
            lo[k] += WALL
            hi[k] -= WALL
            hi[2] = b[2] - DOOR
            # The last step reaches through the higher room's wall.
            if upward:
                hi[k] += WALL
            else:
                lo[k] -= WALL
            depth = min(32, (hi[k] - lo[k] - 64) // ((hi[2] - lo[2]) // STEP))
            stairs(w, tuple(lo), tuple(hi), axis, upward, depth, tex)
    ents.insert(0, [("classname", "info_player_start"), ("origin", "%d %d %d" % start),
                    ("angle", "90")])
    return w.text([("message", "Benchmark rooms %d x %d" % (nx, ny))], ents), w


LEVELS = {
    "tworooms": (lambda fmt: tworooms(fmt), "valve"),
    "bench1k": (lambda fmt: bench(fmt, 4, 4, 1001), "quake"),
    "bench3k": (lambda fmt: bench(fmt, 7, 6, 3003), "valve"),
    "faraway": (lambda fmt: bench(fmt, 2, 2, 1, (6000, 6000, 0)), "quake"),
}


def main():
    parser = argparse.ArgumentParser(description="Writes a brush level as a .map file.")
    parser.add_argument("level", choices=sorted(LEVELS))
    parser.add_argument("output", nargs="?")
    parser.add_argument("--format", choices=("valve", "quake"))
    args = parser.parse_args()
    make, default_format = LEVELS[args.level]
    text, w = make(args.format or default_format)
    path = args.output or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                       "data", args.level + ".map")
    with open(path, "w") as f:
        f.write(text)
    print("%s: %d brushes (%d not along the axes), %d faces, %d distinct planes" %
          (path, w.brushes, w.turned, w.faces, len(w.planes)))


if __name__ == "__main__":
    main()
