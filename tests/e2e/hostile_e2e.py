#!/usr/bin/env python3
"""End-to-end scans of hostile drives through the program itself: a folder swapped for a link
while the scan runs, named pipes, a program folder that cannot take the backups and the log
(or holds links in their place), many backups within one tick, names that differ only in
case, reserved and odd names, and a root immunised by the scan itself. As in scan_e2e.py,
fixture drives are built by code, each scenario group is one program run (the racer: a bounded
series of them), and the group's tests then examine the files, DOS attributes, backups, log
records, JSON report, registry store and exit status.

Groups that show a fault of the Linux side only, or that Wine cannot present, are skipped
under Wine with the reason.

Usage: hostile_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import ctypes
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    DELETED, DOSATTRIB, HIDDEN, IMMUNISATION_MARKER, KIND_AUTORUN, KIND_COMPANION, KIND_CRC, KIND_FOLDER_ICON,
    KIND_INDUC, SYSTEM, Drive, ProgramRun, ScanGroup, dos_attributes, fold, folder_icon_executable, host_names,
    induc_executable, is_hidden, md5_crc, pe_image, plain_executable, read_only_mounts, read_only_mounts_work,
    registry_store_value, status_text, test_file_bytes)

# The log record keeps a path in a 260-character buffer, terminator included.
LOGGED_PATH_LIMIT = 259

SESSION_MANAGER_KEY = r"SYSTEM\CurrentControlSet\Control\Session Manager"
PENDING_DELETIONS = "PendingFileRenameOperations"
BOOT_LIST_KEY = r"SYSTEM\CurrentControlSet\Control\Vardenic\Ostrelle"
BOOT_LIST_VALUE = "OstrelleFilePath"


class HostileGroup(ScanGroup):
    """A scenario group; `WINE_SKIP` says why it does not run under Wine (None: it does)."""

    WINE_SKIP = None

    @classmethod
    def setUpClass(cls):
        if drive_fixtures.MODE == "wine" and cls.WINE_SKIP:
            raise unittest.SkipTest(cls.WINE_SKIP)
        super().setUpClass()

    def assertEndedWithReport(self):
        self.assertFalse(self.run_.timed_out, f"the scan did not end within {self.run_.timeout} s")
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        self.assertTrue(os.path.exists(self.run_.report_path), "no report")

    def removal(self, drive_path):
        removal = self.removals().get(fold(drive_path))
        self.assertIsNotNone(removal, f"{drive_path} is not in the report's removals: {sorted(self.removals())}")
        return removal

    def assertBackup(self, removal, content):
        """The backup the report record names exists and holds `content`."""
        self.assertIn("backup", removal, f"the report record of {removal['path']} has no backup field")
        backup = removal["backup"]
        self.assertIsInstance(backup, str, f"the report names no backup of {removal['path']}")
        host = self.run_.host_path(backup)
        self.assertTrue(host and os.path.isfile(host), f"the backup {backup} of {removal['path']} is missing")
        with open(host, "rb") as source:
            self.assertTrue(source.read() == content, f"the backup {backup} of {removal['path']} holds another content")

    def assertRemovedWithBackup(self, drive_path, kind, content, log_folder=None):
        """The report record (kind, deleted, fingerprints), the backup it names and one log
        record; a path too long for the log record may be logged cut to the record's buffer."""
        md5, crc = md5_crc(content)
        removal = self.removal(drive_path)
        self.assertEqual((removal["kind"], removal["status"], removal["md5"], removal["crc32"]),
                         (kind, "deleted", md5, crc), drive_path)
        self.assertBackup(removal, content)
        wanted = fold(drive_path)
        records = [r for r in self.run_.log_records(log_folder)
                   if fold(r["path"]) == wanted or
                   (len(fold(r["path"])) >= LOGGED_PATH_LIMIT and wanted.startswith(fold(r["path"])))]
        self.assertEqual([(r["status"], r["kind"], r["md5"], r["crc32"]) for r in records],
                         [(status_text(DELETED), kind, md5, crc)], f"log records of {drive_path}")


# 1. A folder swapped for a link while the scan acts on it.

_libc = ctypes.CDLL(None, use_errno=True)
RENAME_EXCHANGE = 2
AT_FDCWD = -100


def exchange(a, b):
    """Swaps two names at once (renameat2 with RENAME_EXCHANGE)."""
    if _libc.renameat2(AT_FDCWD, os.fsencode(a), AT_FDCWD, os.fsencode(b), RENAME_EXCHANGE) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error), a)


class Swapper(threading.Thread):
    """Swaps a folder and a link as fast as it can until stopped, then leaves both as found."""

    def __init__(self, a, b):
        super().__init__(daemon=True)
        self.a, self.b = a, b
        self.halt = threading.Event()
        self.swaps = 0

    def run(self):
        while not self.halt.is_set():
            exchange(self.a, self.b)
            self.swaps += 1

    def stop(self):
        self.halt.set()
        self.join()
        if self.swaps % 2:
            exchange(self.a, self.b)


def snapshot(root):
    """Every entry at and below `root`, links not followed: its type, content and DOS attribute text."""
    state = {}
    for folder, folders, files in os.walk(root):
        for path in [folder] + [os.path.join(folder, name) for name in folders + files]:
            mode = os.lstat(path).st_mode
            try:
                attributes = os.getxattr(path, DOSATTRIB, follow_symlinks=False)
            except OSError:
                attributes = None
            content = None
            if stat.S_ISREG(mode):
                with open(path, "rb") as source:
                    content = source.read()
            state[os.path.relpath(path, root)] = (stat.S_IFMT(mode), content, attributes)
    return state


