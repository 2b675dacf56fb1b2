#!/usr/bin/env python3
"""End-to-end restores through the program itself: a scan removes files from a fixture drive
into the backups beside the program, then "/restore" lists those backups and puts them back,
and the drive is compared with what it was before the scan; and each refusal (a file in the
way, another volume under the same letter, a folder swapped for a link, a backup whose bytes
were changed) leaves the drive and the backup as they were. And "/status" and "/unimmunise"
after a quick scan: the immunisation the scan made is reported and undone, so that the root
takes an autorun.inf file again, while a foreign folder of that name stays.

Usage: restore_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import hashlib
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    DOSATTRIB, HIDDEN, KIND_CRC, SYSTEM, Drive, ProgramRun, ScanGroup, dos_attributes, status_text, test_file_bytes)

RESTORED = "\u6062\u590d\u6210\u529f"  # the log's "restored" status text
EXIT_REFUSED = 6
ARCHIVE = 0x20


def attributes_as_read(path):
    """The DOS attributes as the program and Wine read them: a file without stored attributes
    has the archive bit."""
    try:
        os.getxattr(path, DOSATTRIB, follow_symlinks=False)
    except OSError:
        return ARCHIVE if os.path.isfile(path) and not os.path.islink(path) else 0
    return dos_attributes(path)


def tree_hash(root):
    """Every entry below `root`, links not followed: its path, type, DOS attributes and, for a
    file, its content and modification time (whole seconds). A folder's own times change
    whenever an entry goes and comes back, and are left out."""
    digest = hashlib.sha256()
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(folders + files):
            path = os.path.join(folder, name)
            info = os.lstat(path)
            line = f"{os.path.relpath(path, root)}|{stat.S_IFMT(info.st_mode)}|{attributes_as_read(path)}"
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as source:
                    line += f"|{hashlib.md5(source.read()).hexdigest()}|{int(info.st_mtime)}"
            digest.update(line.encode("utf-8", "surrogateescape") + b"\n")
    return digest.hexdigest()


def backup_ids(run):
    """The backups' names in the BackFiles beside the program, by the original's file name."""
    ids = {}
    for name in run.backups():
        if not name.endswith((".json", ".tmp")):
            ids[name.rsplit("_", 1)[0]] = name
    return ids


def drive_with_worms(root):
    """A fixed drive whose copies of the program's test file go in a scan, beside files that stay."""
    f = Drive(root)
    f.file("worm.exe", test_file_bytes(), HIDDEN | SYSTEM)
    f.file("deep/er/copy of worm.exe", test_file_bytes())
    f.file("deep/er/keep.txt")
    f.file("notes.txt", b"stays" * 300, HIDDEN)
    for path in ("worm.exe", "deep/er/copy of worm.exe"):
        os.utime(f.path(path), (1_500_000_000, 1_500_000_000))
    return f


