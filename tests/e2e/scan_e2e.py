#!/usr/bin/env python3
"""End-to-end scans through the program itself: fixture drives built by code, one silent
request per group of scenarios, then the files, folders and DOS attributes left on the
drives, the backups beside the program, the lines of its removal log, its JSON report and
its exit status.

The same scenarios run natively (drives mapped with NOXWATCH_DRIVES) and against the Windows
build under wine64 (drives mapped as Wine drive letters by tests/windows/run-under-wine). A
Wine run costs a fresh prefix, so each scenario group is one program run whose results the
group's tests then examine.

Usage: scan_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import hashlib
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from drive_fixtures import (  # noqa: E402
    HIDDEN, SYSTEM, Drive, dos_attributes, folder_icon_executable, induc_executable, is_hidden,
    pe_image, plain_executable, test_file_bytes)

SOURCE = os.path.dirname(os.path.dirname(HERE))
RUN_UNDER_WINE = os.path.join(SOURCE, "tests", "windows", "run-under-wine")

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

WRITE_PROTECT_KEY = r"SYSTEM\CurrentControlSet\Control\StorageDevicePolicies"
DENY_WRITE_KEY = (r"SOFTWARE\Policies\Microsoft\Windows\RemovableStorageDevices"
                  r"\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}")
# "This folder is an immunisation folder", the marker beside "con".
IMMUNISATION_MARKER = "\u6b64\u8d44\u6599\u5939\u4e3a\u514d\u75ab\u8d44\u6599\u5939"
AI_BOY_FOLDER = "x.exe" + " " * 94 + "AI_Boy"
# Names that a shell would take for commands, quotes and variables.
SHELL_NAMES = ["$(touch pwned).txt", "`touch pwned`.txt", "a;b&c.txt", "%TEMP% $HOME.txt", "it's !x^.txt"]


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
    return path.replace("/", "\\").lower()


class ProgramRun:
    """One run of the program copied into a folder of its own, so that its log and backups
    land there; that folder is also mapped as the fixed drive P:. `drives` maps a letter to
    (type, host folder) with the types of NOXWATCH_DRIVES."""

    WINE_TYPES = {"removable": "floppy", "fixed": "hd"}

    def __init__(self, work, drives, answers="no", write_protect=None):
        self.work = work
        self.folder = os.path.join(work, "program")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, os.path.basename(PROGRAM))
        shutil.copy2(PROGRAM, self.program)
        self.drives = dict(drives)
        self.drives["P"] = ("fixed", self.folder)
        self.answers = answers
        self.write_protect = write_protect
        self.registry_after = None
        self.result = None

    def run(self, *switches):
        started = time.time()
        self.dates = {time.strftime("%Y%m%d")}
        if MODE == "native":
            self._run_native(switches)
        else:
            self._run_wine(switches)
        self.dates.add(time.strftime("%Y%m%d"))
        sys.stderr.write(f"  [{' '.join(switches)}: {time.time() - started:.0f} s]\n")
        return self

    def _run_native(self, switches):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("NOXWATCH_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for name in ("XDG_RUNTIME_DIR", "XDG_STATE_HOME"):
            env[name] = os.path.join(self.work, name.lower())
            os.makedirs(env[name], mode=0o700, exist_ok=True)
        env["LC_ALL"] = "C.UTF-8"  # the log's code page
        registry = os.path.join(self.work, "registry.sqlite3")
        env["NOXWATCH_REGISTRY"] = registry
        env["NOXWATCH_DRIVES"] = ";".join(f"{letter}={kind}:{folder}"
                                          for letter, (kind, folder) in sorted(self.drives.items()))
        env["NOXWATCH_ANSWERS"] = self.answers
        if self.write_protect is not None:
            seed_registry_store(registry, self.write_protect)
        self.result = subprocess.run([self.program, *switches, "/report", os.path.join(self.folder, "r.json")],
                                     env=env, cwd=self.work, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, errors="replace", timeout=300)
        if self.write_protect is not None:
            self.registry_after = read_registry_store(registry)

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
        after = os.path.join(self.work, "registry-after.txt")
        if self.write_protect is not None:
            env["NOX_WINE_BEFORE"] = "; ".join(
                f'"$WINELOADER" reg add \'HKLM\\{key}\' /v {name} /t REG_DWORD /d {value} /f >/dev/null'
                for key, name, value in registry_seed(self.write_protect))
            env["NOX_WINE_AFTER"] = (f'"$WINELOADER" reg query \'HKLM\\{WRITE_PROTECT_KEY}\' /v WriteProtect '
                                     f'>"{after}" 2>&1 || true')
        self.result = subprocess.run([RUN_UNDER_WINE, self.program, *switches, "/report", "P:\\r.json"],
                                     env=env, cwd=self.work, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, errors="replace", timeout=600)
        if self.write_protect is not None and os.path.exists(after):
            with open(after, encoding="utf-8", errors="replace") as source:
                found = re.search(r"WriteProtect\s+REG_DWORD\s+0x([0-9a-fA-F]+)", source.read())
            self.registry_after = int(found.group(1), 16) if found else None

    @property
    def returncode(self):
        return self.result.returncode

    def report(self):
        with open(os.path.join(self.folder, "r.json"), encoding="utf-8") as source:
            return json.load(source)

    def log_bytes(self):
        path = os.path.join(self.folder, "Cleaner.log")
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as source:
            return source.read()

    def log_records(self):
        """The removal records of Cleaner.log: stamp,,path,,status,,kind,,md5,,crc with CR LF."""
        text = self.log_bytes().decode(log_encoding(), errors="replace")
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

    def backups(self):
        folder = os.path.join(self.folder, "BackFiles")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def backup_of(self, name):
        """The content of the backup of a file called `name` ("name_<tick count>")."""
        pattern = re.compile(re.escape(name) + r"_-?\d+", re.IGNORECASE)
        for entry in self.backups():
            if pattern.fullmatch(entry):
                with open(os.path.join(self.folder, "BackFiles", entry), "rb") as source:
                    return source.read()
        return None


def registry_seed(write_protect):
    """The write-protection values: "WriteProtect" as asked, and the Windows 6.x policy key
    present with "Deny_Write" 0, so that its absence cannot reset the switch on any version."""
    return [(WRITE_PROTECT_KEY, "WriteProtect", write_protect), (DENY_WRITE_KEY, "Deny_Write", 0)]


def _fold_name(name):
    return "".join(c.upper() if "a" <= c <= "z" else c for c in name)


def seed_registry_store(path, write_protect):
    """Writes the values into a new registry store in the documented schema of the Linux
    registry (keys and typed values with case-folded names, REG_DWORD as 4 bytes)."""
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
    for key, name, value in registry_seed(write_protect):
        parent = 1
        for part in key.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (parent, _fold_name(part))).fetchone()
            if row is None:
                parent = db.execute("INSERT INTO keys(parent, name, folded) VALUES (?, ?, ?)",
                                    (parent, part, _fold_name(part))).lastrowid
            else:
                parent = row[0]
        db.execute("INSERT INTO key_values(key, name, folded, type, data) VALUES (?, ?, ?, 4, ?)",
                   (parent, name, _fold_name(name), value.to_bytes(4, "little")))
    db.commit()
    db.close()


def read_registry_store(path):
    """"WriteProtect" as the store holds it after the run, None when absent."""
    db = sqlite3.connect(path)
    try:
        parent = 1
        for part in WRITE_PROTECT_KEY.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (parent, _fold_name(part))).fetchone()
            if row is None:
                return None
            parent = row[0]
        row = db.execute("SELECT data FROM key_values WHERE key = ? AND folded = 'WRITEPROTECT'", (parent,)).fetchone()
        return int.from_bytes(row[0], "little") if row else None
    finally:
        db.close()


class ScanGroup(unittest.TestCase):
    """A group of scenarios that share one program run, made once for the class."""

    @classmethod
    def build(cls, work):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="noxwatch-scan-e2e.")
        cls.work = cls.temp.name
        cls.run_ = cls.build(cls.work)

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


class RemovableDriveQuickScan(ScanGroup):
    """A silent quick scan (/s /f) of an infected removable drive E: and a clean one D:."""

    RECYCLED = b"RECYCLED-DROPPER " * 150
    AUTORUN = b"[AutoRun]\r\nopen=worm.exe\r\nshellexecute=worm.exe\r\n"
    PHOTOS_FAKE = plain_executable(3000)
    NOT_A_PROGRAM = b"just text that ends in .exe\r\n" * 80
    COMPANION = pe_image(((".data", b"companion" * 300),))
    RECYCLE_LOOK = b"[.ShellClassInfo]\r\nIconFile=recycle.exe\r\nIconIndex=0\r\n"

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("autorun.inf", cls.AUTORUN, HIDDEN | SYSTEM)
        e.file("worm.exe", test_file_bytes(), HIDDEN)
        e.file("Recycled.exe", cls.RECYCLED, HIDDEN | SYSTEM)
        e.file("report.doc", attributes=HIDDEN | SYSTEM)
        e.file("notes.md", attributes=HIDDEN)
        e.file("a.doc.lnk", attributes=HIDDEN)
        e.folder("Photos", HIDDEN | SYSTEM)
        e.file("Photos/holiday.jpg")
        e.file("Photos.exe", cls.PHOTOS_FAKE)
        e.folder("Photos2", HIDDEN)
        e.file("Photos2.exe", cls.NOT_A_PROGRAM)
        e.folder(AI_BOY_FOLDER, HIDDEN | SYSTEM)
        e.file(AI_BOY_FOLDER + "/inside.txt")
        e.file("Music/song.mp3")
        e.file("Music/usp10.dll", cls.COMPANION)
        e.file("Music/ws2help.dll", cls.NOT_A_PROGRAM)
        e.file("Bin/Desktop.ini", cls.RECYCLE_LOOK)
        # Outside 31..1023 bytes a Desktop.ini stays, whatever it holds.
        e.file("Small/Desktop.ini", b"iconfile=recycle.exe".ljust(30))
        e.file("Large/Desktop.ini", b"iconfile=recycle.exe".ljust(1024))
        e.file("tools/setup.exe", folder_icon_executable())
        e.file("tools/dcc.exe", induc_executable())
        e.file("tools/plain.exe", plain_executable())
        for name in SHELL_NAMES:
            e.file(name, test_file_bytes())
            e.file("odd $(dir)/" + name, test_file_bytes())
        d = Drive(os.path.join(work, "d"))
        d.file("readme.txt")
        cls.e, cls.d = e, d
        return ProgramRun(work, {"E": ("removable", e.root), "D": ("removable", d.root)}).run("/s", "/f")

    def test_the_request_ends_normally_with_its_report(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        report = self.run_.report()
        self.assertEqual(report["mode"], 0)
        self.assertIn({"root": "E:\\", "type": 2}, report["drives"])
        self.assertIn({"root": "D:\\", "type": 2}, report["drives"])
        counters = report["counters"]
        self.assertEqual(counters["deleted"], len(report["removals"]))
        self.assertEqual(counters["deferred"], 0)
        self.assertFalse(os.path.exists(os.path.join(self.run_.folder, "r.json.tmp")))

    def test_the_log_holds_one_record_per_removal(self):
        records = self.run_.log_records()
        self.assertEqual(sorted((fold(r["path"]), r["kind"], r["md5"], r["crc32"]) for r in records),
                         sorted((fold(r["path"]), r["kind"], r["md5"], r["crc32"])
                                for r in self.run_.report()["removals"]))
        self.assertTrue(all(r["status"] == status_text(DELETED) for r in records))
        self.assertTrue(all(r["date"] in self.run_.dates for r in records), self.run_.dates)

    def test_autorun_worm_is_removed_and_the_root_immunised(self):
        self.assertRemoved("E:\\autorun.inf", KIND_AUTORUN, self.AUTORUN, backed_up=False)
        self.assertRemoved("E:\\worm.exe", KIND_CRC, test_file_bytes())
        self.assertFalse(os.path.exists(self.e.path("worm.exe")))
        immunised = self.e.path("autorun.inf")
        self.assertTrue(os.path.isdir(immunised))
        self.assertTrue(os.path.isdir(os.path.join(immunised, "con")))

    def test_recycled_exe_at_a_removable_root_goes_without_any_signature(self):
        self.assertRemoved("E:\\Recycled.exe", KIND_AUTORUN, self.RECYCLED)
        self.assertFalse(os.path.exists(self.e.path("Recycled.exe")))

    def test_hidden_documents_are_shown_and_others_stay_hidden(self):
        for name, hidden in (("report.doc", False), ("a.doc.lnk", False), ("notes.md", True)):
            with self.subTest(name=name):
                self.assertTrue(os.path.exists(self.e.path(name)))
                self.assertEqual(is_hidden(self.e.path(name)), hidden)
        self.assertFalse(dos_attributes(self.e.path("report.doc")) & SYSTEM, "shown means normal attributes")
        self.assertGreaterEqual(self.run_.report()["counters"]["repaired"], 3)

    def test_fake_folder_executable_goes_and_its_folder_is_shown(self):
        self.assertRemoved("E:\\Photos.exe", KIND_COMPANION, self.PHOTOS_FAKE)
        self.assertFalse(os.path.exists(self.e.path("Photos.exe")))
        self.assertFalse(is_hidden(self.e.path("Photos")))
        self.assertFalse(dos_attributes(self.e.path("Photos")) & SYSTEM)
        self.assertTrue(os.path.exists(self.e.path("Photos/holiday.jpg")))
        self.assertGreaterEqual(self.run_.report()["counters"]["heuristic"], 1)

    def test_a_twin_that_is_no_program_stays(self):
        with open(self.e.path("Photos2.exe"), "rb") as source:
            self.assertEqual(source.read(), self.NOT_A_PROGRAM)
        self.assertTrue(os.path.isdir(self.e.path("Photos2")))

    def test_the_disguised_folder_gets_its_name_back(self):
        self.assertFalse(os.path.exists(self.e.path(AI_BOY_FOLDER)))
        restored = [n for n in os.listdir(self.e.root) if n.lower() == "x"]
        self.assertEqual(len(restored), 1, sorted(os.listdir(self.e.root)))
        self.assertTrue(os.path.exists(os.path.join(self.e.root, restored[0], "inside.txt")))

    def test_companion_library_and_recycle_bin_desktop_ini_go(self):
        self.assertRemoved("E:\\Music\\usp10.dll", KIND_COMPANION, self.COMPANION)
        self.assertRemoved("E:\\Bin\\Desktop.ini", KIND_COMPANION, self.RECYCLE_LOOK)
        for kept in ("Music/song.mp3", "Music/ws2help.dll", "Small/Desktop.ini", "Large/Desktop.ini"):
            with self.subTest(kept=kept):
                self.assertTrue(os.path.exists(self.e.path(kept)))

    def test_folder_icon_and_induc_executables_go_with_their_kinds(self):
        self.assertRemoved("E:\\tools\\setup.exe", KIND_FOLDER_ICON, folder_icon_executable())
        self.assertRemoved("E:\\tools\\dcc.exe", KIND_INDUC, induc_executable())
        self.assertTrue(os.path.exists(self.e.path("tools/plain.exe")))

    def test_names_a_shell_would_interpret_are_handled_as_names(self):
        for name in SHELL_NAMES:
            with self.subTest(name=name):
                self.assertRemoved("E:\\" + name, KIND_CRC, test_file_bytes())
                self.assertRemoved("E:\\odd $(dir)\\" + name, KIND_CRC, test_file_bytes())
        for folder, _, files in os.walk(self.work):
            self.assertNotIn("pwned", files, folder)

    def test_a_clean_removable_drive_is_immunised(self):
        # The folder is made hidden and system, but the quick scan's walk of the removable
        # drives that follows shows every hidden folder again, so its attributes are not checked.
        immunised = self.d.path("autorun.inf")
        self.assertTrue(os.path.isdir(immunised))
        self.assertEqual(sorted(host_names(immunised)), sorted(["con", IMMUNISATION_MARKER]))
        self.assertTrue(os.path.exists(self.d.path("readme.txt")))
        self.assertGreaterEqual(self.run_.report()["counters"]["immunised"], 2)


class FixedDriveFullScan(ScanGroup):
    """A silent full scan (/s /a) of fixed drives F: to I: with autorun.inf files of every
    form; the program's own folder P: holds the backups, which the walk must leave alone."""

    RUN = pe_image(((".data", b"autorun target " * 200),))
    OTHER = pe_image(((".data", b"second key " * 200),))
    COMPANION = plain_executable(2500)

    @classmethod
    def build(cls, work):
        f = Drive(os.path.join(work, "f"))
        f.file("autorun.inf", b"[AutoRun]\r\nopen=run.exe\r\nshell\\open\\command=other.exe\r\n", HIDDEN)
        f.file("run.exe", cls.RUN, HIDDEN)
        f.file("other.exe", cls.OTHER)
        f.file("deep/er/run copy.exe", cls.RUN)
        f.file("deep/test.txt", test_file_bytes())
        f.file("Recycled.exe", b"not known " * 300)
        f.folder("Work", HIDDEN | SYSTEM)
        f.file("Work/plan.txt")
        f.file("Work.exe", cls.COMPANION)
        f.file("memo.doc", attributes=HIDDEN)
        f.folder("Keep", HIDDEN)
        g_host = os.path.join(work, "g-host")
        g = Drive(os.path.join(g_host, "drive"))
        g.file("autorun.inf", b"[AutoRun]\r\nopen=..\\outside.exe\r\n")
        with open(os.path.join(g_host, "outside.exe"), "wb") as out:
            out.write(cls.RUN)
        h = Drive(os.path.join(work, "h"))
        h.file("autorun.inf", b"[AutoRun]\r\nopen=C:\\x.exe\r\n")
        i = Drive(os.path.join(work, "i"))
        i.file("autorun.inf", b"[AutoRun]\r\nlabel=nothing to start\r\n")
        cls.f, cls.g, cls.h, cls.i, cls.g_host = f, g, h, i, g_host
        # An empty removable root, listed before the fixed ones: a root without entries cannot
        # be listed at all, and must neither end the root sweep nor escape immunisation.
        e = Drive(os.path.join(work, "e"))
        cls.e = e
        drives = {letter: ("fixed", drive.root) for letter, drive in (("F", f), ("G", g), ("H", h), ("I", i))}
        drives["E"] = ("removable", e.root)
        return ProgramRun(work, drives).run("/s", "/a")

    def test_the_request_ends_normally_with_its_report(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        report = self.run_.report()
        self.assertEqual(report["mode"], 1)
        for letter in "FGHI":
            self.assertIn({"root": f"{letter}:\\", "type": 3}, report["drives"])

    def test_an_empty_removable_root_is_immunised_and_the_sweep_goes_on(self):
        self.assertTrue(os.path.isdir(self.e.path("autorun.inf")))
        self.assertGreaterEqual(self.run_.report()["counters"]["immunised"], 1)

    def test_the_program_an_autorun_inf_opens_goes_with_it(self):
        self.assertRemoved("F:\\autorun.inf", KIND_AUTORUN,
                           b"[AutoRun]\r\nopen=run.exe\r\nshell\\open\\command=other.exe\r\n", backed_up=False)
        self.assertRemoved("F:\\run.exe", KIND_AUTORUN, self.RUN, backed_up=False)
        self.assertFalse(os.path.exists(self.f.path("autorun.inf")), "a fixed drive is not immunised")
        self.assertTrue(os.path.exists(self.f.path("other.exe")), "only the first key's program goes")

    def test_a_copy_of_the_autorun_program_is_known_for_the_rest_of_the_run(self):
        self.assertRemoved("F:\\deep\\er\\run copy.exe", KIND_CRC, self.RUN)
        self.assertRemoved("F:\\deep\\test.txt", KIND_CRC, test_file_bytes())

    def test_targets_that_leave_the_drive_are_not_followed(self):
        with open(os.path.join(self.g_host, "outside.exe"), "rb") as source:
            self.assertEqual(source.read(), self.RUN)
        for drive in (self.g, self.h, self.i):
            with self.subTest(drive=drive.root):
                self.assertFalse(os.path.exists(drive.path("autorun.inf")))
        removed = {p: r["kind"] for p, r in self.removals().items() if p.startswith(("g:", "h:", "i:"))}
        self.assertEqual(removed, {f"{letter}:\\autorun.inf": KIND_AUTORUN for letter in "ghi"})

    def test_recycled_exe_on_a_fixed_root_goes_through_the_file_check(self):
        self.assertTrue(os.path.exists(self.f.path("Recycled.exe")))
        self.assertNotIn("f:\\recycled.exe", self.removals())

    def test_a_hidden_folder_is_shown_only_when_its_fake_went(self):
        self.assertRemoved("F:\\Work.exe", KIND_COMPANION, self.COMPANION)
        self.assertFalse(is_hidden(self.f.path("Work")))
        self.assertTrue(os.path.exists(self.f.path("Work/plan.txt")))
        self.assertTrue(is_hidden(self.f.path("Keep")))
        self.assertTrue(is_hidden(self.f.path("memo.doc")), "the walk shows documents on removable drives only")

    def test_the_backups_beside_the_program_are_not_walked(self):
        backups = self.run_.backups()
        self.assertTrue(any(n.lower().startswith("test.txt_") for n in backups), backups)
        self.assertFalse([p for p in self.removals() if "backfiles" in p])


class HostileDriveScan(ScanGroup):
    """Links out of the drive, link loops and a dangling link: the scan ends and nothing
    outside the drive is touched."""

    @classmethod
    def setUpClass(cls):
        if MODE == "wine":
            raise unittest.SkipTest("Wine presents a host symlink to a file as the file itself (a removal "
                                    "through it reaches the target), so a link out of the drive cannot be "
                                    "built for the Windows program this way")
        super().setUpClass()

    @classmethod
    def build(cls, work):
        outside = Drive(os.path.join(work, "outside"))
        outside.file("victim.txt", test_file_bytes())
        outside.file("victim.exe", folder_icon_executable())
        e = Drive(os.path.join(work, "e"))
        e.link("escape", outside.root)
        e.link("escape.txt", outside.path("victim.txt"))
        e.link("loop", ".")
        e.link("sub/up", "..")
        e.link("dangling", os.path.join(work, "nowhere"))
        e.file("sub/test.txt", test_file_bytes())
        cls.e, cls.outside = e, outside
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def test_the_scan_ends_normally(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        self.assertRemoved("E:\\sub\\test.txt", KIND_CRC, test_file_bytes())

    def test_nothing_outside_the_drive_is_touched(self):
        with open(self.outside.path("victim.txt"), "rb") as source:
            self.assertEqual(source.read(), test_file_bytes())
        with open(self.outside.path("victim.exe"), "rb") as source:
            self.assertEqual(source.read(), folder_icon_executable())
        self.assertEqual(sorted(os.listdir(self.outside.root)), ["victim.exe", "victim.txt"])
        for link in ("escape", "escape.txt", "loop", "sub/up", "dangling"):
            self.assertTrue(os.path.islink(self.e.path(link)), link)
        self.assertFalse([p for p in self.removals() if not p.startswith("e:\\sub\\")])


class WriteProtectedAnsweredNo(ScanGroup):
    """Opening the USB drives (/s /usb) while removable drives are write-protected, with both
    questions answered No: threats are counted but nothing is deleted or logged."""

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("worm.txt", test_file_bytes())
        e.file("sub/worm2.txt", test_file_bytes())
        e.file("Recycled.exe", b"dropper " * 300)
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}, answers="no,no", write_protect=1).run("/s", "/usb")

    def test_threats_are_counted_and_left(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        report = self.run_.report()
        self.assertEqual(report["mode"], 4)
        self.assertEqual((report["counters"]["found"], report["counters"]["deleted"]), (3, 0))
        self.assertEqual(report["removals"], [])
        for name in ("worm.txt", "sub/worm2.txt", "Recycled.exe"):
            self.assertTrue(os.path.exists(self.e.path(name)), name)
        self.assertEqual(self.run_.log_records(), [])
        self.assertEqual(self.run_.backups(), [])

    def test_the_protection_stays(self):
        self.assertEqual(self.run_.registry_after, 1)


class WriteProtectedAnsweredYes(ScanGroup):
    """The same request answered Yes at the first question lifts the protection and scans
    nothing (the drive must be plugged in again first)."""

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("worm.txt", test_file_bytes())
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}, answers="yes", write_protect=1).run("/s", "/usb")

    def test_the_protection_is_lifted_and_nothing_scanned(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        self.assertEqual(self.run_.registry_after, 0)
        report = self.run_.report()
        self.assertEqual(report["mode"], 4)
        self.assertEqual((report["counters"]["scanned"], report["counters"]["found"]), (0, 0))
        self.assertTrue(os.path.exists(self.e.path("worm.txt")))
        self.assertFalse(os.path.exists(self.e.path("autorun.inf")), "not even the immunisation runs")


class XmlResult(unittest.TextTestResult):
    """Also keeps each test's outcome for a GoogleTest-like XML report."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.outcomes = []

    def _note(self, test, outcome, detail=""):
        self.outcomes.append((test, outcome, detail))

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


def main():
    global PROGRAM, MODE
    arguments = sys.argv[1:]
    xml = None
    if "--xml" in arguments:
        at = arguments.index("--xml")
        xml = arguments[at + 1]
        del arguments[at:at + 2]
    if len(arguments) < 2 or arguments[1] not in ("native", "wine"):
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(arguments[0])
    MODE = arguments[1]
    program = unittest.main(argv=[sys.argv[0], *arguments[2:]], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=XmlResult, verbosity=2))
    if xml:
        write_xml(program.result, xml, f"scan_e2e_{MODE}")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
