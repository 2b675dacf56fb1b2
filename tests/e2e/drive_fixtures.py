"""What the end-to-end scans share: drive folders built by code (files, folders, links and DOS
attributes, and the executables the detections look for), one run of the program over them
(natively or under wine64) with what it leaves behind (files, log records, backups, report,
registry store), and the harness that runs a script's scenario groups.

DOS attributes live in the extended attribute user.DOSATTRIB as hexadecimal text ("0x6" for
hidden and system), the form Wine reads and writes, so one fixture folder serves the native
program and the Windows program under Wine alike, and both are checked the same way.
"""
import hashlib
import json
import os
import re
import shlex
import shutil
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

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


def attribute_bits(raw):
    """The DOS attribute bits of a stored attribute text, 0 for none (None) or an unreadable
    one. The text may be followed by a NUL and binary data (Samba's form); only the text counts."""
    if raw is None:
        return 0
    text = raw.split(b"\0", 1)[0].decode("ascii", "replace").strip()
    try:
        return int(text, 16) if text.lower().startswith("0x") else int(text or "0")
    except ValueError:
        return 0


def dos_attributes(path):
    """The DOS attribute bits stored for `path`, 0 when none are stored."""
    try:
        return attribute_bits(os.getxattr(path, DOSATTRIB, follow_symlinks=False))
    except OSError:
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

    def fifo(self, relative):
        """A named pipe: opening it to read waits for a writer that never comes."""
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.mkfifo(path)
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


def induc_executable(tag=b""):
    """An executable that carries what a program built by an Induc-infected Delphi carries
    (kind 8): it starts processes, runs the Delphi compiler and reads Delphi's RootDir. `tag`
    makes copies that differ in content and not in kind."""
    traces = b"CreateProcessW C:\\Delphi7\\bin\\dcc32.exe\" ValueEx(k,'RootDir'" + tag + b" " * 3000
    return pe_image(((".data", traces),))


# Running the program over fixture drives.

RUN_UNDER_WINE = os.path.join(SOURCE, "tests", "windows", "run-under-wine")

# Set by main(): the program under test and "native" or "wine".
PROGRAM = None
MODE = None


def _wine_locale():
    """A Chinese locale gives Wine the GBK code page, in which the log's status texts exist;
    Wine then also writes host file names in GBK. Without that locale the texts cannot be
    written and become question marks."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return "zh_CN.GBK" if any(n.lower() == "zh_cn.gbk" for n in listed) else "C.UTF-8"


WINE_LOCALE = _wine_locale()

DELETED = "\u5220\u9664\u6210\u529f"   # the log's "deleted" status text

KIND_CRC = 1
KIND_FOLDER_ICON = 3
KIND_AUTORUN = 4
KIND_COMPANION = 5
KIND_INDUC = 8
# Kind 0 (an MD5 of the built-in list) cannot be shown end to end: those values are digests
# of real worms, and no file made here can have one of them.

# On Linux the write protection in force is the program's udev rule in the rules folder, the
# file the package ships.
READ_ONLY_RULE = os.path.join(SOURCE, "packaging", "udev", "80-noxwatch-read-only.rules")
WRITE_PROTECT_KEY = r"SYSTEM\CurrentControlSet\Control\StorageDevicePolicies"
DENY_WRITE_KEY = (r"SOFTWARE\Policies\Microsoft\Windows\RemovableStorageDevices"
                  r"\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}")
# "This folder is an immunisation folder", the marker beside "con".
IMMUNISATION_MARKER = "\u6b64\u8d44\u6599\u5939\u4e3a\u514d\u75ab\u8d44\u6599\u5939"


def catalogue(language):
    """The texts of one language's catalogue, src/text/texts_LANGUAGE.js (one entry a line)."""
    texts = {}
    path = os.path.join(SOURCE, "src", "text", f"texts_{language}.js")
    with open(path, encoding="utf-8-sig") as source:
        for line in source:
            entry = re.match(r'^"([^"]+)": "((?:[^"\\]|\\.)*)",?$', line.rstrip("\n"))
            if entry:
                texts[entry.group(1)] = re.sub(r"\\(.)", lambda e: "\n" if e.group(1) == "n" else e.group(1),
                                               entry.group(2))
    return texts


