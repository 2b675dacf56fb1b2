#!/usr/bin/env python3
"""Draws the program's icon from numbers: a shield in the window's blue over a rounded square,
with a white tick, at 16, 32 and 48 pixels, written as one .ico file whose images are 32-bit
bitmaps with their masks (the form every Windows from XP on reads); or at any one size as a PNG
image, for the Linux desktop's icon theme. The output is the same byte for byte on every run.

Usage: make_app_icon.py [output file]   (default: noxwatch.ico beside this script)
       make_app_icon.py --png SIZE output file
"""
import os
import struct
import sys
import zlib

BLUE = (0, 105, 175)          # the window's frame colour
LIGHT = (64, 160, 220)
WHITE = (255, 255, 255)
SIZES = (16, 32, 48)
SAMPLES = 4                   # per axis, for smooth edges


def inside_square(x, y):
    """The rounded square, in units of the icon's side."""
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= 1 and 0 <= y <= 1


def inside_shield(x, y):
    """A shield: straight sides above, a pointed curve below."""
    if y < 0.16 or y > 0.88:
        return False
    half = 0.32 if y < 0.5 else 0.32 * (1 - ((y - 0.5) / 0.38) ** 1.6)
    return abs(x - 0.5) <= half


def on_tick(x, y):
    """Two strokes of a tick, as distances to their segments."""
    def near(ax, ay, bx, by, width):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= width * width
    return near(0.34, 0.50, 0.46, 0.64, 0.055) or near(0.46, 0.64, 0.68, 0.36, 0.055)


def pixel(size, column, row):
    """The colour and coverage of one pixel, averaged over its samples."""
    total = [0.0, 0.0, 0.0]
    alpha = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (column + (sx + 0.5) / SAMPLES) / size
            y = (row + (sy + 0.5) / SAMPLES) / size
            if not inside_square(x, y):
                continue
            if on_tick(x, y):
                colour = WHITE
            elif inside_shield(x, y):
                colour = BLUE
            else:
                colour = LIGHT
            alpha += 1
            for i in range(3):
                total[i] += colour[i]
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(c / alpha)) for c in total) + (int(round(255 * alpha / SAMPLES ** 2)),)


def bitmap(size):
    """A 32-bit icon bitmap: its header (twice the height, for the mask), the colours bottom
    up, then the 1-bit mask, each row padded to four bytes."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [[pixel(size, c, r) for c in range(size)] for r in range(size)]
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for c, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[c // 8] |= 0x80 >> (c % 8)
        mask += bytes(bits)
    return header + colours + mask


def icon_file():
    images = [bitmap(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def png_file(size):
    """An 8-bit RGBA PNG image: each row unfiltered, all rows in one compressed chunk."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(v for c in range(size) for v in pixel(size, c, r)) for r in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as out:
            out.write(png_file(int(sys.argv[2])))
        return
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "noxwatch.ico")
    with open(target, "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
