#!/usr/bin/env python3
"""Stocks the vector library's built-in tree (app/resources/vector_library).

Run by hand, never by the build, on the three line icon sets unpacked from
the npm registry (the versions the table is written for, see PINNED):

    for p in @tabler/icons@3.57.0 lucide-static@1.87.0 \
             @iconify-json/icon-park-outline@1.2.4; do npm pack "$p"; done
    for f in *.tgz; do mkdir "${f%.tgz}" && tar xzf "$f" -C "${f%.tgz}"; done
    tools/vector_library/convert_icons.py \
        --tabler tabler-icons-3.57.0/package \
        --lucide lucide-static-1.87.0/package \
        --icon-park iconify-json-icon-park-outline-1.2.4/package \
        --out app/resources/vector_library

It does two things:

* Icons of the sets (Tabler and lucide: SVG files on a 24-unit grid;
  icon-park: SVG bodies on a 48-unit grid in one JSON file): each icon
  chosen by the table in icon_mapping.txt is rewritten in the library's
  form: viewBox 0 0 100 100, one stroked group, every coordinate scaled
  into the 100-unit box (all path commands, relative ones included, written
  as absolute ones; arc radii scaled, flags and angles kept). Invisible
  bounding-box paths and zero-length dot strokes are dropped; a small
  filled round mark (an eye) is kept as its outline. An icon that needs
  more than strokes (a filled shape, a mask, a clip, a transform) is left
  out. File names join the words with "-", which the library shows as
  spaces.
* Blanks, frames and patterns drawn here from parameters.

Files the tool wrote on an earlier run are listed in generated.txt in the
output folder; they are removed before writing, so that a changed table leaves
no stale icons. Hand-drawn icons (not in that list) are never touched, and
an icon whose file name one of them already uses is left out. assignments.tsv
records which rule filed each icon where.
"""

import argparse
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCALE = 100.0 / 24.0

# How many icons each category should hold in all (hand-drawn ones included).
TARGETS = {
    "Animals": 97, "Blanks": 30, "Business": 36, "Decor": 38, "Electronics": 44,
    "Engineering": 38, "Food_Drink": 47, "Frames": 32, "Hobbies": 46,
    "Holidays": 111, "Home": 80, "Kids": 30, "Kitchen": 42, "Manufacturing": 35,
    "Medical": 33, "Nature_Outdoors": 80, "Patterns": 30, "People": 38,
    "School": 20, "Space": 26, "Sports": 42, "Symbols": 68, "Tools": 34,
    "Transport": 39, "Travel": 45, "Weather": 39, "Workshop": 35, "Zodiac": 12,
}

# The versions of the icon sets the mapping table was written for.
PINNED = {"tabler": "3.57.0", "lucide": "1.87.0", "park": "1.2.4"}

HEADER = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">\n'
          '<g fill="none" stroke="#000" stroke-width="3" stroke-linecap="round" '
          'stroke-linejoin="round">\n')
FOOTER = '</g>\n</svg>\n'


def num(v):
    """Number text: at most three decimals, no trailing zeros, no "-0"."""
    if not math.isfinite(v):
        raise ValueError("non-finite coordinate")
    t = "%.3f" % v
    t = t.rstrip("0").rstrip(".")
    return "0" if t in ("-0", "") else t


# ---------------------------------------------------------------- paths

TOKEN = re.compile(r"[MmLlHhVvCcSsQqTtAaZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
ARGS = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "A": 7, "Z": 0}


def tokens(d):
    """Commands and numbers; arc flags may be written without separators."""
    out = []
    pos = 0
    for m in TOKEN.finditer(d):
        gap = d[pos:m.start()]
        if gap.strip(" ,\t\r\n"):
            raise ValueError("unexpected path text %r" % gap)
        out.append(m.group(0))
        pos = m.end()
    if d[pos:].strip(" ,\t\r\n"):
        raise ValueError("unexpected path text %r" % d[pos:])
    return out


def parse_path(d):
    """Absolute commands as (letter, [numbers]) in the icon's own units."""
    toks = tokens(d)
    i = 0
    cmd = None
    out = []
    cx = cy = 0.0
    sx = sy = 0.0
    while i < len(toks):
        t = toks[i]
        if t.isalpha():
            cmd = t
            i += 1
            if cmd in "Zz":
                out.append(("Z", []))
                cx, cy = sx, sy
                continue
        elif cmd is None:
            raise ValueError("path starts with a number")
        up = cmd.upper()
        rel = cmd.islower()
        n = ARGS[up]
        vals = []
        while len(vals) < n:
            if i >= len(toks) or toks[i].isalpha():
                raise ValueError("too few numbers for %s" % cmd)
            tk = toks[i]
            if up == "A" and len(vals) in (3, 4) and len(tk) > 1 and tk[0] in "01" and not tk.startswith(("0.", "1.")):
                # Flags run together with what follows ("0110.5").
                vals.append(float(tk[0]))
                toks[i] = tk[1:]
                continue
            vals.append(float(tk))
            i += 1
        if up == "H":
            x = vals[0] + (cx if rel else 0.0)
            out.append(("L", [x, cy]))
            cx = x
        elif up == "V":
            y = vals[0] + (cy if rel else 0.0)
            out.append(("L", [cx, y]))
            cy = y
        elif up == "A":
            x, y = vals[5], vals[6]
            if rel:
                x += cx
                y += cy
            out.append(("A", vals[:5] + [x, y]))
            cx, cy = x, y
        else:
            pts = list(vals)
            if rel:
                for k in range(0, n, 2):
                    pts[k] += cx
                    pts[k + 1] += cy
            out.append((up, pts))
            cx, cy = pts[-2], pts[-1]
            if up == "M":
                sx, sy = cx, cy
                cmd = "l" if rel else "L"  # further pairs are line-tos
    return out


def subpaths(commands):
    """The commands split at each move-to."""
    out = []
    for c in commands:
        if c[0] == "M" or not out:
            out.append([])
        out[-1].append(c)
    return out