def md5_crc(data):
    return hashlib.md5(data).hexdigest(), zlib.crc32(data)


def log_encoding():
    return "gbk" if MODE == "wine" and WINE_LOCALE == "zh_CN.GBK" else "utf-8"


def host_names(folder):
    """The names in a host folder as the program wrote them."""
    return [name.decode(log_encoding(), "replace") for name in os.listdir(os.fsencode(folder))]


def status_text(text):
    """A status text as the log can hold it: question marks where the code page lacks it."""
    return text if log_encoding() == "gbk" or MODE == "native" else "?" * len(text)


def fold(path):
    """A drive path in the form paths are compared in: without a verbatim prefix (\\\\?\\),
    with backslashes, in lower case."""
    if path.startswith("\\\\?\\"):
        path = path[4:]
    return path.replace("/", "\\").lower()


class ProgramRun:
    """One run of the program copied into a folder of its own, so that its log and backups
    land there; that folder is also mapped as the fixed drive P:. `drives` maps a letter to
    (type, host folder) with the types of NOXWATCH_DRIVES; `settings` are registry values
    (key under HKEY_LOCAL_MACHINE, name, a number for a REG_DWORD or a text for a REG_SZ) set before the run, and `write_protect` (1 or 0)
    the write-protection switch as it is left before the run: the registry's values and, natively,
    for 1 the program's udev rule, which is what is in force there. Natively, the report may go to
    another host folder (`report`), and `wrapper` is a command that the program's command line
    is appended to. Natively `windows` names the Windows folder of an installation on one of the
    drives (NOXWATCH_WINDOWS, a drive path), which the program's repairs of a Windows system
    then act on. A run that outlasts `timeout` seconds is killed and marked `timed_out`.

    With `dry_run_first` set (by a script that runs other scripts' groups that way), the first
    scan of each run object is run twice, first with the dry run and then for real, and what
    each left is kept in `first_scan`; any run after it raises FirstScanCompared, so that a
    group's later runs cost nothing there."""

    WINE_TYPES = {"removable": "floppy", "fixed": "hd"}
    dry_run_first = False

    def __init__(self, work, drives, answers="no", write_protect=None, report=None, wrapper=(), timeout=None,
                 settings=(), windows=None):
        self.work = work
        self.folder = os.path.join(work, "program")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, os.path.basename(PROGRAM))
        shutil.copy2(PROGRAM, self.program)
        self.drives = dict(drives)
        self.drives["P"] = ("fixed", self.folder)
        self.answers = answers
        self.write_protect = write_protect
        self.settings = list(settings)
        self.windows = windows
        self.report_path = report or os.path.join(self.folder, "r.json")
        self.wrapper = list(wrapper)
        self.timeout = timeout or (300 if MODE == "native" else 600)
        # Natively the user's state folder, where backups and the log go when the program's
        # own folder cannot take them.
        self.state_home = os.path.join(work, "xdg_state_home")
        self.registry = os.path.join(work, "registry.sqlite3")
        self.registry_after = None
        # Natively, the udev rules folder, and whether the program's rule was there after the run.
        self.rules_folder = os.path.join(work, "udev_rules")
        self.rule_after = None
        self.result = None
        self.timed_out = False
        self.first_scan = None

    def run(self, *switches):
        if ProgramRun.dry_run_first and self.first_scan is not None:
            raise FirstScanCompared(self)
        if ProgramRun.dry_run_first and is_scan_command(switches):
            self.first_scan = self._dry_run_then_real_run(switches)
            return self
        return self._run(switches)

    def _run(self, switches, prepared=False):
        started = time.time()
        self.dates = {time.strftime("%Y%m%d")}
        if os.path.exists(self.report_path):
            os.remove(self.report_path)
        if not prepared:
            self._prepare()
        try:
            if MODE == "native":
                self._run_native(switches)
            else:
                self._run_wine(switches)
        except subprocess.TimeoutExpired as expired:
            self.timed_out = True
            self.result = subprocess.CompletedProcess(expired.cmd, None, "", str(expired.stderr or ""))
        self.dates.add(time.strftime("%Y%m%d"))
        sys.stderr.write(f"  [{' '.join(switches)}: {time.time() - started:.0f} s]\n")
        return self

    def _dry_run_then_real_run(self, switches):
        """The scan `switches` name, run first with the dry run and then for real on the same
        drives: what each run left, and the state before the dry run, after it and after the real run."""
        self._prepare()
        before = self.state()
        self._run(dry_run_form(switches), prepared=True)
        dry = self.outcome()
        after_dry = self.state()
        self._run(switches)
        return DryRunThenRealRun(switches, before, dry, after_dry, self.outcome(), self.state())

    def _prepare(self):
        """What each run starts from: natively its folders, the registry store seeded afresh
        with the run's values (as each Wine run starts from a fresh prefix) and the udev rule
        for a write protection in force. Under Wine the prefix is seeded in the run itself."""
        if MODE != "native":
            return
        for folder in (os.path.join(self.work, "xdg_runtime_dir"), self.state_home):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        os.makedirs(self.rules_folder, exist_ok=True)
        if self.seed():
            for path in [self.registry] + [self.registry + suffix for suffix in ("-journal", "-wal", "-shm")]:
                if os.path.exists(path):
                    os.remove(path)
            seed_registry_store(self.registry, self.write_protect, self.settings)
        if self.write_protect == 1:
            shutil.copyfile(READ_ONLY_RULE, self.rule_path())

    def command_line(self, switches, report):
        """The program's arguments: a subcommand takes its report after "--json", a switch line after "/report"."""
        if switches[:1] == ("scan",):
            return ["scan", "--json", report, *switches[1:]]
        return [*switches, "/report", report]

    def _run_native(self, switches):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("NOXWATCH_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = os.path.join(self.work, "xdg_runtime_dir")
        env["XDG_STATE_HOME"] = self.state_home
        # The log's code page; and an English run, whose log status texts and immunisation
        # marker the checks below still find in Chinese, as other programs compare them.
        env["LC_ALL"] = "C.UTF-8"
        registry = self.registry
        env["NOXWATCH_REGISTRY"] = registry
        # A deferred deletion installs the boot-time cleaner's unit, and lifting the write
        # protection removes the udev rule: never in the system's folders.
        env["NOXWATCH_UNIT_FOLDER"] = os.path.join(self.work, "units")
        env["NOXWATCH_UDEV_RULES_FOLDER"] = self.rules_folder
        env["NOXWATCH_DRIVES"] = ";".join(f"{letter}={kind}:{folder}"
                                          for letter, (kind, folder) in sorted(self.drives.items()))
        env["NOXWATCH_ANSWERS"] = self.answers
        if self.windows:
            env["NOXWATCH_WINDOWS"] = self.windows
        self.result = subprocess.run([*self.wrapper, self.program, *self.command_line(switches, self.report_path)],
                                     env=env, cwd=self.work, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, errors="replace", timeout=self.timeout)
        if self.write_protect is not None:
            value = registry_store_value(registry, WRITE_PROTECT_KEY, "WriteProtect")
            self.registry_after = int.from_bytes(value[1], "little") if value else None
            self.rule_after = os.path.exists(self.rule_path())

    def _run_wine(self, switches):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("NOXWATCH_", "NOX_WINE_"))}
        removable_e = self.drives.get("E")
        if removable_e:
            env["NOX_WINE_DRIVE_E"] = removable_e[1]
        env["NOX_WINE_HIDE_HOST_ROOT"] = "1"
        env["NOX_WINE_DRIVES"] = ";".join(f"{letter}={self.WINE_TYPES[kind]}:{folder}"
                                          for letter, (kind, folder) in sorted(self.drives.items()) if letter != "E")
        env["NOXWATCH_ANSWERS"] = self.answers
        env["LANG"] = env["LC_ALL"] = WINE_LOCALE
        # The Chinese locale gives the log its code page; the terminal's texts stay English, as
        # in the native runs, which the checks read.
        env["NOXWATCH_LANG"] = "en"
        after = os.path.join(self.work, "registry-after.txt")
        if self.seed():
            env["NOX_WINE_BEFORE"] = "; ".join(
                f'"$WINELOADER" reg add \'HKLM\\{key}\' /v {shlex.quote(name)} '
                f'/t {"REG_SZ" if isinstance(value, str) else "REG_DWORD"} /d {shlex.quote(str(value))} /f >/dev/null'
                for key, name, value in self.seed())
        if self.write_protect is not None:
            env["NOX_WINE_AFTER"] = (f'"$WINELOADER" reg query \'HKLM\\{WRITE_PROTECT_KEY}\' /v WriteProtect '
                                     f'>"{after}" 2>&1 || true')
        report = "P:\\" + os.path.relpath(self.report_path, self.folder).replace("/", "\\")
        self.result = subprocess.run([RUN_UNDER_WINE, self.program, *self.command_line(switches, report)],
                                     env=env, cwd=self.work, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, errors="replace", timeout=self.timeout)
        if self.write_protect is not None and os.path.exists(after):
            with open(after, encoding="utf-8", errors="replace") as source:
                found = re.search(r"WriteProtect\s+REG_DWORD\s+0x([0-9a-fA-F]+)", source.read())
            self.registry_after = int(found.group(1), 16) if found else None

    def rule_path(self):
        return os.path.join(self.rules_folder, os.path.basename(READ_ONLY_RULE))

    def state(self):
        """What a run may change: the entries of each drive but the program's own (by letter),
        those of the program's folder but the report, and natively the machine's: the registry
        store's files, the boot-time cleaner's units, the udev rules and the state folder."""
        drives = {letter: tree_entries(folder) for letter, (_, folder) in sorted(self.drives.items()) if letter != "P"}
        machine = {}
        if MODE == "native":
            for name in sorted(os.listdir(self.work)):
                if name.startswith(os.path.basename(self.registry)):
                    machine["store " + name] = tree_entries(self.work, only=name)
            for name, folder in (("units", os.path.join(self.work, "units")), ("udev rules", self.rules_folder),
                                 ("state folder", self.state_home)):
                machine[name] = tree_entries(folder)
        return {"drives": drives, "program": tree_entries(self.folder, leave_out=(self.report_path,)),
                "machine": machine}

    def outcome(self):
        """What the last run left besides the drives: its exit status, output, report (None
        when there is none) and the write protection as the run left it."""
        try:
            report = self.report()
        except (OSError, ValueError):
            report = None
        return {"returncode": self.returncode, "timed_out": self.timed_out, "stdout": self.result.stdout,
                "stderr": self.result.stderr, "report": report, "registry_after": self.registry_after,
                "rule_after": self.rule_after}

    def seed(self):
        """The registry values set before each run."""
        return (registry_seed(self.write_protect) if self.write_protect is not None else []) + self.settings

    @property
    def returncode(self):
        return self.result.returncode

    def report(self):
        with open(self.report_path, encoding="utf-8") as source:
            return json.load(source)

    def state_folder(self):
        """Natively, the program's folder in the user's state folder."""
        return os.path.join(self.state_home, "noxwatch")

    def host_path(self, drive_path):
        """The host path of a drive path the program gave (a verbatim \\\\?\\ form too); None on a
        letter that no mapped drive has. Natively, paths outside every drive take the
        reserved letter Z:, whose root is the host's."""
        path = drive_path[4:] if drive_path.startswith("\\\\?\\") else drive_path
        letter = path[:1].upper()
        folder = self.drives.get(letter, (None, None))[1]
        if folder is None and MODE == "native" and letter == "Z":
            folder = "/"
        if folder is None or path[1:3] != ":\\":
            return None
        return os.path.join(folder, *[part for part in path[3:].split("\\") if part])

    def log_bytes(self, folder=None):
        path = os.path.join(folder or self.folder, "Cleaner.log")
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as source:
            return source.read()

    def log_records(self, folder=None):
        """The removal records of the Cleaner.log in `folder` (by default the program's):
        stamp,,path,,status,,kind,,md5,,crc with CR LF."""
        text = self.log_bytes(folder).decode(log_encoding(), errors="replace")
        if not text:
            return []
        if not text.endswith("\r\n"):
            raise AssertionError(f"the log does not end with CR LF: {text[-40:]!r}")
        records = []
        for line in text[:-2].split("\r\n"):
            fields = line.split(",,")
            if len(fields) != 6 or not re.fullmatch(r"\d{8}", fields[0]) or \
                    not re.fullmatch(r"[0-9a-f]{32}", fields[4]) or not re.fullmatch(r"\d+", fields[5]) or \
                    not re.fullmatch(r"\d+", fields[3]):
                raise AssertionError(f"malformed log line {line!r}")
            records.append({"date": fields[0], "path": fields[1], "status": fields[2], "kind": int(fields[3]),
                            "md5": fields[4], "crc32": int(fields[5])})
        return records

    def backups(self, folder=None):
        """The names in the BackFiles of `folder` (by default the program's)."""
        backups = os.path.join(folder or self.folder, "BackFiles")
        return sorted(os.listdir(backups)) if os.path.isdir(backups) else []

    def backup_of(self, name):
        """The content of the backup of a file called `name` ("name_<tick count>")."""
        pattern = re.compile(re.escape(name) + r"_-?\d+", re.IGNORECASE)
        for entry in self.backups():
            if pattern.fullmatch(entry):
                with open(os.path.join(self.folder, "BackFiles", entry), "rb") as source:
                    return source.read()
        return None