def deletions_at_restart(store):
    """The paths of the pending-deletion list and of the boot-time list in a registry store."""
    paths = []
    pending = registry_store_value(store, SESSION_MANAGER_KEY, PENDING_DELETIONS)
    if pending:
        paths += [p for p in pending[1].decode("utf-16-le", "replace").split("\0") if p]
    boot = registry_store_value(store, BOOT_LIST_KEY, BOOT_LIST_VALUE)
    if boot and len(boot[1]) >= 44:
        # A 44-byte header (count at 32, key byte at 40), then entries of 1,244 bytes, each byte
        # XORed with the key byte and 0xA7, the path in UTF-16 at offset 24.
        data = boot[1]
        scramble = data[40] ^ 0xA7
        for i in range(int.from_bytes(data[32:36], "little")):
            entry = bytes(b ^ scramble for b in data[44 + 1244 * i:44 + 1244 * (i + 1)])
            paths.append(entry[24:24 + 1024].decode("utf-16-le", "replace").split("\0")[0])
    return [p[4:] if p.startswith("\\??\\") else p for p in paths]


class FolderSwappedForALink(HostileGroup):
    """Full scans (/s /a) while a racer keeps swapping a folder of the drive, full of threats,
    with a link to an outside folder whose files have the same names and kinds: the program
    must act only on what it checked, so nothing outside may change. A bounded series of runs,
    the drive mapped removable and fixed in turn, the drive rebuilt for each."""

    WINE_SKIP = ("Wine presents a host link to a folder as the folder itself, so the Windows program "
                 "cannot be shown a swapped link as a link")
    ROUNDS = 50
    ROUND_TIMEOUT = 60
    COPIES = 8
    FAKES = 3

    @classmethod
    def fill(cls, folder, label):
        """Test-file copies, hidden documents, hidden folders beside a fake "<name>.exe" twin;
        documents and twins hold `label`, so the drive's and the outside's differ."""
        for i in range(cls.COPIES):
            folder.file(f"worm{i}.txt", test_file_bytes())
            folder.file(f"report{i}.doc", label.ljust(2000, b"."), HIDDEN | SYSTEM)
        for i in range(cls.FAKES):
            folder.folder(f"Photos{i}", HIDDEN | SYSTEM)
            folder.file(f"Photos{i}/holiday.jpg", label.ljust(2000, b"."))
            folder.file(f"Photos{i}.exe", pe_image(((".data", label * 300 + bytes([i])),)))

    @classmethod
    def build(cls, work):
        probe = Drive(os.path.join(work, "probe"))
        try:
            exchange(probe.folder("a"), probe.link("b", "a"))
        except (AttributeError, OSError) as error:
            raise unittest.SkipTest(f"two names cannot be swapped at once here (renameat2): {error}")
        outside = Drive(os.path.join(work, "outside"))
        cls.fill(outside, b"OUTSIDE")
        cls.outside = outside
        cls.before = snapshot(outside.root)
        cls.outside_contents = {content for _, content, _ in cls.before.values()
                                if content is not None and content != test_file_bytes()}
        drive_root = os.path.join(work, "drive")
        run = ProgramRun(work, {}, timeout=cls.ROUND_TIMEOUT)
        cls.rounds = []
        logged_before = 0
        for number in range(cls.ROUNDS):
            shutil.rmtree(drive_root, ignore_errors=True)
            drive = Drive(drive_root)
            cls.fill(Drive(drive.path("swap")), b"DRIVE")
            drive.link("swap-link", outside.root)
            letter, kind = ("E", "removable") if number % 2 == 0 else ("F", "fixed")
            run.drives = {letter: (kind, drive_root), "P": ("fixed", run.folder)}
            swapper = Swapper(drive.path("swap"), drive.path("swap-link"))
            swapper.start()
            try:
                run.run("/s", "/a")
            finally:
                swapper.stop()
            after = snapshot(outside.root)
            changed = sorted(path for path in set(cls.before) | set(after) if cls.before.get(path) != after.get(path))
            report = run.report() if os.path.exists(run.report_path) else None
            left = {fold(relative) for relative, (kind, _, _) in snapshot(drive.path("swap")).items()
                    if kind == stat.S_IFREG}
            log = run.log_records()
            cls.rounds.append({"round": number, "letter": letter, "swaps": swapper.swaps, "changed": changed,
                               "timed_out": run.timed_out, "returncode": run.returncode, "report": report,
                               "left": left, "logged": log[logged_before:]})
            logged_before = len(log)
            if changed:
                break  # the outside is damaged: later rounds would show nothing more
        return run

    def test_nothing_outside_is_changed_or_recorded(self):
        for r in self.rounds:
            with self.subTest(round=r["round"]):
                self.assertFalse(r["timed_out"], f"no end within {self.ROUND_TIMEOUT} s")
                self.assertEqual(r["returncode"], 0)
                self.assertIsNotNone(r["report"])
                self.assertGreater(r["swaps"], 0, "the racer never swapped")
        with self.subTest("outside files"):
            damaged = [(r["round"], r["letter"], r["changed"]) for r in self.rounds if r["changed"]]
            self.assertEqual(damaged, [], "outside entries changed (round, drive, entries)")
        drives = ("e:\\", "f:\\")
        with self.subTest("log and report records"):
            logged = [r["path"] for r in self.run_.log_records() if not fold(r["path"]).startswith(drives)]
            self.assertEqual(logged, [], "log records outside the drive")
            reported = [(r["round"], removal["path"]) for r in self.rounds if r["report"]
                        for removal in r["report"]["removals"] if not fold(removal["path"]).startswith(drives)]
            self.assertEqual(reported, [], "report records outside the drive")
        backups = os.path.join(self.run_.folder, "BackFiles")
        # The outside folder as a host path and as the drive path of the reserved letter.
        outside_names = [form.encode(encoding) for form in (self.outside.root, "Z:" + self.outside.root.replace("/", "\\"))
                         for encoding in ("utf-8", "utf-16-le")]
        for name in self.run_.backups():
            with open(os.path.join(backups, name), "rb") as source:
                content = source.read()
            with self.subTest(backup=name):
                self.assertFalse(content in self.outside_contents, "a backup of an outside file")
                self.assertFalse(any(n in content for n in outside_names), "a backup naming an outside path")
        with self.subTest("deletions at restart"):
            scheduled = deletions_at_restart(self.run_.registry)
            self.assertEqual([p for p in scheduled if not fold(p).startswith(drives)], [], scheduled)

    @staticmethod
    def in_swapped_folder(path):
        """The path of a removal inside the swapped folder, whichever of its two names it went
        by (the one that was the folder at the time), or None."""
        parts = fold(path).split("\\")
        return "\\".join(parts[2:]) if len(parts) > 2 and parts[1] in ("swap", "swap-link") else None

    def test_a_deletion_is_claimed_once_and_only_for_a_file_now_gone(self):
        for r in self.rounds:
            if r["report"] is None:
                continue
            with self.subTest(round=r["round"]):
                reported = [self.in_swapped_folder(removal["path"]) for removal in r["report"]["removals"]
                            if removal["status"] == "deleted"]
                logged = [self.in_swapped_folder(record["path"]) for record in r["logged"]
                          if record["status"] == DELETED]
                for claims, where in ((reported, "report"), (logged, "log")):
                    self.assertEqual(sorted(p for p in claims if p in r["left"]), [],
                                     f"claimed deleted in the {where}, still on the drive")
                    self.assertEqual(sorted({p for p in claims if claims.count(p) > 1}), [],
                                     f"claimed deleted twice in the {where}")


