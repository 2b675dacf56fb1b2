#!/usr/bin/env python3
"""Draws the program's reference folder icons and writes the two resources that carry them.

The fake-folder heuristic compares the icons of unknown executables with these images, so
they are drawn here the way folder icons commonly look: a yellow folder with a darker back
panel and tab, a shaded front panel, an outline, and at full colour depth a soft shadow.
There are closed and open (papers showing) folders at the usual sizes, each at 256 colours
and at 32 bits, every image in the form of an RT_ICON resource.

Output, all integers little-endian:

IMAGES (BINARYTYPE 214): the images one after another, each starting at a multiple of 16
(zero bytes in between). Each image is a BITMAPINFOHEADER of 40 bytes (height twice the
icon's), the palette (256 RGBQUADs at 8 bits, none at 32 bits), the colour bitmap and the
1-bit mask (1 = transparent), rows bottom-up, each padded to 4 bytes.

TABLE (BINARYTYPE 215): record count n (4 bytes), 12 zero bytes, then n records of 32 bytes:
number 1..n (4), width (1), the width again (1), zero (2), image size (4), image offset in
IMAGES (4), label (16 bytes, GBK text, zero-terminated and zero-padded).

Everything is computed with integer arithmetic, so the output is the same byte for byte on
every machine.

Usage: make_folder_icons.py IMAGES TABLE
"""
import struct
import sys

SUPERSAMPLE = 4  # sub-samples per pixel and axis, for the shapes' coverage

# (width, bits per pixel, style, label)
ICONS = [
    (16, 8, "closed", "文件夹16"),
    (16, 32, "closed", "文件夹16真彩"),
    (32, 8, "closed", "文件夹32"),
    (32, 32, "closed", "文件夹32真彩"),
    (48, 8, "closed", "文件夹48"),
    (48, 32, "closed", "文件夹48真彩"),
    (64, 8, "closed", "文件夹64"),
    (32, 8, "open", "打开的文件夹32"),
    (48, 32, "open", "打开的文件夹48"),
]

BACKGROUND, BACK, FRONT, PAPER = 0, 1, 2, 3


