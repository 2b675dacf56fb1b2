#!/usr/bin/env python3
"""The program as a Linux cleaning station, natively: "/watch" scans each removable drive that
is mounted while it runs and leaves a report per drive, one drive at a time; a drive unmounted
mid-scan and a stop signal mid-removal end the scan whole. The progress line of a request shows
on a terminal (a pseudo-terminal here) and never in a pipe.

Drives arrive as a real mount-table change: NOXWATCH_DRIVES names a removable drive whose
folder is missing (an empty slot), and a bind mount brings the folder. The script runs itself
in a mount namespace of its own, so that its mounts never reach the machine; without the right
to make one, the watch scenarios are skipped.

Usage: station_e2e.py PROGRAM native [--xml FILE] [unittest arguments]"""
import fcntl
import glob
import json
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import CHECKED_SIZE, test_file_bytes  # noqa: E402

PRIVATE_MOUNTS = "NOX_STATION_PRIVATE_MOUNTS"
# Bounds for a broken program only; nothing is measured by them.
PATIENCE = 120


def in_private_mounts():
    return os.environ.get(PRIVATE_MOUNTS) == "1"


def mount_bind(source, target):
    subprocess.run(["mount", "--bind", source, target], check=True)


def unmount(target):
    # Detached at once even while the program holds folders open, as a stick pulled out.
    subprocess.run(["umount", "-l", target], check=True)