# 2. Named pipes where files are opened.

class NamedPipes(HostileGroup):
    """A quick scan (/s /f) of a removable drive with named pipes where the sweep and the walk
    open files: the root's "Recycled.exe" and "autorun.inf", a fake-folder twin, a companion
    DLL and an ordinary file deep down. The scan ends, reports, and removes the other threats."""

    WINE_SKIP = ("Wine's server opens host files for the program, so a named pipe would stop Wine "
                 "itself whatever the program does")
    TIMEOUT = 120
    TWIN = plain_executable(2600)

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for pipe in ("Recycled.exe", "autorun.inf", "Photos.exe", "Music/usp10.dll", "deep/a/b/c/notes.txt"):
            e.fifo(pipe)
        e.folder("Photos", HIDDEN | SYSTEM)
        e.file("worm.exe", test_file_bytes())
        e.file("Music/worm.txt", test_file_bytes())
        e.file("deep/a/b/c/worm.txt", test_file_bytes())
        e.folder("Docs", HIDDEN | SYSTEM)
        e.file("Docs/letter.txt")
        e.file("Docs.exe", cls.TWIN)
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}, timeout=cls.TIMEOUT).run("/s", "/f")

    def test_the_scan_ends_with_its_report(self):
        self.assertEndedWithReport()

    def test_the_other_threats_are_removed(self):
        self.assertEndedWithReport()
        for path, kind, content in (("worm.exe", KIND_CRC, test_file_bytes()),
                                    ("Music/worm.txt", KIND_CRC, test_file_bytes()),
                                    ("deep/a/b/c/worm.txt", KIND_CRC, test_file_bytes()),
                                    ("Docs.exe", KIND_COMPANION, self.TWIN)):
            with self.subTest(path=path):
                self.assertRemoved("E:\\" + path.replace("/", "\\"), kind, content)
                self.assertFalse(os.path.exists(self.e.path(path)))
        self.assertFalse(is_hidden(self.e.path("Docs")))


# 3. A program folder that cannot take the backups and the log.

class BackupFallback(HostileGroup):
    """A quick scan (/s /f) of a drive with a signature match (the test file) and two heuristic
    detections (a program wearing the folder icon, a companion DLL), while the program's own
    folder cannot take the backups and the log; the report goes to the work folder."""

    WINE_SKIP = ("the fallback folder of the Windows program lies in the Wine prefix, which the run "
                 "removes before its files can be read")
    COMPANION = pe_image(((".data", b"companion " * 300),))
    THREATS = (("docs/worm.txt", KIND_CRC, test_file_bytes()),
               ("tools/setup.exe", KIND_FOLDER_ICON, folder_icon_executable()),
               ("Music/usp10.dll", KIND_COMPANION, COMPANION))
    HEURISTIC = THREATS[1:]

    @classmethod
    def drive(cls, work):
        e = Drive(os.path.join(work, "e"))
        for path, _, content in cls.THREATS:
            e.file(path, content)
        e.file("Music/song.mp3")
        cls.e = e
        return e

    @classmethod
    def read_only(cls, *folders):
        if not read_only_mounts_work(folders[0]):
            raise unittest.SkipTest("no read-only bind mount in a private mount namespace here (unshare --mount), "
                                    "and the superuser writes through permission bits")
        return read_only_mounts(*folders)

    def assertBackedUpAndLoggedInTheStateFolder(self):
        self.assertEndedWithReport()
        state = self.run_.state_folder()
        backups = os.path.join(state, "BackFiles")
        held = []
        for name in self.run_.backups(state):
            with open(os.path.join(backups, name), "rb") as source:
                held.append(source.read())
        for path, kind, content in self.THREATS:
            drive_path = "E:\\" + path.replace("/", "\\")
            with self.subTest(path=path):
                self.assertTrue(content in held, f"no backup of {drive_path} in {backups}")
                self.assertRemovedWithBackup(drive_path, kind, content, log_folder=state)
                self.assertEqual(os.path.dirname(self.run_.host_path(self.removal(drive_path)["backup"])), backups)
                self.assertFalse(os.path.exists(self.e.path(path)))


