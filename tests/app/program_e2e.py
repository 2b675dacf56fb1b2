#!/usr/bin/env python3
"""Runs the noxwatch program itself against drive folders mapped with NOXWATCH_DRIVES:
silent requests end with the right exit code and report, bad settings are refused, and a
second start leaves the first one running alone."""
import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.path.abspath(sys.argv.pop(1))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "data", "signatures"))
from make_test_file import test_file_bytes  # noqa: E402  the program's own harmless test file
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_display import Display  # noqa: E402

# The file check looks only at files of this size and more.
CHECKED_SIZE = 2000


class Environment:
    def __init__(self, work):
        self.work = work
        self.display = None
        self.env = dict(os.environ)
        for name in ("NOXWATCH_DRIVES", "NOXWATCH_ANSWERS", "NOXWATCH_WINDOWS", "DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        for name in ("XDG_RUNTIME_DIR", "XDG_STATE_HOME"):
            path = os.path.join(work, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.env["NOXWATCH_REGISTRY"] = os.path.join(work, "registry.sqlite3")
        # A deferred deletion installs the boot-time cleaner's unit: never into the system's folder.
        self.env["NOXWATCH_UNIT_FOLDER"] = os.path.join(work, "units")
        # The write protection in force is the test's own, whatever the machine has.
        self.env["NOXWATCH_UDEV_RULES_FOLDER"] = os.path.join(work, "udev_rules")

    def drive(self, name, files=()):
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        for relative in files:
            path = os.path.join(folder, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(b"x" * CHECKED_SIZE)
        return folder

    def with_display(self):
        """A start that asks for the window stays running only where it can show the window: on
        a display of the test's own."""
        if self.display is None:
            self.display = Display()
        env = dict(self.env)
        env["DISPLAY"] = self.display.name
        # GTK and fontconfig keep caches for the life of the process, which a leak check counts.
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def close(self):
        if self.display is not None:
            self.display.close()

    def run(self, *arguments, timeout=60, cwd=None):
        return subprocess.run([PROGRAM, *arguments], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout, cwd=cwd)


BOOT_LIST_KEY = r"SYSTEM\CurrentControlSet\Control\Vardenic\Ostrelle"
LISTING_RECORD_KEY = r"SOFTWARE\noxwatch\BootTimeCleaner"  # the drives a list was written over
BOOT_LIST_SCRAMBLE = 0xA7  # the constant the program and the boot-time cleaner share


def boot_list(paths):
    """The boot-time deletion list as the program writes it: a plain 44-byte header with the
    count, then 1,244-byte entries, every byte XORed with the key byte (0) and the constant."""
    entries = b""
    for path in paths:
        text = (path + "\0").encode("utf-16-le")
        entry = bytearray(1244)
        struct.pack_into("<I", entry, 0, 0xC0000001)
        struct.pack_into("<I", entry, 20, len(path) + 1)
        entry[24:24 + len(text)] = text
        entry[1176:1176 + 64] = ("0" * 32).encode("utf-16-le")
        entries += bytes(b ^ BOOT_LIST_SCRAMBLE for b in entry)
    header = bytearray(44)
    struct.pack_into("<I", header, 32, len(paths))
    return bytes(header) + entries


def store_value(store, key, name, value_type=None, data=None):
    """Reads (type, data) of a value under HKEY_LOCAL_MACHINE in the registry store, or, given
    a type and data, writes it (the key must exist up to its parent's parent, as the program
    leaves it after a first run)."""
    def fold(text):
        return "".join(c.upper() if "a" <= c <= "z" else c for c in text)
    db = sqlite3.connect(store)
    try:
        parent = 1
        for part in key.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (parent, fold(part))).fetchone()
            if row is None:
                if data is None:
                    return None
                parent = db.execute("INSERT INTO keys(parent, name, folded) VALUES (?, ?, ?)",
                                    (parent, part, fold(part))).lastrowid
            else:
                parent = row[0]
        if data is None:
            return db.execute("SELECT type, data FROM key_values WHERE key = ? AND folded = ?",
                              (parent, fold(name))).fetchone()
        db.execute("INSERT OR REPLACE INTO key_values(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?)",
                   (parent, name, fold(name), value_type, data))
        db.commit()
        return None
    finally:
        db.close()


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.environment = Environment(self.temp.name)

    def tearDown(self):
        self.environment.close()
        self.temp.cleanup()

    def test_silent_quick_scan_writes_the_final_counters(self):
        stick = self.environment.drive("stick", ["a.txt", "docs/b.doc", "docs/c.doc"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        report = os.path.join(self.temp.name, "r.json")
        result = self.environment.run("/s", "/f", "/report", report)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(report, encoding="utf-8") as source:
            data = json.load(source)
        self.assertEqual(data["mode"], 0)
        self.assertEqual(data["drives"], [{"root": "E:\\", "type": 2}])
        # A quick scan sweeps the roots of all drives, then those of the removable drives
        # again, so the root file a.txt is checked twice and the two in docs once each.
        self.assertEqual(data["counters"]["scanned"], 4)
        self.assertEqual(data["removals"], [])
        self.assertFalse(os.path.exists(report + ".tmp"))

    def test_the_test_file_is_found_removed_and_logged(self):
        stick = self.environment.drive("stick", ["keep.txt"])
        with open(os.path.join(stick, "sample.txt"), "wb") as out:
            out.write(test_file_bytes())
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        report = os.path.join(self.temp.name, "r.json")
        result = self.environment.run("/s", "/f", "/report", report)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(stick, "sample.txt")))
        self.assertTrue(os.path.exists(os.path.join(stick, "keep.txt")))
        with open(report, encoding="utf-8") as source:
            data = json.load(source)
        self.assertEqual(data["counters"]["found"], 1)
        self.assertEqual(data["counters"]["deleted"], 1)
        self.assertEqual([(r["path"], r["kind"], r["status"]) for r in data["removals"]],
                         [("E:\\sample.txt", 1, "deleted")])

    def test_the_boot_list_is_processed_at_the_next_start_over_the_drives_it_was_written_over(self):
        # The program could not install the boot-time cleaner, so its own start processes the
        # list, but only while the letters name the folders they named when it was written.
        stick = os.path.realpath(self.environment.drive("stick", ["left.txt", "keep.txt"]))
        other = os.path.realpath(self.environment.drive("other", ["left.txt"]))
        store = self.environment.env["NOXWATCH_REGISTRY"]
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        self.assertEqual(self.environment.run("/s", "/f").returncode, 0)
        store_value(store, BOOT_LIST_KEY, "OstrelleFilePath", 3, boot_list(["E:\\left.txt", "E:\\gone.txt"]))
        store_value(store, LISTING_RECORD_KEY, "ListedDrives", 1, f"E=removable:{stick}\0".encode("utf-16-le"))

        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{other}"
        self.assertEqual(self.environment.run("/s", "/f").returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(other, "left.txt")))
        self.assertIsNotNone(store_value(store, BOOT_LIST_KEY, "OstrelleFilePath"))

        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        result = self.environment.run("/s", "/f")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(stick, "left.txt")))
        self.assertTrue(os.path.exists(os.path.join(stick, "keep.txt")))
        self.assertIsNone(store_value(store, BOOT_LIST_KEY, "OstrelleFilePath"))

    def test_each_silent_request_runs_and_exits(self):
        stick = self.environment.drive("stick", ["a.txt"])
        disk = self.environment.drive("disk", ["d.txt", "e.txt"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick};F=fixed:{disk}"
        self.environment.env["NOXWATCH_ANSWERS"] = "no"
        for switch, mode in (("/f", 0), ("/a", 1), ("/usb", 4)):
            with self.subTest(switch=switch):
                report = os.path.join(self.temp.name, f"r{mode}.json")
                result = self.environment.run("/s", switch, "/report", report)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(report, encoding="utf-8") as source:
                    self.assertEqual(json.load(source)["mode"], mode)

    def test_a_relative_report_path_is_taken_from_where_the_program_was_started(self):
        stick = self.environment.drive("stick", ["a.txt"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        started_in = os.path.join(self.temp.name, "here")
        os.makedirs(started_in)
        result = self.environment.run("/s", "/f", "/report", "r.json", cwd=started_in)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(os.path.join(started_in, "r.json")))
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(PROGRAM), "r.json")))

    def test_a_window_start_without_a_display_runs_its_request_as_a_silent_one(self):
        stick = self.environment.drive("stick", ["a.txt"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        self.environment.env["WAYLAND_DISPLAY"] = ""
        for switch, mode in (("/f", 0), ("/a", 1)):
            with self.subTest(switch=switch):
                report = os.path.join(self.temp.name, f"r{mode}.json")
                result = self.environment.run(switch, "/report", report)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("needs a display", result.stderr)
                with open(report, encoding="utf-8") as source:
                    self.assertEqual(json.load(source)["mode"], mode)

    def test_a_window_start_without_a_display_or_request_says_so_and_ends(self):
        result = self.environment.run(timeout=30)
        self.assertEqual(result.returncode, 4)
        self.assertIn("needs a display", result.stderr)

    def test_a_silent_start_without_a_request_says_so_and_ends(self):
        result = self.environment.run("/s", timeout=30)
        self.assertEqual(result.returncode, 5)
        self.assertIn("/s runs a request", result.stderr)

    def test_bad_drive_setting_is_refused_and_scans_nothing(self):
        report = os.path.join(self.temp.name, "r.json")
        self.environment.env["NOXWATCH_DRIVES"] = "E=floppy:/nowhere"
        result = self.environment.run("/s", "/f", "/report", report)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("E=floppy:/nowhere", result.stderr)
        self.assertFalse(os.path.exists(report))

    def test_unwritable_report_is_reported_and_the_scan_still_runs(self):
        stick = self.environment.drive("stick", ["a.txt"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        result = self.environment.run("/s", "/f", "/report", os.path.join(self.temp.name, "no", "such", "r.json"))
        self.assertEqual(result.returncode, 0)
        self.assertIn("report", result.stderr)

    def test_a_bad_thread_count_is_reported_and_the_scan_runs_at_the_default(self):
        stick = self.environment.drive("stick", ["a.txt", "docs/b.doc"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        report = os.path.join(self.temp.name, "r.json")
        for threads in ("0", "5", "x"):
            with self.subTest(threads=threads):
                result = self.environment.run("/s", "/f", "/threads", threads, "/report", report)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("/threads needs a number from 1 to 4", result.stderr)
                with open(report, encoding="utf-8") as source:
                    self.assertEqual(json.load(source)["counters"]["scanned"], 3)

    def test_second_start_leaves_one_running(self):
        stick = self.environment.drive("stick")
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        first = subprocess.Popen([PROGRAM], env=self.environment.with_display(), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            socket = os.path.join(self.environment.env["XDG_RUNTIME_DIR"], "noxwatch.sock")
            for _ in range(200):
                if os.path.exists(socket):
                    break
                time.sleep(0.05)
            self.assertTrue(os.path.exists(socket))
            for arguments in ((), ("/s", "/f")):
                second = self.environment.run(*arguments, timeout=30)
                self.assertEqual(second.returncode, 0)
            self.assertIsNone(first.poll())
        finally:
            first.kill()
            first.wait()

    def test_two_starts_together_leave_one_running(self):
        stick = self.environment.drive("stick")
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        starts = [subprocess.Popen([PROGRAM], env=self.environment.with_display(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(2)]
        try:
            deadline = time.time() + 20
            while time.time() < deadline and all(p.poll() is None for p in starts):
                time.sleep(0.05)
            time.sleep(0.5)
            ended = [p for p in starts if p.poll() is not None]
            self.assertEqual(len(ended), 1)
            self.assertEqual(ended[0].returncode, 0)
        finally:
            for p in starts:
                p.kill()
                p.wait()


def free_display():
    """A display name that no X server answers on."""
    number = 4000
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


def program_build():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as source:
        return re.search(r'^set\(NOX_PROGRAM_BUILD "([^"]+)"\)$', source.read(), re.M).group(1)


class WindowModuleTest(unittest.TestCase):
    """The window lives in a module of its own that the program loads only to show the window."""

    MODULE = os.path.join(os.path.dirname(PROGRAM), "noxwatch-window.so")

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.environment = Environment(self.temp.name)
        stick = self.environment.drive("stick", ["a.txt"])
        self.environment.env["NOXWATCH_DRIVES"] = f"E=removable:{stick}"
        self.report = os.path.join(self.temp.name, "r.json")

    def tearDown(self):
        self.environment.close()
        self.temp.cleanup()

    def loaded_libraries(self, program, arguments, display):
        """The exit code, the program's own messages and the libraries the loader started."""
        env = dict(self.environment.env, LD_DEBUG="libs", ASAN_OPTIONS="detect_leaks=0")
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([program, *arguments], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        lines = result.stderr.splitlines()
        started = [line.split("calling init:")[1].strip() for line in lines if "calling init:" in line]
        messages = [line for line in lines if line.startswith("noxwatch:")]
        return result.returncode, messages, started

    def test_only_a_start_that_shows_the_window_loads_gtk(self):
        needed = subprocess.run(["readelf", "-d", PROGRAM], capture_output=True, text=True, check=True).stdout
        self.assertIn("(NEEDED)", needed)
        self.assertNotRegex(needed, r"\[lib(gtk|gdk|webkit)")
        window_libraries = re.compile(r"/lib(gtk|gdk|webkit)[^/]*$")
        # A silent scan: the program alone. A start that asks for the window loads the module
        # and GTK with it, bound in full, and finds no display behind the name it is given.
        for arguments, display, code, loads_gtk in ((("/s", "/a", "/report", self.report), None, 0, False),
                                                    ((), free_display(), 4, True)):
            with self.subTest(arguments=arguments):
                returncode, messages, started = self.loaded_libraries(PROGRAM, arguments, display)
                self.assertEqual(returncode, code, messages)
                self.assertTrue(any("libsqlite3" in path for path in started), started)
                self.assertEqual(any(window_libraries.search(path) for path in started), loads_gtk, started)
                self.assertFalse(any("cannot be shown" in line for line in messages), messages)

    def test_a_missing_or_foreign_module_is_named_and_the_start_runs_as_without_a_display(self):
        # A copy of the program in a folder of its own, with its module missing, of another
        # build, or not a library at all.
        folder = os.path.join(self.temp.name, "bin")
        os.makedirs(folder)
        program = os.path.join(folder, "noxwatch")
        shutil.copy2(PROGRAM, program)
        module = os.path.join(folder, "noxwatch-window.so")
        with open(self.MODULE, "rb") as source:
            module_bytes = source.read()
        build = program_build().encode()
        self.assertIn(build, module_bytes)
        other_build = module_bytes.replace(build, b"0000000")
        cases = (("missing", None, f"noxwatch-window.so is in none of its places: {module} {folder}/../lib/noxwatch/noxwatch-window.so"),
                 ("another build", other_build, f"{module} is of build 0000000, the program of build {build.decode()}"),
                 ("not a library", b"not a library\n", module))
        for name, content, reason in cases:
            if os.path.exists(module):
                os.remove(module)
            if content is not None:
                with open(module, "wb") as out:
                    out.write(content)
            for arguments, code in (((), 4), (("/f", "/report", self.report), 0)):
                with self.subTest(name, arguments=arguments):
                    returncode, messages, started = self.loaded_libraries(program, arguments, free_display())
                    self.assertEqual(returncode, code, messages)
                    self.assertTrue(messages[0].startswith("noxwatch: the window cannot be shown: "), messages)
                    self.assertIn(reason, messages[0])
                    self.assertIn("needs a display", messages[1])
            self.assertTrue(os.path.exists(self.report))
            os.remove(self.report)


if __name__ == "__main__":
    unittest.main(verbosity=2)