SCAN_SWITCHES = ("/f", "/a", "/usb")


def is_scan_command(switches):
    """Whether `switches` ask for a scan that changes the drives: a scan request or the scan
    subcommand, without the dry run."""
    if switches[:1] == ("scan",):
        return "--dry-run" not in switches
    return "/dryrun" not in switches and any(s in SCAN_SWITCHES for s in switches)


def dry_run_form(switches):
    """The same scan as a dry run."""
    if switches[:1] == ("scan",):
        return ("scan", "--dry-run", *switches[1:])
    return ("/dryrun", *switches)


class DryRunThenRealRun:
    """One scan run first with the dry run, then for real: `before`, `after_dry` and
    `after_real` are ProgramRun.state() at those moments, `dry` and `real` each run's outcome()."""

    def __init__(self, switches, before, dry, after_dry, real, after_real):
        self.switches = switches
        self.before, self.dry, self.after_dry, self.real, self.after_real = before, dry, after_dry, real, after_real


class FirstScanCompared(Exception):
    """Raised by a run after the first scan in the dry-run-first mode: the comparison is made,
    the group's later runs are not needed there."""

    def __init__(self, run):
        super().__init__("the first scan is compared with its dry run")
        self.run = run


def _data_digest(descriptor, size):
    """A digest of a file's data and where it lies: a sparse file's holes are skipped, not read."""
    digest = hashlib.md5()
    offset = 0
    while offset < size:
        try:
            start = os.lseek(descriptor, offset, os.SEEK_DATA)
        except OSError:
            break  # only a hole remains
        end = os.lseek(descriptor, start, os.SEEK_HOLE)
        digest.update(f"@{start}:".encode("ascii"))
        os.lseek(descriptor, start, os.SEEK_SET)
        while start < end:
            chunk = os.read(descriptor, min(end - start, 1 << 20))
            if not chunk:
                break
            digest.update(chunk)
            start += len(chunk)
        offset = end
    return digest.hexdigest()