class ProgramFolderReadOnly(BackupFallback):
    """The program's folder is mounted read-only: backups and log go to the state folder."""

    @classmethod
    def build(cls, work):
        run = ProgramRun(work, {"E": ("removable", cls.drive(work).root)}, report=os.path.join(work, "r.json"))
        run.wrapper = cls.read_only(run.folder)
        return run.run("/s", "/f")

    def test_backups_and_log_go_to_the_state_folder(self):
        self.assertBackedUpAndLoggedInTheStateFolder()


class LinksBesideTheProgram(BackupFallback):
    """"BackFiles" and "Cleaner.log" beside the program are links to an outside folder and
    file: backups and log go to the state folder, nothing through the links."""

    OUTSIDE_LOG = b"not the program's log\r\n"

    @classmethod
    def build(cls, work):
        run = ProgramRun(work, {"E": ("removable", cls.drive(work).root)}, report=os.path.join(work, "r.json"))
        outside = Drive(os.path.join(work, "outside"))
        cls.outside_log = outside.file("victim.log", cls.OUTSIDE_LOG)
        cls.outside_backups = outside.folder("backups")
        os.symlink(cls.outside_backups, os.path.join(run.folder, "BackFiles"))
        os.symlink(cls.outside_log, os.path.join(run.folder, "Cleaner.log"))
        return run.run("/s", "/f")

    def test_backups_and_log_go_to_the_state_folder_and_none_through_the_links(self):
        with self.subTest("nothing through the links"):
            self.assertEqual(os.listdir(self.outside_backups), [])
            with open(self.outside_log, "rb") as source:
                self.assertEqual(source.read(), self.OUTSIDE_LOG)
        self.assertBackedUpAndLoggedInTheStateFolder()


class NowhereToBackUp(BackupFallback):
    """The program's folder and the state folder are both mounted read-only: a heuristic
    detection, which no backup could undo, is kept; a signature match is deleted without one."""

    @classmethod
    def build(cls, work):
        run = ProgramRun(work, {"E": ("removable", cls.drive(work).root)}, report=os.path.join(work, "r.json"))
        os.makedirs(run.state_home, mode=0o700)
        run.wrapper = cls.read_only(run.folder, run.state_home)
        return run.run("/s", "/f")

    def test_heuristic_detections_are_kept(self):
        self.assertEndedWithReport()
        for path, kind, content in self.HEURISTIC:
            with self.subTest(path=path):
                removal = self.removal("E:\\" + path.replace("/", "\\"))
                self.assertEqual((removal["kind"], removal["status"]), (kind, "kept"))
                self.assertIn("backup", removal)
                self.assertIsNone(removal["backup"])
                with open(self.e.path(path), "rb") as source:
                    self.assertTrue(source.read() == content, f"{path} changed")

    def test_a_signature_match_is_deleted_without_a_backup(self):
        self.assertEndedWithReport()
        removal = self.removal("E:\\docs\\worm.txt")
        self.assertEqual((removal["kind"], removal["status"]), (KIND_CRC, "deleted"))
        self.assertIn("backup", removal)
        self.assertIsNone(removal["backup"])
        self.assertFalse(os.path.exists(self.e.path("docs/worm.txt")))


# 4. Many backups within one tick.

class OneBackupPerRemoval(HostileGroup):
    """A quick scan (/s /f) of 50 folders each holding its own "Docs.exe" (Induc traces, the
    content different in each): 50 deletions, 50 backups, each named by its report record."""

    COUNT = 50

    @classmethod
    def content(cls, i):
        return induc_executable(f"copy {i:02d}".encode())

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for i in range(cls.COUNT):
            e.file(f"dir{i:02d}/Docs.exe", cls.content(i))
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def copy_in(self, host_path):
        """Which copy a file holds: its number, or what it is instead."""
        if not host_path or not os.path.isfile(host_path):
            return "no such file"
        with open(host_path, "rb") as source:
            content = source.read()
        return next((i for i in range(self.COUNT) if self.content(i) == content), "another content")

    def test_each_copy_is_deleted_with_a_backup_of_its_own(self):
        self.assertEndedWithReport()
        backups = os.path.join(self.run_.folder, "BackFiles")
        # Other files there (a record of a backup's origin, say) hold none of the copies.
        held = [self.copy_in(os.path.join(backups, name)) for name in self.run_.backups()]
        self.assertEqual(sorted(i for i in held if isinstance(i, int)), list(range(self.COUNT)),
                         "the copies in the backup folder")
        expected = {fold(f"E:\\dir{i:02d}\\Docs.exe"): (KIND_INDUC, "deleted", i) for i in range(self.COUNT)}
        found = {path: (r["kind"], r["status"],
                        self.copy_in(self.run_.host_path(r["backup"])) if r.get("backup") else "no backup named")
                 for path, r in self.removals().items()}
        self.assertEqual(found, expected, "the report's records: kind, status, the copy their backup holds")
        self.assertEqual(sorted(fold(r["path"]) for r in self.run_.log_records()), sorted(expected))
        self.assertEqual([i for i in range(self.COUNT) if os.path.exists(self.e.path(f"dir{i:02d}/Docs.exe"))], [])


# 5. Names that differ only in case.