def palette():
    """256 colours: a 6x6x6 cube, then a 40-step ramp from dark brown to pale yellow."""
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    for i in range(40):
        colours.append((96 + i * 159 // 39, 56 + i * 184 // 39, 8 + i * 152 // 39))
    return colours


PALETTE = palette()


def inside(style, shape, x, y):
    """Whether the point (x, y), in 1/1000 of the icon's size with y downwards, is in shape."""
    if shape == BACK:
        body = 60 <= x <= 940 and 220 <= y <= 880
        # the tab: its right edge slopes down from 380 to 460
        tab = 140 <= y < 220 and 60 <= x <= 380 + (y - 140)
        return body or tab
    if shape == PAPER:
        return style == "open" and 150 <= x <= 840 and 200 <= y <= 600
    if style == "open":
        # the front panel tilts forward: its top edge is shifted right of its bottom edge
        if not 430 <= y <= 880:
            return False
        shift = (880 - y) * 100 // 450
        return 60 + shift <= x <= 900 + shift
    return 60 <= x <= 940 and 320 <= y <= 880


def shape_at(style, size, px, py):
    """The shape covering most of the pixel, the topmost shape winning ties."""
    counts = {BACKGROUND: 0, BACK: 0, FRONT: 0, PAPER: 0}
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            x = (px * SUPERSAMPLE + sx) * 1000 // (size * SUPERSAMPLE) + 1000 // (2 * size * SUPERSAMPLE)
            y = (py * SUPERSAMPLE + sy) * 1000 // (size * SUPERSAMPLE) + 1000 // (2 * size * SUPERSAMPLE)
            for shape in (FRONT, PAPER, BACK):
                if inside(style, shape, x, y):
                    counts[shape] += 1
                    break
            else:
                counts[BACKGROUND] += 1
    covered = SUPERSAMPLE * SUPERSAMPLE - counts[BACKGROUND]
    if covered * 2 < SUPERSAMPLE * SUPERSAMPLE:
        return BACKGROUND
    return max((FRONT, PAPER, BACK), key=lambda s: counts[s])


def lerp(a, b, t, scale):
    return tuple(a[i] + (b[i] - a[i]) * t // scale for i in range(3))


def shade(shape, size, px, py, edge):
    """The colour of a pixel of `shape`: a vertical gradient, darker on the outline."""
    if shape == PAPER:
        colour = lerp((250, 250, 246), (214, 214, 206), py, size)
    elif shape == BACK:
        colour = lerp((224, 168, 48), (182, 124, 24), py, size)
    else:
        colour = lerp((255, 232, 140), (236, 180, 50), py, size)
        # a highlight along the left of the front panel
        if px * 8 < size:
            colour = lerp(colour, (255, 248, 200), 1, 3)
    if edge:
        colour = lerp(colour, (92, 56, 8), 2, 3)
    return colour


def draw(size, style):
    """RGBA rows, top row first: the folder and, under it, a shadow one pixel down and right."""
    shapes = [[shape_at(style, size, x, y) for x in range(size)] for y in range(size)]

    def shape(x, y):
        return shapes[y][x] if 0 <= x < size and 0 <= y < size else BACKGROUND

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            s = shapes[y][x]
            if s == BACKGROUND:
                alpha = 72 if shape(x - 1, y - 1) != BACKGROUND else 0
                row.append((0, 0, 0, alpha))
                continue
            edge = any(shape(x + dx, y + dy) != s for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            row.append(shade(s, size, x, y, edge) + (255,))
        rows.append(row)
    return rows


NEAREST = {}


def nearest(colour):
    if colour in NEAREST:
        return NEAREST[colour]
    best, best_distance = 0, None
    for index, p in enumerate(PALETTE):
        distance = sum((colour[i] - p[i]) ** 2 for i in range(3))
        if best_distance is None or distance < best_distance:
            best, best_distance = index, distance
    NEAREST[colour] = best
    return best


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def icon_image(size, bits, style):
    rows = draw(size, style)
    colour = b""
    mask = b""
    for row in reversed(rows):
        if bits == 8:
            # the shadow needs blending, which a palette cannot do: transparent at 256 colours
            colour += padded(bytes(nearest(p) if p[3] == 255 else 0 for p in row))
        else:
            colour += b"".join(struct.pack("<4B", p[2], p[1], p[0], p[3]) for p in row)
        opaque = [p[3] == 255 if bits == 8 else p[3] > 0 for p in row]
        mask_bits = bytearray((size + 7) // 8)
        for x, o in enumerate(opaque):
            if not o:
                mask_bits[x // 8] |= 0x80 >> (x % 8)
        mask += padded(bytes(mask_bits))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(colour) + len(mask), 0, 0, 0, 0)
    table = b"".join(struct.pack("<4B", b, g, r, 0) for r, g, b in PALETTE) if bits == 8 else b""
    return header + table + colour + mask


def label_bytes(text):
    encoded = text.encode("gbk")
    if len(encoded) > 15:
        raise ValueError("label too long: " + text)
    return encoded + b"\0" * (16 - len(encoded))


def build():
    images = b""
    records = b""
    for number, (size, bits, style, label) in enumerate(ICONS, start=1):
        image = icon_image(size, bits, style)
        records += struct.pack("<IBBHII", number, size, size, 0, len(image), len(images)) + label_bytes(label)
        images += image + b"\0" * (-len(image) % 16)
    table = struct.pack("<I12x", len(ICONS)) + records
    return images, table


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    images, table = build()
    with open(sys.argv[1], "wb") as f:
        f.write(images)
    with open(sys.argv[2], "wb") as f:
        f.write(table)


if __name__ == "__main__":
    main()
