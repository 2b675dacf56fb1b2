#!/usr/bin/env python3
"""End-to-end runs of the subcommands ("noxwatch scan PATH...", "restore", "status",
"unimmunise", "watch", "--help", "--version") through the program itself, without a display:
each exit code (a clean stick, an infected one, a threat that stays, a missing path, an
unusable report, a second instance), the lines printed for each finding and the summary, and
the report's fields, against fixture sticks built here. Natively a PATH is any folder; under
wine64 it is the removable drive E: that the fixture folder is mapped to.

Usage: cli_e2e.py PROGRAM native|wine [--xml REPORT.xml] [unittest arguments...]
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_fixtures  # noqa: E402
from drive_fixtures import (  # noqa: E402
    HIDDEN, IMMUNISATION_MARKER, KIND_AUTORUN, KIND_COMPANION, KIND_CRC, SYSTEM, Drive, catalogue, pe_image,
    test_file_bytes)

EXIT_NOTHING_FOUND = 0
EXIT_DEALT_WITH = 1
EXIT_ERROR = 2
EXIT_LEFT = 3
MIB = 1 << 20
ISO_TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")


def native():
    return drive_fixtures.MODE == "native"


class Cli:
    """The program copied into a folder of its own (where its log and backups go), run with a
    subcommand line; natively with its own state and runtime folders, under wine64 with the
    stick folder as the removable drive E:."""

    def __init__(self, work, stick=None):
        self.work = work
        self.folder = os.path.join(work, "program")
        os.makedirs(self.folder, exist_ok=True)
        self.program = os.path.join(self.folder, os.path.basename(drive_fixtures.PROGRAM))
        shutil.copy2(drive_fixtures.PROGRAM, self.program)
        self.stick = stick
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("NOXWATCH_", "NOX_WINE_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if native():
            self.env["XDG_RUNTIME_DIR"] = os.path.join(work, "xdg_runtime_dir")
            self.env["XDG_STATE_HOME"] = os.path.join(work, "xdg_state_home")
            for folder in (self.env["XDG_RUNTIME_DIR"], self.env["XDG_STATE_HOME"]):
                os.makedirs(folder, mode=0o700, exist_ok=True)
            self.env["NOXWATCH_REGISTRY"] = os.path.join(work, "registry.sqlite3")
            self.env["NOXWATCH_UNIT_FOLDER"] = os.path.join(work, "units")
            self.env["LC_ALL"] = "C.UTF-8"
        else:
            if stick:
                self.env["NOX_WINE_DRIVE_E"] = stick
            self.env["NOX_WINE_HIDE_HOST_ROOT"] = "1"
            self.env["NOX_WINE_DRIVES"] = f"P=hd:{self.folder}"
            self.env["LANG"] = self.env["LC_ALL"] = drive_fixtures.WINE_LOCALE
            # The Chinese locale is there for the log's code page; the terminal's texts these
            # tests read are the English ones, as natively.
            self.env["NOXWATCH_LANG"] = "en"

    def path(self):
        """The stick as a PATH on the command line."""
        return self.stick if native() else "E:"

    def report_argument(self, host_path):
        if native():
            return host_path
        return "P:\\" + os.path.relpath(host_path, self.folder).replace("/", "\\")

    def command(self, *arguments):
        if native():
            return [self.program, *arguments]
        return [drive_fixtures.RUN_UNDER_WINE, self.program, *arguments]

    def run(self, *arguments, encoding=None):
        result = subprocess.run(self.command(*arguments), env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, encoding=encoding, errors="replace",
                                timeout=300 if native() else 600)
        # What the Wine runner says of its prefix is not the program's.
        result.stderr = "".join(line for line in result.stderr.splitlines(keepends=True)
                                if not line.startswith("run-under-wine:"))
        return result


def formatted(pattern, *values):
    """A catalogue text with its {1}, {2}... replaced, as the program fills them in."""
    return re.sub(r"\{([1-9])\}", lambda slot: values[int(slot.group(1)) - 1], pattern)


HAN = re.compile("[\u3000-\u9fff\uff00-\uffef]")


def infected_stick(root, hidden_folder=False):
    stick = Drive(root)
    stick.file("worm.exe", test_file_bytes())
    stick.file("autorun.inf", b"[autorun]\r\nopen=worm.exe\r\n")
    stick.file("notes.txt", b"my own notes" * 200)
    if hidden_folder:
        stick.folder("Photos", HIDDEN | SYSTEM)
        stick.file("Photos/holiday.jpg", b"photo" * 400)
    return stick


class Group(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="noxwatch-cli.")
        cls.work = cls.temp.name

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def fresh(self, name):
        """A work folder of its own for one case."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        return folder


