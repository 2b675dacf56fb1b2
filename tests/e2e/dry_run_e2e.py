#!/usr/bin/env python3
"""The dry run against the real run, over every end-to-end fixture: the groups of
scan_e2e.py, hostile_e2e.py, shortcut_e2e.py, restore_e2e.py and read_ahead_e2e.py build their
drives as they do there, and their first scan runs first with the dry run, then for real on
the same drives (ProgramRun.dry_run_first). For each group:

- the dry run changed nothing: every entry of the drives (name, type, DOS attributes, size,
  time, content), the program's folder (no log, backup or driver file, no earlier backup
  pruned), and natively the registry store (one that was absent stays absent), the boot-time
  cleaner's units, the udev rules and the state folder; under Wine the write protection;
- its deletions and deferred deletions are the real report's removals, in the same order,
  under the same names and kinds; the registry values it would delete are gone from the store
  after the real run, and no other (natively);
- its actions, applied to the drives as they were, give the drives the real run left: every
  entry removed, renamed, shown again or made for an immunisation, and none other;
- where the real report lists its unhides and immunisations (the scan subcommand's report),
  they are the dry run's, in order;
- its counters are the real run's.

A group whose racer changes the drive while it is scanned (FolderSwappedForALink) has no dry
run to compare with; of the restore groups that share scanned_copies' drives one stands for
all (LeftoversOfKilledRuns, whose program folder holds the leftovers a dry run must leave);
the groups that make a dry run of their own (restore_e2e.py's DryRunThenRealRun,
shortcut_e2e.py's ShortcutWormQuickScan) have their drives scanned here without it; the scan
subcommand runs over scan_e2e.py's infected stick, and natively a Windows installation named
through NOXWATCH_WINDOWS is repaired. The groups' own tests do not run here.

Usage: dry_run_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import getpass
import os
import re
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
import hostile_e2e  # noqa: E402
import read_ahead_e2e  # noqa: E402
import restore_e2e  # noqa: E402
import scan_e2e  # noqa: E402
import shortcut_e2e  # noqa: E402
from drive_fixtures import (  # noqa: E402
    HIDDEN, SYSTEM, Drive, FirstScanCompared, ProgramRun, ScanGroup, attribute_bits, fold, log_encoding,
    registry_store_value)

ProgramRun.dry_run_first = True

REGISTRY_ROOT = "HKEY_LOCAL_MACHINE\\"

# The fields of a tree_entries() entry that the comparisons name; time and content follow size.
TYPE, ATTRIBUTES, SIZE = range(3)


def host_names(drive_path):
    """(letter, names below the drive's root as the host spells them) of a drive path: a
    verbatim prefix dropped, each \\xHH the report writes for a character no Windows name may
    hold put back, each name in the code page the program writes host names in."""
    path = drive_path[4:] if drive_path.startswith("\\\\?\\") else drive_path
    if len(path) < 3 or path[1:3] != ":\\":
        return None, []
    parts = [part for part in re.split(r"\\(?!x[0-9a-f]{2})", path[3:]) if part]
    names = [re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), part) for part in parts]
    return path[0].upper(), [os.fsdecode(name.encode(log_encoding(), "surrogateescape")) for name in names]


def resolved(entries, names):
    """The key in `entries` of the entry at `names`, as Windows resolves a name: the exact name,
    else the one entry of that name in another case; None when there is none."""
    key = ""
    for name in names:
        below = os.path.join(key, name) if key else name
        if below not in entries:
            folder = os.path.dirname(below)
            twins = [k for k in entries if os.path.dirname(k) == folder and
                     os.path.basename(k).lower() == name.lower()]
            if len(twins) != 1:
                return None
            below = twins[0]
        key = below
    return key or None


def within(key, top):
    return key == top or key.startswith(top + os.sep)


class PlannedDrives:
    """The drives as the dry run's actions, applied in order to the drives before the dry run,
    say the real run leaves them: entries removed, moved, shown again or made for an
    immunisation. `problems` lists each action that names no entry it could act on."""

    def __init__(self, before, actions, letters=None):
        letters = letters or {}
        self.entries = {letter: dict(entries or {}) for letter, entries in before.items()}
        self.shown = {letter: set() for letter in before}
        self.immunised = {letter: set() for letter in before}
        self.problems = []
        for action in actions:
            letter, names = host_names(action["path"])
            letter = letters.get(letter, letter)
            if letter not in self.entries:
                continue  # a registry value or a process, or a drive the comparison does not hold
            entries = self.entries[letter]
            kind = action["action"]
            if kind == "immunise":
                key = os.path.join(*names)
                entries[key] = (stat.S_IFDIR,) + (None,) * 4
                self.immunised[letter].add(key)
                continue
            key = resolved(entries, names)
            if kind == "end-process" or (kind == "schedule" and key is not None):
                continue  # a deferred deletion leaves the file until the next start
            if key is None:
                self.problems.append(f"{action['action']} {action['path']}: no such entry before the real run")
            elif kind == "delete":
                for below in [k for k in entries if within(k, key)]:
                    del entries[below]
            elif kind == "unhide":
                self.shown[letter].add(key)
            elif kind == "rename":
                _, target = host_names(action["target"])
                new_key = os.path.join(*target)
                for below in [k for k in entries if within(k, key)]:
                    entries[new_key + below[len(key):]] = entries.pop(below)
                self.shown[letter] = {new_key + k[len(key):] if within(k, key) else k for k in self.shown[letter]}

    def differences(self, after):
        """Each entry where the drives `after` differ from the planned ones."""
        found = []
        for letter, planned in sorted(self.entries.items()):
            actual = after.get(letter) or {}
            immunised = self.immunised[letter]
            for key in sorted(set(planned) | set(actual)):
                if any(within(key, top) and key != top for top in immunised):
                    continue  # what an immunisation folder holds is the program's own
                want, have = planned.get(key), actual.get(key)
                where = f"{letter}: {key}"
                if want is None:
                    found.append(f"{where}: there after the real run, planned gone or not there")
                elif have is None:
                    found.append(f"{where}: not there after the real run, planned there")
                elif want[TYPE] != have[TYPE]:
                    found.append(f"{where}: of type {oct(have[TYPE])}, planned {oct(want[TYPE])}")
                elif key in immunised:
                    continue
                elif key in self.shown[letter]:
                    if attribute_bits(have[ATTRIBUTES]) & (HIDDEN | SYSTEM):
                        found.append(f"{where}: planned to be shown, still hidden ({have[ATTRIBUTES]!r})")
                elif want[ATTRIBUTES] != have[ATTRIBUTES]:
                    found.append(f"{where}: attributes {have[ATTRIBUTES]!r}, planned {want[ATTRIBUTES]!r} (unchanged)")
                elif have[TYPE] != stat.S_IFDIR and want[SIZE:] != have[SIZE:]:
                    found.append(f"{where}: size, time or content changed by the real run")
        return found


def changed_entries(before, after):
    """The entries that differ between two tree_entries() listings: (path, before, after)."""
    before, after = before or {}, after or {}
    return [(key, before.get(key), after.get(key)) for key in sorted(set(before) | set(after))
            if before.get(key) != after.get(key)]


class SameAsTheRealRun:
    """The comparison tests of one group; mixed in before the group's class, whose build makes
    the runs. A build that stops at its second run (FirstScanCompared) has made its comparison."""

    maxDiff = None  # a difference is shown whole

    @classmethod
    def setUpClass(cls):
        build = cls.build

        def build_to_the_first_scan(work):
            try:
                return build(work)
            except FirstScanCompared as stopped:
                return stopped.run
        cls.build = build_to_the_first_scan
        try:
            super().setUpClass()
        finally:
            del cls.build
        cls.first_scan = cls.run_.first_scan
        if cls.first_scan is None:
            raise AssertionError(f"{cls.__name__} ran no scan")

    @property
    def __unittest_expecting_failure__(self):
        """Whether this comparison fails today in this mode (KNOWN_DIVERGENCES), asked by
        unittest as each test runs, once the mode is known."""
        return drive_fixtures.MODE in KNOWN_DIVERGENCES.get(type(self).__name__, {}).get(self._testMethodName, ())

    def letters(self):
        """The letters of the fixture's drives by those the dry run's report gives them: the scan
        subcommand gives its folder the next free letter, and names the folder beside it."""
        ours = {os.path.realpath(folder): letter for letter, (_, folder) in self.run_.drives.items()}
        return {d["root"][0].upper(): ours[os.path.realpath(d["folder"])]
                for d in self.first_scan.dry["report"]["drives"] if os.path.realpath(d.get("folder", "")) in ours}

    def actions(self, *types):
        return [a for a in self.first_scan.dry["report"]["actions"] if a["action"] in types]

    def assertBothRan(self):
        for name, outcome in (("dry run", self.first_scan.dry), ("real run", self.first_scan.real)):
            self.assertFalse(outcome["timed_out"], f"the {name} did not end")
            self.assertIsNotNone(outcome["report"], f"the {name} left no report: {outcome['stderr'][-2000:]}")
        self.assertTrue(self.first_scan.dry["report"].get("dry_run"), "the dry run's report says it is none")

    def test_the_dry_run_changes_nothing(self):
        self.assertBothRan()
        before, after = self.first_scan.before, self.first_scan.after_dry
        for letter in sorted(before["drives"]):
            with self.subTest(drive=letter):
                self.assertEqual(changed_entries(before["drives"][letter], after["drives"][letter]), [])
        with self.subTest("the program's folder"):
            self.assertEqual(changed_entries(before["program"], after["program"]), [])
        for name in sorted(set(before["machine"]) | set(after["machine"])):
            with self.subTest(name):
                self.assertEqual(changed_entries(before["machine"].get(name), after["machine"].get(name)), [])
        if self.run_.write_protect is not None:
            with self.subTest("the write protection"):
                self.assertEqual(self.first_scan.dry["registry_after"], self.run_.write_protect)
                if drive_fixtures.MODE == "native":
                    self.assertEqual(self.first_scan.dry["rule_after"], self.run_.write_protect == 1)
        self.assertEqual(self.first_scan.dry["report"]["removals"], [])

    def test_its_deletions_are_the_real_runs_removals_in_order(self):
        self.assertBothRan()
        planned = [(a["action"], fold(a["path"]), a["kind"]) for a in self.actions("delete", "schedule")
                   if not a["path"].upper().startswith(REGISTRY_ROOT)]
        statuses = {"deleted": "delete", "deferred": "schedule"}
        removed = [(statuses[r["status"]], fold(r["path"]), r["kind"])
                   for r in self.first_scan.real["report"]["removals"] if r["status"] in statuses]
        self.assertEqual(planned, removed)

    def test_its_registry_deletions_are_the_real_runs(self):
        # A registry value a real run deletes has no removal in its report: the store after it
        # is asked (natively; under Wine the prefix goes with the run).
        self.assertBothRan()
        planned = {a["path"][len(REGISTRY_ROOT):] for a in self.actions("delete")
                   if a["path"].upper().startswith(REGISTRY_ROOT)}
        seeded = {f"{key}\\{name}" for key, name, _ in self.run_.settings}
        if drive_fixtures.MODE != "native" or not planned | seeded:
            return
        left = {path for path in planned | seeded
                if registry_store_value(self.run_.registry, *path.rsplit("\\", 1)) is not None}
        self.assertEqual(left, seeded - planned, "the values in the store after the real run")

    def test_its_actions_give_the_drives_the_real_run_left(self):
        self.assertBothRan()
        planned = PlannedDrives(self.first_scan.after_dry["drives"], self.first_scan.dry["report"]["actions"],
                                self.letters())
        self.assertEqual(planned.problems, [])
        self.assertEqual(planned.differences(self.first_scan.after_real["drives"]), [])
        # The scan subcommand's report also lists the unhides and immunisations a real run made.
        real = self.first_scan.real["report"]
        if "actions" in real:
            planned = [(a["action"], fold(a["path"])) for a in self.actions("unhide", "immunise")]
            self.assertEqual([(a["action"], fold(a["path"])) for a in real["actions"]], planned,
                             "the unhides and immunisations the real report lists")

    def test_its_notices_claim_no_change(self):
        # Where the real run says it lifted the write protection, the dry run says it would.
        self.assertBothRan()
        for language in ("zh", "en"):
            texts = drive_fixtures.catalogue(language)
            lifted, planned = texts["scan.read_only_lifted"], texts["scan.read_only_lift_planned"]
            with self.subTest(language):
                self.assertNotIn(lifted, self.first_scan.dry["stderr"])
                self.assertEqual(self.first_scan.dry["stderr"].count(planned), self.first_scan.real["stderr"].count(lifted))

    def test_its_counters_are_the_real_runs(self):
        self.assertBothRan()
        dry, real = dict(self.first_scan.dry["report"]["counters"]), dict(self.first_scan.real["report"]["counters"])
        # The real run also reads the files it writes beside the program, which a dry run does
        # not write, each once in the sweep of the program's drive and once beside the running
        # program: the boot driver's file, and the log once it holds the file check's least size.
        excess = real.pop("scanned") - dry.pop("scanned")
        self.assertEqual(dry, real)
        logged = "Cleaner.log" in (self.first_scan.after_real["program"] or {})
        self.assertIn(excess, range(5) if logged else (0, 2), "scanned: the real run's minus the dry run's")


COMPARISONS = [name for name in dir(SameAsTheRealRun) if name.startswith("test_")]


DELETIONS = "test_its_deletions_are_the_real_runs_removals_in_order"
DRIVES = "test_its_actions_give_the_drives_the_real_run_left"
COUNTERS = "test_its_counters_are_the_real_runs"
BOTH = ("native", "wine")

# Where the dry run cannot match the real run: by group, the comparisons that fail and where
# (natively, under Wine). A comparison that passes while marked fails the module as an
# unexpected success.
KNOWN_DIVERGENCES = {
    # A name whose bytes are no UTF-8 is written in both reports with replacement characters,
    # so this check cannot find the entry the dry run names on the drive (the deletions, named
    # alike in both reports, are compared above).
    "NamesWindowsForbids": {DRIVES: ("native",)},
}


def compared(group):
    """`group` with the comparison tests in place of its own, under the group's name."""
    own = {name: None for name in dir(group) if name.startswith("test") and name not in COMPARISONS}
    return type(group.__name__, (SameAsTheRealRun, group), {"__module__": __name__, "__doc__": group.__doc__, **own})


class GeneratedTreeFullScan(ScanGroup):
    """read_ahead_e2e.py's generated tree of many folders, full scan (/s /a)."""

    @classmethod
    def build(cls, work):
        run, switches = read_ahead_e2e.GeneratedTreeFullScan.build(work)
        return run.run(*switches)


class LuresRemoveFilesReadAhead(ScanGroup):
    """read_ahead_e2e.py's lures beside the payloads they start, quick scan (/s /f)."""

    @classmethod
    def build(cls, work):
        run, switches = read_ahead_e2e.LuresRemoveFilesReadAhead.build(work)
        return run.run(*switches)


class BuildStopped(Exception):
    def __init__(self, run):
        super().__init__("the drives are built")
        self.run = run


def fixture_run(group, work):
    """The ProgramRun of `group`'s build, its drives built, as the build first runs the program;
    nothing run."""
    original = ProgramRun.run

    def stop(run, *switches):
        raise BuildStopped(run)
    ProgramRun.run = stop
    try:
        group.build(work)
    except BuildStopped as stopped:
        return stopped.run
    finally:
        ProgramRun.run = original
    raise AssertionError(f"{group.__name__} runs no program")


class InfectedStickScanSubcommand(ScanGroup):
    """scan_e2e.py's infected removable drive E: given to the scan subcommand ("scan PATH"),
    whose report after a real run lists the unhides and immunisations made."""

    @classmethod
    def build(cls, work):
        run = fixture_run(scan_e2e.RemovableDriveQuickScan, work)
        if drive_fixtures.MODE == "native":
            # The subcommand writes no report onto a drive it scans; under Wine P: is the only way out.
            run.report_path = os.path.join(work, "r.json")
        path = run.drives["E"][1] if drive_fixtures.MODE == "native" else "E:"
        return run.run("scan", "--", path)


class DisguisedFolderAndFixedCompanion(ScanGroup):
    """restore_e2e.py's DryRunThenRealRun drives, quick-scanned (/s /f) without the dry runs
    that group makes itself: a disguised folder whose content is removed under its new name, a
    companion program beside a hidden folder of a fixed drive."""

    @classmethod
    def build(cls, work):
        return fixture_run(restore_e2e.DryRunThenRealRun, work).run("/s", "/f")


class ShortcutWorms(ScanGroup):
    """shortcut_e2e.py's stick infected by four shortcut-worm families, quick-scanned (/s /f)
    without the dry run that group makes itself."""

    @classmethod
    def build(cls, work):
        return fixture_run(shortcut_e2e.ShortcutWormQuickScan, work).run("/s", "/f")


class WindowsInstallation(ScanGroup):
    """A Windows XP installation on the fixed drive C: (NOXWATCH_WINDOWS) infected by the
    machine-named worm, whose names come from the disk identity (none on this machine: the
    names of an empty one): its files in system32, its shortcuts in the startup folder and its
    Run values, beside another shortcut, a file and a Run value that stay; a clean removable
    E:. A quick scan (/s /f) repairs the system: removals, Run values deleted, the worm's file
    paths immunised. Natively only: under Wine the program repairs the prefix's own
    installation, which each run makes afresh."""

    RUN_KEY = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
    STARTUP = "\u300c\u5f00\u59cb\u300d\u83dc\u5355/\u7a0b\u5e8f/\u542f\u52a8"  # the Chinese Start Menu's startup folder

    @classmethod
    def setUpClass(cls):
        if drive_fixtures.MODE != "native":
            raise unittest.SkipTest("under Wine the prefix's own installation is repaired, made afresh by each run")
        super().setUpClass()

    @classmethod
    def build(cls, work):
        c = Drive(os.path.join(work, "c"))
        system = "WINDOWS/system32"
        startup = f"Documents and Settings/{getpass.getuser()}/{cls.STARTUP}"
        for path in (f"{system}/xp-d41d8cd9.exe", f"{system}/204e98/1d8cd9.dll", f"{system}/204e98/deeper/data.bin",
                     f"{system}/0998ec/a.exe", f"{system}/acf7ef/b.exe", f"{system}/5a8dcc/c.sys",
                     f"{startup}/1d8cd9.lnk", f"{startup}/74be16.lnk", f"{startup}/\u3000\u3000\u3000.lnk",
                     f"{startup}/other.lnk", f"{system}/y204e98.exe"):
            c.file(path, b"worm " + path.encode("utf-8"))
        e = Drive(os.path.join(work, "e"))
        e.file("readme.txt")
        values = [(cls.RUN_KEY, name, f"C:\\x\\{name}.exe") for name in ("1d8cd9", "xp-d41d8cd9", "74be16", "keeps this")]
        run = ProgramRun(work, {"C": ("fixed", c.root), "E": ("removable", e.root)}, settings=values,
                         windows="C:\\WINDOWS")
        return run.run("/s", "/f")


GROUPS = [
    scan_e2e.RemovableDriveQuickScan, scan_e2e.FixedDriveFullScan, scan_e2e.HostileDriveScan,
    scan_e2e.WriteProtectedAnsweredNo, scan_e2e.WriteProtectedAnsweredYes, scan_e2e.WriteProtectionThatCannotBeLifted,
    hostile_e2e.NamedPipes, hostile_e2e.ProgramFolderReadOnly, hostile_e2e.LinksBesideTheProgram,
    hostile_e2e.NowhereToBackUp, hostile_e2e.OneBackupPerRemoval, hostile_e2e.CaseTwins,
    hostile_e2e.ReservedAndOddNames, hostile_e2e.ImmunisedRoot, hostile_e2e.ReadOnlyStick,
    hostile_e2e.HardLinksOutside, hostile_e2e.NamesWindowsForbids, hostile_e2e.DeepChain,
    hostile_e2e.HugeProgramsAndOldBackups, hostile_e2e.BackupFloorAboveFreeSpace,
    ShortcutWorms, restore_e2e.ScanThenUndoAll, DisguisedFolderAndFixedCompanion, restore_e2e.LeftoversOfKilledRuns,
    GeneratedTreeFullScan, LuresRemoveFilesReadAhead, InfectedStickScanSubcommand, WindowsInstallation,
]
globals().update({group.__name__: compared(group) for group in GROUPS})


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "dry_run_e2e")