class CaseTwins(HostileGroup):
    """A quick scan (/s /f) of a drive where a threat "V.TXT" sits beside a harmless "v.txt",
    and a folder "Z" holding a threat beside an empty folder "z": each entry is reached by the
    name it is listed under."""

    WINE_SKIP = ("Wine resolves names on a case-sensitive host folder without regard to case, so it "
                 "cannot tell the twins apart")
    HARMLESS = b"harmless text " * 150

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("Case/V.TXT", test_file_bytes())
        e.file("Case/v.txt", cls.HARMLESS)
        e.file("Z/worm.txt", test_file_bytes())
        e.folder("z")
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def reported(self, path):
        """The report records of exactly `path` below the drive's root, as listed (case counts)."""
        return [r for r in self.run_.report()["removals"] if r["path"].removeprefix("\\\\?\\")[3:] == path]

    def test_a_threat_beside_its_lower_case_twin_goes(self):
        self.assertEndedWithReport()
        self.assertEqual([(r["kind"], r["status"]) for r in self.reported("Case\\V.TXT")], [(KIND_CRC, "deleted")])
        self.assertEqual(self.run_.backup_of("V.TXT"), test_file_bytes())
        self.assertEqual(sorted(os.listdir(self.e.path("Case"))), ["v.txt"])
        with open(self.e.path("Case/v.txt"), "rb") as source:
            self.assertEqual(source.read(), self.HARMLESS)

    def test_a_folder_beside_its_lower_case_twin_is_walked(self):
        self.assertEndedWithReport()
        self.assertEqual([(r["kind"], r["status"]) for r in self.reported("Z\\worm.txt")], [(KIND_CRC, "deleted")])
        self.assertEqual(os.listdir(self.e.path("Z")), [])
        self.assertEqual(os.listdir(self.e.path("z")), [])


# 6. Reserved device names, names ending in a dot or a space, long paths.

LONG_FOLDER = "/".join(c * 100 for c in "LMN")
ODD_NAMES = ["aux.exe", "com1", "nul.txt", "name.", "name ", LONG_FOLDER + "/long.exe"]


class ReservedAndOddNames(HostileGroup):
    """A quick scan (/s /f) of threats named as devices ("aux.exe", "com1", "nul.txt"), ending in
    a dot or a space, or at a path of more than 260 characters: each is checked and removed
    with its backup, log record and report record."""

    @classmethod
    def content(cls, name):
        return induc_executable(name.encode())

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for name in ODD_NAMES:
            e.file("odd/" + name, cls.content(name))
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def test_each_is_checked_and_removed(self):
        self.assertEndedWithReport()
        self.assertGreater(len("E:\\odd\\" + ODD_NAMES[-1]), 260)
        for name in ODD_NAMES:
            with self.subTest(name=name[-12:]):
                self.assertRemovedWithBackup("E:\\odd\\" + name.replace("/", "\\"), KIND_INDUC, self.content(name))
                self.assertFalse(os.path.lexists(self.e.path("odd/" + name)))


# 7. A root that the scan immunises itself.

class ImmunisedRoot(HostileGroup):
    """A quick scan (/s /f) of a removable drive with no hidden items: the root is immunised, and
    the walk that follows leaves the hidden, system "autorun.inf" folder as it is."""

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("readme.txt")
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def test_the_immunisation_folder_stays_hidden_and_system(self):
        self.assertEndedWithReport()
        immunised = self.e.path("autorun.inf")
        self.assertTrue(os.path.isdir(immunised))
        self.assertIn(IMMUNISATION_MARKER, host_names(immunised))
        self.assertEqual(dos_attributes(immunised) & (HIDDEN | SYSTEM), HIDDEN | SYSTEM, "hidden and system bits")

    def test_it_is_not_counted_as_repaired(self):
        self.assertEndedWithReport()
        counters = self.run_.report()["counters"]
        self.assertGreaterEqual(counters["immunised"], 1)
        self.assertEqual(counters["repaired"], 0, "nothing on the drive needed a repair")



# 8. A stick that takes no change at all.

def disk_use(*folders):
    """Bytes the files below `folders` take on the disk."""
    return sum(os.lstat(os.path.join(folder, name)).st_blocks * 512
               for top in folders if os.path.isdir(top) for folder, _, names in os.walk(top) for name in names)


def tree_state(root):
    """Every entry below `root`: its path, type, size, modification time and DOS attributes."""
    state = []
    for folder, folders, files in os.walk(root):
        for name in sorted(folders + files):
            path = os.path.join(folder, name)
            info = os.lstat(path)
            state.append((os.path.relpath(path, root), stat.S_IFMT(info.st_mode), info.st_size, info.st_mtime_ns,
                          dos_attributes(path)))
    return sorted(state)


class ReadOnlyStick(HostileGroup):
    """Three quick scans (/s /f), one after the other, of a removable drive mounted read-only
    that holds copies of the test file, an autorun.inf starting one of them and a large sparse
    fake-folder program: every threat is reported "read-only" and none as deleted or deferred,
    nothing is logged as removed, and no scan makes a backup, lists a file for the next start
    or takes more of the disk than the first."""

    WINE_SKIP = "Wine has no read-only mount of a drive folder to offer"
    SCANS = 3
    COPIES = 20
    # Within the 64 MiB up to which a program found by its form is removed at all (a larger
    # one is only reported "too-large", see HugeProgramsAndOldBackups).
    SPARSE_SIZE = 48 * 1024 * 1024
    THREATS = {**{f"worms/worm{i:02d}.exe": KIND_CRC for i in range(COPIES)},
               "autorun.inf": KIND_AUTORUN, "Docs.exe": KIND_COMPANION}

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for i in range(cls.COPIES):
            e.file(f"worms/worm{i:02d}.exe", test_file_bytes())
        e.file("autorun.inf", b"[autorun]\r\nopen=worms\\worm00.exe\r\n", HIDDEN | SYSTEM)
        e.folder("Docs", HIDDEN | SYSTEM)
        e.file("Docs/letter.txt")
        os.truncate(e.file("Docs.exe", plain_executable()), cls.SPARSE_SIZE)
        cls.e = e
        if not read_only_mounts_work(e.root):
            raise unittest.SkipTest("no read-only bind mount in a private mount namespace here (unshare --mount)")
        cls.before = tree_state(e.root)
        run = ProgramRun(work, {"E": ("removable", e.root)}, report=os.path.join(work, "r.json"),
                         wrapper=read_only_mounts(e.root))
        cls.scans = []
        for _ in range(cls.SCANS):
            run.run("/s", "/f")
            cls.scans.append({
                "code": run.returncode,
                "report": run.report() if os.path.exists(run.report_path) else None,
                "backups": run.backups() + run.backups(run.state_folder()),
                "next start": deletions_at_restart(run.registry),
                "disk use": disk_use(run.folder, run.state_home),
                "log": run.log_records() + run.log_records(run.state_folder()),
            })
        return run

    def test_every_scan_ends_with_its_report(self):
        for n, scan in enumerate(self.scans, 1):
            with self.subTest(scan=n):
                self.assertEqual(scan["code"], 0)
                self.assertIsNotNone(scan["report"])

    def test_every_threat_is_reported_read_only_and_none_removed(self):
        wanted = {fold("E:\\" + path.replace("/", "\\")): kind for path, kind in self.THREATS.items()}
        for n, scan in enumerate(self.scans, 1):
            with self.subTest(scan=n):
                removals = scan["report"]["removals"]
                self.assertEqual({fold(r["path"]): r["kind"] for r in removals}, wanted)
                self.assertEqual({(r["status"], r["backup"]) for r in removals}, {("read-only", None)})
                counters = scan["report"]["counters"]
                self.assertEqual((counters["deleted"], counters["deferred"]), (0, 0))
                self.assertEqual(scan["log"], [])
        self.assertEqual(tree_state(self.e.root), self.before, "the drive changed")

    def test_no_scan_backs_up_lists_for_the_next_start_or_takes_more_disk(self):
        for n, scan in enumerate(self.scans, 1):
            with self.subTest(scan=n):
                self.assertEqual(scan["backups"], [])
                self.assertEqual(scan["next start"], [])
                self.assertEqual(scan["disk use"], self.scans[0]["disk use"])


