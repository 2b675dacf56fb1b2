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
import os
import shlex
import shutil
import stat
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    DELETED, DOSATTRIB, HIDDEN, IMMUNISATION_MARKER, KIND_COMPANION, KIND_CRC, KIND_FOLDER_ICON, KIND_INDUC,
    SYSTEM, Drive, ProgramRun, ScanGroup, dos_attributes, fold, folder_icon_executable, host_names,
    induc_executable, is_hidden, md5_crc, pe_image, plain_executable, registry_store_value, status_text,
    test_file_bytes)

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
            cls.rounds.append({"round": number, "letter": letter, "swaps": swapper.swaps, "changed": changed,
                               "timed_out": run.timed_out, "returncode": run.returncode, "report": report})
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


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "hostile_e2e")
