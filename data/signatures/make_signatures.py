#!/usr/bin/env python3
"""Builds the two signature resources from their sources in this folder.

CRC_SET (TEXTTYPE 213), from crc_values.txt: ASCII text, one group of eight lower-case
hexadecimal digits per value, in the source's order, with no separators and no terminator.

KNOWN_PATHS (TEXTTYPE 216), from known_paths.txt: ASCII text of two lower-case hexadecimal
digits per byte, no terminator. The bytes are a scrambling key (16), check word A (4), check
word B (4, equal to A) and the payload: the lines name=value, each ending with CR LF, every
byte XORed with key[i mod 16] and with the program's descrambling constant.

The key, the check word and the constant are fixed here and in the program
(kDescrambleConstant in src/detect/signature_resources.h), so both files come out the same
byte for byte on every run. The sources are checked on the way: every value and path needs
its source line, a CRC-32 of our own test file must match the file make_test_file.py writes,
and paths must fit what the program accepts.

Usage: make_signatures.py CRC_SET KNOWN_PATHS
"""
import hashlib
import os
import re
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source folder free of caches
import make_test_file  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESCRAMBLE_CONSTANT = 0xA7
CHECK_WORD = b"NXK1"
KEY = hashlib.md5(b"noxwatch known-path list key").digest()
assert len(KEY) == 16

MIN_PATH, MAX_PATH = 3, 259


def fail(source, line_number, message):
    sys.exit(f"{source}:{line_number}: {message}")


def content_lines(name):
    """(line number, text) of the lines that are neither empty nor comments."""
    with open(os.path.join(HERE, name), encoding="ascii") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield number, line


def crc_values():
    values = []
    test_file_crc = zlib.crc32(make_test_file.test_file_bytes())
    for number, line in content_lines("crc_values.txt"):
        match = re.fullmatch(r"([0-9a-f]{8}) (\S.*)", line)
        if not match:
            fail("crc_values.txt", number, "expected eight lower-case hexadecimal digits, a space and the source")
        value = int(match.group(1), 16)
        if value == 0:
            fail("crc_values.txt", number, "0 ends the program's parse and cannot be a value")
        if value in values:
            fail("crc_values.txt", number, "value listed twice")
        if match.group(2).startswith("make_test_file.py") and value != test_file_crc:
            fail("crc_values.txt", number, f"the test file's CRC-32 is {test_file_crc:08x}")
        values.append(value)
    return values


def known_paths():
    entries = []
    pending = None
    for number, line in content_lines("known_paths.txt"):
        if line.startswith("source:"):
            if pending is None or not line[len("source:"):].strip():
                fail("known_paths.txt", number, "a source line belongs after its entry and names the source")
            entries.append(pending)
            pending = None
            continue
        if pending is not None:
            fail("known_paths.txt", pending[0], "entry without a source line")
        name, equals, value = line.partition("=")
        if not equals or not name or "=" in value:
            fail("known_paths.txt", number, "expected name=value")
        if not MIN_PATH <= len(value) <= MAX_PATH:
            fail("known_paths.txt", number, f"a path has {MIN_PATH} to {MAX_PATH} characters")
        if not (value.startswith("%") or ":\\" in value):
            fail("known_paths.txt", number, "a path starts with a macro or a drive")
        pending = (number, f"{name}={value}")
    if pending is not None:
        fail("known_paths.txt", pending[0], "entry without a source line")
    return [text for _, text in entries]


def scrambled_resource(lines):
    payload = "".join(line + "\r\n" for line in lines).encode("ascii")
    scrambled = bytes(b ^ KEY[i % 16] ^ DESCRAMBLE_CONSTANT for i, b in enumerate(payload))
    return (KEY + CHECK_WORD + CHECK_WORD + scrambled).hex().encode("ascii")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    crc_set = "".join(f"{value:08x}" for value in crc_values()).encode("ascii")
    paths = scrambled_resource(known_paths())
    for name, data in ((sys.argv[1], crc_set), (sys.argv[2], paths)):
        with open(name, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
