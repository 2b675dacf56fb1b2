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
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    DELETED, HIDDEN, IMMUNISATION_MARKER, KIND_AUTORUN, KIND_COMPANION, KIND_CRC, KIND_FOLDER_ICON,
    KIND_INDUC, SYSTEM, Drive, ProgramRun, ScanGroup, dos_attributes, fold, folder_icon_executable,
    host_names, induc_executable, is_hidden, pe_image, plain_executable, read_only_mounts, read_only_mounts_work,
    status_text, test_file_bytes)

AI_BOY_FOLDER = "x.exe" + " " * 94 + "AI_Boy"
# Names that a shell would take for commands, quotes and variables.
SHELL_NAMES = ["$(touch pwned).txt", "`touch pwned`.txt", "a;b&c.txt", "%TEMP% $HOME.txt", "it's !x^.txt"]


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
        # Its attributes, and that the walk after the sweep leaves them, are the subject of
        # ImmunisedRoot in hostile_e2e.py.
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
        if drive_fixtures.MODE == "wine":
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
        if drive_fixtures.MODE == "native":
            self.assertTrue(self.run_.rule_after, "the udev rule is still in force")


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
        if drive_fixtures.MODE == "native":
            self.assertFalse(self.run_.rule_after, "the udev rule is removed")
        report = self.run_.report()
        self.assertEqual(report["mode"], 4)
        self.assertEqual((report["counters"]["scanned"], report["counters"]["found"]), (0, 0))
        self.assertTrue(os.path.exists(self.e.path("worm.txt")))
        self.assertFalse(os.path.exists(self.e.path("autorun.inf")), "not even the immunisation runs")


class WriteProtectionThatCannotBeLifted(ScanGroup):
    """The same request answered Yes by a user without the right to lift the protection (the
    udev rules folder on a read-only mount, as the superuser meets it): the program says so, the
    protection stays in force, and the drive is scanned as a protected one, nothing deleted; the
    user is not asked again after the finding."""

    @classmethod
    def build(cls, work):
        if drive_fixtures.MODE != "native":
            raise unittest.SkipTest("the udev rule is the Linux protection; Wine's registry is always writable")
        e = Drive(os.path.join(work, "e"))
        e.file("worm.txt", test_file_bytes())
        cls.e = e
        run = ProgramRun(work, {"E": ("removable", e.root)}, answers="yes,yes", write_protect=1)
        os.makedirs(run.rules_folder, exist_ok=True)
        if not read_only_mounts_work(run.rules_folder):
            raise unittest.SkipTest("no read-only bind mount in a private mount namespace here (unshare --mount)")
        run.wrapper = read_only_mounts(run.rules_folder)
        return run.run("/s", "/usb")

    def test_the_user_is_told_and_the_protection_stays(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stderr[-2000:])
        self.assertTrue(self.run_.rule_after, "the udev rule is still in force")
        self.assertEqual(self.run_.registry_after, 1)
        stderr = self.run_.result.stderr
        self.assertIn("cannot be cancelled without administrator rights", stderr)
        self.assertNotIn("is cancelled", stderr)
        self.assertEqual(stderr.count("-> yes"), 1, "asked once")

    def test_the_drive_is_scanned_as_protected(self):
        report = self.run_.report()
        self.assertEqual((report["counters"]["found"], report["counters"]["deleted"]), (1, 0))
        self.assertTrue(os.path.exists(self.e.path("worm.txt")))


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "scan_e2e")