def arc_points(x0, y0, rx, ry, phi_deg, large, sweep, x1, y1, steps=16):
    """Points along an SVG arc (endpoint form), for bounds and sizes."""
    if rx == 0 or ry == 0 or (x0 == x1 and y0 == y1):
        return [(x1, y1)]
    rx, ry = abs(rx), abs(ry)
    phi = math.radians(phi_deg)
    c, s = math.cos(phi), math.sin(phi)
    dx, dy = (x0 - x1) / 2, (y0 - y1) / 2
    x1p, y1p = c * dx + s * dy, -s * dx + c * dy
    lam = (x1p / rx) ** 2 + (y1p / ry) ** 2
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num_ = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p
    den = rx * rx * y1p * y1p + ry * ry * x1p * x1p
    k = math.sqrt(max(num_ / den, 0.0)) if den else 0.0
    if large == sweep:
        k = -k
    cxp, cyp = k * rx * y1p / ry, -k * ry * x1p / rx
    ccx = c * cxp - s * cyp + (x0 + x1) / 2
    ccy = s * cxp + c * cyp + (y0 + y1) / 2

    def ang(ux, uy, vx, vy):
        return math.atan2(ux * vy - uy * vx, ux * vx + uy * vy)

    t0 = ang(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry)
    dt = ang((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry)
    if not sweep and dt > 0:
        dt -= 2 * math.pi
    elif sweep and dt < 0:
        dt += 2 * math.pi
    pts = []
    for i in range(1, steps + 1):
        t = t0 + dt * i / steps
        px, py = rx * math.cos(t), ry * math.sin(t)
        pts.append((c * px - s * py + ccx, s * px + c * py + ccy))
    return pts


def sample(sub):
    """Points along one subpath (curves sampled), in its own units."""
    pts = []
    cur = (0.0, 0.0)
    start = cur
    last_ctrl = None
    for letter, v in sub:
        if letter == "M":
            cur = start = (v[0], v[1])
            pts.append(cur)
            last_ctrl = None
        elif letter == "L" or letter == "T":
            cur = (v[-2], v[-1])
            pts.append(cur)
            last_ctrl = None
        elif letter in "CSQ":
            ctrl = [(v[k], v[k + 1]) for k in range(0, len(v), 2)]
            if letter == "S":
                c1 = (2 * cur[0] - last_ctrl[0], 2 * cur[1] - last_ctrl[1]) if last_ctrl else cur
                ctrl = [c1] + ctrl
            if letter == "Q":
                q, e = ctrl
                ctrl = [(cur[0] + 2 / 3 * (q[0] - cur[0]), cur[1] + 2 / 3 * (q[1] - cur[1])),
                        (e[0] + 2 / 3 * (q[0] - e[0]), e[1] + 2 / 3 * (q[1] - e[1])), e]
            p0 = cur
            (p1, p2, p3) = ctrl
            for i in range(1, 17):
                t = i / 16
                u = 1 - t
                pts.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                            u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
            last_ctrl = p2
            cur = p3
        elif letter == "A":
            pts.extend(arc_points(cur[0], cur[1], v[0], v[1], v[2], int(v[3]), int(v[4]), v[5], v[6]))
            cur = (v[5], v[6])
            last_ctrl = None
        elif letter == "Z":
            cur = start
            pts.append(cur)
            last_ctrl = None
    return pts


def extent(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


def is_dot(sub):
    """A stroke of (nearly) no length: the set's way to draw a round dot."""
    x0, y0, x1, y1 = extent(sample(sub))
    return x1 - x0 < 0.05 and y1 - y0 < 0.05


def without_retrace(sub):
    """A straight stroke drawn there and back again ("M5 4 L19 4 L5 4") as
    the one stroke it draws: read as a closed outline it would have no
    inside."""
    if len(sub) >= 3 and all(c[0] in "ML" for c in sub):
        points = {(round(c[1][0], 6), round(c[1][1], 6)) for c in sub}
        if len(points) == 2 and sub[-1][1] == sub[0][1]:
            return sub[:2]
    return sub


def write_commands(sub, scale):
    parts = []
    for letter, v in sub:
        if letter == "Z":
            parts.append("Z")
        elif letter == "A":
            parts.append("A%s %s %s %d %d %s %s" % (num(v[0] * scale), num(v[1] * scale), num(v[2]),
                                                     int(v[3]), int(v[4]), num(v[5] * scale), num(v[6] * scale)))
        else:
            parts.append(letter + " ".join(num(c * scale) for c in v))
    return " ".join(parts)


# ---------------------------------------------------------------- elements

ATTR = re.compile(r'([a-zA-Z_:][-a-zA-Z0-9_:.]*)\s*=\s*"([^"]*)"')
ELEMENT = re.compile(r"<(path|circle|rect|line|ellipse|polygon|polyline)\b([^>]*)/>", re.S)
TAG = re.compile(r"<(/?)([a-zA-Z][-a-zA-Z0-9_:]*)\b([^>]*?)(/?)>", re.S)
DRAWN = {"path", "circle", "rect", "line", "ellipse", "polygon", "polyline"}
CONTAINERS = {"svg", "g"}
# Parts of an SVG the library's form has no place for; an icon using them
# is left out rather than drawn wrongly.
REFUSED = {"mask", "defs", "use", "clipPath", "pattern", "linearGradient", "radialGradient", "image", "text",
           "filter", "symbol"}


def drawn_elements(text):
    """(kind, attributes) of each drawing element, with "fill" and "stroke"
    inherited from the groups around it."""
    out = []
    stack = [{}]
    for m in TAG.finditer(text):
        closing, kind, rest, empty = m.group(1), m.group(2), m.group(3), m.group(4)
        if closing:
            if kind in CONTAINERS and len(stack) > 1:
                stack.pop()
            continue
        if kind in REFUSED:
            raise ValueError("uses <%s>" % kind)
        attrs = dict(ATTR.findall(rest))
        if "transform" in attrs or "clip-path" in attrs or "mask" in attrs:
            raise ValueError("transformed or clipped element")
        if kind in CONTAINERS:
            inherited = dict(stack[-1])
            inherited.update({k: v for k, v in attrs.items() if k in ("fill", "stroke")})
            if not empty:
                stack.append(inherited)
            continue
        if kind not in DRAWN:
            continue
        merged = dict(stack[-1])
        merged.update(attrs)
        out.append((kind, merged))
    return out


DOT_RADIUS = 6.25  # in the 100-unit box: the largest filled round mark (an eye, a nose)


def convert_element(kind, attrs, scale):
    """The element in the library's form, or None when it draws nothing."""
    stroked = attrs.get("stroke", "none") != "none"
    filled = attrs.get("fill", "black") != "none"
    if not stroked:
        if not filled:
            return None  # the set's invisible bounding box
        # A filled mark with no outline: a small round one is drawn as its
        # outline; any other is a filled drawing, which no stroke can show.
        size = max(float(attrs.get(k, 0)) for k in ("r", "rx", "ry"))
        if kind not in ("circle", "ellipse") or size * scale > DOT_RADIUS:
            raise ValueError("filled %s" % kind)
    if attrs.get("stroke", "currentColor") not in ("currentColor", "none", "#000", "black"):
        raise ValueError("stroke colour %s" % attrs["stroke"])
    f = lambda k, d=0.0: float(attrs.get(k, d)) * scale
    if kind == "path":
        kept = [without_retrace(s) for s in subpaths(parse_path(attrs["d"])) if not is_dot(s)]
        if not kept:
            return None
        return '<path d="%s"/>' % " ".join(write_commands(s, scale) for s in kept)
    if kind == "circle":
        if float(attrs.get("r", 0)) <= 0:
            return None
        return '<circle cx="%s" cy="%s" r="%s"/>' % (num(f("cx")), num(f("cy")), num(f("r")))
    if kind == "ellipse":
        return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s"/>' % (num(f("cx")), num(f("cy")), num(f("rx")), num(f("ry")))
    if kind == "rect":
        extra = ""
        if "rx" in attrs or "ry" in attrs:
            extra = ' rx="%s" ry="%s"' % (num(f("rx", attrs.get("ry", 0))), num(f("ry", attrs.get("rx", 0))))
        return '<rect x="%s" y="%s" width="%s" height="%s"%s/>' % (num(f("x")), num(f("y")), num(f("width")),
                                                                   num(f("height")), extra)
    if kind == "line":
        if attrs.get("x1") == attrs.get("x2") and attrs.get("y1") == attrs.get("y2"):
            return None
        return '<line x1="%s" y1="%s" x2="%s" y2="%s"/>' % (num(f("x1")), num(f("y1")), num(f("x2")), num(f("y2")))
    nums = [float(t) for t in re.split(r"[\s,]+", attrs.get("points", "").strip()) if t]
    pts = " ".join("%s,%s" % (num(nums[k] * scale), num(nums[k + 1] * scale)) for k in range(0, len(nums) - 1, 2))
    if kind == "polyline":
        return '<path d="M%s"/>' % " L".join(pts.split(" "))
    return '<polygon points="%s"/>' % pts


def convert_icon(text, scale=SCALE):
    """The library's SVG for one icon of a set drawn on a grid that `scale`
    takes into the 100-unit box, or raises ValueError."""
    lines = []
    for kind, attrs in drawn_elements(text):
        el = convert_element(kind, attrs, scale)
        if el:
            lines.append(el)
    if not lines:
        raise ValueError("nothing drawn")
    return HEADER + "\n".join(lines) + "\n" + FOOTER


def drawing_extent(svg):
    """The drawing's extent in the 100-unit box (strokes' centre lines)."""
    pts = []
    for m in ELEMENT.finditer(svg):
        a = dict(ATTR.findall(m.group(2)))
        kind = m.group(1)
        g = lambda k: float(a.get(k, 0))
        if kind == "path":
            for s in subpaths(parse_path(a["d"])):
                pts.extend(sample(s))
        elif kind == "circle":
            pts += [(g("cx") - g("r"), g("cy") - g("r")), (g("cx") + g("r"), g("cy") + g("r"))]
        elif kind == "ellipse":
            pts += [(g("cx") - g("rx"), g("cy") - g("ry")), (g("cx") + g("rx"), g("cy") + g("ry"))]
        elif kind == "rect":
            pts += [(g("x"), g("y")), (g("x") + g("width"), g("y") + g("height"))]
        elif kind == "line":
            pts += [(g("x1"), g("y1")), (g("x2"), g("y2"))]
        else:
            nums = [float(t) for t in re.split(r"[\s,]+", a["points"].strip()) if t]
            pts += [(nums[k], nums[k + 1]) for k in range(0, len(nums) - 1, 2)]
    return extent(pts)


# ---------------------------------------------------------------- the table

SOURCES = ("tabler", "lucide", "park")


def read_mapping(path):
    """Rules in file order: (line, key, source, kind, words, why, stems);
    `stems` maps the icons a names rule renames ("fish-one=goldfish") to
    their file names."""
    rules = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            why = raw.split("#", 1)[1].strip() if "#" in raw else ""
            m = re.match(r"^(\S+)\s*<-\s*(?:(%s)\s+)?(names|category|tags|suffix)\s*:\s*(.*)$" % "|".join(SOURCES),
                         line)
            if not m:
                sys.exit("%s:%d: cannot read %r" % (path, n, line))
            key, source, kind = m.group(1), m.group(2) or "tabler", m.group(3)
            words, stems = [], {}
            for w in m.group(4).split():
                name, _, stem = w.partition("=")
                if stem:
                    if kind != "names" or not re.fullmatch(r"(?![0-9]*(-|$))[a-z0-9]+(-[a-z0-9]+)*", stem):
                        sys.exit("%s:%d: cannot rename %s to %r" % (path, n, name, stem))
                    stems[name] = stem
                words.append(name)
            if key != "exclude" and key not in TARGETS:
                sys.exit("%s:%d: unknown category key %s" % (path, n, key))
            rules.append((n, key, source, kind, words, why, stems))
    return rules


def rule_matches(rule, name, meta):
    _, _, _, kind, words, _, _ = rule
    if kind == "names":
        return name in words
    if kind == "category":
        return meta.get("category", "") in [w.replace("_", " ") for w in words]
    if kind == "suffix":
        return any(name.endswith(w) for w in words)
    tags = {str(t).lower() for t in meta.get("tags", [])} | set(name.split("-"))
    return bool(tags & set(words))


def stem_for(name, key, rule=None):
    """The file name (without ".svg") of a set's icon in the category: the
    icon's own name, words joined by "-" so that the library shows them as
    words, unless the rule renames it."""
    if rule is not None and name in rule[6]:
        return rule[6][name]
    stem = name.replace("_", "-")
    if key == "Zodiac" and stem.startswith("zodiac-"):
        stem = stem[len("zodiac-"):]
    return stem


def assign(icons, rules, room, taken, refused=frozenset()):
    """(source, icon name) -> (key, rule): the first matching rule of the
    icon's set whose category still has room (in `room`, counted down) and
    no file of that name (in `taken`, filled in) decides; "exclude" always
    has room; an icon in `refused` (one that cannot be converted) is left
    to no category. A names rule takes its icons in the order written, the
    others by icon name."""
    placed = {}
    for rule in rules:
        n, key, source, kind, words = rule[:5]
        names = icons[source]
        if kind == "names":
            unknown = [w for w in words if w not in names]
            if unknown:
                sys.exit("icon_mapping.txt:%d: no such %s icons: %s" % (n, source, " ".join(unknown)))
            order = words
        else:
            order = sorted(names)
        for name in order:
            if (source, name) in placed or not rule_matches(rule, name, names[name]):
                continue
            if key != "exclude":
                if (source, name) in refused:
                    continue
                stem = stem_for(name, key, rule)
                if room.get(key, 0) <= 0 or stem in taken[key]:
                    continue
                room[key] -= 1
                taken[key].add(stem)
            placed[(source, name)] = (key, rule)
    return placed


# ---------------------------------------------------------------- the sets

def load_tabler(folder):
    """Icon name -> metadata, the SVG reader and the version of @tabler/icons."""
    meta = json.load(open(os.path.join(folder, "icons.json"), encoding="utf-8"))
    outline_dir = os.path.join(folder, "icons", "outline")
    icons = {name: m for name, m in meta.items()
             if "outline" in m.get("styles", {}) and os.path.exists(os.path.join(outline_dir, name + ".svg"))}
    read = lambda name: open(os.path.join(outline_dir, name + ".svg"), encoding="utf-8").read()
    return icons, read, 100.0 / 24.0, package_version(folder)


def load_lucide(folder):
    """The same for lucide-static: its SVG files, tagged by tags.json."""
    tags = json.load(open(os.path.join(folder, "tags.json"), encoding="utf-8"))
    icon_dir = os.path.join(folder, "icons")
    icons = {f[:-4]: {"tags": tags.get(f[:-4], [])} for f in os.listdir(icon_dir) if f.endswith(".svg")}
    read = lambda name: open(os.path.join(icon_dir, name + ".svg"), encoding="utf-8").read()
    return icons, read, 100.0 / 24.0, package_version(folder)


def load_icon_park(folder):
    """The same for @iconify-json/icon-park-outline: one JSON file of icon
    bodies on a common grid, filed under the set's categories."""
    data = json.load(open(os.path.join(folder, "icons.json"), encoding="utf-8"))
    categories = json.load(open(os.path.join(folder, "metadata.json"), encoding="utf-8")).get("categories", {})
    category_of = {name: cat for cat, names in categories.items() for name in names}
    width = float(data.get("width", 16))
    if float(data.get("height", width)) != width:
        sys.exit("icon-park: the grid is not square")
    icons = {name: {"category": category_of.get(name, "")} for name in data["icons"]}
    read = lambda name: data["icons"][name]["body"]
    return icons, read, 100.0 / width, package_version(folder)


def package_version(folder):
    return json.load(open(os.path.join(folder, "package.json"), encoding="utf-8"))["version"]


# ---------------------------------------------------------------- generated shapes

def with_midpoints(points):
    """The closed outline with a point in the middle of each side: the
    importer takes eight or more points on one circle for a circle, which a
    chamfered square or an octagon must not become."""
    out = []
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        out += [p, ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2)]
    return out


def pts_path(points, closed=True):
    if closed and len(points) >= 8:
        points = with_midpoints(points)
    d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points)
    return '<path d="%s%s"/>' % (d, " Z" if closed else "")


