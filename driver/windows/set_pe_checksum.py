#!/usr/bin/env python3
"""Writes the image checksum into a PE file's optional header, as the loader checks it for
drivers that start at boot. Usage: set_pe_checksum.py IMAGE"""
import struct
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        image = bytearray(f.read())
    nt = struct.unpack_from("<I", image, 0x3C)[0]
    checksum_at = nt + 4 + 20 + 64
    struct.pack_into("<I", image, checksum_at, 0)
    length = len(image)
    if length % 2:
        image.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", image):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    with open(sys.argv[1], "r+b") as f:
        f.seek(checksum_at)
        f.write(struct.pack("<I", total + length))


if __name__ == "__main__":
    main()
