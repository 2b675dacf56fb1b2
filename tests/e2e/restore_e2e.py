#!/usr/bin/env python3
"""End-to-end restores through the program itself: a scan removes files from a fixture drive
into the backups beside the program, then "/restore" lists those backups and puts them back,
and the drive is compared with what it was before the scan; and each refusal (a file in the
way, another volume under the same letter, a folder swapped for a link, a backup whose bytes
were changed) leaves the drive and the backup as they were. And "/status" and "/unimmunise"
after a quick scan: the immunisation the scan made is reported and undone, so that the root
takes an autorun.inf file again, while a foreign folder of that name stays. And "/dryrun": a
dry run over an infected drive changes nothing (the drives, the registry store, the program's
folder) and lists the very actions that the real run after it then takes. And the leftovers
of runs killed in the middle of a backup: never listed, and finished or removed by the next run.

Usage: restore_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import hashlib
import json
import os
import shutil
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    DOSATTRIB, HIDDEN, IMMUNISATION_MARKER, KIND_COMPANION, KIND_CRC, SYSTEM, Drive, ProgramRun, ScanGroup,
    dos_attributes, fold, host_names, is_hidden, pe_image, seed_registry_store, status_text, test_file_bytes)

RESTORED = "\u6062\u590d\u6210\u529f"  # the log's "restored" status text
AI_BOY_FOLDER = "x.exe" + " " * 94 + "AI_Boy"  # a folder dressed as the worm's program
EXIT_REFUSED = 7
EXIT_USAGE = 8
ARCHIVE = 0x20
FIXTURE_TIME = 1_500_000_000  # the removed files' modification time, in seconds since 1970
FILETIME_EPOCH = 11_644_473_600  # seconds from 1601, where Windows file times start, to 1970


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
    whenever an entry goes and comes back, and are left out. Each entry is reached from its
    folder's descriptor, so paths longer than the host's limit are hashed too."""
    digest = hashlib.sha256()
    for folder, folders, files, folder_fd in os.fwalk(root):
        folders.sort()
        for name in sorted(folders + files):
            info = os.lstat(name, dir_fd=folder_fd)
            # A short path to the entry, whatever its depth, for the calls that take no descriptor.
            near = f"/proc/self/fd/{folder_fd}/{name}"
            line = f"{os.path.relpath(os.path.join(folder, name), root)}|{stat.S_IFMT(info.st_mode)}|{attributes_as_read(near)}"
            if stat.S_ISREG(info.st_mode):
                with open(os.open(name, os.O_RDONLY, dir_fd=folder_fd), "rb") as source:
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


def give_serial(drive, serial):
    """Under Wine a folder mapped as a drive has no volume serial of its own: Wine reads it from
    the file ".windows-serial" at the drive's root. Natively the folder's identity stands for it."""
    if drive_fixtures.MODE == "wine":
        drive.file(".windows-serial", f"{serial:08x}\n".encode("ascii"))


def scanned_copies(work, names):
    """A removable E: holding a copy of the test file under each of `names` (".exe" added),
    quick-scanned (/s /f): the drive, the run, and the backup ids by file name."""
    e = Drive(os.path.join(work, "e"))
    for name in names:
        e.file(name + ".exe", test_file_bytes())
    give_serial(e, 0x1E1E1E1E)
    run = ProgramRun(work, {"E": ("removable", e.root)})
    run.run("/s", "/f")
    return e, run, backup_ids(run)


