#!/usr/bin/env python3
"""The file check's read-ahead end to end: the same scan run with its files read by one thread
(/threads 1), by two and by four, each with the drive's files in the system's page cache (warm)
and pushed out of it before the run (cold, so that every read waits on the device and the
read-ahead runs in another rhythm), must write the same removal log lines in the same order,
the same report and leave the same trees behind (compared as a hash over every entry's path,
kind, DOS attributes and content, and over the backups made). The scans are those of
scan_e2e.py's fixture drives and of a generated tree of many folders in which threats, hidden
folders with programs named after them, hidden documents and plain files are mixed.

Natively every fixture group runs; under wine64, where each run costs a fresh prefix, the
generated tree only.

Usage: read_ahead_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import hashlib
import json
import os
import random
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
import scan_e2e  # noqa: E402
from drive_fixtures import (  # noqa: E402
    HIDDEN, SYSTEM, Drive, ProgramRun, dos_attributes, folder_icon_executable, induc_executable, pe_image,
    plain_executable, test_file_bytes)
from shell_links import shell_link  # noqa: E402

THREAD_COUNTS = ("1", "2", "4")
CACHES = ("warm", "cold")
RUNS = tuple((threads, cache) for threads in THREAD_COUNTS for cache in CACHES)


def evict_from_page_cache(root):
    """Writes out every file below `root` and drops it from the page cache, as on a drive just
    plugged in; no root rights needed, each file is advised on its own."""
    os.sync()
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            try:
                os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(descriptor)


def tree_lines(root, work):
    """One line per entry below `root`, sorted: its path, kind, DOS attributes and content hash;
    a link's target with the run's own folder `work` spelt WORK."""
    lines = []
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                lines.append(f"{relative} link {os.readlink(path).replace(work, 'WORK')}")
            elif os.path.isdir(path):
                lines.append(f"{relative} folder {dos_attributes(path)}")
            elif os.path.isfile(path):
                with open(path, "rb") as source:
                    digest = hashlib.sha256(source.read()).hexdigest()
                lines.append(f"{relative} file {dos_attributes(path)} {digest}")
            else:
                lines.append(f"{relative} special")
    return sorted(lines)


def without_tick_count(name):
    """A backup's name (or its record's) without the tick count the program appends."""
    return re.sub(r"_-?\d+(\.json)?$", r"\1", name)


def backup_lines(run):
    """The backups beside the program: each name without its tick-count suffix, and its content."""
    folder = os.path.join(run.folder, "BackFiles")
    lines = []
    for name in run.backups():
        with open(os.path.join(folder, name), "rb") as source:
            content = source.read()
        if name.endswith(".json"):
            # A record names the moment of its removal and the drive folder and file times of
            # its own run; the rest must be the same whatever the thread count.
            record = json.loads(content)
            for varying in ("removed", "serial", "modified"):
                record.pop(varying, None)
            content = json.dumps(record, sort_keys=True).encode()
        lines.append(without_tick_count(name) + " " + hashlib.sha256(content).hexdigest())
    return sorted(lines)


def comparable_report(run):
    """The report with each backup's tick-count suffix and the run's own time taken off."""
    report = run.report()
    report.pop("time", None)
    for removal in report.get("removals", []):
        if removal.get("backup"):
            removal["backup"] = without_tick_count(removal["backup"])
    return report


def run_at_each_thread_count(build):
    """Builds the same drives afresh for each thread count and cache and runs the scan `build`
    names: `build(work)` returns the ProgramRun and its switches. The outcomes, keyed by
    (count, cache)."""
    outcomes = {}
    for threads, cache in RUNS:
        work = tempfile.mkdtemp(prefix=f"noxwatch-read-ahead-{threads}-{cache}.")
        run, switches = build(work)
        # The program's own folder P: holds the log, the report and the backups, compared apart.
        drives = sorted((letter, root) for letter, (_, root) in run.drives.items() if letter != "P")
        if cache == "cold":
            for _, root in drives:
                evict_from_page_cache(root)
        run.run(*switches, "/threads", threads)
        if run.returncode != 0:
            raise AssertionError(f"/threads {threads} ({cache}) ended with {run.returncode}: "
                                 f"{run.result.stderr[-2000:]}")
        tree = [f"{letter} {line}" for letter, root in drives for line in tree_lines(root, work)]
        outcomes[(threads, cache)] = {
            "log": [{k: v for k, v in r.items() if k != "date"} for r in run.log_records()],
            "report": comparable_report(run),
            "tree": tree,
            "backups": backup_lines(run),
            "work": work,
        }
    return outcomes


def generated_tree(work, seed=19, folders=40):
    """A removable drive of nested folders: per folder a few plain files, a known-bad file now
    and then, hidden documents, and hidden folders with a program named after them beside them."""
    chooser = random.Random(seed)
    e = Drive(os.path.join(work, "e"))
    known = test_file_bytes()
    companion = plain_executable(2600)
    for index in range(folders):
        depth = chooser.randint(1, 4)
        folder = "/".join(f"d{index}_{level}" for level in range(depth))
        for number in range(chooser.randint(3, 12)):
            size = chooser.choice((600, 1500, 4096, 40000, 200000))
            e.file(f"{folder}/f{number}.bin", bytes(chooser.getrandbits(8) for _ in range(64)) * (size // 64))
        if index % 3 == 0:
            e.file(f"{folder}/known{index}.txt", known)
        if index % 4 == 1:
            e.file(f"{folder}/report{index}.doc", b"words " * 300, HIDDEN)
        if index % 5 == 2:
            # Made in both orders, so that the program is listed before its folder and after it
            # whatever order the file system lists in.
            if index % 10 == 2:
                e.file(f"{folder}/Album{index}.exe", companion)
            e.folder(f"{folder}/Album{index}", HIDDEN | SYSTEM)
            e.file(f"{folder}/Album{index}/photo.jpg", b"\xff\xd8" * 900)
            if index % 10 != 2:
                e.file(f"{folder}/Album{index}.exe", companion)
        if index % 7 == 3:
            e.file(f"{folder}/tools/setup{index}.exe", folder_icon_executable())
            e.file(f"{folder}/tools/dcc{index}.exe", induc_executable(str(index).encode()))
            e.file(f"{folder}/tools/plain{index}.exe", pe_image(((".data", b"plain" * (400 + index)),)))
    return e


class SameResultsAtEveryThreadCount:
    """Compares the outcomes of one scan at every thread count, warm and cold, with those of one
    thread warm; `build` is set by each class."""

    build = None

    @classmethod
    def setUpClass(cls):
        cls.outcomes = run_at_each_thread_count(cls.build)

    @classmethod
    def tearDownClass(cls):
        for outcome in cls.outcomes.values():
            shutil.rmtree(outcome["work"], ignore_errors=True)

    def each_against_the_first(self):
        """(run, outcome of one thread warm, outcome of the run) for every other run."""
        first = self.outcomes[RUNS[0]]
        return [(run, first, self.outcomes[run]) for run in RUNS[1:]]

    def test_the_same_log_lines_in_the_same_order(self):
        for run, first, other in self.each_against_the_first():
            with self.subTest(threads=run[0], cache=run[1]):
                self.assertEqual(first["log"], other["log"])

    def test_the_same_report(self):
        for run, first, other in self.each_against_the_first():
            with self.subTest(threads=run[0], cache=run[1]):
                self.assertEqual(first["report"], other["report"])

    def test_the_same_tree_and_backups(self):
        for run, first, other in self.each_against_the_first():
            with self.subTest(threads=run[0], cache=run[1]):
                # As a hash over the lines; the lines themselves when they differ.
                digest = [hashlib.sha256("\n".join(outcome["tree"]).encode("utf-8", "surrogateescape")).hexdigest()
                          for outcome in (first, other)]
                if digest[0] != digest[1]:
                    self.assertEqual(first["tree"], other["tree"])
                self.assertEqual(first["backups"], other["backups"])


def fixture_build(group):
    """One of scan_e2e.py's groups: its drives built and its ProgramRun made, not yet run."""
    def build(work):
        captured = {}
        original = ProgramRun.run

        def capture(run, *switches):
            captured["run"], captured["switches"] = run, switches
            return run
        ProgramRun.run = capture
        try:
            group.build(work)
        finally:
            ProgramRun.run = original
        return captured["run"], captured["switches"]
    return build