def regular(cx, cy, r, n, rot=-90.0):
    return [(cx + r * math.cos(math.radians(rot + 360.0 * i / n)), cy + r * math.sin(math.radians(rot + 360.0 * i / n)))
            for i in range(n)]


def rounded_rect(x, y, w, h, r):
    return ('<path d="M%s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s '
            'A%s %s 0 0 1 %s %s Z"/>' % tuple(num(v) for v in (
                x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h, x + r, r, r, x,
                y + h - r, y + r, r, r, x + r, y)))


def chamfer_rect(x, y, w, h, c):
    return pts_path([(x + c, y), (x + w - c, y), (x + w, y + c), (x + w, y + h - c), (x + w - c, y + h),
                     (x + c, y + h), (x, y + h - c), (x, y + c)])


def notched_rect(x, y, w, h, r):
    """Corners cut inwards by quarter circles."""
    return ('<path d="M%s %s H%s A%s %s 0 0 0 %s %s V%s A%s %s 0 0 0 %s %s H%s A%s %s 0 0 0 %s %s V%s '
            'A%s %s 0 0 0 %s %s Z"/>' % tuple(num(v) for v in (
                x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h, x + r, r, r, x,
                y + h - r, y + r, r, r, x + r, y)))


def arch(x, y, w, h):
    r = w / 2
    return '<path d="M%s %s V%s A%s %s 0 0 1 %s %s V%s Z"/>' % tuple(num(v) for v in (
        x, y + h, y + r, r, r, x + w, y + r, y + h))


