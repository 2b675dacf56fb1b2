"""Builds drive folders for the end-to-end scans: files, folders, links and DOS attributes, and
the executables the detections look for, all made by code.

DOS attributes live in the extended attribute user.DOSATTRIB as hexadecimal text ("0x6" for
hidden and system), the form Wine reads and writes, so one fixture folder serves the native
program and the Windows program under Wine alike, and both are checked the same way.
"""
import os
import struct
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "data", "signatures"))
sys.path.insert(0, os.path.join(SOURCE, "data", "icons"))
from make_test_file import test_file_bytes  # noqa: E402  the program's own harmless test file
import make_folder_icons  # noqa: E402  the program's reference folder icons

HIDDEN = 0x2
SYSTEM = 0x4
DOSATTRIB = "user.DOSATTRIB"

# The file check examines files of 1,025 to 3,145,727 bytes only.
CHECKED_SIZE = 2000


def set_dos_attributes(path, bits):
    os.setxattr(path, DOSATTRIB, f"0x{bits:x}".encode("ascii"), follow_symlinks=False)


def dos_attributes(path):
    """The DOS attribute bits stored for `path`, 0 when none are stored. The text may be
    followed by a NUL and binary data (Samba's form); only the text counts."""
    try:
        raw = os.getxattr(path, DOSATTRIB, follow_symlinks=False)
    except OSError:
        return 0
    text = raw.split(b"\0", 1)[0].decode("ascii", "replace").strip()
    try:
        return int(text, 16) if text.lower().startswith("0x") else int(text or "0")
    except ValueError:
        return 0


def is_hidden(path):
    return bool(dos_attributes(path) & HIDDEN)


class Drive:
    """A folder that the program sees as a drive root."""

    def __init__(self, root):
        self.root = root
        os.makedirs(root, exist_ok=True)

    def path(self, relative):
        return os.path.join(self.root, *relative.split("/"))

    def file(self, relative, data=None, attributes=0):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"x" * CHECKED_SIZE if data is None else data)
        if attributes:
            set_dos_attributes(path, attributes)
        return path

    def folder(self, relative, attributes=0):
        path = self.path(relative)
        os.makedirs(path, exist_ok=True)
        if attributes:
            set_dos_attributes(path, attributes)
        return path

    def link(self, relative, target):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target, path)
        return path


# PE images: an MS-DOS header whose e_lfanew leads to "PE\0\0", a 32-bit optional header,
# the given sections and, when resources are given, a resource section with one language
# per resource, laid out as resource compilers lay it out.

NT_OFFSET = 0x80
OPTIONAL_HEADER_SIZE = 224
SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
RT_ICON = 3
RT_GROUP_ICON = 14
SUBDIRECTORY = 0x80000000


def _align(value, to):
    return (value + to - 1) // to * to


def _resource_section(resources, rva):
    """`resources`: {type id: {name id: bytes}}; all IDs, language 0."""
    types = sorted(resources)
    names = [(t, n) for t in types for n in sorted(resources[t])]
    root_size = 16 + 8 * len(types)
    name_dirs_at = root_size
    name_dirs_size = sum(16 + 8 * len(resources[t]) for t in types)
    language_dirs_at = name_dirs_at + name_dirs_size
    data_entries_at = language_dirs_at + 24 * len(names)
    data_at = _align(data_entries_at + 16 * len(names), 8)

    out = bytearray(struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(types)))
    next_name_dir = name_dirs_at
    for t in types:
        out += struct.pack("<II", t, SUBDIRECTORY | next_name_dir)
        next_name_dir += 16 + 8 * len(resources[t])
    index = 0
    for t in types:
        out += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(resources[t]))
        for n in sorted(resources[t]):
            out += struct.pack("<II", n, SUBDIRECTORY | (language_dirs_at + 24 * index))
            index += 1
    for i in range(len(names)):
        out += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1)
        out += struct.pack("<II", 0, data_entries_at + 16 * i)
    blobs = bytearray()
    for t, n in names:
        data = resources[t][n]
        out += struct.pack("<IIII", rva + data_at + len(blobs), len(data), 0, 0)
        blobs += data + b"\0" * (-len(data) % 8)
    out += b"\0" * (data_at - len(out))
    return bytes(out + blobs)