# 9. Hard links from the drive and beside the program to files outside.

def file_state(path):
    """What a change through another name of the file would alter: its mode, DOS attribute
    text, content and number of names."""
    info = os.lstat(path)
    try:
        attributes = os.getxattr(path, DOSATTRIB, follow_symlinks=False)
    except OSError:
        attributes = None
    with open(path, "rb") as source:
        return {"mode": oct(stat.S_IMODE(info.st_mode)), "attributes": attributes, "content": source.read(),
                "names": info.st_nlink}


class HardLinksOutside(HostileGroup):
    """A quick scan (/s /f) of a drive whose two threats are hard links to hidden and system
    files outside the drive, one of them read-only (mode 0444), while the program's
    "Cleaner.log" is a hard link to a writable file outside its folder (possible wherever the
    drive's file system also holds other data): the drive's names go, each outside file keeps
    its mode, attributes and content, and the log goes to the user's state folder, not a byte of
    it into the outside file.

    Under Wine (8) the deletion that passes over the read-only bit is refused, so that name
    stays for the next start instead; its outside file is unchanged all the same."""

    OUTSIDE_LOG = b"not the program's log\r\n"
    # Drive name -> mode of the outside file it is another name of.
    LINKS = {"docs/worm.exe": 0o444, "docs/copy.exe": 0o644}

    @classmethod
    def build(cls, work):
        outside = Drive(os.path.join(work, "outside"))
        e = Drive(os.path.join(work, "e"))
        e.folder("docs")
        cls.sentinels = {}
        for name, mode in cls.LINKS.items():
            sentinel = outside.file(os.path.basename(name), test_file_bytes(), HIDDEN | SYSTEM)
            os.chmod(sentinel, mode)
            os.link(sentinel, e.path(name))
            cls.sentinels[name] = sentinel
        cls.outside_log = outside.file("victim.log", cls.OUTSIDE_LOG)
        cls.e = e
        run = ProgramRun(work, {"E": ("removable", e.root)})
        os.link(cls.outside_log, os.path.join(run.folder, "Cleaner.log"))
        cls.before = {name: file_state(path) for name, path in cls.sentinels.items()}
        cls.log_before = file_state(cls.outside_log)
        run.run("/s", "/f")
        cls.after = {name: file_state(path) for name, path in cls.sentinels.items()}
        cls.log_after = file_state(cls.outside_log)
        return run

    @staticmethod
    def drive_path(name):
        return "E:\\" + name.replace("/", "\\")

    def test_the_drive_names_go_and_the_outside_files_stay_as_they_were(self):
        self.assertEndedWithReport()
        for name, mode in self.LINKS.items():
            with self.subTest(name=name):
                kept = drive_fixtures.MODE == "wine" and mode == 0o444
                status = self.removal(self.drive_path(name))["status"]
                self.assertEqual(status, "deferred" if kept else "deleted")
                self.assertEqual(os.path.lexists(self.e.path(name)), kept)
                self.assertEqual(self.before[name]["names"], 2)
                self.assertEqual(self.after[name], dict(self.before[name], names=2 if kept else 1))

    def test_the_log_goes_to_the_state_folder_and_none_into_the_outside_file(self):
        self.assertEndedWithReport()
        self.assertEqual(self.log_after, self.log_before)
        if drive_fixtures.MODE == "native":
            # Under Wine the state folder lies in the prefix, which the run removes.
            for name in self.LINKS:
                with self.subTest(name=name):
                    self.assertRemovedWithBackup(self.drive_path(name), KIND_CRC, test_file_bytes(),
                                                 log_folder=self.run_.state_folder())


# 10. Names Windows forbids, and a path deeper than the host takes in one call.

def backup_host_path(run, readable):
    """The host path of a backup as the report prints it: in the backup's name a control
    character or a backslash is written as \\xHH."""
    folder, name = readable.split("\\BackFiles\\", 1)
    return os.path.join(run.host_path(folder + "\\BackFiles"),
                        re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name))