def shield(x, y, w, h):
    return '<path d="M%s %s H%s V%s C%s %s %s %s %s %s C%s %s %s %s %s %s Z"/>' % tuple(num(v) for v in (
        x, y, x + w, y + h * 0.45, x + w, y + h * 0.75, x + w * 0.75, y + h * 0.9, x + w / 2, y + h,
        x + w * 0.25, y + h * 0.9, x, y + h * 0.75, x, y + h * 0.45))


def banner(x, y, w, h, notch):
    return pts_path([(x, y), (x + w, y), (x + w - notch, y + h / 2), (x + w, y + h), (x, y + h), (x + notch, y + h / 2)])


def scalloped_rect(x, y, w, h, n_w, n_h):
    """Outward semicircles along every side, n_w across and n_h down."""
    sw, sh = w / n_w, h / n_h
    parts = ["M%s %s" % (num(x), num(y))]
    for i in range(n_w):
        parts.append("A%s %s 0 0 1 %s %s" % (num(sw / 2), num(sw / 2), num(x + sw * (i + 1)), num(y)))
    for i in range(n_h):
        parts.append("A%s %s 0 0 1 %s %s" % (num(sh / 2), num(sh / 2), num(x + w), num(y + sh * (i + 1))))
    for i in range(n_w):
        parts.append("A%s %s 0 0 1 %s %s" % (num(sw / 2), num(sw / 2), num(x + w - sw * (i + 1)), num(y + h)))
    for i in range(n_h):
        parts.append("A%s %s 0 0 1 %s %s" % (num(sh / 2), num(sh / 2), num(x), num(y + h - sh * (i + 1))))
    return '<path d="%s Z"/>' % " ".join(parts)