def tree_entries(root, leave_out=(), only=None):
    """Every entry below `root` (only the one named `only`, when given), links not followed, by
    its path relative to `root`: type, DOS attribute text as stored (None for none), size,
    modification time in nanoseconds and, for a regular file, a digest of its data, for a link
    its target. The paths in `leave_out` are left out. None when `root` is absent. Each entry is
    reached from its folder's descriptor, so that paths past the host's limit are read too."""
    if not os.path.isdir(root):
        return None
    leave_out = {os.path.abspath(path) for path in leave_out}
    entries = {}
    for folder, folders, files, folder_fd in os.fwalk(root):
        if only is not None:
            folders[:] = []
        for name in sorted(folders + files):
            path = os.path.join(folder, name)
            if (only is not None and name != only) or os.path.abspath(path) in leave_out:
                continue
            info = os.lstat(name, dir_fd=folder_fd)
            try:
                attributes = os.getxattr(f"/proc/self/fd/{folder_fd}/{name}", DOSATTRIB, follow_symlinks=False)
            except OSError:
                attributes = None
            content = None
            if stat.S_ISREG(info.st_mode):
                descriptor = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK, dir_fd=folder_fd)
                try:
                    content = _data_digest(descriptor, info.st_size)
                finally:
                    os.close(descriptor)
            elif stat.S_ISLNK(info.st_mode):
                content = os.readlink(name, dir_fd=folder_fd)
            entries[os.path.relpath(path, root)] = (stat.S_IFMT(info.st_mode), attributes, info.st_size,
                                                    info.st_mtime_ns, content)
    return entries