class ScanThenRestoreAll(ScanGroup):
    """A full scan (/s /a) of a fixed drive F:, the backups listed, then "/restore all": the
    drive is entry for entry, byte for byte and attribute for attribute as before the scan."""

    @classmethod
    def build(cls, work):
        cls.f = drive_with_worms(os.path.join(work, "f"))
        cls.before = tree_hash(cls.f.root)
        run = ProgramRun(work, {"F": ("fixed", cls.f.root)})
        cls.scan_code = run.run("/s", "/a").returncode
        cls.removed = {r["path"].lower() for r in run.report()["removals"]}
        cls.after_scan = tree_hash(cls.f.root)
        cls.list_code = run.run("/restore").returncode
        cls.listing = run.report()
        cls.listing_output = run.result.stdout
        run.run("/restore", "all")
        cls.after_restore = tree_hash(cls.f.root)
        return run

    def test_the_scan_removed_the_copies(self):
        self.assertEqual(self.scan_code, 0)
        self.assertTrue({"f:\\worm.exe", "f:\\deep\\er\\copy of worm.exe"} <= self.removed, self.removed)
        self.assertNotEqual(self.after_scan, self.before)

    def test_the_listing_names_each_backup_with_its_origin(self):
        self.assertEqual(self.list_code, 0, self.run_.result.stderr[-2000:])
        listed = {b["path"].lower(): b for b in self.listing["backups"]}
        for path in ("f:\\worm.exe", "f:\\deep\\er\\copy of worm.exe"):
            with self.subTest(path=path):
                self.assertIn(path, listed)
                backup = listed[path]
                self.assertTrue(backup["origin_known"])
                self.assertEqual((backup["kind"], backup["size"], backup["volume"]),
                                 (KIND_CRC, len(test_file_bytes()), "F:\\"))
                self.assertEqual(backup["md5"], hashlib.md5(test_file_bytes()).hexdigest())
                self.assertIn(backup["id"], self.listing_output)
        removed = [b["removed"] for b in self.listing["backups"]]
        self.assertEqual(removed, sorted(removed, reverse=True), "newest first")

    def test_restore_all_gives_back_the_drive_as_it_was(self):
        self.assertEqual(self.run_.returncode, 0, self.run_.result.stdout[-2000:] + self.run_.result.stderr[-2000:])
        self.assertEqual({r["result"] for r in self.run_.report()["results"]}, {"restored"})
        self.assertEqual(self.after_restore, self.before)
        self.assertEqual(dos_attributes(self.f.path("worm.exe")) & (HIDDEN | SYSTEM), HIDDEN | SYSTEM)

    def test_restoring_is_logged_and_the_backups_are_gone(self):
        restored = {r["path"].lower() for r in self.run_.log_records() if r["status"] == status_text(RESTORED)}
        self.assertEqual(restored, {"f:\\worm.exe", "f:\\deep\\er\\copy of worm.exe"})
        self.assertEqual(backup_ids(self.run_), {})


class RestoreRefusals(ScanGroup):
    """After a scan, the restores that must not happen: each is refused with its own result,
    and the file in the way, the folder behind a link and the changed backup stay as they are."""

    OTHER = b"the user's new file"

    @classmethod
    def build(cls, work):
        f = Drive(os.path.join(work, "f"))
        for name in ("exists", "link/through", "changed", "moved"):
            f.file(name + ".exe", test_file_bytes())
        cls.f = f
        run = ProgramRun(work, {"F": ("fixed", f.root)})
        run.run("/s", "/a")
        cls.ids = backup_ids(run)
        # A file of the same name where the first one was.
        f.file("exists.exe", cls.OTHER)
        # The folder of the second swapped for a link to a folder outside the drive.
        cls.outside = os.path.join(work, "outside")
        os.makedirs(cls.outside)
        cls.link_refused = drive_fixtures.MODE == "native"
        if cls.link_refused:
            shutil.rmtree(f.path("link"))
            f.link("link", cls.outside)
        # The bytes of the third's backup changed.
        cls.changed_backup = os.path.join(run.folder, "BackFiles", cls.ids["changed.exe"])
        with open(cls.changed_backup, "r+b") as backup:
            backup.write(b"MZ")
        cls.wanted = [cls.ids[n] for n in ("exists.exe", "through.exe", "changed.exe")] + ["no-such-backup"]
        run.run("/restore", *cls.wanted)
        cls.results = {r["id"]: r for r in run.report()["results"]}
        cls.code = run.returncode
        # Another volume under the same letter: a folder with the same entries.
        cls.g = Drive(os.path.join(work, "g"))
        run.drives["F"] = ("fixed", cls.g.root)
        run.run("/restore", cls.ids["moved.exe"])
        cls.other_volume = run.report()["results"]
        cls.other_volume_code = run.returncode
        return run

    def test_the_scan_backed_up_all_four(self):
        self.assertEqual(set(self.ids), {"exists.exe", "through.exe", "changed.exe", "moved.exe"})

    def test_an_existing_file_is_never_replaced(self):
        self.assertEqual(self.code, EXIT_REFUSED)
        self.assertEqual(self.results[self.ids["exists.exe"]]["result"], "exists")
        with open(self.f.path("exists.exe"), "rb") as source:
            self.assertEqual(source.read(), self.OTHER)

    def test_nothing_is_written_through_a_link(self):
        if not self.link_refused:
            self.skipTest("Wine presents a host link to a folder as the folder itself")
        self.assertEqual(self.results[self.ids["through.exe"]]["result"], "through-link")
        self.assertEqual(os.listdir(self.outside), [])
        self.assertTrue(os.path.islink(self.f.path("link")))

    def test_a_changed_backup_is_refused_and_kept(self):
        self.assertEqual(self.results[self.ids["changed.exe"]]["result"], "changed")
        self.assertFalse(os.path.exists(self.f.path("changed.exe")))
        self.assertTrue(os.path.exists(self.changed_backup))

    def test_an_unknown_id_is_refused(self):
        self.assertEqual(self.results["no-such-backup"]["result"], "unknown-id")

    def test_another_volume_under_the_same_letter_is_not_the_original(self):
        self.assertEqual(self.other_volume_code, EXIT_REFUSED)
        self.assertEqual([r["result"] for r in self.other_volume], ["volume-absent"])
        self.assertEqual(os.listdir(self.g.root), [])
        self.assertFalse(os.path.exists(self.f.path("moved.exe")))
        self.assertIn(self.ids["moved.exe"], backup_ids(self.run_).values())