def plaque(x, y, w, h, r):
    """Corners cut inwards by quarter circles, a classic sign plate."""
    return notched_rect(x, y, w, h, r)


def star(cx, cy, ro, ri, n):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = math.radians(-90 + 180.0 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts_path(pts)


def rope(x, y, w, h, bead):
    """A border of touching round beads."""
    out = []
    nx = max(2, int(round(w / bead)))
    ny = max(2, int(round(h / bead)))
    r = min(w / nx, h / ny) / 2
    for i in range(nx + 1):
        out.append('<circle cx="%s" cy="%s" r="%s"/>' % (num(x + w * i / nx), num(y), num(r)))
        out.append('<circle cx="%s" cy="%s" r="%s"/>' % (num(x + w * i / nx), num(y + h), num(r)))
    for j in range(1, ny):
        out.append('<circle cx="%s" cy="%s" r="%s"/>' % (num(x), num(y + h * j / ny), num(r)))
        out.append('<circle cx="%s" cy="%s" r="%s"/>' % (num(x + w), num(y + h * j / ny), num(r)))
    return out


def corner_ornaments(x, y, w, h, s, style):
    """Small ornaments at the four corners of a rectangle."""
    out = []
    for cx, cy, sx, sy in ((x, y, 1, 1), (x + w, y, -1, 1), (x + w, y + h, -1, -1), (x, y + h, 1, -1)):
        if style == "leaf":
            out.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Z"/>' % tuple(num(v) for v in (
                cx, cy, cx + sx * s, cy, cx + sx * s, cy + sy * s, cx, cy + sy * s, cx, cy)))
        elif style == "dot":
            out.append('<circle cx="%s" cy="%s" r="%s"/>' % (num(cx + sx * s * 0.6), num(cy + sy * s * 0.6), num(s * 0.35)))
        elif style == "diamond":
            mx, my = cx + sx * s * 0.6, cy + sy * s * 0.6
            out.append(pts_path([(mx, my - s * 0.5), (mx + s * 0.5, my), (mx, my + s * 0.5), (mx - s * 0.5, my)]))
        else:  # bracket
            out.append(pts_path([(cx + sx * s, cy), (cx, cy), (cx, cy + sy * s)], closed=False))
    return out


def tile(x0, y0, x1, y1, dx, dy, cell, offset_rows=0.0):
    """One cell drawn at every grid point of the box."""
    out = []
    row = 0
    y = y0
    while y <= y1 + 1e-6:
        x = x0 + (dx * offset_rows if row % 2 else 0.0)
        while x <= x1 + 1e-6:
            out.extend(cell(x, y))
            x += dx
        y += dy
        row += 1
    return out


def wave_lines(x0, x1, ys, amp, period, kind):
    out = []
    for y in ys:
        pts = []
        n = int(round((x1 - x0) / (period / 2)))
        for i in range(n + 1):
            px = x0 + (x1 - x0) * i / n
            if kind == "zigzag":
                pts.append((px, y + (amp if i % 2 else -amp)))
        if kind == "zigzag":
            out.append(pts_path(pts, closed=False))
        else:
            seg = (x1 - x0) / n
            d = "M%s %s" % (num(x0), num(y))
            for i in range(n):
                sign = -1 if i % 2 == 0 else 1
                d += " Q%s %s %s %s" % (num(x0 + seg * (i + 0.5)), num(y + sign * amp * 2), num(x0 + seg * (i + 1)), num(y))
            out.append('<path d="%s"/>' % d)
    return out