def registry_seed(write_protect):
    """The write-protection values: "WriteProtect" as asked, and the Windows 6.x policy key
    present with "Deny_Write" 0, so that its absence cannot reset the switch on any version."""
    return [(WRITE_PROTECT_KEY, "WriteProtect", write_protect), (DENY_WRITE_KEY, "Deny_Write", 0)]


def _fold_name(name):
    return "".join(c.upper() if "a" <= c <= "z" else c for c in name)


def seed_registry_store(path, write_protect=None, settings=()):
    """Writes the write-protection values (when `write_protect` is given) and the `settings`
    (key, name, number for a REG_DWORD or text for a REG_SZ) into a new registry store in the
    documented schema of the Linux registry (keys and typed values with case-folded names,
    REG_DWORD as 4 bytes, REG_SZ as UTF-16LE with its terminating zero)."""
    db = sqlite3.connect(path)
    db.executescript(
        f"PRAGMA application_id = {0x4E585247}; PRAGMA user_version = 1;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER REFERENCES keys(id),"
        " name TEXT NOT NULL, folded TEXT NOT NULL);"
        "CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded);"
        "CREATE TABLE key_values(key INTEGER NOT NULL REFERENCES keys(id), name TEXT NOT NULL,"
        " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
        "INSERT INTO keys(id, parent, name, folded) VALUES (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
        " (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'), (3, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
        " (4, NULL, 'HKEY_USERS', 'HKEY_USERS');")
    values = (registry_seed(write_protect) if write_protect is not None else []) + list(settings)
    for key, name, value in values:
        parent = 1
        for part in key.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (parent, _fold_name(part))).fetchone()
            if row is None:
                parent = db.execute("INSERT INTO keys(parent, name, folded) VALUES (?, ?, ?)",
                                    (parent, part, _fold_name(part))).lastrowid
            else:
                parent = row[0]
        typed = (1, (value + "\0").encode("utf-16-le")) if isinstance(value, str) else (4, value.to_bytes(4, "little"))
        db.execute("INSERT INTO key_values(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?)",
                   (parent, name, _fold_name(name), *typed))
    db.commit()
    db.close()


