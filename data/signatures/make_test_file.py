#!/usr/bin/env python3
"""Writes the program's own harmless test file.

Its CRC-32 is in the program's signature set (crc_values.txt), so a scan that meets the file
deletes it: copy it to a USB drive and scan to see that detection works, the way the EICAR
file serves other scanners. It is plain text and does nothing. The text is fixed, so the file
is the same byte for byte everywhere; the file check looks only at files of 1,025 bytes and
more, so the text is made longer than that.

Usage: make_test_file.py OUTPUT
"""
import sys
import zlib

BANNER = "NOXWATCH-TEST-FILE"
LINES = 20


def test_file_bytes():
    lines = [
        BANNER,
        "This harmless text file tests the noxwatch USB drive cleaner.",
        "Its CRC-32 is in the program's signature set: a scan deletes it.",
        "It does nothing and contains nothing else.",
    ]
    lines += [f"{BANNER} line {n:02d}: harmless test text, safe to delete." for n in range(1, LINES + 1)]
    lines.append(f"{BANNER} end")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    data = test_file_bytes()
    with open(sys.argv[1], "wb") as out:
        out.write(data)
    print(f"{sys.argv[1]}: {len(data)} bytes, CRC-32 {zlib.crc32(data):08x}")


if __name__ == "__main__":
    main()