class HelpAndVersion(Group):
    """Every subcommand's usage and the version answer without a display, exit 0, on stdout."""

    def test_every_help_and_the_version_answer_without_a_display(self):
        cli = Cli(self.fresh("help"))
        cases = [(("--help",), "Usage: noxwatch COMMAND"), (("-h",), "Usage: noxwatch COMMAND"),
                 (("/?",), "Usage: noxwatch COMMAND"), (("help",), "Usage: noxwatch COMMAND"),
                 (("help", "scan"), "Usage: noxwatch scan"), (("scan", "--help"), "Usage: noxwatch scan"),
                 (("restore", "--help"), "Usage: noxwatch restore"), (("status", "-h"), "Usage: noxwatch status"),
                 (("unimmunise", "--help"), "Usage: noxwatch unimmunise"), (("watch", "--help"), "Usage: noxwatch watch")]
        for arguments, first in cases:
            with self.subTest(arguments=arguments):
                result = cli.run(*arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(first), result.stdout)
                self.assertEqual(result.stderr, "")

    # NOXWATCH_LANG=zh prints the Chinese catalogue's texts, =en the English ones and no Chinese.
    # Under wine the Chinese texts reach the terminal only through a Chinese code page.
    def test_the_usage_is_in_the_users_language(self):
        cli = Cli(self.fresh("languages"))
        cases = [(("--help",), "help.program"), (("help", "scan"), "help.scan"), (("restore", "--help"), "help.restore"),
                 (("status", "-h"), "help.status"), (("unimmunise", "--help"), "help.unimmunise"),
                 (("watch", "--help"), "help.watch")]
        chinese_shown = native() or drive_fixtures.WINE_LOCALE == "zh_CN.GBK"
        for language in ("zh", "en") if chinese_shown else ("en",):
            texts = catalogue(language)
            cli.env["NOXWATCH_LANG"] = language
            for arguments, key in cases:
                with self.subTest(language=language, arguments=arguments):
                    result = cli.run(*arguments, encoding=drive_fixtures.log_encoding())
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout.replace("\r\n", "\n"), texts[key])
                    self.assertEqual(HAN.search(result.stdout) is not None, language == "zh", result.stdout)

    # The window's message without a display and a dry run's listing, in each language.
    def test_the_display_message_and_the_dry_run_listing_follow_the_language(self):
        if not native():
            self.skipTest("under wine the program always has a display")
        cli = Cli(self.fresh("languages-window"))
        for language in ("zh", "en"):
            texts = catalogue(language)
            cli.env["NOXWATCH_LANG"] = language
            with self.subTest(language=language):
                window = cli.run()
                self.assertEqual(window.returncode, 4, window.stderr)
                self.assertEqual(window.stderr, texts["window.needs_display"] + "\n")
                dry = cli.run("/dryrun", "/usb")
                self.assertEqual(dry.returncode, 0, dry.stderr)
                self.assertEqual(dry.stdout.splitlines()[0], formatted(texts["dryrun.header"], "0"))
                self.assertEqual(dry.stdout.splitlines()[-1], formatted(texts["dryrun.counts"], *"000000"))
                self.assertEqual(HAN.search(window.stderr + dry.stdout) is not None, language == "zh")

    def test_the_version_names_build_platform_and_signature_set(self):
        result = Cli(self.fresh("version")).run("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        platform = "linux-x86_64" if native() else "windows-x86_64"
        self.assertRegex(result.stdout, rf"^noxwatch build \d+ \({platform}\)\nsignature set: \d+ CRC-32 values")

    def test_unusable_lines_are_errors(self):
        cli = Cli(self.fresh("usage"))
        for arguments in (("--bogus",), ("scan",), ("scan", "--threads", "0", "x"), ("scan", "--json"),
                          ("restore", "--all", "x"), ("watch", "x"), ("unimmunise",), ("help", "nothing"),
                          ("scan", "--full=yes", "x")):
            with self.subTest(arguments=arguments):
                result = cli.run(*arguments)
                self.assertEqual(result.returncode, EXIT_ERROR, result.stdout)
                self.assertIn("noxwatch --help", result.stderr)


class ExitCodes(Group):
    """The scan's exit codes over a table of sticks; a missing path, a report that cannot be
    written, and a second instance are errors."""

    def scan(self, name, build, *options):
        work = self.fresh(name)
        stick = Drive(os.path.join(work, "stick"))
        build(stick)
        cli = Cli(work, stick.root)
        return cli, stick, cli.run("scan", *options, cli.path())

    def test_each_outcome_has_its_code(self):
        def clean(stick):
            stick.file("notes.txt", b"my own notes" * 200)

        def infected(stick):
            infected_stick(stick.root)

        def huge(stick):
            # A program dressed as the hidden folder beside it, far larger than any worm: found
            # by its form alone, it stays for the user to judge.
            stick.folder("Photos", HIDDEN | SYSTEM)
            stick.file("Photos/holiday.jpg", b"photo" * 400)
            path = stick.file("Photos.exe", pe_image(((".data", b"Photos" * 300),)))
            with open(path, "r+b") as out:
                out.truncate(80 * MIB)

        for name, build, code in (("clean", clean, EXIT_NOTHING_FOUND), ("infected", infected, EXIT_DEALT_WITH),
                                  ("huge", huge, EXIT_LEFT)):
            with self.subTest(stick=name):
                cli, stick, result = self.scan(name, build)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                if code == EXIT_NOTHING_FOUND:
                    # Nothing logged: no empty log is left beside the program.
                    self.assertTrue(result.stdout.endswith("; log (nothing logged)\n"), result.stdout)
                    self.assertFalse(os.path.exists(os.path.join(cli.folder, "Cleaner.log")))

    def test_a_dry_run_leaves_its_threats_in_place(self):
        cli, stick, result = self.scan("dry", lambda stick: infected_stick(stick.root), "--dry-run")
        self.assertEqual(result.returncode, EXIT_LEFT, result.stdout + result.stderr)
        self.assertTrue(os.path.isfile(stick.path("worm.exe")))
        self.assertIn(" -> would delete", result.stdout)

    def test_a_missing_path_is_an_error_and_nothing_is_scanned(self):
        work = self.fresh("missing")
        cli = Cli(work, os.path.join(work, "stick"))
        missing = os.path.join(work, "STICK-mistyped") if native() else "Q:"
        result = cli.run("scan", missing)
        self.assertEqual(result.returncode, EXIT_ERROR)
        self.assertIn("nothing was scanned", result.stderr)
        self.assertEqual(result.stdout, "")

    def test_a_report_that_cannot_be_written_is_an_error(self):
        work = self.fresh("report")
        stick = Drive(os.path.join(work, "stick"))
        stick.file("notes.txt", b"my own notes" * 200)
        cli = Cli(work, stick.root)
        # A folder stands where the report's file would go: the rename over it fails.
        in_the_way = os.path.join(cli.folder, "r.json")
        os.makedirs(in_the_way)
        result = cli.run("scan", "--json", cli.report_argument(in_the_way), cli.path())
        self.assertEqual(result.returncode, EXIT_ERROR, result.stdout + result.stderr)
        self.assertIn("report could not be written", result.stderr)

    def test_a_second_instance_beside_a_watching_one_is_an_error(self):
        if not native():
            self.skipTest("the watching program runs on Linux only")
        work = self.fresh("second")
        stick = Drive(os.path.join(work, "stick"))
        stick.file("notes.txt", b"my own notes" * 200)
        cli = Cli(work, stick.root)
        watch = subprocess.Popen(cli.command("watch"), env=cli.env, cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # The watching program says so once it holds the single instance.
            self.assertIn("watching for removable drives", watch.stderr.readline())
            for arguments in (("scan", stick.root), ("watch",)):
                with self.subTest(arguments=arguments):
                    result = cli.run(*arguments)
                    self.assertEqual(result.returncode, EXIT_ERROR, result.stdout + result.stderr)
                    self.assertIn("another instance is running", result.stderr)
        finally:
            watch.send_signal(signal.SIGTERM)
            out, _ = watch.communicate(timeout=60)
        self.assertEqual(watch.returncode, 0)
        self.assertTrue(os.path.isfile(stick.path("notes.txt")))


class FindingsAndReport(Group):
    """One real scan of an infected stick into a pipe: a line per finding with the path as the
    user knows it, a summary naming the drive's folder, the backups and the log, and the report
    with its new fields; "--quiet" prints the findings only."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.stick = infected_stick(os.path.join(cls.work, "stick"), hidden_folder=True)
        cls.cli = Cli(cls.work, cls.stick.root)
        cls.report_path = os.path.join(cls.cli.folder, "r.json")
        cls.result = cls.cli.run("scan", "--json", cls.cli.report_argument(cls.report_path), "--", cls.cli.path())
        with open(cls.report_path, encoding="utf-8") as source:
            cls.report = json.load(source)

    def shown(self, name):
        return os.path.join(self.stick.root, name) if native() else "E:\\" + name

    def test_one_line_per_finding_then_the_summary(self):
        self.assertEqual(self.result.returncode, EXIT_DEALT_WITH, self.result.stderr)
        lines = self.result.stdout.splitlines()
        self.assertEqual(len(lines), 5, self.result.stdout)
        self.assertEqual(lines[0], f"{self.shown('autorun.inf')}: autorun file or what it starts (autorun) -> deleted")
        backups = os.path.join(self.cli.folder, "BackFiles") if native() else "P:\\BackFiles"
        self.assertRegex(lines[1], "^" + re.escape(f"{self.shown('worm.exe')}: signature match (signature) -> "
                                                   f"deleted, backup {backups}") + r".worm\.exe_-?\d+$")
        self.assertEqual(lines[2], f"{self.shown('autorun.inf')}: free autorun.inf -> immunised")
        self.assertEqual(lines[3], f"{self.shown('Photos')}: hidden by a worm -> shown again")
        drive = f"D: {self.stick.root}" if native() else "E: E:\\"
        self.assertIn(f"on {drive}: 2 threats found, 2 deleted, 0 deferred, 0 left in place, 1 immunised, 1 unhidden",
                      lines[4])
        log = os.path.join(self.cli.folder, "Cleaner.log") if native() else "P:\\Cleaner.log"
        self.assertTrue(lines[4].endswith(f"; backups in {backups}; log {log}"), lines[4])
        if native():
            backup = lines[1].rsplit(" ", 1)[1]
            self.assertEqual(os.stat(backup).st_mode & 0o777, 0o600, "a backup is no program")

    def test_the_report_names_time_build_folders_kinds_and_reasons(self):
        self.assertRegex(self.report["time"], ISO_TIME)
        self.assertRegex(self.report["build"], r"^\d+$")
        drive = self.report["drives"][0]
        self.assertEqual((drive["type"], drive["folder"]), (2, self.stick.root if native() else "E:\\"))
        removals = {r["kind_name"]: r for r in self.report["removals"]}
        self.assertEqual(set(removals), {"autorun", "signature"})
        self.assertEqual((removals["signature"]["kind"], removals["signature"]["reason"],
                          removals["signature"]["host_path"]), (KIND_CRC, "signature match", self.shown("worm.exe")))
        self.assertEqual((removals["autorun"]["kind"], removals["autorun"]["reason"]),
                         (KIND_AUTORUN, "autorun file or what it starts"))
        # A real run's unhides and immunisations are listed as a dry run lists them.
        self.assertNotIn("dry_run", self.report)
        self.assertEqual([(a["action"], a["host_path"], a["reason"]) for a in self.report["actions"]],
                         [("immunise", self.shown("autorun.inf"), "free autorun.inf"),
                          ("unhide", self.shown("Photos"), "hidden by a worm")])

    # The same scan in Chinese: each line and the summary are the Chinese catalogue's sentences;
    # the kinds' names, the paths and the report stay as they are in every language.
    def test_a_chinese_run_prints_the_chinese_texts_and_the_report_stays(self):
        if not (native() or drive_fixtures.WINE_LOCALE == "zh_CN.GBK"):
            self.skipTest("Chinese reaches this terminal only through a Chinese code page")
        zh = catalogue("zh")
        work = os.path.join(self.work, "chinese")
        stick = infected_stick(os.path.join(work, "stick"))
        cli = Cli(work, stick.root)
        cli.env["NOXWATCH_LANG"] = "zh"
        report_path = os.path.join(cli.folder, "r.json")
        result = cli.run("scan", "--json", cli.report_argument(report_path), "--", cli.path(),
                         encoding=drive_fixtures.log_encoding())
        self.assertEqual(result.returncode, EXIT_DEALT_WITH, result.stderr)
        lines = result.stdout.splitlines()
        shown = (lambda name: os.path.join(stick.root, name)) if native() else (lambda name: "E:\\" + name)
        self.assertEqual(lines[0], formatted(zh["scan.finding"], shown("autorun.inf"), zh["scan.reason_autorun"], "autorun",
                                             zh["scan.deleted"]))
        backups = os.path.join(cli.folder, "BackFiles") if native() else "P:\\BackFiles"
        self.assertTrue(lines[1].startswith(formatted(zh["scan.finding"], shown("worm.exe"), zh["scan.reason_signature"],
                                                      "signature", formatted(zh["scan.deleted_backup"], backups))),
                        lines[1])
        self.assertEqual(lines[2], formatted(zh["scan.finding_no_kind"], shown("autorun.inf"), zh["scan.plan_free_autorun"],
                                             zh["scan.immunised"]))
        drive = f"D: {stick.root}" if native() else "E: E:\\"
        log = os.path.join(cli.folder, "Cleaner.log") if native() else "P:\\Cleaner.log"
        summary = formatted(zh["scan.summary_places"],
                            formatted(zh["scan.summary"], "FILES", drive, "2", "2", "0", "0", "1", "0"), backups, log)
        self.assertRegex(lines[-1], "^" + re.escape(summary).replace("FILES", r"\d+") + "$")
        with open(report_path, encoding="utf-8") as source:
            report = json.load(source)
        self.assertEqual(sorted((r["kind_name"], r["reason"]) for r in report["removals"]),
                         [("autorun", "autorun file or what it starts"), ("signature", "signature match")])
        dry_stick = infected_stick(os.path.join(work, "dry-stick"))
        dry_cli = Cli(os.path.join(work, "dry"), dry_stick.root)
        dry_cli.env["NOXWATCH_LANG"] = "zh"
        dry = dry_cli.run("scan", "--dry-run", dry_cli.path(), encoding=drive_fixtures.log_encoding())
        self.assertEqual(dry.returncode, EXIT_LEFT, dry.stderr)
        dry_shown = (lambda name: os.path.join(dry_stick.root, name)) if native() else shown
        self.assertIn(formatted(zh["scan.finding"], dry_shown("worm.exe"), zh["scan.reason_signature"], "signature",
                                zh["scan.would_delete"]), dry.stdout.splitlines())
        self.assertTrue(dry.stdout.splitlines()[-1].startswith(formatted(zh["scan.summary_dry_run"], "")), dry.stdout)
        missing = cli.run("scan", os.path.join(work, "nowhere") if native() else "Q:",
                          encoding=drive_fixtures.log_encoding())
        self.assertEqual(missing.returncode, EXIT_ERROR)
        self.assertIsNotNone(HAN.search(missing.stderr), missing.stderr)
        self.assertIsNone(HAN.search(self.result.stdout + self.result.stderr), "Chinese in the English run")

    def test_quiet_prints_the_findings_only(self):
        work = os.path.join(self.work, "quiet")
        stick = infected_stick(os.path.join(work, "stick"))
        cli = Cli(work, stick.root)
        result = cli.run("scan", "--quiet", cli.path())
        self.assertEqual(result.returncode, EXIT_DEALT_WITH, result.stderr)
        self.assertEqual([line.split(": ", 1)[1].split(" -> ")[0] for line in result.stdout.splitlines()],
                         ["autorun file or what it starts (autorun)", "signature match (signature)", "free autorun.inf"])

    def test_no_immunise_leaves_the_root_without_the_folder(self):
        work = os.path.join(self.work, "no-immunise")
        stick = infected_stick(os.path.join(work, "stick"))
        cli = Cli(work, stick.root)
        result = cli.run("scan", "--no-immunise", cli.path())
        self.assertEqual(result.returncode, EXIT_DEALT_WITH, result.stderr)
        self.assertFalse(os.path.exists(stick.path("autorun.inf")))
        self.assertIn(", 0 immunised", result.stdout)


class StateFolder(Group):
    """Where a program that cannot keep its files beside itself keeps them: installed into a
    system folder and run by root, in /var/lib/noxwatch; in a folder it cannot write (a
    read-only mount, which root cannot write either), in the state folder it is given. Each
    run happens in a mount namespace of its own, whose tmpfs mounts over /usr/local/src and
    /var/lib hide the machine's own folders from the run and vanish with it."""

    SCRIPT = r"""
set -e
mount -t tmpfs tmpfs /var/lib
if [ "$CASE" = system ]; then
  mount -t tmpfs tmpfs /usr/local/src
  home=/usr/local/src/noxwatch
  mkdir "$home"
  cp "$PROGRAM" "$home/noxwatch"
else
  home=$READ_ONLY
  mount -t tmpfs tmpfs "$home"
  cp "$PROGRAM" "$home/noxwatch"
  mount -o remount,ro "$home"
fi
set +e
"$home/noxwatch" scan "$STICK" >"$OUT/stdout" 2>"$OUT/stderr"
echo $? >"$OUT/rc"
set -e
ls -A "$home" >"$OUT/beside"
find /var/lib -type f -printf '%P %m\n' | sort >"$OUT/machine"
"""

    def run_case(self, case):
        if not native() or os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and a mount namespace of its own (native)")
        work = self.fresh(case)
        stick = infected_stick(os.path.join(work, "stick"))
        cli = Cli(work, stick.root)
        out = os.path.join(work, "out")
        os.makedirs(out)
        env = dict(cli.env, CASE=case, PROGRAM=cli.program, STICK=stick.root, OUT=out,
                   READ_ONLY=os.path.join(work, "read-only"), HOME=os.path.join(work, "home"))
        os.makedirs(env["READ_ONLY"])
        if case == "system":
            del env["XDG_STATE_HOME"]
        probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here: " + probe.stderr.decode(errors="replace"))
        subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", self.SCRIPT], env=env,
                       check=True, timeout=300)

        def read(name):
            with open(os.path.join(out, name), encoding="utf-8") as source:
                return source.read()
        self.assertEqual(read("rc").strip(), str(EXIT_DEALT_WITH), read("stderr"))
        self.assertEqual(read("beside").split(), ["noxwatch"], "nothing beside the program")
        return cli, read

    def test_root_keeps_the_files_of_a_program_in_a_system_folder_in_var_lib(self):
        cli, read = self.run_case("system")
        files = dict(line.rsplit(" ", 1) for line in read("machine").splitlines())
        backups = [name for name in files if re.fullmatch(r"noxwatch/BackFiles/worm\.exe_-?\d+", name)]
        self.assertEqual(len(backups), 1, files)
        self.assertEqual(files[backups[0]], "600", "a backup is no program")
        self.assertIn("noxwatch/Cleaner.log", files)
        self.assertIn("; backups in /var/lib/noxwatch/BackFiles; log /var/lib/noxwatch/Cleaner.log", read("stdout"))

    def test_a_program_in_a_read_only_folder_keeps_its_files_in_the_state_folder(self):
        cli, read = self.run_case("read-only")
        state = os.path.join(cli.env["XDG_STATE_HOME"], "noxwatch")
        self.assertTrue(os.path.isfile(os.path.join(state, "Cleaner.log")))
        backups = [n for n in os.listdir(os.path.join(state, "BackFiles")) if re.fullmatch(r"worm\.exe_-?\d+", n)]
        self.assertEqual(len(backups), 1)
        self.assertEqual(os.stat(os.path.join(state, "BackFiles", backups[0])).st_mode & 0o777, 0o600)
        self.assertEqual(read("machine"), "", "nothing for the machine when a state folder is named")


class DriveCommands(Group):
    """"status", "unimmunise" and "restore" on a stick that a scan cleaned and immunised."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.stick = infected_stick(os.path.join(cls.work, "stick"))
        cls.cli = Cli(cls.work, cls.stick.root)
        cls.scanned = cls.cli.run("scan", cls.cli.path())

    def test_status_unimmunise_and_restore(self):
        self.assertEqual(self.scanned.returncode, EXIT_DEALT_WITH, self.scanned.stderr)
        self.assertTrue(os.path.isdir(self.stick.path("autorun.inf")))
        status = self.cli.run("status", self.cli.path())
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("immunised", status.stdout)
        # The drive's letter, and last its folder as the host names it.
        letter, folder = ("D:", self.stick.root) if native() else ("E:", "E:\\")
        self.assertTrue([line for line in status.stdout.splitlines()
                         if line.startswith(letter + " ") and line.endswith(" " + folder)], status.stdout)
        listing = os.path.join(self.cli.folder, "backups.json")
        listed = self.cli.run("restore", "--json", self.cli.report_argument(listing))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertIn("worm.exe", listed.stdout)
        with open(listing, encoding="utf-8") as source:
            backups = json.load(source)["backups"]
        self.assertEqual([(b["kind_name"], bool(ISO_TIME.fullmatch(b["modified_time"]))) for b in backups],
                         [("signature", True)])
        gone = self.cli.run("unimmunise", self.cli.path())
        self.assertEqual(gone.returncode, 0, gone.stdout + gone.stderr)
        self.assertFalse(os.path.exists(self.stick.path("autorun.inf")))
        # Natively a folder is a drive only while a command names it: the file goes elsewhere.
        recovered = os.path.join(self.cli.folder, "recovered")
        os.makedirs(recovered)
        to = ("--to", recovered) if native() else ("--to=" + self.cli.report_argument(recovered),)
        restored = self.cli.run("restore", "--all", *to)
        self.assertEqual(restored.returncode, 0, restored.stdout + restored.stderr)
        with open(os.path.join(recovered, "worm.exe"), "rb") as source:
            self.assertEqual(source.read(), test_file_bytes())
        target = os.path.join(recovered, "worm.exe") if native() else self.cli.report_argument(recovered) + "\\worm.exe"
        self.assertIn(f" -> {target}", restored.stdout)

    def test_what_is_left_alone_or_refused_is_code_3(self):
        work = os.path.join(self.work, "foreign")
        stick = Drive(os.path.join(work, "stick"))
        stick.folder("autorun.inf")
        stick.file("autorun.inf/mine.txt", b"someone else's")
        cli = Cli(work, stick.root)
        self.assertEqual(cli.run("unimmunise", cli.path()).returncode, EXIT_LEFT)
        self.assertEqual(cli.run("restore", "no-such-backup_1").returncode, EXIT_LEFT)
        self.assertEqual(cli.run("unimmunise", os.path.join(work, "none") if native() else "Q:").returncode,
                         EXIT_ERROR)


if __name__ == "__main__":
    drive_fixtures.main(__doc__, "cli_e2e")