class NamesWindowsForbids(HostileGroup):
    """A quick scan (/s /f) of threats whose names, or whose folders' names, hold a character no
    Windows name may hold (< > : " | ? * \\ or a control character), beside a name that is
    already the mapped form of one: each is reached, checked and removed with its backup, and
    the log and the report print it as found on the drive."""

    WINE_SKIP = "written as Linux names; whether the Windows program sees them is a matter of Wine's own name mapping"
    # The host name, and the path the log and the report print for it.
    NAMES = {
        "a<b.txt": "a<b.txt", "a>b.txt": "a>b.txt", "a:b.txt": "a:b.txt", 'a"b.txt': 'a"b.txt',
        "a|b.txt": "a|b.txt", "a?b.txt": "a?b.txt", "a*b.txt": "a*b.txt", "a\\b.txt": "a\\x5cb.txt",
        "c\x01.txt": "c\\x01.txt", "tab\t.txt": "tab\\x09.txt", "line\nbreak.txt": "line\\x0abreak.txt",
        "\x1b[2J.txt": "\\x1b[2J.txt", "c\x1f.txt": "c\\x1f.txt",
        "what?/in\x02ner/w.txt": "what?\\in\\x02ner\\w.txt",
    }
    # The private-use character a:b.txt maps to, as a host name of its own: a different file.
    ALREADY_MAPPED = "a\uf03ab.txt"

    @classmethod
    def content(cls, name):
        return induc_executable(name.encode("utf-8", "surrogateescape"))

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for name in [*cls.NAMES, cls.ALREADY_MAPPED]:
            e.file("names/" + name, cls.content(name))
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def test_each_is_reached_checked_and_removed(self):
        self.assertEndedWithReport()
        for name, printed in self.NAMES.items():
            with self.subTest(name=name):
                self.assertFalse(os.path.lexists(self.e.path("names/" + name)))
                removal = self.removal("E:\\names\\" + printed)
                self.assertEqual((removal["kind"], removal["status"]), (KIND_INDUC, "deleted"))
                host = backup_host_path(self.run_, removal["backup"])
                with open(host, "rb") as source:
                    self.assertTrue(source.read() == self.content(name), f"the backup of {name!r}")
                records = [r for r in self.run_.log_records() if r["path"] == "E:\\names\\" + printed]
                self.assertEqual([(r["status"], r["kind"]) for r in records], [(status_text(DELETED), KIND_INDUC)])

    def test_the_mapped_form_as_a_host_name_is_a_file_of_its_own(self):
        self.assertEndedWithReport()
        self.assertFalse(os.path.lexists(self.e.path("names/" + self.ALREADY_MAPPED)))
        self.assertEqual(self.run_.report()["counters"]["deleted"], len(self.NAMES) + 1)
        self.assertEqual(len(self.run_.report()["removals"]), len(self.NAMES) + 1)
        self.assertEqual(len([b for b in self.run_.backups() if not b.endswith(".json")]), len(self.NAMES) + 1)
        self.assertEqual(sorted(os.listdir(self.e.path("names"))), ["what?"])
        self.assertEqual(os.listdir(self.e.path("names/what?")), ["in\x02ner"])


DEEP_LEVELS = 20
DEEP_NAME_LENGTH = 250


def deep_chain(root, content):
    """DEEP_LEVELS folders of DEEP_NAME_LENGTH-character names below `root`, each made from the
    one above it (the whole path is longer than the host takes in one call), and a threat and
    a plain file at the bottom. The names, top first."""
    names = [f"{level:02d}" + "d" * (DEEP_NAME_LENGTH - 2) for level in range(DEEP_LEVELS)]
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in names:
            os.mkdir(name, dir_fd=fd)
            below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
        for name, data in (("deep.txt", content), ("plain.txt", b"nothing to see")):
            out = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(out, data)
            os.close(out)
    finally:
        os.close(fd)
    return names


def bottom_entries(root, names):
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in names:
            below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
        return sorted(os.listdir(fd))
    finally:
        os.close(fd)


class DeepChain(HostileGroup):
    """A quick scan (/s /f) of a drive whose threat lies at the bottom of a chain of 20 folders
    of 250-character names, a path longer than the host's 4,096 bytes: it is reached, checked
    and removed with its backup, and the report and the log name it."""

    WINE_SKIP = ("Wine reaches every file through its whole host path, which the host refuses past 4,096 bytes: "
                 "no Windows program under Wine sees the bottom of the chain (15 levels, within the host's limit, "
                 "are walked and cleaned through the \\\\?\\ form)")

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        cls.names = deep_chain(e.root, test_file_bytes())
        cls.e = e
        return ProgramRun(work, {"E": ("removable", e.root)}).run("/s", "/f")

    def test_the_file_at_the_bottom_is_removed_and_reported(self):
        self.assertEndedWithReport()
        drive_path = "E:\\" + "\\".join(self.names) + "\\deep.txt"
        self.assertGreater(len(os.fsencode(os.path.join(self.e.root, *self.names))), 4096)
        self.assertRemovedWithBackup(drive_path, KIND_CRC, test_file_bytes())
        self.assertEqual(bottom_entries(self.e.root, self.names), ["plain.txt"])

# 10. Backups that could fill the disk: huge sparse programs, old backups, a nearly full disk.

BACKUP_SETTINGS_KEY = r"SOFTWARE\Vardenic\noxwatch"
MIB = 1 << 20
DAY = 24 * 3600


def sparse_program(path, size, tail=b""):
    """A PE image made `size` bytes long by a hole (and `tail` at its very end): the file
    system holds a few kilobytes of it."""
    with open(path, "r+b") as out:
        out.truncate(size - len(tail))
        out.seek(size - len(tail))
        out.write(tail)
    return path