def generated_icons():
    """(category, stem, elements) of the blanks, frames and patterns."""
    B, F, P = "Blanks", "Frames", "Patterns"
    out = []
    # Blanks: single closed outlines meant to be cut out.
    out += [
        (B, "square", [pts_path([(8, 8), (92, 8), (92, 92), (8, 92)])]),
        (B, "rectangle_wide", [pts_path([(4, 24), (96, 24), (96, 76), (4, 76)])]),
        (B, "rectangle_tall", [pts_path([(24, 4), (76, 4), (76, 96), (24, 96)])]),
        (B, "rounded_rectangle", [rounded_rect(4, 24, 92, 52, 10)]),
        (B, "rounded_rectangle_tall", [rounded_rect(24, 4, 52, 92, 10)]),
        (B, "soft_square", [rounded_rect(8, 8, 84, 84, 24)]),
        (B, "chamfered_square", [chamfer_rect(8, 8, 84, 84, 14)]),
        (B, "chamfered_rectangle", [chamfer_rect(4, 24, 92, 52, 10)]),
        (B, "notched_square", [notched_rect(8, 8, 84, 84, 14)]),
        (B, "notched_rectangle", [notched_rect(4, 24, 92, 52, 10)]),
        (B, "oval_wide", ['<ellipse cx="50" cy="50" rx="46" ry="30"/>']),
        (B, "oval_tall", ['<ellipse cx="50" cy="50" rx="30" ry="46"/>']),
        (B, "capsule", [rounded_rect(4, 30, 92, 40, 20)]),
        (B, "arch", [arch(18, 4, 64, 92)]),
        (B, "arch_wide", [arch(4, 20, 92, 76)]),
        (B, "shield", [shield(14, 4, 72, 92)]),
        (B, "shield_wide", [shield(6, 8, 88, 84)]),
        (B, "banner", [banner(4, 30, 92, 40, 12)]),
        (B, "banner_tall", [banner(4, 20, 92, 60, 18)]),
        (B, "plaque", [plaque(4, 20, 92, 60, 12)]),
        (B, "plaque_square", [plaque(8, 8, 84, 84, 18)]),
        (B, "hexagon", [pts_path(regular(50, 50, 46, 6))]),
        (B, "octagon", [pts_path(regular(50, 50, 46, 8, -67.5))]),
        (B, "pentagon", [pts_path(regular(50, 54, 46, 5))]),
        (B, "triangle", [pts_path(regular(50, 60, 44, 3))]),
        (B, "diamond", [pts_path([(50, 4), (96, 50), (50, 96), (4, 50)])]),
        (B, "star_five", [star(50, 54, 46, 20, 5)]),
        (B, "heart", [heart_path(50, 48, 88)]),
    ]
    # Frames: an outer and an inner outline, both closed.
    out += [
        (F, "plain_square", [pts_path([(6, 6), (94, 6), (94, 94), (6, 94)]),
                             pts_path([(20, 20), (80, 20), (80, 80), (20, 80)])]),
        (F, "plain_landscape", [pts_path([(4, 16), (96, 16), (96, 84), (4, 84)]),
                                pts_path([(16, 28), (84, 28), (84, 72), (16, 72)])]),
        (F, "plain_portrait", [pts_path([(16, 4), (84, 4), (84, 96), (16, 96)]),
                               pts_path([(28, 16), (72, 16), (72, 84), (28, 84)])]),
        (F, "double_square", [pts_path([(4, 4), (96, 4), (96, 96), (4, 96)]),
                              pts_path([(10, 10), (90, 10), (90, 90), (10, 90)]),
                              pts_path([(22, 22), (78, 22), (78, 78), (22, 78)])]),
        (F, "double_landscape", [pts_path([(4, 14), (96, 14), (96, 86), (4, 86)]),
                                 pts_path([(10, 20), (90, 20), (90, 80), (10, 80)]),
                                 pts_path([(20, 30), (80, 30), (80, 70), (20, 70)])]),
        (F, "rounded_square", [rounded_rect(6, 6, 88, 88, 16), rounded_rect(20, 20, 60, 60, 8)]),
        (F, "rounded_landscape", [rounded_rect(4, 16, 92, 68, 14), rounded_rect(16, 28, 68, 44, 6)]),
        (F, "rounded_double", [rounded_rect(4, 4, 92, 92, 18), rounded_rect(10, 10, 80, 80, 13),
                               rounded_rect(22, 22, 56, 56, 6)]),
        (F, "chamfered", [chamfer_rect(6, 6, 88, 88, 14), chamfer_rect(20, 20, 60, 60, 8)]),
        (F, "notched", [notched_rect(6, 6, 88, 88, 14), pts_path([(22, 22), (78, 22), (78, 78), (22, 78)])]),
        (F, "notched_landscape", [notched_rect(4, 16, 92, 68, 12), pts_path([(18, 30), (82, 30), (82, 70), (18, 70)])]),
        (F, "circle", ['<circle cx="50" cy="50" r="46"/>', '<circle cx="50" cy="50" r="32"/>']),
        (F, "circle_double", ['<circle cx="50" cy="50" r="46"/>', '<circle cx="50" cy="50" r="40"/>',
                              '<circle cx="50" cy="50" r="28"/>']),
        (F, "oval_landscape", ['<ellipse cx="50" cy="50" rx="46" ry="34"/>', '<ellipse cx="50" cy="50" rx="34" ry="22"/>']),
        (F, "oval_double", ['<ellipse cx="50" cy="50" rx="34" ry="46"/>', '<ellipse cx="50" cy="50" rx="29" ry="40"/>',
                            '<ellipse cx="50" cy="50" rx="20" ry="30"/>']),
        (F, "hexagon", [pts_path(regular(50, 50, 46, 6)), pts_path(regular(50, 50, 30, 6))]),
        (F, "octagon", [pts_path(regular(50, 50, 46, 8, -67.5)), pts_path(regular(50, 50, 32, 8, -67.5))]),
        (F, "arch_window", [arch(14, 4, 72, 92), arch(26, 16, 48, 70)]),
        (F, "shield", [shield(10, 4, 80, 92), shield(24, 16, 52, 62)]),
        (F, "scalloped_square", [scalloped_rect(12, 12, 76, 76, 6, 6), pts_path([(24, 24), (76, 24), (76, 76), (24, 76)])]),
        (F, "scalloped_landscape", [scalloped_rect(8, 22, 84, 56, 7, 5),
                                    pts_path([(20, 34), (80, 34), (80, 66), (20, 66)])]),
        (F, "scalloped_circle", ['<path d="%s"/>' % scallop_circle_d(50, 50, 40, 16), '<circle cx="50" cy="50" r="28"/>']),
        (F, "beaded_square", rope(10, 10, 80, 80, 10) + [pts_path([(22, 22), (78, 22), (78, 78), (22, 78)])]),
        (F, "beaded_landscape", rope(8, 22, 84, 56, 10) + [pts_path([(20, 34), (80, 34), (80, 66), (20, 66)])]),
        (F, "rope_circle", ['<circle cx="%s" cy="%s" r="4"/>' % (num(50 + 42 * math.cos(2 * math.pi * i / 32)),
                                                                  num(50 + 42 * math.sin(2 * math.pi * i / 32)))
                            for i in range(32)] + ['<circle cx="50" cy="50" r="32"/>']),
        (F, "corner_leaves", [pts_path([(6, 6), (94, 6), (94, 94), (6, 94)]),
                              pts_path([(26, 26), (74, 26), (74, 74), (26, 74)])] + corner_ornaments(10, 10, 80, 80, 12, "leaf")),
        (F, "corner_dots", [pts_path([(6, 6), (94, 6), (94, 94), (6, 94)]),
                            pts_path([(24, 24), (76, 24), (76, 76), (24, 76)])] + corner_ornaments(6, 6, 88, 88, 18, "dot")),
        (F, "corner_diamonds", [pts_path([(6, 6), (94, 6), (94, 94), (6, 94)]),
                                pts_path([(24, 24), (76, 24), (76, 76), (24, 76)])] + corner_ornaments(6, 6, 88, 88, 18, "diamond")),
        (F, "corner_brackets", [pts_path([(16, 16), (84, 16), (84, 84), (16, 84)]),
                                pts_path([(26, 26), (74, 26), (74, 74), (26, 74)])] + corner_ornaments(6, 6, 88, 88, 20, "bracket")),
        (F, "star_frame", [star(50, 52, 46, 30, 8), '<circle cx="50" cy="52" r="20"/>']),
        (F, "heart_frame", ['<path d="M50 90 C20 68 4 52 4 32 C4 17 15 6 29 6 C38 6 46 11 50 19 '
                            'C54 11 62 6 71 6 C85 6 96 17 96 32 C96 52 80 68 50 90 Z"/>',
                            '<path d="M50 74 C32 60 20 49 20 35 C20 26 26 20 33 20 C40 20 46 25 50 32 '
                            'C54 25 60 20 67 20 C74 20 80 26 80 35 C80 49 68 60 50 74 Z"/>']),
    ]
    # Patterns: tiles filling the box.
    hexcell = lambda r: lambda x, y: [pts_path(regular(x, y, r, 6, 0))]
    out += [
        (P, "hexagons", tile(14, 14, 90, 90, 27, 15.6, hexcell(8), 0.5)),
        (P, "hexagons_small", tile(10, 10, 92, 92, 18, 10.4, hexcell(5), 0.5)),
        (P, "honeycomb", tile(16, 14, 84, 88, 24, 13.9, hexcell(7.5), 0.5)),
        (P, "waves", wave_lines(6, 94, [14, 32, 50, 68, 86], 4, 22, "wave")),
        (P, "waves_fine", wave_lines(6, 94, [10, 22, 34, 46, 58, 70, 82, 94], 2.5, 16, "wave")),
        (P, "zigzag", wave_lines(6, 94, [14, 32, 50, 68, 86], 6, 22, "zigzag")),
        (P, "chevrons", [pts_path([(8, y + 10), (50, y - 4), (92, y + 10)], closed=False) for y in (18, 36, 54, 72, 90)]),
        (P, "chevrons_tight", [pts_path([(8, y + 6), (50, y - 4), (92, y + 6)], closed=False) for y in range(12, 96, 10)]),
        (P, "scales", tile(10, 14, 90, 90, 16, 12,
                           lambda x, y: ['<path d="M%s %s A8 8 0 0 0 %s %s"/>' % (num(x - 8), num(y), num(x + 8), num(y))], 0.5)),
        (P, "scales_large", tile(14, 20, 86, 90, 24, 17,
                                 lambda x, y: ['<path d="M%s %s A12 12 0 0 0 %s %s"/>' % (num(x - 12), num(y), num(x + 12), num(y))],
                                 0.5)),
        (P, "basket_weave", basket_weave()),
        (P, "circles_grid", tile(14, 14, 86, 86, 18, 18, lambda x, y: ['<circle cx="%s" cy="%s" r="7"/>' % (num(x), num(y))])),
        (P, "circles_offset", tile(12, 12, 88, 88, 19, 16.5, lambda x, y: ['<circle cx="%s" cy="%s" r="7"/>' % (num(x), num(y))], 0.5)),
        (P, "dots", tile(10, 10, 90, 90, 16, 16, lambda x, y: ['<circle cx="%s" cy="%s" r="3"/>' % (num(x), num(y))])),
        (P, "squares_grid", tile(14, 14, 86, 86, 18, 18, lambda x, y: [pts_path([(x - 7, y - 7), (x + 7, y - 7), (x + 7, y + 7), (x - 7, y + 7)])])),
        (P, "diamonds_grid", tile(14, 14, 86, 86, 18, 18, lambda x, y: [pts_path([(x, y - 8), (x + 8, y), (x, y + 8), (x - 8, y)])])),
        (P, "diamonds_offset", tile(12, 12, 88, 88, 19, 9.5, lambda x, y: [pts_path([(x, y - 6.5), (x + 6.5, y), (x, y + 6.5), (x - 6.5, y)])], 0.5)),
        (P, "triangles", tile(12, 16, 88, 88, 19, 18, lambda x, y: [pts_path(regular(x, y + 2, 9, 3))], 0.5)),
        (P, "stars_grid", tile(16, 16, 84, 84, 22.7, 22.7, lambda x, y: [star(x, y + 1, 9, 4, 5)])),
        (P, "hearts_grid", tile(18, 18, 82, 82, 32, 32, small_heart)),
        (P, "stripes", [pts_path([(6, y), (94, y)], closed=False) for y in range(10, 96, 10)]),
        (P, "stripes_diagonal", diagonal_stripes()),
        (P, "crosshatch", crosshatch()),
        (P, "brick", brick()),
        (P, "checker_diamonds", tile(10, 10, 90, 90, 20, 20, lambda x, y: [pts_path([(x, y - 10), (x + 10, y), (x, y + 10), (x - 10, y)])])),
        (P, "octagons", tile(15, 15, 85, 85, 23.3, 23.3, lambda x, y: [pts_path(regular(x, y, 11, 8, -67.5))])),
        (P, "concentric_circles", ['<circle cx="50" cy="50" r="%d"/>' % r for r in (8, 18, 28, 38, 46)]),
        (P, "concentric_squares", [pts_path([(50 - s, 50 - s), (50 + s, 50 - s), (50 + s, 50 + s), (50 - s, 50 + s)]) for s in (8, 18, 28, 38, 46)]),
        (P, "sunburst", ['<line x1="%s" y1="%s" x2="%s" y2="%s"/>' % (num(50 + 10 * math.cos(a)), num(50 + 10 * math.sin(a)),
                                                                       num(50 + 46 * math.cos(a)), num(50 + 46 * math.sin(a)))
                         for a in (2 * math.pi * i / 24 for i in range(24))] + ['<circle cx="50" cy="50" r="6"/>']),
    ]
    return out


