#!/usr/bin/env python3
"""Draws the page's images from numbers: the background, the four button faces (opaque PNG)
and the scanning animation (GIF). The output is byte-for-byte the same on every run.

Usage: make_page_images.py [output folder]   (default: this script's folder)
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 468, 275
BUTTON_W, BUTTON_H = 136, 36
# The colour the buttons' corners blend into: the background under the button column.
BUTTON_BACKDROP = (0xE2, 0xEF, 0xF9)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def rounded_coverage(x, y, left, top, right, bottom, radius):
    """How much of pixel (x, y) lies inside the rounded rectangle, 0.0 to 1.0."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    dx, dy = px - cx, py - cy
    if left <= px <= right and top <= py <= bottom and (dx == 0 or dy == 0):
        edge = min(px - left, right - px, py - top, bottom - py)
        return max(0.0, min(1.0, edge + 0.5))
    distance = (dx * dx + dy * dy) ** 0.5
    return max(0.0, min(1.0, radius - distance + 0.5))


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def background():
    top, bottom = (0xF2, 0xF8, 0xFD), (0xD4, 0xE7, 0xF6)
    panel, panel_edge = (0xFF, 0xFF, 0xFF), (0x9C, 0xC3, 0xE0)
    bar, bar_line = (0xC6, 0xDF, 0xF2), (0x9C, 0xC3, 0xE0)

    def pixel(x, y):
        if y >= 246:
            return bar_line if y == 246 else bar
        colour = mix(top, bottom, y / 245.0)
        outer = rounded_coverage(x, y, 10, 10, 310, 238, 6)
        inner = rounded_coverage(x, y, 11, 11, 309, 237, 5)
        colour = mix(colour, panel_edge, outer)
        return mix(colour, mix(panel, (0xF4, 0xF9, 0xFE), y / 238.0), inner)

    return png(WIDTH, HEIGHT, pixel)


def button(top, bottom, edge):
    def pixel(x, y):
        outer = rounded_coverage(x, y, 0, 0, BUTTON_W, BUTTON_H, 5)
        inner = rounded_coverage(x, y, 1, 1, BUTTON_W - 1, BUTTON_H - 1, 4)
        face = mix(top, bottom, y / float(BUTTON_H - 1))
        if y == 1:
            face = mix(face, (0xFF, 0xFF, 0xFF), 0.35)
        colour = mix(BUTTON_BACKDROP, edge, outer)
        return mix(colour, face, inner)

    return png(BUTTON_W, BUTTON_H, pixel)


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    prefix = (indices[0],)
    for value in indices[1:]:
        word = prefix + (value,)
        if word in table:
            prefix = word
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[word] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            size = min_code_size + 1
        prefix = (value,)
    emit(table[prefix])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def loading_animation():
    """A ring of eight dots; the bright dot runs round once per second."""
    size, frames, dots = 32, 8, 8
    palette = [(0xFF, 0xFF, 0xFF), (0x00, 0x69, 0xAF), (0x55, 0x9C, 0xCF), (0x9C, 0xC3, 0xE0),
               (0xCF, 0xE2, 0xF1), (0xFF, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
    # A fixed table of directions rather than math.sin keeps the bytes the same everywhere.
    directions = [(0, -1), (0.7071, -0.7071), (1, 0), (0.7071, 0.7071),
                  (0, 1), (-0.7071, 0.7071), (-1, 0), (-0.7071, -0.7071)]
    centres = [(16 + 11 * dx, 16 + 11 * dy) for dx, dy in directions]
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", size, size, 0xF2, 0, 0)
    for colour in palette:
        data += bytes(colour)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in range(frames):
        indices = []
        for y in range(size):
            for x in range(size):
                index = 0
                for d, (cx, cy) in enumerate(centres):
                    dx, dy = x + 0.5 - cx, y + 0.5 - cy
                    if dx * dx + dy * dy <= 3.2 * 3.2:
                        age = (frame - d) % dots
                        index = 1 if age == 0 else 2 if age == 1 else 3 if age == 2 else 4
                indices.append(index)
        # Graphic control: 1/8 s per frame, colour 0 transparent, each frame replaces the last.
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, 12, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data += b"\x03"
        packed = lzw(indices, 3)
        for start in range(0, len(packed), 255):
            block = packed[start:start + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    data += b"\x3B"
    return bytes(data)


IMAGES = {
    "BG.PNG": background,
    "BUTTON_MAIN.PNG": lambda: button((0x6C, 0xCB, 0x5F), (0x2C, 0x96, 0x2F), (0x22, 0x7A, 0x28)),
    "BUTTON_NORMAL.PNG": lambda: button((0x62, 0xAE, 0xE4), (0x1E, 0x78, 0xBE), (0x00, 0x5C, 0x9C)),
    "BUTTON_HOVER.PNG": lambda: button((0x86, 0xC6, 0xF2), (0x3A, 0x92, 0xD6), (0x00, 0x69, 0xAF)),
    "BUTTON_DOWN.PNG": lambda: button((0x16, 0x62, 0xA2), (0x3F, 0x8E, 0xD0), (0x00, 0x4C, 0x86)),
    "LOADING.GIF": loading_animation,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name, draw in IMAGES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(draw())


if __name__ == "__main__":
    main()