class Station:
    """A folder of its own: the program's copy (its log and backups land beside it), the user's
    state folder (the reports), and slots E: and F: that are empty until a bind mount."""

    def __init__(self, work):
        self.work = work
        self.folder = os.path.join(work, "program")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, "noxwatch")
        shutil.copy2(drive_fixtures.PROGRAM, self.program)
        self.state_home = os.path.join(work, "state")
        self.reports = os.path.join(self.state_home, "noxwatch", "reports")
        self.slots = {letter: os.path.join(work, "slot" + letter) for letter in "EF"}
        for slot in self.slots.values():
            os.makedirs(slot)
        self.mounted = []
        self.process = None
        self.stderr_lines = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("NOXWATCH_")
                    and k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update({
            "XDG_STATE_HOME": self.state_home,
            "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            "LC_ALL": "C.UTF-8",
            "NOXWATCH_REGISTRY": os.path.join(work, "registry.sqlite3"),
            "NOXWATCH_UNIT_FOLDER": os.path.join(work, "units"),
            "NOXWATCH_UDEV_RULES_FOLDER": os.path.join(work, "udev_rules"),
            "NOXWATCH_ANSWERS": "no",
            "NOXWATCH_DRIVES": ";".join([f"{letter}=removable:{slot}/stick" for letter, slot in self.slots.items()]
                                        + [f"P=fixed:{self.folder}"]),
        })
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)

    def stick(self, name, threats=0, plain=()):
        """A stick's content, ready to be mounted: a folder holding "stick" with `threats` copies
        of the program's harmless test file and the `plain` files."""
        content = os.path.join(self.work, name)
        stick = os.path.join(content, "stick")
        os.makedirs(os.path.join(stick, "docs"))
        for i in range(threats):
            with open(os.path.join(stick, "docs", f"sample{i:05}.txt"), "wb") as out:
                out.write(test_file_bytes())
        for relative in plain:
            with open(os.path.join(stick, relative), "wb") as out:
                out.write(b"x" * CHECKED_SIZE)
        return content

    def insert(self, letter, content):
        mount_bind(content, self.slots[letter])
        self.mounted.append(self.slots[letter])

    def pull(self, letter):
        unmount(self.slots[letter])
        self.mounted.remove(self.slots[letter])

    def start(self):
        self.process = subprocess.Popen([self.program, "/watch"], env=self.env, cwd=self.work,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, errors="replace")
        self.wait_for_line("watching for removable drives")

    def wait_for_line(self, text):
        deadline = time.time() + PATIENCE
        while not any(text in line for line in self.stderr_lines):
            if time.time() > deadline or self.process.poll() is not None and not self._read_line(0):
                raise AssertionError(f"no line with {text!r}; the program wrote: {self.stderr_lines}")
            self._read_line(1)
        return next(line for line in self.stderr_lines if text in line)

    def _read_line(self, wait):
        ready, _, _ = select.select([self.process.stderr], [], [], wait)
        if not ready:
            return False
        line = self.process.stderr.readline()
        if line:
            self.stderr_lines.append(line.rstrip("\n"))
        return bool(line)

    def stop(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        try:
            self.process.wait(PATIENCE)
        finally:
            self.stderr_lines += self.process.stderr.read().splitlines()
        return self.process.returncode

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process is not None:
            self.process.stderr.close()
        for target in list(self.mounted):
            unmount(target)

    def wait_for_reports(self, count):
        deadline = time.time() + PATIENCE
        while len(self.report_files()) < count:
            if time.time() > deadline:
                raise AssertionError(f"{count} reports expected; the program wrote: {self.stderr_lines}")
            self._read_line(0.2)
        return [self.read_report(path) for path in self.report_files()]

    def report_files(self):
        return sorted(glob.glob(os.path.join(self.reports, "*.json")))

    @staticmethod
    def read_report(path):
        with open(path, encoding="utf-8") as source:
            return json.load(source)

    def log_text(self):
        path = os.path.join(self.folder, "Cleaner.log")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as source:
            return source.read().decode("utf-8", "replace")

    def assert_whole(self, test, report):
        """Every removal the report names has its backup, and the log ends with a whole line
        naming each removed file."""
        log = self.log_text()
        if log:
            test.assertTrue(log.endswith("\r\n"), log[-80:])
        for removal in report["removals"]:
            test.assertEqual(removal["status"], "deleted")
            backup = removal["backup"]
            test.assertIsNotNone(backup)
            test.assertTrue(os.path.isfile(self.host_path(backup)), backup)
            test.assertIn(removal["path"].split("\\")[-1], log)

    def host_path(self, drive_path):
        letter, rest = drive_path[0].upper(), drive_path[3:].split("\\")
        root = {"P": self.folder, "Z": "/"}.get(letter)
        test_root = os.path.join(self.slots[letter], "stick") if letter in self.slots else root
        return os.path.join(test_root, *[part for part in rest if part])


class NotificationService:
    """A session bus of the test's own (dbus-daemon) at the runtime folder's "bus", where a
    user's session keeps it, and a notification service on it that records each Notify call."""

    LISTENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notice_listener.py")
    # Debian's Python, which has GLib's bindings (python3-gi) whichever python runs the tests.
    PYTHON = "/usr/bin/python3"

    def __init__(self, runtime_folder):
        socket = os.path.join(runtime_folder, "bus")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                     f"--address=unix:path={socket}"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.listener = None
        address = self.bus.stdout.readline().strip()
        if not address:
            self.close()
            raise AssertionError("dbus-daemon gave no address")
        self.listener = subprocess.Popen([self.PYTHON, self.LISTENER, address], stdout=subprocess.PIPE, text=True)
        if self.listener.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError("the notification service did not start")

    def wait_for_notices(self, count):
        notices = []
        deadline = time.time() + PATIENCE
        while len(notices) < count and time.time() < deadline:
            ready, _, _ = select.select([self.listener.stdout], [], [], 1)
            if ready:
                notices.append(json.loads(self.listener.stdout.readline()))
        return notices

    def close(self):
        for process in (self.listener, self.bus):
            if process is not None:
                process.terminate()
                process.wait()
                process.stdout.close()


@unittest.skipUnless(in_private_mounts(), "no mount namespace of our own: bind mounts are not permitted here")
class WatchTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.station = Station(self.temp.name)

    def tearDown(self):
        self.station.close()
        self.temp.cleanup()

    def test_an_arriving_stick_is_scanned_and_reported_and_a_second_waits_its_turn(self):
        s = self.station
        first = s.stick("first", threats=3, plain=["notes.doc"])
        second = s.stick("second", threats=1)
        s.start()
        s.insert("E", first)
        s.insert("F", second)
        reports = s.wait_for_reports(2)
        by_root = {r["volume"]["root"]: r for r in reports}
        self.assertEqual(sorted(by_root), ["E:\\", "F:\\"])
        for root, threats in (("E:\\", 3), ("F:\\", 1)):
            report = by_root[root]
            self.assertEqual(report["mode"], 5)
            self.assertFalse(report["volume"]["interrupted"])
            self.assertIn("label", report["volume"])
            self.assertIn("serial", report["volume"])
            self.assertEqual(report["drives"], [{"root": root, "type": 2}])
            self.assertEqual(report["counters"]["found"], threats)
            self.assertEqual(report["counters"]["deleted"], threats)
            s.assert_whole(self, report)
        self.assertEqual(os.listdir(os.path.join(first, "stick", "docs")), [])
        self.assertTrue(os.path.exists(os.path.join(first, "stick", "notes.doc")))
        # One drive at a time: the second scan starts only after the first ended.
        events = [line for line in s.stderr_lines if line.startswith("noxwatch: E:") or line.startswith("noxwatch: scanning")]
        # Each drive is named with the folder it stands for beside its letter.
        self.assertEqual(events[:3], [f"noxwatch: scanning E:\\ ({os.path.realpath(s.slots['E'])}/stick)", events[1],
                                      f"noxwatch: scanning F:\\ ({os.path.realpath(s.slots['F'])}/stick)"], s.stderr_lines)
        self.assertIn("E:\\ scanned", events[1])
        self.assertEqual(s.stop(), 0)
        # No session bus, no desktop: nothing to tell and nothing said about it.
        self.assertFalse([line for line in s.stderr_lines if "desktop notice" in line], s.stderr_lines)

    @unittest.skipUnless(shutil.which("dbus-daemon") and os.path.exists(NotificationService.PYTHON),
                         "no dbus-daemon or no Debian Python for the notification service")
    def test_each_scan_ends_with_a_desktop_notice_when_a_session_bus_runs(self):
        s = self.station
        service = NotificationService(s.env["XDG_RUNTIME_DIR"])
        try:
            s.start()
            s.insert("E", s.stick("first", threats=2, plain=["notes.doc"]))
            s.wait_for_reports(1)
            s.insert("F", s.stick("second"))
            s.wait_for_reports(2)
            notices = service.wait_for_notices(2)
            self.assertEqual(s.stop(), 0)
        finally:
            service.close()
        self.assertEqual([(n["summary"], n["body"]) for n in notices], [
            ("2 threats found on E:", "3 files checked, 2 threats found, 2 deleted."),
            ("F: is clean", "0 files checked, 0 threats found, 0 deleted."),
        ], s.stderr_lines)
        for notice in notices:
            self.assertEqual((notice["application"], notice["icon"], notice["hints"]),
                             ("noxwatch", "noxwatch", {"desktop-entry": "noxwatch"}))

    def test_a_stick_pulled_mid_scan_is_reported_interrupted_and_watching_goes_on(self):
        s = self.station
        big = s.stick("big", threats=1500)
        s.start()
        s.insert("E", big)
        s.wait_for_line("scanning E:")
        s.pull("E")
        report = s.wait_for_reports(1)[0]
        self.assertTrue(report["volume"]["interrupted"], s.stderr_lines)
        self.assertLess(report["counters"]["deleted"], 1500)
        for removal in report["removals"]:
            # The backup folder stays with the program; only the stick went away.
            self.assertTrue(os.path.isfile(s.host_path(removal["backup"])), removal)
        # Still watching: a stick that comes next is scanned.
        s.insert("F", s.stick("next", threats=1))
        reports = s.wait_for_reports(2)
        self.assertEqual(sorted(r["volume"]["root"] for r in reports), ["E:\\", "F:\\"])
        self.assertEqual(s.stop(), 0)

    def test_a_stick_gone_before_its_removal_notice_is_reported_interrupted(self):
        # The stick's folder leaves its mount while the scan runs: the scan ends finding nothing
        # more, and the mount table, whose change is the removal notice, changes only after it.
        s = self.station
        content = s.stick("mid", threats=150)
        s.start()
        s.insert("E", content)
        s.wait_for_line("scanning E:")
        os.rename(os.path.join(content, "stick"), os.path.join(content, "gone"))
        report = s.wait_for_reports(1)[0]
        self.assertTrue(report["volume"]["interrupted"], s.stderr_lines)
        s.pull("E")
        s.insert("F", s.stick("next", threats=1))
        self.assertEqual(len(s.wait_for_reports(2)), 2)
        self.assertEqual(s.stop(), 0)

    def test_another_stick_pulled_mid_scan_leaves_the_scan_whole(self):
        s = self.station
        s.insert("F", s.stick("other", threats=1))
        s.start()
        # Long enough a scan for the removal to come in the middle of it, short enough to end.
        s.insert("E", s.stick("mid", threats=150))
        s.wait_for_line("scanning E:")
        s.pull("F")
        report = s.wait_for_reports(1)[0]
        self.assertFalse(report["volume"]["interrupted"], s.stderr_lines)
        self.assertEqual(report["counters"]["deleted"], 150)
        self.assertEqual(s.stop(), 0)
        # F: was there before the watch began: it was never the station's to scan.
        self.assertEqual(len(s.report_files()), 1)

    def test_a_stop_signal_mid_removal_ends_the_scan_whole_and_exits_cleanly(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                s = Station(tempfile.mkdtemp(dir=self.temp.name))
                try:
                    s.start()
                    s.insert("E", s.stick("big", threats=1500))
                    s.wait_for_line("scanning E:")
                    # Into the removals: the log has its first records.
                    deadline = time.time() + PATIENCE
                    while "sample" not in s.log_text() and time.time() < deadline:
                        time.sleep(0.01)
                    self.assertEqual(s.stop(sig), 0, s.stderr_lines)
                    report = s.read_report(s.report_files()[0])
                    self.assertTrue(report["volume"]["interrupted"])
                    self.assertGreater(report["counters"]["deleted"], 0)
                    self.assertLess(report["counters"]["deleted"], 1500)
                    s.assert_whole(self, report)
                    # Every file the log names as removed is gone, every other one is there.
                    left = len(os.listdir(os.path.join(s.slots["E"], "stick", "docs")))
                    self.assertEqual(left + report["counters"]["deleted"], 1500)
                finally:
                    s.close()


class ProgressLineTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.stick = os.path.join(self.temp.name, "stick")
        os.makedirs(os.path.join(self.stick, "docs"))
        for i in range(40):
            with open(os.path.join(self.stick, "docs", f"f{i}.doc"), "wb") as out:
                out.write(b"x" * CHECKED_SIZE)
        with open(os.path.join(self.stick, "sample.txt"), "wb") as out:
            out.write(test_file_bytes())
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("NOXWATCH_")
                    and k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update({
            "XDG_STATE_HOME": os.path.join(self.temp.name, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.temp.name, "runtime"),
            "LC_ALL": "C.UTF-8",
            "NOXWATCH_REGISTRY": os.path.join(self.temp.name, "registry.sqlite3"),
            "NOXWATCH_UNIT_FOLDER": os.path.join(self.temp.name, "units"),
            "NOXWATCH_UDEV_RULES_FOLDER": os.path.join(self.temp.name, "udev_rules"),
            "NOXWATCH_ANSWERS": "no",
            "NOXWATCH_DRIVES": f"E=removable:{self.stick}",
        })
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.program = os.path.join(self.temp.name, "noxwatch")
        shutil.copy2(drive_fixtures.PROGRAM, self.program)

    def tearDown(self):
        self.temp.cleanup()

    def test_a_terminal_sees_the_line_and_its_final_state(self):
        # Standard error alone is the terminal; standard output goes to a pipe of its own.
        controller, terminal = pty.openpty()
        # Wide enough for the whole line; a narrower terminal gets it cut short.
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 200, 0, 0))
        process = subprocess.Popen([self.program, "/s", "/f"], env=self.env, cwd=self.temp.name,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's last writer ended
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        self.assertEqual(process.wait(PATIENCE), 0)
        self.assertEqual(process.stdout.read(), b"")
        process.stdout.close()
        text = shown.decode("utf-8", "replace")
        final = text.rstrip("\r\n").split("\r")[-1].replace("\x1b[K", "")
        # The drive's letter and, beside it, the host folder it stands for.
        self.assertRegex(final, r"^quick scan E: /\S.*  \d+ files checked, [\d.]+ KiB  found 1, deleted 1  .*/s  done in 0:\d\d$")
        self.assertTrue(text.endswith("\n"))

    def test_a_pipe_never_gets_the_line(self):
        result = subprocess.run([self.program, "/s", "/f"], env=self.env, cwd=self.temp.name,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=PATIENCE)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"")


def enter_private_mounts():
    """Runs this script again in a mount namespace of its own, where it may bind-mount; when
    none can be made, the scenarios that need one are skipped."""
    if in_private_mounts() or os.environ.get(PRIVATE_MOUNTS) == "0":
        return
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True)
    env = dict(os.environ)
    if probe.returncode != 0:
        os.environ[PRIVATE_MOUNTS] = "0"
        return
    env[PRIVATE_MOUNTS] = "1"
    os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv], env)


if __name__ == "__main__":
    enter_private_mounts()
    drive_fixtures.main(__doc__, "station_e2e")