class StatusAndUnimmunise(ScanGroup):
    """A quick scan (/s /f) immunises the removable E: and backs up its worm; "/status" says so,
    "/unimmunise E: D:" removes the immunisation of E: and leaves the foreign "autorun.inf"
    folder of D: alone, and "/status" afterwards shows E: no longer immunised."""

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("readme.txt")
        e.file("worm.exe", test_file_bytes())
        d = Drive(os.path.join(work, "d"))
        d.file("readme.txt")
        cls.e, cls.d = e, d
        run = ProgramRun(work, {"E": ("removable", e.root), "D": ("fixed", d.root)})
        run.run("/s", "/f")
        cls.immunised = os.path.isdir(e.path("autorun.inf"))
        # A folder of that name that the program did not make.
        d.file("autorun.inf/mine.txt", b"the user's own")
        run.run("/status")
        cls.status_before = {x["root"]: x for x in run.report()["drives"]}
        cls.status_code = run.returncode
        run.run("/unimmunise", "E:", "D:")
        cls.unimmunised = {x["path"]: x["result"] for x in run.report()["results"]}
        cls.unimmunise_code = run.returncode
        cls.unimmunise_output = run.result.stdout
        run.run("/status")
        cls.status_after = {x["root"]: x for x in run.report()["drives"]}
        return run

    def test_status_reports_the_immunisation_and_the_backups_per_drive(self):
        self.assertTrue(self.immunised, "the quick scan immunises a removable root")
        self.assertEqual(self.status_code, 0)
        self.assertEqual((self.status_before["E:\\"]["immunised"], self.status_before["E:\\"]["backups"]), (True, 1))
        self.assertEqual((self.status_before["D:\\"]["immunised"], self.status_before["D:\\"]["backups"]), (False, 0))
        self.assertFalse(self.status_before["D:\\"]["write_protected"], "the switch covers removable drives only")

    def test_unimmunise_removes_only_the_programs_own_folder(self):
        self.assertEqual(self.unimmunised, {"E:\\autorun.inf": "removed", "D:\\autorun.inf": "not-ours"})
        self.assertEqual(self.unimmunise_code, EXIT_REFUSED, "something was left alone")
        self.assertIn("D:\\autorun.inf: left alone", self.unimmunise_output)
        with open(self.d.path("autorun.inf/mine.txt"), "rb") as source:
            self.assertEqual(source.read(), b"the user's own")

    def test_the_root_takes_an_autorun_inf_again(self):
        self.assertFalse(os.path.exists(self.e.path("autorun.inf")))
        self.assertEqual(sorted(os.listdir(self.e.root)), ["readme.txt"])
        with open(self.e.path("autorun.inf"), "wb") as out:
            out.write(b"[AutoRun]\r\nlabel=mine\r\n")
        self.assertFalse(self.status_after["E:\\"]["immunised"])
        self.assertEqual(self.status_after["E:\\"]["backups"], 1)


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "restore_e2e")