class GeneratedTreeFullScan(SameResultsAtEveryThreadCount, unittest.TestCase):
    """A full scan (/s /a) of a generated removable drive."""

    @staticmethod
    def build(work):
        e = generated_tree(work)
        return ProgramRun(work, {"E": ("removable", e.root)}), ("/s", "/a")

    def test_the_scan_examines_and_removes(self):
        # Both runs equal would prove little if the walk read nothing ahead or found nothing.
        counters = self.outcomes[("4", "cold")]["report"]["counters"]
        self.assertGreater(counters["scanned"], 150)
        self.assertGreater(counters["deleted"], 10)


class LuresRemoveFilesReadAhead(SameResultsAtEveryThreadCount, unittest.TestCase):
    """A quick scan (/s /f) of a removable drive whose folders hold shortcut lures beside the
    scripts they start, which are also known-bad files: a lure's removal of its payload comes
    after the payload was listed and read ahead, in the same folder and in the next, and the
    walk must not decide on that reading (the payload would be found twice)."""

    @staticmethod
    def build(work):
        e = Drive(os.path.join(work, "e"))
        for pair in range(12):
            folder = f"work/set{pair % 3}"
            # Every third pair names its payload in the folder listed next to its own.
            payload = f"work/set{(pair + 1) % 3}/payload{pair}.vbs" if pair % 3 == 2 else f"{folder}/payload{pair}.vbs"
            e.file(payload, test_file_bytes())
            relative = os.path.relpath(payload, folder).replace("/", "\\")
            e.file(f"{folder}/lure{pair}.lnk",
                   shell_link(target=r"C:\Windows\System32\cmd.exe", arguments=f"/c start {relative} & exit"))
            e.file(f"{folder}/plain{pair}.bin", bytes(range(256)) * (8 + pair))
        return ProgramRun(work, {"E": ("removable", e.root)}), ("/s", "/f")

    def test_each_payload_is_removed_once(self):
        report = self.outcomes[("4", "cold")]["report"]
        paths = [removal["path"].lower() for removal in report["removals"]]
        self.assertEqual(len(paths), 24, paths)
        self.assertEqual(sorted(paths), sorted(set(paths)))
        self.assertEqual(report["counters"]["found"], 24)


class RemovableFixtureQuickScan(SameResultsAtEveryThreadCount, unittest.TestCase):
    build = staticmethod(fixture_build(scan_e2e.RemovableDriveQuickScan))


class FixedFixtureFullScan(SameResultsAtEveryThreadCount, unittest.TestCase):
    build = staticmethod(fixture_build(scan_e2e.FixedDriveFullScan))


class HostileFixtureScan(SameResultsAtEveryThreadCount, unittest.TestCase):
    build = staticmethod(fixture_build(scan_e2e.HostileDriveScan))


def load_tests(loader, tests, pattern):
    """Under wine64 only the generated tree runs."""
    if drive_fixtures.MODE != "wine":
        return tests
    return loader.loadTestsFromTestCase(GeneratedTreeFullScan)


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "read_ahead_e2e")
