"""Reads pixels of the PNG snapshots the window tool writes (8-bit RGB or
RGBA, not interlaced).

usage: png_pixels.py IMAGE X,Y...
           prints "R G B" of each point, one a line
       png_pixels.py --changed BEFORE AFTER X Y WIDTH HEIGHT
           prints how many pixels of the rectangle differ in colour
"""
import struct
import sys
import zlib


def read_rows(path):
    """The image's rows of bytes, and the bytes per pixel."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, _depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    bpp = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return rows, bpp


def rgb(rows, bpp, x, y):
    return rows[y][x * bpp:x * bpp + 3]


def main(args):
    if args[:1] == ["--changed"]:
        before, bpp = read_rows(args[1])
        after, _ = read_rows(args[2])
        x0, y0, width, height = (int(v) for v in args[3:7])
        print(sum(1 for y in range(y0, y0 + height) for x in range(x0, x0 + width)
                  if rgb(before, bpp, x, y) != rgb(after, bpp, x, y)))
        return
    rows, bpp = read_rows(args[0])
    for point in args[1:]:
        x, y = (int(v) for v in point.split(","))
        print(*rgb(rows, bpp, x, y))


if __name__ == "__main__":
    main(sys.argv[1:])