def registry_store_value(path, key, name):
    """(type, data) of a value under HKEY_LOCAL_MACHINE in a registry store, None when the
    store, the key or the value is absent."""
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(path)
    try:
        parent = 1
        for part in key.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (parent, _fold_name(part))).fetchone()
            if row is None:
                return None
            parent = row[0]
        row = db.execute("SELECT type, data FROM key_values WHERE key = ? AND folded = ?",
                         (parent, _fold_name(name))).fetchone()
        return (row[0], bytes(row[1])) if row else None
    finally:
        db.close()


def read_only_mounts(*folders):
    """A command that runs what follows it in a private mount namespace where each of `folders`
    is a read-only bind mount of itself: the superuser ignores permission bits, not a
    read-only mount."""
    mounts = " && ".join(f"mount --bind {q} {q} && mount -o remount,bind,ro {q} {q}"
                         for q in map(shlex.quote, folders))
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", f'{mounts} && exec "$@"', "sh"]


def read_only_mounts_work(folder):
    try:
        probe = subprocess.run([*read_only_mounts(folder), "sh", "-c", '! touch "$1/probe" 2>/dev/null', "sh", folder],
                               capture_output=True, timeout=60)
    except OSError:
        return False
    return probe.returncode == 0 and not os.path.exists(os.path.join(folder, "probe"))