def scallop_circle_d(cx, cy, r, n):
    pts = regular(cx, cy, r, n, 0)
    bump = 2 * r * math.sin(math.pi / n) / 2
    d = "M%s %s" % (num(pts[0][0]), num(pts[0][1]))
    for i in range(1, n + 1):
        p = pts[i % n]
        d += " A%s %s 0 0 1 %s %s" % (num(bump), num(bump), num(p[0]), num(p[1]))
    return d + " Z"


# The heart of the blanks, in the 100-unit box, as cubic segments.
HEART = [(50, 88), (20, 66), (6, 50), (6, 32), (6, 18), (16, 8), (29, 8), (38, 8), (46, 13), (50, 21),
         (54, 13), (62, 8), (71, 8), (84, 8), (94, 18), (94, 32), (94, 50), (80, 66), (50, 88)]


def heart_path(cx, cy, width):
    """The heart scaled to `width` across, centred on (cx, cy)."""
    k = width / 88.0
    p = [(cx + (x - 50) * k, cy + (y - 48) * k) for x, y in HEART]
    d = "M%s %s" % (num(p[0][0]), num(p[0][1]))
    for i in range(1, len(p), 3):
        d += " C" + " ".join("%s %s" % (num(x), num(y)) for x, y in p[i:i + 3])
    return '<path d="%s Z"/>' % d


def small_heart(x, y):
    return [heart_path(x, y, 22)]


def basket_weave():
    out = []
    for row in range(4):
        for col in range(4):
            x0, y0 = 6 + col * 22, 6 + row * 22
            if (row + col) % 2 == 0:
                for k in range(3):
                    out.append(pts_path([(x0, y0 + k * 7.33), (x0 + 22, y0 + k * 7.33), (x0 + 22, y0 + (k + 1) * 7.33),
                                         (x0, y0 + (k + 1) * 7.33)]))
            else:
                for k in range(3):
                    out.append(pts_path([(x0 + k * 7.33, y0), (x0 + (k + 1) * 7.33, y0), (x0 + (k + 1) * 7.33, y0 + 22),
                                         (x0 + k * 7.33, y0 + 22)]))
    return out


