#!/usr/bin/env python3
"""The Debian package that scripts/package-deb builds: lintian finds no error in it; it holds the
program, its window module, the boot-time cleaner, the manual page, the desktop entry and icons, the systemd units,
the udev rule of the write-protection switch and the copyright file, all owned by root, and names
the libraries the program needs; installed with dpkg into a throwaway root, its program cleans a
drive and its manual page renders with every switch and variable the README names, and it finds
its window module.

Usage: package_e2e.py PACKAGE.deb [--xml FILE] [unittest arguments]"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import test_file_bytes  # noqa: E402

PACKAGE = None
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
READ_ONLY_RULE = drive_fixtures.READ_ONLY_RULE
PATIENCE = 300

EXPECTED_FILES = [
    "./usr/bin/noxwatch",
    "./usr/bin/noxwatch-bootclean",
    "./usr/lib/noxwatch/noxwatch-window.so",
    "./usr/share/man/man1/noxwatch.1.gz",
    "./usr/share/man/man8/noxwatch-bootclean.8.gz",
    "./usr/share/applications/noxwatch.desktop",
    *[f"./usr/share/icons/hicolor/{s}x{s}/apps/noxwatch.png" for s in (16, 32, 48, 64, 128, 256)],
    "./usr/lib/systemd/user/noxwatch.service",
    "./usr/lib/systemd/system/noxwatch.service",
    "./usr/lib/noxwatch/80-noxwatch-read-only.rules",
    "./usr/share/doc/noxwatch/copyright",
    "./usr/share/doc/noxwatch/changelog.gz",
]


def run(arguments, **kwargs):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=PATIENCE, **kwargs)


class PackageContentsTest(unittest.TestCase):
    def test_lintian_finds_no_error(self):
        result = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", PACKAGE])
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_it_holds_every_part_owned_by_root(self):
        listing = run(["dpkg-deb", "--contents", PACKAGE], check=True).stdout.splitlines()
        entries = {line.split()[-1]: line.split() for line in listing}
        for path in EXPECTED_FILES:
            with self.subTest(path=path):
                self.assertIn(path, entries)
                mode, owner = entries[path][0], entries[path][1]
                self.assertEqual(owner, "root/root")
                self.assertEqual(mode, "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--")

    def test_its_control_names_version_architecture_and_libraries(self):
        fields = dict(re.findall(r"^(\S+): (.*)$", run(["dpkg-deb", "--field", PACKAGE], check=True).stdout, re.M))
        architecture = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
        self.assertEqual(os.path.basename(PACKAGE), f"noxwatch_{fields['Version']}_{architecture}.deb")
        self.assertEqual((fields["Package"], fields["Architecture"]), ("noxwatch", architecture))
        # The window module's libraries among the program's.
        for library in ("libc6", "libglib2.0-0", "libsqlite3-0", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertIn(library, fields["Depends"])


class InstalledPackageTest(unittest.TestCase):
    """The package installed by dpkg into a root of its own; its libraries are the machine's."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.temp.name, "root")
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
            os.makedirs(os.path.join(cls.root, folder))
        open(os.path.join(cls.root, "var/lib/dpkg/status"), "w").close()
        # Its dependencies are the machine's, not the throwaway root's.
        run(["dpkg", f"--root={cls.root}", "--force-depends", "--install", PACKAGE], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_dpkg_knows_every_installed_file(self):
        listed = run(["dpkg", f"--root={self.root}", "--listfiles", "noxwatch"], check=True).stdout.splitlines()
        for path in EXPECTED_FILES:
            self.assertIn(path[1:], listed)
            self.assertTrue(os.path.isfile(self.root + path[1:]), path)
        result = run(["desktop-file-validate", os.path.join(self.root, "usr/share/applications/noxwatch.desktop")])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The rule as the program installs it; udev's own folders get nothing until the switch is used.
        with open(os.path.join(self.root, "usr/lib/noxwatch/80-noxwatch-read-only.rules"), "rb") as shipped, \
                open(READ_ONLY_RULE, "rb") as source:
            self.assertEqual(shipped.read(), source.read())
        self.assertFalse([path for path in listed if "/udev/" in path], listed)

    def program_environment(self, work, stick):
        """The installed program's settings, all in `work`, with `stick` as drive E:."""
        env = {k: v for k, v in os.environ.items() if not k.startswith("NOXWATCH_")
               and k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env.update({"XDG_STATE_HOME": os.path.join(work, "state"), "XDG_RUNTIME_DIR": runtime,
                    "NOXWATCH_REGISTRY": os.path.join(work, "registry.sqlite3"),
                    "NOXWATCH_UNIT_FOLDER": os.path.join(work, "units"), "NOXWATCH_ANSWERS": "no",
                    "NOXWATCH_UDEV_RULES_FOLDER": os.path.join(work, "udev_rules"),
                    "NOXWATCH_DRIVES": f"E=removable:{stick}", "LC_ALL": "C.UTF-8"})
        return env

    def test_the_installed_program_cleans_a_drive(self):
        work = tempfile.mkdtemp(dir=self.temp.name)
        stick = os.path.join(work, "stick")
        os.makedirs(stick)
        with open(os.path.join(stick, "sample.txt"), "wb") as out:
            out.write(test_file_bytes())
        report = os.path.join(work, "report.json")
        env = self.program_environment(work, stick)
        program = os.path.join(self.root, "usr/bin/noxwatch")
        # Stripped of its symbols, it keeps the build text that the version check reads.
        self.assertIn(".noxwatch_build", run(["objdump", "-h", program], check=True).stdout)
        result = run([program, "/s", "/f", "/report", report], env=env, cwd=work, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The test file deleted, the root immunised.
        self.assertEqual(os.listdir(stick), ["autorun.inf"])
        self.assertTrue(os.path.isdir(os.path.join(stick, "autorun.inf")))
        with open(report, encoding="utf-8") as source:
            self.assertIn('"deleted": 1', source.read())

    def test_the_installed_program_loads_its_window_module(self):
        # Stripped, the program still exports what the module binds to: the module loads from
        # the library folder, and only the display, which no X server answers, is missing.
        work = tempfile.mkdtemp(dir=self.temp.name)
        stick = os.path.join(work, "stick")
        os.makedirs(stick)
        number = 4000
        while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            number += 1
        env = dict(self.program_environment(work, stick), DISPLAY=f":{number}")
        result = run([os.path.join(self.root, "usr/bin/noxwatch")], env=env, cwd=work, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 4, result.stderr)
        self.assertIn("the window needs a display", result.stderr)
        self.assertNotIn("cannot be shown", result.stderr)

    @unittest.skipUnless(shutil.which("man"), "no man")
    def render(self, page):
        result = run(["man", "-l", os.path.join(self.root, page)],
                     env={**os.environ, "MANWIDTH": "100", "MANPAGER": "cat", "LC_ALL": "C.UTF-8"})
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return result.stdout

    def test_the_manual_pages_render_and_name_every_switch_and_variable(self):
        self.assertRegex(self.render("usr/share/man/man8/noxwatch-bootclean.8.gz"), r"^NOXWATCH-BOOTCLEAN\(8\)")
        text = self.render("usr/share/man/man1/noxwatch.1.gz")
        self.assertRegex(text, r"^NOXWATCH\(1\)")
        with open(README, encoding="utf-8") as source:
            readme = source.read()
        switches = set(re.findall(r"`(/[a-z]+)[` ]", readme))
        variables = set(re.findall(r"`(NOXWATCH_[A-Z_]+)`", readme))
        self.assertTrue({"/s", "/watch", "/report"} <= switches and "NOXWATCH_DRIVES" in variables)
        for name in sorted(switches | variables):
            with self.subTest(name=name):
                self.assertRegex(text, r"(?m)^\s+" + re.escape(name) + r"\b")


def main():
    global PACKAGE
    arguments, xml = drive_fixtures.split_xml_option(sys.argv[1:])
    if not arguments or not arguments[0].endswith(".deb"):
        sys.exit(__doc__)
    PACKAGE = os.path.abspath(arguments[0])
    program = unittest.main(argv=[sys.argv[0], *arguments[1:]], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=drive_fixtures.XmlResult, verbosity=2))
    if xml:
        drive_fixtures.write_xml(program.result, xml, "package_e2e")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