def earlier_backup(folder, name, size, age_days):
    """A backup as an earlier run leaves it, its record written `age_days` ago."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, name)
    with open(copy, "wb") as out:
        out.write(b"MZ" + b"o" * (size - 2))
    record = copy + ".json"
    with open(record, "w", encoding="utf-8") as out:
        json.dump({"path": "E:\\" + name.rsplit("_", 1)[0], "serial": 1, "md5": "0" * 32, "size": size}, out)
    when = time.time() - age_days * DAY
    for path in (copy, record):
        os.utime(path, (when, when))
    return copy


class HugeProgramsAndOldBackups(HostileGroup):
    """A quick scan (/s /f) of a drive with two fake-folder programs beside hidden folders of
    their names, both sparse: "Photos.exe" of 8 GiB (far larger than any worm: reported, not
    removed, no backup) and "Music.exe" of 48 MiB (removed, its backup keeping the holes).
    The program's backup folder holds backups of earlier runs: one 40 days old, beyond the
    default age of 30 days, and two of 700 KiB from 2 and 1 days ago; the budget is 49 MiB,
    which the new backup of 48 MiB and both recent ones together exceed."""

    HUGE = 8 << 30
    LARGE = 48 * MIB
    TAIL = b"end of the music program"

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        for name, size in (("Photos", cls.HUGE), ("Music", cls.LARGE)):
            e.folder(name, HIDDEN | SYSTEM)
            e.file(f"{name}/holiday.jpg", name.encode().ljust(2000, b"."))
            sparse_program(e.file(f"{name}.exe", pe_image(((".data", name.encode() * 300),))), size, cls.TAIL)
        cls.e = e
        run = ProgramRun(work, {"E": ("removable", e.root)},
                         settings=[(BACKUP_SETTINGS_KEY, "BackupFolderLimitMB", 49)])
        backups = os.path.join(run.folder, "BackFiles")
        cls.aged = earlier_backup(backups, "aged.exe_100", 1000, 40)
        cls.oldest = earlier_backup(backups, "oldest.exe_200", 700 * 1024, 2)
        cls.newer = earlier_backup(backups, "newer.exe_300", 700 * 1024, 1)
        return run.run("/s", "/f")

    def test_the_huge_program_is_reported_and_left_as_it_was(self):
        self.assertEndedWithReport()
        removal = self.removal("E:\\Photos.exe")
        self.assertEqual((removal["kind"], removal["status"], removal["backup"]), (KIND_COMPANION, "too-large", None))
        self.assertEqual(os.path.getsize(self.e.path("Photos.exe")), self.HUGE)
        self.assertFalse([name for name in self.run_.backups() if name.lower().startswith("photos.exe")])
        self.assertFalse([r for r in self.run_.log_records() if fold(r["path"]) == fold("E:\\Photos.exe")])

    def test_the_large_program_is_removed_with_a_backup_that_keeps_its_holes(self):
        self.assertEndedWithReport()
        removal = self.removal("E:\\Music.exe")
        self.assertEqual((removal["kind"], removal["status"]), (KIND_COMPANION, "deleted"))
        self.assertFalse(os.path.exists(self.e.path("Music.exe")))
        host = self.run_.host_path(removal["backup"])
        self.assertEqual(os.path.getsize(host), self.LARGE)
        with open(host, "rb") as source:
            content = source.read()
        self.assertTrue(content.endswith(self.TAIL) and content.startswith(b"MZ"))
        # The record vouches for the whole content, the holes' zeros too.
        with open(host + ".json", encoding="utf-8") as source:
            self.assertEqual(json.load(source)["md5"], hashlib.md5(content).hexdigest())
        if drive_fixtures.MODE == "wine":
            return  # Wine tells no allocated ranges of a file: the Windows program copies it whole there
        self.assertLess(os.stat(host).st_blocks * 512, MIB, "the backup takes the whole 48 MiB on the disk")

    def test_earlier_backups_go_beyond_the_age_and_oldest_first_beyond_the_budget(self):
        self.assertEndedWithReport()
        for path, stays in ((self.aged, False), (self.oldest, False), (self.newer, True)):
            with self.subTest(backup=os.path.basename(path)):
                self.assertEqual(os.path.exists(path), stays)
                self.assertEqual(os.path.exists(path + ".json"), stays)


class BackupFloorAboveFreeSpace(HostileGroup):
    """A quick scan (/s /f) where the settings put the free space a backup must leave above
    what any disk has: a fake-folder program, which only a backup could undo, is kept; the
    test file, a signature match, is deleted without a backup."""

    PROGRAM = pe_image(((".data", b"photos " * 300),))

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.folder("Photos", HIDDEN | SYSTEM)
        e.file("Photos/holiday.jpg", b"holiday".ljust(2000, b"."))
        e.file("Photos.exe", cls.PROGRAM)
        e.file("docs/worm.txt", test_file_bytes())
        cls.e = e
        run = ProgramRun(work, {"E": ("removable", e.root)},
                         settings=[(BACKUP_SETTINGS_KEY, "BackupFreeSpaceMB", 1 << 30)])  # 1 PiB
        return run.run("/s", "/f")

    def test_the_fake_folder_program_is_kept_for_want_of_a_backup(self):
        self.assertEndedWithReport()
        removal = self.removal("E:\\Photos.exe")
        self.assertEqual((removal["kind"], removal["status"], removal["backup"]), (KIND_COMPANION, "kept", None))
        with open(self.e.path("Photos.exe"), "rb") as source:
            self.assertTrue(source.read() == self.PROGRAM, "Photos.exe changed")

    def test_the_signature_match_is_deleted_and_no_backup_is_made_anywhere(self):
        self.assertEndedWithReport()
        removal = self.removal("E:\\docs\\worm.txt")
        self.assertEqual((removal["kind"], removal["status"], removal["backup"]), (KIND_CRC, "deleted", None))
        self.assertFalse(os.path.exists(self.e.path("docs/worm.txt")))
        self.assertEqual(self.run_.backups(), [])
        if drive_fixtures.MODE == "native":
            self.assertEqual(self.run_.backups(self.run_.state_folder()), [])


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "hostile_e2e")