def clip_line(x0, y0, dx, dy, lo=6.0, hi=94.0):
    """The part of the line (x0, y0) + t (dx, dy) inside the square."""
    t0, t1 = -1e9, 1e9
    for p, d in ((x0, dx), (y0, dy)):
        if abs(d) < 1e-12:
            if p < lo or p > hi:
                return None
            continue
        a, b = (lo - p) / d, (hi - p) / d
        t0, t1 = max(t0, min(a, b)), min(t1, max(a, b))
    if t1 - t0 < 1.0:
        return None
    return (x0 + t0 * dx, y0 + t0 * dy), (x0 + t1 * dx, y0 + t1 * dy)


def diagonal_stripes():
    out = []
    for k in range(-8, 9):
        seg = clip_line(6 + k * 12, 94, 1, -1)
        if seg:
            out.append(pts_path(list(seg), closed=False))
    return out


def crosshatch():
    out = []
    for k in range(-8, 9):
        for dx in (1, -1):
            seg = clip_line(50 + k * 14, 50, dx, -1)
            if seg:
                out.append(pts_path(list(seg), closed=False))
    return out


def brick():
    out = []
    for row in range(6):
        y0 = 6 + row * 14.67
        offset = 0 if row % 2 == 0 else 14.67
        x = 6 - offset
        while x < 94:
            a, b = max(x, 6), min(x + 29.33, 94)
            if b - a > 4:
                out.append(pts_path([(a, y0), (b, y0), (b, y0 + 14.67), (a, y0 + 14.67)]))
            x += 29.33
    return out


# ---------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--tabler", required=True, help="the unpacked @tabler/icons package folder")
    ap.add_argument("--lucide", required=True, help="the unpacked lucide-static package folder")
    ap.add_argument("--icon-park", required=True, help="the unpacked @iconify-json/icon-park-outline package folder")
    ap.add_argument("--out", required=True, help="the built-in tree's folder")
    args = ap.parse_args()

    loaded = {"tabler": load_tabler(args.tabler), "lucide": load_lucide(args.lucide),
              "park": load_icon_park(args.icon_park)}
    packages = {"tabler": "@tabler/icons", "lucide": "lucide-static", "park": "@iconify-json/icon-park-outline"}
    for source, version in PINNED.items():
        if loaded[source][3] != version:
            sys.exit("%s is %s, the table is written for %s" % (packages[source], loaded[source][3], version))
    icons = {source: loaded[source][0] for source in SOURCES}

    manifest = os.path.join(args.out, "generated.txt")
    if os.path.exists(manifest):
        for rel in open(manifest, encoding="utf-8").read().split():
            p = os.path.join(args.out, rel)
            if os.path.exists(p):
                os.remove(p)
    hand_made = {}
    for key in TARGETS:
        folder = os.path.join(args.out, key)
        os.makedirs(folder, exist_ok=True)
        hand_made[key] = {f[:-4] for f in os.listdir(folder) if f.endswith(".svg")}

    written = []
    report = []
    counts = {k: len(v) for k, v in hand_made.items()}

    def put(key, stem, svg, source, why):
        if stem in hand_made[key] or counts[key] >= TARGETS[key]:
            return False
        x0, y0, x1, y1 = drawing_extent(svg)
        if x0 < 0 or y0 < 0 or x1 > 100 or y1 > 100:
            print("left out %s/%s: outside the box (%g %g %g %g)" % (key, stem, x0, y0, x1, y1), file=sys.stderr)
            return False
        rel = key + "/" + stem + ".svg"
        with open(os.path.join(args.out, rel), "w", encoding="utf-8", newline="\n") as f:
            f.write(svg)
        written.append(rel)
        counts[key] += 1
        report.append("%s\t%s\t%s" % (rel, source, why))
        return True

    for key, stem, elements in generated_icons():
        put(key, stem.replace("_", "-"), HEADER + "\n".join(elements) + "\n" + FOOTER, "drawn", "drawn from parameters")

    rules = read_mapping(os.path.join(HERE, "icon_mapping.txt"))
    # Icons that cannot be converted are refused before any category counts
    # them, so that the next matching icon takes the room.
    converted = {}
    for source in SOURCES:
        names, read, scale = icons[source], loaded[source][1], loaded[source][2]
        wanted = {w for r in rules if r[2] == source and r[1] != "exclude" for w in
                  (r[4] if r[3] == "names" else [n for n in names if rule_matches(r, n, names[n])])}
        for name in sorted(wanted):
            try:
                converted[(source, name)] = convert_icon(read(name), scale)
            except ValueError as e:
                print("left out %s:%s: %s" % (source, name, e), file=sys.stderr)
    refused = {(source, n) for source in SOURCES for n in icons[source]} - set(converted)
    taken = {k: set(v) for k, v in hand_made.items()}
    placed = assign(icons, rules, {k: TARGETS[k] - counts[k] for k in TARGETS}, taken, refused)
    by_rule = {}
    for (source, name), (key, rule) in placed.items():
        by_rule.setdefault(rule[0], []).append(name)
    for rule in rules:
        n, key, source, kind, words, why = rule[:6]
        if key == "exclude":
            continue
        names = by_rule.get(n, [])
        names = [w for w in words if w in names] if kind == "names" else sorted(names)
        for name in names:
            svg = converted.get((source, name))
            if svg is None:
                continue
            put(key, stem_for(name, key, rule), svg, "%s:%s" % (source, name), "icon_mapping.txt:%d %s" % (n, why))

    with open(manifest, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Icons written by tools/vector_library/convert_icons.py from %s\n" %
                ", ".join("%s %s" % (packages[s], loaded[s][3]) for s in SOURCES))
        f.write("\n".join(sorted(written)) + "\n")
    with open(os.path.join(HERE, "assignments.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("file\tsource\trule\n" + "\n".join(sorted(report)) + "\n")
    for key in sorted(TARGETS):
        print("%-16s %4d of %d" % (key, counts[key], TARGETS[key]))
    print("%-16s %4d of %d" % ("all", sum(counts.values()), sum(TARGETS.values())))


if __name__ == "__main__":
    main()
