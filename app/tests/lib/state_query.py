# Answers the display test library's questions about the test state file,
# one a line, for as long as the session runs: one interpreter instead of
# one per question (the questions come many times a second).
#
# A question is a line of tab-separated fields: its kind, the state file's
# path and the kind's own arguments. The answer is the number of lines that
# follow, then those lines; -1 alone when the question has no answer (a
# missing key or control, no state file yet, a file being replaced).
import json
import sys


def text(v, rounded):
    if isinstance(v, bool):
        return str(v).lower()
    if isinstance(v, (int, float)) and rounded:
        return str(round(v))
    if isinstance(v, list):
        return ",".join(text(x, rounded) for x in v)
    if isinstance(v, dict) or v is None:
        return json.dumps(v)
    return str(v)


def value(state, args):
    rounded = args[:1] == ["-r"]
    keys = args[1:] if rounded else args
    v = state
    for key in keys:
        if not isinstance(v, dict) or key not in v:
            return None
        v = v[key]
    return text(v, rounded)


def shape_count(state, args):
    # The list names the first shapes only; the count is of them all.
    return str(state.get("shape_count", len(state.get("shapes", []))))


def box_width(state, args):
    s = state.get("selection")
    if s is None:
        return None
    return f"{round(s['max_x'] - s['min_x'], 3):g}"


def world_to_window(state, args):
    canvas = state["canvas"]
    x = canvas["origin_x"] + float(args[0]) * canvas["scale"]
    y = canvas["origin_y"] - float(args[1]) * canvas["scale"]
    return f"{int(round(x))} {int(round(y))}"


def centre_of(state, args):
    r = state["controls"].get(args[0])
    if r is None:
        return None
    return f"{int(r['x'] + r['width'] / 2)} {int(r['y'] + r['height'] / 2)}"


def box_of(state, args):
    r = state["controls"].get(args[0])
    if r is None:
        return None
    return " ".join(str(round(r[k])) for k in ("x", "y", "width", "height"))


def toolpath_names(state, args):
    return ",".join(t["name"] for t in state.get("toolpaths", []))


KINDS = {
    "value": value,
    "shape_count": shape_count,
    "box_width": box_width,
    "world_to_window": world_to_window,
    "centre_of": centre_of,
    "box_of": box_of,
    "toolpath_names": toolpath_names,
}


def answer(line):
    fields = line.split("\t")
    if len(fields) < 2 or fields[0] not in KINDS:
        return None
    try:
        with open(fields[1]) as f:
            state = json.load(f)
        return KINDS[fields[0]](state, fields[2:])
    except (OSError, ValueError, KeyError, TypeError, IndexError, AttributeError):
        return None


for line in sys.stdin:
    reply = answer(line.rstrip("\n"))
    if reply is None:
        sys.stdout.write("-1\n")
    else:
        lines = reply.split("\n")
        sys.stdout.write(f"{len(lines)}\n" + "".join(part + "\n" for part in lines))
    sys.stdout.flush()