class ScanThenUndoAll(ScanGroup):
    """A quick scan (/s /f) of an infected removable E: beside a fixed D:, then "/status", the
    backups listed, "/restore all" and "/unimmunise E: D:": E: is entry for entry, byte for
    byte and attribute for attribute as it was before the scan, and takes an autorun.inf
    again, while the foreign "autorun.inf" folder of D: is left alone."""

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("worm.exe", test_file_bytes(), HIDDEN | SYSTEM)
        e.file("deep/er/copy of worm.exe", test_file_bytes())
        e.file("deep/er/keep.txt")
        e.file("notes.md", b"stays hidden: no document" * 100, HIDDEN)
        for path in ("worm.exe", "deep/er/copy of worm.exe"):
            os.utime(e.path(path), (FIXTURE_TIME, FIXTURE_TIME))
        d = Drive(os.path.join(work, "d"))
        d.file("readme.txt")
        give_serial(e, 0x1E1E1E1E)
        give_serial(d, 0x0D0D0D0D)
        cls.e, cls.d = e, d
        cls.before = tree_hash(e.root)
        run = ProgramRun(work, {"E": ("removable", e.root), "D": ("fixed", d.root)})
        cls.scan_code = run.run("/s", "/f").returncode
        cls.removed = {r["path"].lower() for r in run.report()["removals"]}
        cls.after_scan = tree_hash(e.root)
        cls.immunised = os.path.isdir(e.path("autorun.inf"))
        # A folder of that name that the program did not make.
        d.file("autorun.inf/mine.txt", b"the user's own")
        cls.status_code = run.run("/status").returncode
        cls.status = {x["root"]: x for x in run.report()["drives"]}
        cls.status_output = run.result.stdout
        cls.list_code = run.run("/restore").returncode
        cls.listing = run.report()
        cls.listing_output = run.result.stdout
        cls.restore_code = run.run("/restore", "all").returncode
        cls.restored = run.report()["results"]
        cls.restore_output = run.result.stdout + run.result.stderr
        run.run("/unimmunise", "E:", "D:")
        cls.unimmunised = {x["path"]: x["result"] for x in run.report()["results"]}
        cls.unimmunise_output = run.result.stdout
        cls.after_undo = tree_hash(e.root)
        return run

    def test_the_scan_removed_the_copies_and_immunised_the_root(self):
        self.assertEqual(self.scan_code, 0)
        self.assertTrue({"e:\\worm.exe", "e:\\deep\\er\\copy of worm.exe"} <= self.removed, self.removed)
        self.assertNotEqual(self.after_scan, self.before)
        self.assertTrue(self.immunised)

    def test_status_reports_the_immunisation_and_the_backups_per_drive(self):
        self.assertEqual(self.status_code, 0)
        self.assertEqual((self.status["E:\\"]["immunised"], self.status["E:\\"]["backups"]), (True, 2))
        self.assertEqual((self.status["D:\\"]["immunised"], self.status["D:\\"]["backups"]), (False, 0))
        self.assertFalse(self.status["D:\\"]["write_protected"], "the switch covers removable drives only")

    def shown(self, drive, letter, *names):
        """A path as the drive commands print it: on Linux the host path, the letter beside it
        when it names a file."""
        if drive_fixtures.MODE != "native":
            return f"{letter}:\\" + "\\".join(names)
        return os.path.join(drive.root, *names) + (f" ({letter}:)" if names else "")

    def test_the_terminal_lines_name_the_paths_as_the_host_does(self):
        status = self.status_output.splitlines()
        self.assertEqual(status[0].split(), ["drive", "type", "immunised", "write-protected", "backups", "folder"])
        for drive, letter, row in ((self.e, "E", "removable yes no 2"), (self.d, "D", "fixed no no 0")):
            with self.subTest(drive=letter):
                line = next((line for line in status if line.startswith(letter + ":")), "")
                self.assertEqual(line.split(None, 5), [f"{letter}:", *row.split(), self.shown(drive, letter)],
                                 self.status_output)
        # The listing's last column, and each restore's target, with the letter the log names.
        for names in (("worm.exe",), ("deep", "er", "copy of worm.exe")):
            path = self.shown(self.e, "E", *names)
            backup = next(b for b in self.listing["backups"] if b["path"] == "E:\\" + "\\".join(names))
            with self.subTest(path=path):
                self.assertIn(f"  {path}\n", self.listing_output)
                self.assertIn(f"{backup['id']} -> {path}: ", self.restore_output)

    def test_the_listing_names_each_backup_with_its_origin(self):
        self.assertEqual(self.list_code, 0)
        listed = {b["path"].lower(): b for b in self.listing["backups"]}
        for path in ("e:\\worm.exe", "e:\\deep\\er\\copy of worm.exe"):
            with self.subTest(path=path):
                self.assertIn(path, listed)
                backup = listed[path]
                self.assertTrue(backup["origin_known"])
                self.assertEqual((backup["kind"], backup["size"], backup["volume"]),
                                 (KIND_CRC, len(test_file_bytes()), "E:\\"))
                self.assertEqual(backup["md5"], hashlib.md5(test_file_bytes()).hexdigest())
                self.assertEqual(backup["modified"], (FIXTURE_TIME + FILETIME_EPOCH) * 10_000_000)
                self.assertIn(backup["id"], self.listing_output)
        removed = [b["removed"] for b in self.listing["backups"]]
        self.assertEqual(removed, sorted(removed, reverse=True), "newest first")

    def test_restore_all_and_unimmunise_give_back_the_drive_as_it_was(self):
        self.assertEqual(self.restore_code, 0, self.restore_output[-2000:])
        self.assertEqual({r["result"] for r in self.restored}, {"restored"})
        self.assertEqual(self.after_undo, self.before)
        self.assertEqual(dos_attributes(self.e.path("worm.exe")) & (HIDDEN | SYSTEM), HIDDEN | SYSTEM)

    def test_restoring_is_logged_and_the_backups_are_gone(self):
        restored = {r["path"].lower() for r in self.run_.log_records() if r["status"] == status_text(RESTORED)}
        self.assertEqual(restored, {"e:\\worm.exe", "e:\\deep\\er\\copy of worm.exe"})
        self.assertEqual(backup_ids(self.run_), {})

    def test_unimmunise_removes_only_the_programs_own_folder(self):
        self.assertEqual(self.unimmunised, {"E:\\autorun.inf": "removed", "D:\\autorun.inf": "not-ours"})
        self.assertEqual(self.run_.returncode, EXIT_REFUSED, "something was left alone")
        self.assertIn("D:\\autorun.inf: left alone", self.unimmunise_output)
        with open(self.d.path("autorun.inf/mine.txt"), "rb") as source:
            self.assertEqual(source.read(), b"the user's own")

    def test_the_root_takes_an_autorun_inf_again(self):
        self.assertFalse(os.path.exists(self.e.path("autorun.inf")))
        with open(self.e.path("autorun.inf"), "wb") as out:
            out.write(b"[AutoRun]\r\nlabel=mine\r\n")


