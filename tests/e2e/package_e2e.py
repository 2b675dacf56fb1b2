#!/usr/bin/env python3
"""The two Debian packages that scripts/package-deb builds: lintian finds no error or warning in
them; the headless one, noxwatch, holds the program, the boot-time cleaner, the manual pages,
the systemd units, the udev rule of the write-protection switch, the bash completion and the
copyright file and names no window library; the window one, noxwatch-window, holds the window module, the
desktop entry and icons and depends on this very build of noxwatch; every file is owned by
root. Installed with dpkg into a throwaway root, the program cleans a drive and its manual page
renders with every switch and variable the README names; without the window package it says the
window cannot be shown and goes on as without a display, with it it finds its window module; a
root run keeps its backups (not executable) in /var/lib/noxwatch and writes nothing under /usr;
both packages remove and purge cleanly, and only a purge takes /var/lib/noxwatch.

Usage: package_e2e.py NOXWATCH.deb NOXWATCH-WINDOW.deb [--xml FILE] [unittest arguments]"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import test_file_bytes  # noqa: E402

PACKAGE = None
WINDOW_PACKAGE = None
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
READ_ONLY_RULE = drive_fixtures.READ_ONLY_RULE
PATIENCE = 300

HEADLESS_FILES = [
    "./usr/bin/noxwatch",
    "./usr/bin/noxwatch-bootclean",
    "./usr/share/man/man1/noxwatch.1.gz",
    "./usr/share/man/man8/noxwatch-bootclean.8.gz",
    "./usr/lib/systemd/user/noxwatch.service",
    "./usr/lib/systemd/system/noxwatch.service",
    "./usr/lib/noxwatch/80-noxwatch-read-only.rules",
    "./usr/share/bash-completion/completions/noxwatch",
    "./usr/share/lintian/overrides/noxwatch",
    "./usr/share/doc/noxwatch/copyright",
    "./usr/share/doc/noxwatch/changelog.gz",
]
WINDOW_FILES = [
    "./usr/lib/noxwatch/noxwatch-window.so",
    "./usr/share/applications/noxwatch.desktop",
    *[f"./usr/share/icons/hicolor/{s}x{s}/apps/noxwatch.png" for s in (16, 32, 48, 64, 128, 256)],
    "./usr/share/lintian/overrides/noxwatch-window",
    "./usr/share/doc/noxwatch-window/copyright",
    "./usr/share/doc/noxwatch-window/changelog.gz",
]
# What a program without a window needs none of.
WINDOW_LIBRARIES = ("libgtk", "libgdk", "libwebkit", "libjavascriptcoregtk", "libcairo", "libpango")
# dpkg's flags for a throwaway root: its dependencies are the machine's, and its maintainer
# scripts run here with DPKG_ROOT naming the root (it has no shell to chroot into).
DPKG_ROOT_OPTIONS = ["--force-depends", "--force-script-chrootless"]


def run(arguments, **kwargs):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=PATIENCE, **kwargs)


def listing_of(package):
    """Each path in the package with its `ls -l` fields."""
    listing = run(["dpkg-deb", "--contents", package], check=True).stdout.splitlines()
    return {line.split()[-1]: line.split() for line in listing}


def fields_of(package):
    return dict(re.findall(r"^(\S+): (.*)$", run(["dpkg-deb", "--field", package], check=True).stdout, re.M))


def new_dpkg_root(folder):
    """An empty root with the database dpkg needs."""
    root = os.path.join(folder, "root")
    for sub in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
        os.makedirs(os.path.join(root, sub))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    return root


def dpkg(root, *arguments):
    return run(["dpkg", f"--root={root}", *DPKG_ROOT_OPTIONS, *arguments], check=True)


def files_under(folder):
    """Every file and folder below `folder`, relative to it, sorted."""
    return sorted(os.path.relpath(os.path.join(place, name), folder)
                  for place, folders, names in os.walk(folder) for name in names + folders)


def program_environment(work, stick):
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


def free_display():
    """A display name that no X server answers to."""
    number = 4000
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


def stick_in(folder):
    """A work folder in `folder`, and an empty stick folder in it."""
    work = tempfile.mkdtemp(dir=folder)
    stick = os.path.join(work, "stick")
    os.makedirs(stick)
    return work, stick


class PackageContentsTest(unittest.TestCase):
    def test_lintian_finds_no_error_nor_warning(self):
        for package in (PACKAGE, WINDOW_PACKAGE):
            with self.subTest(package=os.path.basename(package)):
                result = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", package])
                errors = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
                self.assertEqual(errors, [], result.stdout)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_holds_its_parts_owned_by_root(self):
        for package, files, others in ((PACKAGE, HEADLESS_FILES, WINDOW_FILES),
                                       (WINDOW_PACKAGE, WINDOW_FILES, HEADLESS_FILES)):
            entries = listing_of(package)
            for path in files:
                with self.subTest(path=path):
                    self.assertIn(path, entries)
                    mode, owner = entries[path][0], entries[path][1]
                    self.assertEqual(owner, "root/root")
                    self.assertEqual(mode, "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--")
            # Not a file of the other package's: dpkg would refuse to install both.
            self.assertFalse(set(others) & set(entries), os.path.basename(package))

    def test_their_controls_name_version_architecture_and_libraries(self):
        fields = fields_of(PACKAGE)
        window = fields_of(WINDOW_PACKAGE)
        architecture = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
        version = fields["Version"]
        self.assertEqual(os.path.basename(PACKAGE), f"noxwatch_{version}_{architecture}.deb")
        self.assertEqual(os.path.basename(WINDOW_PACKAGE), f"noxwatch-window_{version}_{architecture}.deb")
        self.assertEqual((fields["Package"], fields["Architecture"]), ("noxwatch", architecture))
        self.assertEqual((window["Package"], window["Architecture"], window["Version"]),
                         ("noxwatch-window", architecture, version))
        for library in ("libc6", "libglib2.0-0", "libsqlite3-0"):
            self.assertIn(library, fields["Depends"])
        for library in WINDOW_LIBRARIES:
            self.assertNotIn(library, fields["Depends"])
        depends = [d.strip() for d in window["Depends"].split(",")]
        self.assertIn(f"noxwatch (= {version})", depends)
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertIn(library, window["Depends"])

    def test_the_program_itself_links_no_window_library(self):
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "--extract", PACKAGE, folder], check=True)
            for program in ("usr/bin/noxwatch", "usr/bin/noxwatch-bootclean"):
                needed = re.findall(r"^\s*NEEDED\s+(\S+)$",
                                    run(["objdump", "-p", os.path.join(folder, program)], check=True).stdout, re.M)
                self.assertIn("libc.so.6", needed)
                self.assertFalse([n for n in needed if n.startswith(WINDOW_LIBRARIES)], (program, needed))


class InstalledPackageTest(unittest.TestCase):
    """Both packages installed by dpkg into a root of their own; their libraries are the machine's."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = new_dpkg_root(cls.temp.name)
        dpkg(cls.root, "--install", PACKAGE, WINDOW_PACKAGE)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_dpkg_knows_every_installed_file(self):
        listed = []
        for name, files in (("noxwatch", HEADLESS_FILES), ("noxwatch-window", WINDOW_FILES)):
            listed += run(["dpkg", f"--root={self.root}", "--listfiles", name], check=True).stdout.splitlines()
            for path in files:
                self.assertIn(path[1:], listed)
                self.assertTrue(os.path.isfile(self.root + path[1:]), path)
        result = run(["desktop-file-validate", os.path.join(self.root, "usr/share/applications/noxwatch.desktop")])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The rule as the program installs it; udev's own folders get nothing until the switch is used.
        with open(os.path.join(self.root, "usr/lib/noxwatch/80-noxwatch-read-only.rules"), "rb") as shipped, \
                open(READ_ONLY_RULE, "rb") as source:
            self.assertEqual(shipped.read(), source.read())
        self.assertFalse([path for path in listed if "/udev/" in path], listed)

    def test_the_installed_program_cleans_a_drive(self):
        work = tempfile.mkdtemp(dir=self.temp.name)
        stick = os.path.join(work, "stick")
        os.makedirs(stick)
        with open(os.path.join(stick, "sample.txt"), "wb") as out:
            out.write(test_file_bytes())
        report = os.path.join(work, "report.json")
        env = program_environment(work, stick)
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
        work, stick = stick_in(self.temp.name)
        env = dict(program_environment(work, stick), DISPLAY=free_display())
        result = run([os.path.join(self.root, "usr/bin/noxwatch")], env=env, cwd=work, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 4, result.stderr)
        self.assertIn("the window needs a display", result.stderr)
        self.assertNotIn("cannot be shown", result.stderr)

    def test_the_bash_completion_offers_commands_options_and_paths(self):
        completion = os.path.join(self.root, "usr/share/bash-completion/completions/noxwatch")
        work = tempfile.mkdtemp(dir=self.temp.name)
        for folder in ("stick", "spare", "--odd", "my stick"):
            os.makedirs(os.path.join(work, folder))
        for name in ("notes.txt", "report.json"):
            open(os.path.join(work, name), "w").close()
        commands = ["help", "restore", "scan", "status", "unimmunise", "watch"]
        cases = [
            (["noxwatch", ""], commands + ["--help", "--version"]),
            (["noxwatch", "re"], ["restore"]),
            (["noxwatch", "help", ""], commands),
            (["noxwatch", "scan", "--"],
             ["--dry-run", "--full", "--help", "--json", "--no-immunise", "--quiet", "--threads"]),
            (["noxwatch", "scan", "--d"], ["--dry-run"]),
            (["noxwatch", "restore", "--"], ["--all", "--help", "--json", "--to"]),
            (["noxwatch", "status", "--"], ["--help", "--json"]),
            (["noxwatch", "watch", "--"], ["--help"]),
            # PATHs are folders; after "--" a word that starts with a dash is one too.
            (["noxwatch", "scan", "s"], ["spare", "stick"]),
            (["noxwatch", "unimmunise", "--json", "report.json", ""], ["--odd", "my stick", "spare", "stick"]),
            (["noxwatch", "status", "my"], ["my stick"]),
            (["noxwatch", "scan", "--", "--"], ["--odd"]),
            (["noxwatch", "scan", "--json", "re"], ["report.json"]),
            (["noxwatch", "scan", "--json", "report.json", "--th"], ["--threads"]),
            (["noxwatch", "scan", "--threads", ""], ["1", "2", "3", "4"]),
            (["noxwatch", "restore", "--to", ""], ["--odd", "my stick", "spare", "stick"]),
            (["noxwatch", "restore", ""], []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                script = ('source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _noxwatch; '
                          'printf "%s\\n" "${COMPREPLY[@]}"')
                result = run(["bash", "--norc", "--noprofile", "-c", script, completion, *words], cwd=work, check=True)
                self.assertEqual(sorted(line for line in result.stdout.splitlines() if line), sorted(expected))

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
        # The switches' table and the switches with an argument; not the folders it names.
        switches = set(re.findall(r"(?m)^\| `(/[a-z]+)[` ]", readme)) | set(re.findall(r"`(/[a-z]+) <", readme))
        variables = set(re.findall(r"`(NOXWATCH_[A-Z_]+)`", readme))
        self.assertTrue({"/s", "/watch", "/report"} <= switches and "NOXWATCH_DRIVES" in variables)
        for name in sorted(switches | variables):
            with self.subTest(name=name):
                self.assertRegex(text, r"(?m)^\s+" + re.escape(name) + r"\b")


@unittest.skipUnless(os.geteuid() == 0, "a root run, and dpkg installing as root, need root")
class PackageLifeTest(unittest.TestCase):
    """The packages through install, runs, remove and purge, each in a root of its own."""

    def setUp(self):
        temp = tempfile.TemporaryDirectory()
        self.addCleanup(temp.cleanup)
        self.folder = temp.name
        self.root = new_dpkg_root(self.folder)
        self.program = os.path.join(self.root, "usr/bin/noxwatch")

    def outside_dpkg(self):
        return [p for p in files_under(self.root) if p != "var/lib/dpkg" and not p.startswith("var/lib/dpkg/")]

    def test_without_the_window_package_the_program_goes_on_as_without_a_display(self):
        dpkg(self.root, "--install", PACKAGE)
        work, stick = stick_in(self.folder)
        env = dict(program_environment(work, stick), DISPLAY=free_display())
        result = run([self.program], env=env, cwd=work, stdin=subprocess.DEVNULL)
        self.assertIn("the window cannot be shown", result.stderr)
        self.assertIn("the window needs a display", result.stderr)
        self.assertEqual(result.returncode, 4, result.stderr)

    def test_a_root_run_keeps_its_state_in_var_lib_until_the_purge(self):
        dpkg(self.root, "--install", PACKAGE, WINDOW_PACKAGE)
        installed = files_under(os.path.join(self.root, "usr"))
        work, stick = stick_in(self.folder)
        worm = os.path.join(stick, "sample.exe")
        with open(worm, "wb") as out:
            out.write(test_file_bytes())
        os.chmod(worm, 0o755)
        env = program_environment(work, stick)
        del env["XDG_STATE_HOME"]
        # The root's /usr/bin and /var/lib stand for the machine's, in a mount namespace of the
        # run's own: the program runs as /usr/bin/noxwatch, and the machine's folders are never
        # touched.
        script = 'mount --bind "$0/var/lib" /var/lib && mount --bind "$0/usr/bin" /usr/bin && exec /usr/bin/noxwatch "$@"'
        result = run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, self.root, "/s", "/f"],
                     env=env, cwd=work, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(worm))
        state = os.path.join(self.root, "var/lib/noxwatch")
        self.assertTrue(os.path.isfile(os.path.join(state, "Cleaner.log")), files_under(self.root))
        backups = files_under(os.path.join(state, "BackFiles"))
        copies = [name for name in backups if not name.endswith(".json")]
        self.assertEqual(len(copies), 1, backups)
        self.assertTrue(copies[0].startswith("sample.exe_"), copies)
        for name in backups:
            self.assertEqual(stat.S_IMODE(os.lstat(os.path.join(state, "BackFiles", name)).st_mode) & 0o111, 0, name)
        self.assertEqual(files_under(os.path.join(self.root, "usr")), installed)

        dpkg(self.root, "--remove", "noxwatch-window", "noxwatch")
        kept = self.outside_dpkg()
        self.assertIn("var/lib/noxwatch/Cleaner.log", kept)
        self.assertEqual([p for p in kept if not p.startswith("var/lib/noxwatch")], ["var", "var/lib"])
        dpkg(self.root, "--purge", "noxwatch-window", "noxwatch")
        self.assertEqual(self.outside_dpkg(), ["var", "var/lib"])
        listed = run(["dpkg-query", f"--root={self.root}", "--show", "--showformat", "${Package}\\n"])
        self.assertEqual(listed.stdout, "")


def main():
    global PACKAGE, WINDOW_PACKAGE
    arguments, xml = drive_fixtures.split_xml_option(sys.argv[1:])
    if len(arguments) < 2 or not all(a.endswith(".deb") for a in arguments[:2]):
        sys.exit(__doc__)
    PACKAGE, WINDOW_PACKAGE = (os.path.abspath(a) for a in arguments[:2])
    program = unittest.main(argv=[sys.argv[0], *arguments[2:]], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=drive_fixtures.XmlResult, verbosity=2))
    if xml:
        drive_fixtures.write_xml(program.result, xml, "package_e2e")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
