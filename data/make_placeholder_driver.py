#!/usr/bin/env python3
"""Writes the placeholder boot driver that the program carries until the real one is built.

The placeholder is a minimal 32-bit PE image for the native subsystem with a version resource,
so that writing the driver out, comparing versions and installing the service can all be
exercised. Its only code is its entry point, which returns STATUS_UNSUCCESSFUL: should the
system ever load it at boot, it refuses to stay loaded and the start goes on.

Usage: make_placeholder_driver.py OUTPUT
"""
import struct
import sys

VERSION = (0, 1, 0, 0)

IMAGE_BASE = 0x10000
SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
HEADERS_SIZE = 0x200
TEXT_RVA, TEXT_OFFSET = 0x1000, 0x200
RSRC_RVA, RSRC_OFFSET = 0x2000, 0x400
NT_OFFSET = 0x40
OPTIONAL_HEADER_SIZE = 224
CHECKSUM_OFFSET = NT_OFFSET + 4 + 20 + 64

# mov eax, 0xC0000001 (STATUS_UNSUCCESSFUL); ret 8 (DriverEntry takes two arguments, stdcall)
ENTRY_CODE = bytes([0xB8, 0x01, 0x00, 0x00, 0xC0, 0xC2, 0x08, 0x00])

RT_VERSION = 16
VS_VERSION_INFO_ID = 1
LANGUAGE_NEUTRAL = 0
SUBDIRECTORY = 0x80000000


def align(value, to):
    return (value + to - 1) // to * to


def version_info():
    """VS_VERSIONINFO holding only its VS_FIXEDFILEINFO."""
    major, minor, build, revision = VERSION
    ms, ls = major << 16 | minor, build << 16 | revision
    fixed = struct.pack(
        "<13I",
        0xFEEF04BD,  # signature
        0x00010000,  # structure version
        ms, ls,      # file version
        ms, ls,      # product version
        0x3F, 0,     # flags mask, flags
        0x00040004,  # VOS_NT_WINDOWS32
        3, 7,        # VFT_DRV, VFT2_DRV_SYSTEM
        0, 0)        # date
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    head_size = 6 + len(key)
    padding = b"\0" * (align(head_size, 4) - head_size)
    body = key + padding + fixed
    return struct.pack("<3H", 6 + len(body), len(fixed), 0) + body


def resource_section():
    """Type, name and language directories leading to the one version resource."""
    def directory(entry_id, target):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", entry_id, target)

    info = version_info()
    type_dir, name_dir, language_dir, data_entry = 0x00, 0x18, 0x30, 0x48
    data = 0x58
    section = (directory(RT_VERSION, SUBDIRECTORY | name_dir)
               + directory(VS_VERSION_INFO_ID, SUBDIRECTORY | language_dir)
               + directory(LANGUAGE_NEUTRAL, data_entry)
               + struct.pack("<IIII", RSRC_RVA + data, len(info), 0, 0))
    assert len(section) == data and type_dir == 0
    return section + info


def section_header(name, virtual_size, rva, raw_size, raw_offset, characteristics):
    return struct.pack("<8sIIIIIIHHI", name, virtual_size, rva, raw_size, raw_offset, 0, 0, 0, 0, characteristics)


def pe_checksum(image):
    total = 0
    for (word,) in struct.iter_unpack("<H", image):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(image)


def build():
    rsrc = resource_section()
    text_raw = align(len(ENTRY_CODE), FILE_ALIGNMENT)
    rsrc_raw = align(len(rsrc), FILE_ALIGNMENT)
    image_size = align(RSRC_RVA + len(rsrc), SECTION_ALIGNMENT)

    dos = bytearray(NT_OFFSET)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, NT_OFFSET)

    file_header = struct.pack("<HHIIIHH", 0x14C, 2, 0, 0, 0, OPTIONAL_HEADER_SIZE,
                              0x0102)  # executable image, 32-bit machine
    directories = [(0, 0)] * 16
    directories[2] = (RSRC_RVA, len(rsrc))
    optional = struct.pack(
        "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
        0x10B, 1, 0,                       # PE32, linker version
        text_raw, rsrc_raw, 0,             # code, initialised and uninitialised data
        TEXT_RVA, TEXT_RVA, RSRC_RVA,      # entry point, code base, data base
        IMAGE_BASE, SECTION_ALIGNMENT, FILE_ALIGNMENT,
        5, 0, 0, 0, 5, 0,                  # OS, image and subsystem versions
        0, image_size, HEADERS_SIZE, 0,    # reserved, image size, headers size, checksum
        1, 0,                              # native subsystem, no DLL characteristics
        0x40000, 0x1000, 0x100000, 0x1000, # stack and heap
        0, len(directories))
    optional += b"".join(struct.pack("<II", rva, size) for rva, size in directories)
    assert len(optional) == OPTIONAL_HEADER_SIZE

    headers = (bytes(dos) + b"PE\0\0" + file_header + optional
               + section_header(b".text", len(ENTRY_CODE), TEXT_RVA, text_raw, TEXT_OFFSET, 0x60000020)
               + section_header(b".rsrc", len(rsrc), RSRC_RVA, rsrc_raw, RSRC_OFFSET, 0x40000040))
    image = bytearray(headers.ljust(HEADERS_SIZE, b"\0"))
    image += ENTRY_CODE.ljust(text_raw, b"\0")
    image += rsrc.ljust(rsrc_raw, b"\0")
    struct.pack_into("<I", image, CHECKSUM_OFFSET, pe_checksum(bytes(image)))
    return bytes(image)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(build())


if __name__ == "__main__":
    main()