class RestoreRefusals(ScanGroup):
    """After a scan, the restores that must not happen: each is refused with its own result,
    and the file in the way, the folder behind a link and the changed backup stay as they are.
    The original volume under another letter then takes its file back."""

    OTHER = b"the user's new file"

    @classmethod
    def build(cls, work):
        e, run, cls.ids = scanned_copies(work, ("exists", "link/through", "changed", "moved"))
        cls.e = e
        # A file of the same name where the first one was.
        e.file("exists.exe", cls.OTHER)
        # The folder of the second swapped for a link to a folder outside the drive.
        cls.outside = os.path.join(work, "outside")
        os.makedirs(cls.outside)
        cls.link_refused = drive_fixtures.MODE == "native"
        if cls.link_refused:
            shutil.rmtree(e.path("link"))
            e.link("link", cls.outside)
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
        give_serial(cls.g, 0x96969696)
        run.drives["E"] = ("removable", cls.g.root)
        run.run("/restore", cls.ids["moved.exe"])
        cls.other_volume = run.report()["results"]
        cls.other_volume_code = run.returncode
        cls.kept_after_other_volume = (not os.path.exists(e.path("moved.exe")) and
                                       cls.ids["moved.exe"] in backup_ids(run).values())
        # The original volume back, under another letter.
        del run.drives["E"]
        run.drives["F"] = ("removable", e.root)
        run.run("/restore", cls.ids["moved.exe"])
        cls.other_letter = run.report()["results"]
        cls.other_letter_code = run.returncode
        return run

    def test_the_scan_backed_up_all_four(self):
        self.assertEqual(set(self.ids), {"exists.exe", "through.exe", "changed.exe", "moved.exe"})

    def test_an_existing_file_is_never_replaced(self):
        self.assertEqual(self.code, EXIT_REFUSED)
        self.assertEqual(self.results[self.ids["exists.exe"]]["result"], "exists")
        with open(self.e.path("exists.exe"), "rb") as source:
            self.assertEqual(source.read(), self.OTHER)

    def test_nothing_is_written_through_a_link(self):
        if not self.link_refused:
            self.skipTest("Wine presents a host link to a folder as the folder itself")
        self.assertEqual(self.results[self.ids["through.exe"]]["result"], "through-link")
        self.assertEqual(os.listdir(self.outside), [])
        self.assertTrue(os.path.islink(self.e.path("link")))

    def test_a_changed_backup_is_refused_and_kept(self):
        self.assertEqual(self.results[self.ids["changed.exe"]]["result"], "changed")
        self.assertFalse(os.path.exists(self.e.path("changed.exe")))
        self.assertTrue(os.path.exists(self.changed_backup))

    def test_an_unknown_id_is_refused(self):
        self.assertEqual(self.results["no-such-backup"]["result"], "unknown-id")

    def test_another_volume_under_the_same_letter_is_not_the_original(self):
        self.assertEqual(self.other_volume_code, EXIT_REFUSED)
        self.assertEqual([r["result"] for r in self.other_volume], ["volume-absent"])
        self.assertEqual([n for n in os.listdir(self.g.root) if n != ".windows-serial"], [])
        self.assertTrue(self.kept_after_other_volume, "the backup stays and nothing is restored")

    def test_the_original_volume_under_another_letter_takes_the_file_back(self):
        self.assertEqual(self.other_letter_code, 0, self.run_.result.stdout[-2000:])
        self.assertEqual([(r["result"], r["target"]) for r in self.other_letter], [("restored", "F:\\moved.exe")])
        with open(self.e.path("moved.exe"), "rb") as source:
            self.assertEqual(source.read(), test_file_bytes())
        self.assertNotIn(self.ids["moved.exe"], backup_ids(self.run_).values())