def pe_image(sections=((".text", b"\xc3"),), resources=None):
    placed = []
    rva = SECTION_ALIGNMENT
    for name, data in sections:
        placed.append((name, data, rva, 0x60000020 if name == ".text" else 0x40000040))
        rva += _align(max(len(data), 1), SECTION_ALIGNMENT)
    resource_rva = 0
    if resources:
        resource_rva = rva
        data = _resource_section(resources, rva)
        placed.append((".rsrc", data, rva, 0x40000040))
        rva += _align(len(data), SECTION_ALIGNMENT)

    table_at = NT_OFFSET + 4 + 20 + OPTIONAL_HEADER_SIZE
    headers_size = _align(table_at + 40 * len(placed), FILE_ALIGNMENT)
    image = bytearray(headers_size)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, NT_OFFSET)
    struct.pack_into("<4sHHIIIHH", image, NT_OFFSET, b"PE\0\0", 0x14C, len(placed), 0, 0, 0,
                     OPTIONAL_HEADER_SIZE, 0x0102)
    optional = NT_OFFSET + 24
    struct.pack_into("<H", image, optional, 0x10B)
    struct.pack_into("<I", image, optional + 16, placed[0][2])  # entry point
    struct.pack_into("<III", image, optional + 28, 0x400000, SECTION_ALIGNMENT, FILE_ALIGNMENT)
    struct.pack_into("<H", image, optional + 40, 4)  # operating system 4.0
    struct.pack_into("<H", image, optional + 48, 4)  # subsystem 4.0
    struct.pack_into("<II", image, optional + 56, rva, headers_size)
    struct.pack_into("<H", image, optional + 68, 2)  # GUI
    struct.pack_into("<IIIII", image, optional + 72, 0x100000, 0x1000, 0x100000, 0x1000, 0)
    struct.pack_into("<I", image, optional + 92, 16)  # data directories
    if resources:
        struct.pack_into("<II", image, optional + 96 + 2 * 8, resource_rva, len(placed[-1][1]))
    for i, (name, data, section_rva, characteristics) in enumerate(placed):
        raw_size = _align(len(data), FILE_ALIGNMENT)
        struct.pack_into("<8sIIIIIIHHI", image, table_at + 40 * i, name.encode("ascii"), len(data),
                         section_rva, raw_size, len(image), 0, 0, 0, 0, characteristics)
        image += data + b"\0" * (raw_size - len(data))
    return bytes(image)


def plain_executable(size=CHECKED_SIZE):
    """A PE image that no test of the file check looks for."""
    return pe_image(((".data", b"\0" * size),))


def reference_folder_icon(width=32, bits=8):
    """One of the program's reference folder icons in the RT_ICON form."""
    for size, depth, style, label in make_folder_icons.ICONS:
        if size == width and depth == bits and style == "closed":
            return make_folder_icons.icon_image(size, bits, style)
    raise ValueError(f"no reference icon of {width} pixels at {bits} bits")


def folder_icon_executable():
    """An executable that wears the reference folder icon (the heuristic's kind 3)."""
    icon = reference_folder_icon()
    group = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", 32, 32, 0, 0, 1, 8, len(icon), 1)
    return pe_image(resources={RT_ICON: {1: icon}, RT_GROUP_ICON: {1: group}})


def induc_executable():
    """An executable that carries what a program built by an Induc-infected Delphi carries
    (kind 8): it starts processes, runs the Delphi compiler and reads Delphi's RootDir."""
    traces = b"CreateProcessW C:\\Delphi7\\bin\\dcc32.exe\" ValueEx(k,'RootDir'" + b" " * 3000
    return pe_image(((".data", traces),))
