"""Shell links (.lnk files) built from the format's public description, for fixture drives:
the 76-byte header, the target's ID list (My Computer, the drive, then one item per folder and
file with its short name and an extension block with its long name), the link information
with the local base path, the counted strings and the environment-variable block.

Strings go in UTF-16LE when `unicode`, else in `code_page` (as Python names it); characters
the code page lacks become "?", as they would in a link written under that code page.
"""
import re
import struct

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")  # 00021401-0000-0000-C000-000000000046
MY_COMPUTER = bytes.fromhex("e04fd020ea3a6910a2d808002b30309d")  # 20D04FE0-3AEA-1069-A2D8-08002B30309D

# LinkFlags
HAS_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
HAS_NAME = 0x4
HAS_RELATIVE_PATH = 0x8
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80
HAS_EXP_STRING = 0x200

ARCHIVE = 0x20
DIRECTORY = 0x10
SHOW_NORMAL = 1
ENVIRONMENT_BLOCK = 0xA0000001
MAX_PATH = 260


def _utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def _ansiz(text, code_page):
    return text.encode(code_page, "replace") + b"\0"


def _short_name(name):
    """An 8.3 name for `name`: itself in capitals when it is one, else the first six usable
    characters of its stem with "~1" and three of its extension."""
    stem, dot, extension = name.rpartition(".")
    if not dot:
        stem, extension = name, ""
    if re.fullmatch(r"[A-Za-z0-9_$~!#%&'()@^`{}-]{1,8}", stem) and re.fullmatch(r"[A-Za-z0-9_]{0,3}", extension):
        return name.upper()
    stem, extension = (re.sub(r"[^A-Z0-9_]", "", text.upper()) for text in (stem, extension))
    return (stem[:6] or "FILE") + "~1" + ("." + extension[:3] if extension else "")


def _item(data):
    """One ID-list item: its size (with the size field itself), then its data."""
    return struct.pack("<H", 2 + len(data)) + data


def _file_entry_item(name, is_folder):
    """A folder or file: its short name, then the extension block 0xBEEF0004 (version 3) with
    the long name; the item's last two bytes give where that block starts."""
    short = _short_name(name).encode("ascii") + b"\0"
    short += b"\0" * (len(short) % 2)  # the extension block starts on an even offset
    head = struct.pack("<BBIIH", 0x31 if is_folder else 0x32, 0, 0, 0, DIRECTORY if is_folder else ARCHIVE) + short
    block_at = 2 + len(head)
    block_body = struct.pack("<HIIIHH", 3, 0xBEEF0004, 0, 0, 0x14, 0) + _utf16z(name) + struct.pack("<H", block_at)
    return _item(head + struct.pack("<H", 2 + len(block_body)) + block_body)


def _id_list(path):
    """The ID list of a drive path such as C:\\Windows\\System32\\wscript.exe."""
    drive, *parts = [p for p in path.split("\\") if p]
    items = _item(struct.pack("<BB", 0x1F, 0x50) + MY_COMPUTER)
    items += _item(struct.pack("<B", 0x2F) + (drive + "\\").encode("ascii").ljust(22, b"\0"))
    for index, part in enumerate(parts):
        items += _file_entry_item(part, index < len(parts) - 1)
    items += b"\0\0"
    return struct.pack("<H", len(items)) + items


def _link_info(path, unicode, code_page):
    """Link information naming `path` on a fixed drive: the local base path (also in Unicode
    when `unicode`) and an empty common path suffix."""
    header_size = 0x24 if unicode else 0x1C
    volume = struct.pack("<IIII", 0x11, 3, 0x1234ABCD, 0x10) + b"\0"  # fixed drive, no label
    base = _ansiz(path, code_page)
    volume_at = header_size
    base_at = volume_at + len(volume)
    suffix_at = base_at + len(base)
    body = volume + base + b"\0"
    offsets = [volume_at, base_at, 0, suffix_at]
    if unicode:
        unicode_base_at = header_size + len(body)
        offsets += [unicode_base_at, unicode_base_at + len(_utf16z(path))]
        body += _utf16z(path) + _utf16z("")
    size = header_size + len(body)
    return struct.pack("<III", size, header_size, 0x1) + struct.pack(f"<{len(offsets)}I", *offsets) + body


def _counted(text, unicode, code_page):
    data = text.encode("utf-16-le") if unicode else text.encode(code_page, "replace")
    return struct.pack("<H", len(data) // 2 if unicode else len(data)) + data


def _environment_block(target, code_page):
    ansi = target.encode(code_page, "replace")[:MAX_PATH - 1].ljust(MAX_PATH, b"\0")
    wide = target.encode("utf-16-le")[:2 * (MAX_PATH - 1)].ljust(2 * MAX_PATH, b"\0")
    return struct.pack("<II", 8 + len(ansi) + len(wide), ENVIRONMENT_BLOCK) + ansi + wide


def shell_link(target=None, arguments=None, working_folder=None, icon_location=None, name=None,
               relative_path=None, environment_target=None, unicode=True, id_list=True, link_info=True,
               code_page="cp1252"):
    """The bytes of a link. `target` is a drive path (C:\\...); the ID list and the link
    information name it when asked and when it is given. `environment_target` is a path with
    variables such as %windir%\\system32\\cmd.exe, in its extra-data block."""
    flags = IS_UNICODE if unicode else 0
    parts = []
    if target and id_list:
        flags |= HAS_ID_LIST
        parts.append(_id_list(target))
    if target and link_info:
        flags |= HAS_LINK_INFO
        parts.append(_link_info(target, unicode, code_page))
    for flag, text in ((HAS_NAME, name), (HAS_RELATIVE_PATH, relative_path), (HAS_WORKING_DIR, working_folder),
                       (HAS_ARGUMENTS, arguments), (HAS_ICON_LOCATION, icon_location)):
        if text is not None:
            flags |= flag
            parts.append(_counted(text, unicode, code_page))
    if environment_target:
        flags |= HAS_EXP_STRING
        parts.append(_environment_block(environment_target, code_page))
    parts.append(struct.pack("<I", 0))  # the terminal block
    header = struct.pack("<I16sII", 0x4C, LINK_CLSID, flags, ARCHIVE) + bytes(24)  # no file times
    header += struct.pack("<IiIHHII", 0, 0, SHOW_NORMAL, 0, 0, 0, 0)
    return header + b"".join(parts)