class ForgedRecords(ScanGroup):
    """Backup records rewritten by someone else after a scan, as anyone may who can write to
    the backup folder: a path full of terminal escapes (colour, window title, screen clear, a C1
    CSI) with a removal time holding one, a path of 7,500 characters in names of 100, and one of
    33,338, longer than any Windows path. The listing and the results print each escape as
    text, never the raw control character. The escapes and the longest path are refused as
    naming no usable path, with nothing made on the drive; the 7,500-character path, within what
    Windows holds, is restored (on Linux folder by folder, past the host's 4,096 bytes)."""

    ESCAPES = "\x1b[31mred\x1b]0;title\x07\x1b[2J\x9bm"
    RAW = ("\x1b", "\x07", "\x9b")
    LONG_PATH = "E:\\" + "\\".join(["d" * 100] * 73) + "\\" + "w" * 120 + ".exe"
    LONGEST_PATH = "E:\\" + "\\".join(["d" * 100] * 330) + "\\x.exe"

    @classmethod
    def build(cls, work):
        e, run, cls.ids = scanned_copies(work, ("escapes", "long", "longest"))
        cls.e = e
        cls.forge(run, cls.ids["escapes.exe"], path=f"E:\\{cls.ESCAPES}\\x.exe", removed="2024-01-01 \x1b[8m")
        cls.forge(run, cls.ids["long.exe"], path=cls.LONG_PATH)
        cls.forge(run, cls.ids["longest.exe"], path=cls.LONGEST_PATH)
        cls.drive_before = tree_hash(e.root)
        cls.listing = run.run("/restore").result.stdout
        cls.listed = {b["id"]: b for b in run.report()["backups"]}
        run.run("/restore", cls.ids["escapes.exe"], cls.ids["longest.exe"])
        cls.code = run.returncode
        cls.results = {r["id"]: r["result"] for r in run.report()["results"]}
        cls.restore_output = run.result.stdout + run.result.stderr
        cls.drive_after = tree_hash(e.root)
        run.run("/restore", cls.ids["long.exe"])
        cls.long_code = run.returncode
        cls.long_result = run.report()["results"]
        cls.long_output = run.result.stdout + run.result.stderr
        cls.backups_after = backup_ids(run)
        return run

    @classmethod
    def forge(cls, run, backup_id, **fields):
        record_path = os.path.join(run.folder, "BackFiles", backup_id + ".json")
        with open(record_path, encoding="utf-8") as source:
            record = json.load(source)
        record.update(fields)
        with open(record_path, "w", encoding="utf-8") as out:
            json.dump(record, out)

    def test_the_forged_records_are_read_as_written(self):
        self.assertEqual((len(self.LONG_PATH), len(self.LONGEST_PATH)), (7500, 33338))
        for name, path in (("escapes.exe", f"E:\\{self.ESCAPES}\\x.exe"), ("long.exe", self.LONG_PATH),
                           ("longest.exe", self.LONGEST_PATH)):
            with self.subTest(name=name):
                self.assertTrue(self.listed[self.ids[name]]["path"] == path, "the record's path as written")

    def test_the_listing_prints_escapes_as_text(self):
        for raw in self.RAW:
            with self.subTest(raw=raw):
                self.assertFalse(raw in self.listing, f"{raw!r} printed as it is")
        line = next((line for line in self.listing.splitlines() if self.ids["escapes.exe"] in line), "")
        escaped = "\\x1b[31mred\\x1b]0;title\\x07\\x1b[2J\\x9bm"
        self.assertTrue(line.endswith(self.listed_path(escaped, "x.exe")), line)
        self.assertIn("2024-01-01 \\x1b[8m", line)
        self.assertTrue(self.listed_path(*self.LONG_PATH[3:].split("\\")) in self.listing,
                        "the long path is listed whole")

    def listed_path(self, *names):
        """The path of `names` on E: as the listing prints it: on Linux the host path, with the
        letter beside it."""
        if drive_fixtures.MODE != "native":
            return "E:\\" + "\\".join(names)
        return os.path.join(self.e.root, *names) + " (E:)"

    def test_the_escapes_and_the_longest_path_are_refused_as_no_usable_path(self):
        self.assertEqual(self.code, EXIT_REFUSED)
        self.assertEqual(self.results, {self.ids["escapes.exe"]: "bad-path", self.ids["longest.exe"]: "bad-path"})
        for raw in self.RAW:
            with self.subTest(raw=raw):
                self.assertFalse(raw in self.restore_output, f"{raw!r} printed as it is")
        self.assertEqual(self.drive_after, self.drive_before, "something was made on the drive")
        self.assertIn(self.ids["escapes.exe"], self.backups_after.values(), "the backup stays")
        self.assertIn(self.ids["longest.exe"], self.backups_after.values(), "the backup stays")

    def test_the_7500_character_path_is_restored(self):
        [result] = self.long_result
        self.assertEqual((self.long_code, result["result"]), (0, "restored"), self.long_output[-500:])
        self.assertNotIn(self.ids["long.exe"], self.backups_after.values(), "the backup has served")
        # Folder by folder: the host path of a file that deep is past what one call takes.
        parts = self.LONG_PATH.split("\\")[1:]
        fd = os.open(self.e.root, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for part in parts[:-1]:
                next_fd = os.open(part, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=fd)
                os.close(fd)
                fd = next_fd
            with open(os.open(parts[-1], os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd), "rb") as source:
                self.assertEqual(source.read(), test_file_bytes())
        finally:
            os.close(fd)


class DryRunThenRealRun(ScanGroup):
    """"/dryrun /f" over an infected removable E: and a fixed D: whose hidden folder has a
    companion program, then the real quick scan (/s /f) of the same drives: the dry run leaves
    the drives, the registry store and the program's folder as they were, and its actions are
    what the real run then does, in the same order, under the names the real run gives (the
    disguised folder's content under the folder's new name)."""

    COMPANION = pe_image(((".data", b"companion" * 300),))

    @classmethod
    def build(cls, work):
        e = Drive(os.path.join(work, "e"))
        e.file("autorun.inf", b"[AutoRun]\r\nopen=worm.exe\r\n", HIDDEN | SYSTEM)
        e.file("worm.exe", test_file_bytes(), HIDDEN)
        e.file("report.doc", attributes=HIDDEN)
        e.folder(AI_BOY_FOLDER, HIDDEN | SYSTEM)
        e.file(AI_BOY_FOLDER + "/inside.txt")
        e.file(AI_BOY_FOLDER + "/usp10.dll", cls.COMPANION)
        e.file(AI_BOY_FOLDER + "/deeper/copy.exe", test_file_bytes())
        e.file("Music/usp10.dll", cls.COMPANION)
        # Swept at the root twice (every drive, then the removable ones): a real run finds it once.
        e.file("Recycled.exe", b"MZ")
        d = Drive(os.path.join(work, "d"))
        d.folder("Docs", HIDDEN)
        d.file("Docs.exe", cls.COMPANION)
        cls.e, cls.d = e, d
        run = ProgramRun(work, {"E": ("removable", e.root), "D": ("fixed", d.root)})
        if drive_fixtures.MODE == "native":
            # A machine without a store keeps none: a dry run's reads create nothing.
            cls.storeless_code = run.run("/dryrun", "/f").returncode
            cls.store_made = os.path.exists(run.registry)
            seed_registry_store(run.registry, 0)  # an installed system's store, with values of its own
        cls.before = {drive: tree_hash(drive.root) for drive in (e, d)}
        cls.store_before = file_bytes(run.registry)
        cls.program_before = sorted(name for name in os.listdir(run.folder) if name != "r.json")
        cls.without_request = run.run("/dryrun").result
        cls.with_command = run.run("/unimmunise", "E:", "/dryrun").result
        cls.dry_code = run.run("/dryrun", "/f").returncode
        cls.dry = run.report()
        cls.dry_output = run.result.stdout
        cls.after_dry = {drive: tree_hash(drive.root) for drive in (e, d)}
        cls.store_after = file_bytes(run.registry)
        cls.program_after = sorted(name for name in os.listdir(run.folder) if name != "r.json")
        # The renamed folder has its new name only after the real run.
        cls.hidden_before = {path: is_hidden(path) for path in cls.planned_host_paths(run, "unhide")
                             if os.path.exists(path)}
        run.run("/s", "/f")
        cls.real = run.report()
        return run

    @classmethod
    def planned_host_paths(cls, run, action):
        """The host paths of the dry run's actions of one type that lie on a mapped drive."""
        paths = [run.host_path(a["path"]) for a in cls.dry["actions"] if a["action"] == action]
        return [path for path in paths if path is not None]

    def actions(self, action):
        return [a for a in self.dry["actions"] if a["action"] == action]

    def test_a_dry_run_needs_a_scan_to_preview(self):
        self.assertEqual(self.without_request.returncode, 5, self.without_request.stderr[-1000:])
        self.assertIn("/dryrun previews a scan", self.without_request.stderr)
        # Nor does it stand for a command that changes files (the drives are compared below).
        self.assertEqual(self.with_command.returncode, EXIT_USAGE)
        self.assertIn("/unimmunise have no dry run", self.with_command.stderr)

    def test_the_dry_run_changes_nothing(self):
        self.assertEqual(self.dry_code, 0, self.run_.result.stderr[-2000:])
        self.assertEqual(self.after_dry, self.before)
        if drive_fixtures.MODE == "native":
            self.assertEqual(self.storeless_code, 0)
            self.assertFalse(self.store_made, "a registry store made by a dry run")
            # Under Wine each run has a fresh prefix, and with it a registry of its own.
            self.assertEqual(self.store_after, self.store_before, "the registry store")
        self.assertEqual(self.program_after, self.program_before, "no log, backup or driver file")
        self.assertEqual(self.dry["removals"], [])

    def test_it_lists_every_kind_of_change_the_real_run_makes(self):
        self.assertTrue(self.dry["dry_run"])
        self.assertEqual({a["action"] for a in self.dry["actions"]}, {"delete", "unhide", "rename", "immunise"})
        self.assertIn("Dry run: nothing was changed", self.dry_output)
        for action in self.dry["actions"]:
            with self.subTest(action=action):
                self.assertIn(action["path"], self.dry_output)
                self.assertTrue(action["reason"])

    def test_its_deletions_are_the_real_runs_in_order(self):
        deleted = [(fold(a["path"]), a["kind"]) for a in self.actions("delete")]
        removed = [(fold(r["path"]), r["kind"]) for r in self.real["removals"] if r["status"] == "deleted"]
        self.assertEqual(deleted, removed)
        self.assertIn((fold("E:\\x\\deeper\\copy.exe"), KIND_CRC), deleted, "named as after the rename")
        self.assertIn((fold("D:\\Docs.exe"), KIND_COMPANION), deleted)

    def test_its_counters_are_the_real_runs(self):
        dry, real = dict(self.dry["counters"]), dict(self.real["counters"])
        # The real run also reads the boot driver's file it writes beside the program, once in
        # the sweep of the program's drive and once beside the running program; a dry run
        # writes no such file.
        self.assertIn(real.pop("scanned") - dry.pop("scanned"), (0, 2))
        self.assertEqual(dry, real)

    def test_its_rename_is_the_real_runs(self):
        renames = [(a["path"], a["target"]) for a in self.actions("rename")]
        self.assertEqual(renames, [("E:\\" + AI_BOY_FOLDER, "E:\\x")])
        self.assertFalse(os.path.exists(self.e.path(AI_BOY_FOLDER)))
        self.assertTrue(os.path.exists(self.e.path("x/inside.txt")))

    def test_its_immunisations_and_unhides_are_the_real_runs(self):
        immunised = self.planned_host_paths(self.run_, "immunise")
        self.assertIn(self.e.path("autorun.inf"), immunised)
        self.assertEqual(len(self.actions("immunise")), self.real["counters"]["immunised"])
        for path in immunised:
            with self.subTest(path=path):
                self.assertIn(IMMUNISATION_MARKER, host_names(path))
        unhidden = self.planned_host_paths(self.run_, "unhide")
        self.assertEqual(len(self.actions("unhide")), self.real["counters"]["repaired"])
        for path in unhidden:
            with self.subTest(path=path):
                self.assertFalse(is_hidden(path))
        self.assertIn(self.d.path("Docs"), unhidden)
        self.assertIn(self.e.path("x"), unhidden, "named as after the rename")
        self.assertEqual(set(self.hidden_before), set(unhidden) - {self.e.path("x")})
        self.assertTrue(all(self.hidden_before.values()), "hidden until the real run")


class LeftoversOfKilledRuns(ScanGroup):
    """A backup folder as runs killed (kill -9) in the middle of their backups leave it, made
    here file by file beside a whole backup from a real scan: each backup's temporary record
    comes first, then its copy, then the record written into the temporary one, which is then
    renamed. "/restore" lists none of the half-made backups; the next run finishes the one whose
    temporary record is whole, removes the copies cut short and the temporary records, and
    leaves the rest; the finished backup then restores like any other."""

    @classmethod
    def build(cls, work):
        e, run, ids = scanned_copies(work, ("worm",))
        cls.e = e
        cls.whole = ids["worm.exe"]
        backups = os.path.join(run.folder, "BackFiles")
        with open(os.path.join(backups, cls.whole + ".json"), encoding="utf-8") as source:
            record = json.load(source)
        record["path"] = "E:\\finished.exe"
        whole_record = json.dumps(record).encode("utf-8")
        body = test_file_bytes()
        leftovers = {
            # Killed after the record was written, before its rename.
            "finished.exe_1": (body, whole_record),
            # Killed while the record was being written.
            "unrecorded.exe_1": (body, whole_record[:len(whole_record) // 2]),
            # Killed while the copy was being made.
            "cut.exe_1": (body[:300], b""),
            # Killed before the copy began.
            "unbegun.exe_1": (None, b""),
        }
        for name, (copy, temporary) in leftovers.items():
            if copy is not None:
                with open(os.path.join(backups, name), "wb") as out:
                    out.write(copy)
            with open(os.path.join(backups, name + ".json.tmp"), "wb") as out:
                out.write(temporary)
        run.run("/restore")
        cls.listed_before = {b["id"]: b for b in run.report()["backups"]}
        run.run("/s", "/f")
        cls.after_scan = run.backups()
        run.run("/restore")
        cls.listed_after = {b["id"]: b for b in run.report()["backups"]}
        run.run("/restore", "finished.exe_1")
        cls.restored = run.report()["results"]
        return run

    def test_restore_lists_no_half_made_backup(self):
        self.assertEqual(set(self.listed_before), {self.whole})

    def test_the_next_run_finishes_or_removes_every_leftover(self):
        self.assertEqual(sorted(self.after_scan),
                         sorted([self.whole, self.whole + ".json", "finished.exe_1", "finished.exe_1.json"]))
        self.assertEqual(set(self.listed_after), {self.whole, "finished.exe_1"})
        finished = self.listed_after["finished.exe_1"]
        self.assertEqual((finished["origin_known"], finished["path"]), (True, "E:\\finished.exe"))

    def test_the_finished_backup_restores(self):
        self.assertEqual([r["result"] for r in self.restored], ["restored"])
        self.assertEqual(file_bytes(self.e.path("finished.exe")), test_file_bytes())


def file_bytes(path):
    """The content of a file, None when there is none."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as source:
        return source.read()


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "restore_e2e")