class ScanGroup(unittest.TestCase):
    """A group of scenarios that share one program run, made once for the class."""

    @classmethod
    def build(cls, work):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="noxwatch-e2e.")
        cls.work = cls.temp.name
        try:
            cls.run_ = cls.build(cls.work)
        except BaseException:
            cls.temp.cleanup()  # tearDownClass does not follow a failed or skipped set-up
            raise

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def removals(self):
        """The report's removals by folded path."""
        return {fold(r["path"]): r for r in self.run_.report()["removals"]}

    def assertRemoved(self, drive_path, kind, content, backed_up=True):
        """The file at `drive_path` (E:\\dir\\name) was removed with `kind`, is in the report and
        the log with the right fingerprints, and (when asked) its backup holds its content."""
        md5, crc = md5_crc(content)
        removal = self.removals().get(fold(drive_path))
        self.assertIsNotNone(removal, f"{drive_path} not in the report's removals")
        self.assertEqual((removal["kind"], removal["status"], removal["md5"], removal["crc32"]),
                         (kind, "deleted", md5, crc), drive_path)
        records = [r for r in self.run_.log_records() if fold(r["path"]) == fold(drive_path)]
        self.assertEqual([(r["status"], r["kind"], r["md5"], r["crc32"]) for r in records],
                         [(status_text(DELETED), kind, md5, crc)], f"log records of {drive_path}")
        if backed_up:
            self.assertEqual(self.run_.backup_of(drive_path.rsplit("\\", 1)[-1]), content,
                             f"backup of {drive_path}")


class XmlResult(unittest.TextTestResult):
    """Also keeps each test's outcome for a GoogleTest-like XML report."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.outcomes = []

    def _note(self, test, outcome, detail=""):
        # A test whose subtest failed is noted once, at its first failure.
        if not any(noted is test for noted, _, _ in self.outcomes):
            self.outcomes.append((test, outcome, detail))

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self._note(test, "failure", self._exc_info_to_string(err, test))

    def addSuccess(self, test):
        super().addSuccess(test)
        self._note(test, "passed")

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._note(test, "failure", self._exc_info_to_string(err, test))

    def addError(self, test, err):
        super().addError(test, err)
        self._note(test, "failure", self._exc_info_to_string(err, test))

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self._note(test, "skipped", reason)

    def addExpectedFailure(self, test, err):
        super().addExpectedFailure(test, err)
        first = str(err[1]).strip().splitlines()[:1]
        self._note(test, "skipped", "a known failure: " + (first[0][:300] if first else type(err[1]).__name__))

    def addUnexpectedSuccess(self, test):
        super().addUnexpectedSuccess(test)
        self._note(test, "failure", "passed, though marked as a known failure")


def write_xml(result, path, suite_name):
    suites = ET.Element("testsuites")
    suite = ET.SubElement(suites, "testsuite", name=suite_name, tests=str(len(result.outcomes)))
    for test, outcome, detail in result.outcomes:
        # A class that could not be set up reports itself, not its tests.
        name = getattr(test, "_testMethodName", None) or str(test)
        case = ET.SubElement(suite, "testcase", name=name, classname=type(test).__name__,
                             result="skipped" if outcome == "skipped" else "completed")
        if outcome == "failure":
            ET.SubElement(case, "failure", message=detail.strip().splitlines()[-1] if detail.strip() else "")
        elif outcome == "skipped":
            ET.SubElement(case, "skipped", message=detail)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    ET.ElementTree(suites).write(path, encoding="utf-8", xml_declaration=True)


def split_xml_option(arguments):
    """The command line without "--xml FILE", and FILE (None when absent)."""
    arguments = list(arguments)
    if "--xml" not in arguments:
        return arguments, None
    at = arguments.index("--xml")
    xml = arguments[at + 1]
    del arguments[at:at + 2]
    return arguments, xml


def main(usage, suite):
    """Runs the calling script's scenario groups: `usage` is its help text, `suite` the name of
    its XML report's suite (the mode is appended)."""
    global PROGRAM, MODE
    arguments, xml = split_xml_option(sys.argv[1:])
    if len(arguments) < 2 or arguments[1] not in ("native", "wine"):
        sys.exit(usage)
    PROGRAM = os.path.abspath(arguments[0])
    MODE = arguments[1]
    program = unittest.main(argv=[sys.argv[0], *arguments[2:]], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=XmlResult, verbosity=2))
    if xml:
        write_xml(program.result, xml, f"{suite}_{MODE}")
    sys.exit(0 if program.result.wasSuccessful() else 1)
