#!/usr/bin/env python3
"""The self-update as a user meets it, on a display of its own (Xvfb): a program configured to
fetch its signed update announcement from a server on loopback (made by scripts/sign-release)
asks whether to update, is answered Yes in its dialog, swaps in the announced build and starts it
with "/u"; the new program ends the old one and removes the backup. Each refused file (unsigned,
signed with another key, of another build, cut short, of another digest) and each refused
announcement (an older build signed or not, expired, unsigned, foreign-signed, a captive
portal's page) leaves the old program in place and running.

Usage: update_e2e.py PROGRAM RELEASE_KEY.pem OTHER_KEY.pem
PROGRAM is a build of the program that carries the tests' release public key."""
import hashlib
import http.server
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "app"))
from x_display import Display, wait_for  # noqa: E402

PROGRAM = RELEASE_KEY = OTHER_KEY = None
SIGN_RELEASE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                            "scripts", "sign-release")
OWN_BUILD, NEW_BUILD = "0908213", "0908214"
# The question's caption in Chinese, the language the runs here choose (NOXWATCH_LANG).
CAPTION = "自更新通知"


def another_build(program_bytes, build):
    """The program with its build text (narrow in its build section, wide where the program
    keeps it) replaced by `build` of the same length: what a later build would carry."""
    patched = program_bytes
    for old, new in ((OWN_BUILD.encode(), build.encode()),
                     (OWN_BUILD.encode("utf-32-le"), build.encode("utf-32-le"))):
        assert old in patched, "the program does not carry its build text"
        patched = patched.replace(old, new)
    return patched


def sign(path, key):
    subprocess.run(["openssl", "dgst", "-sha256", "-sign", key, "-out", path + ".sig", path], check=True)


def write_registry(path, address):
    """The update address setting, written into a fresh registry store as the program keeps it
    (docs/registry-store.md)."""
    db = sqlite3.connect(path)
    db.executescript(
        "PRAGMA application_id = 1314411079; PRAGMA user_version = 1;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER REFERENCES keys(id),"
        " name TEXT NOT NULL, folded TEXT NOT NULL);"
        "CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded);"
        "CREATE TABLE key_values(key INTEGER NOT NULL REFERENCES keys(id), name TEXT NOT NULL,"
        " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
        "INSERT INTO keys(id, parent, name, folded) VALUES (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
        " (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'), (3, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
        " (4, NULL, 'HKEY_USERS', 'HKEY_USERS');")
    parent = 1
    for name in ("SOFTWARE", "Vardenic", "noxwatch"):
        parent = db.execute("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)", (parent, name, name.upper())).lastrowid
    data = (address + "\0").encode("utf-16-le")
    db.execute("INSERT INTO key_values(key, name, folded, type, data) VALUES(?, ?, ?, 1, ?)",
               (parent, "UpdateConfigAddress", "UPDATECONFIGADDRESS", data))
    db.commit()
    db.close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requested = []

    def log_message(self, *args):
        pass

    def send_head(self):
        QuietHandler.requested.append(self.path)
        return super().send_head()


class CutShortHandler(QuietHandler):
    """Announces the whole length of /cut-short but sends half of it."""

    def do_GET(self):
        if self.path != "/cut-short":
            return super().do_GET()
        QuietHandler.requested.append(self.path)
        with open(os.path.join(self.directory, "cut-short"), "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.close_connection = True


class UpdateTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        work = self.temp.name
        self.served = os.path.join(work, "served")
        os.makedirs(self.served)
        self.program = os.path.join(work, "bin", "noxwatch")
        os.makedirs(os.path.dirname(self.program))
        shutil.copy2(PROGRAM, self.program)
        with open(PROGRAM, "rb") as source:
            self.old_bytes = source.read()
        self.new_bytes = another_build(self.old_bytes, NEW_BUILD)

        handler = lambda *args: CutShortHandler(*args, directory=self.served)  # noqa: E731
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

        self.display = Display()
        self.env = dict(os.environ)
        for name in ("NOXWATCH_ANSWERS", "NOXWATCH_WINDOWS", "WAYLAND_DISPLAY", "http_proxy", "HTTP_PROXY"):
            self.env.pop(name, None)
        for name in ("XDG_RUNTIME_DIR", "XDG_STATE_HOME"):
            path = os.path.join(work, name.lower())
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        stick = os.path.join(work, "stick")
        os.makedirs(stick)
        registry = os.path.join(work, "registry.sqlite3")
        write_registry(registry, self.base + "/udconf.ini")
        self.env.update({"DISPLAY": self.display.name, "NOXWATCH_DRIVES": f"E=removable:{stick}",
                         "NOXWATCH_REGISTRY": registry, "ASAN_OPTIONS": "detect_leaks=0", "NOXWATCH_LANG": "zh"})
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.server.shutdown()
        self.server.server_close()
        self.display.close()
        self.temp.cleanup()

    def serve(self, name, content, key=None, build=NEW_BUILD, announced=None, expires="2099-12-31T23:59:59Z",
              announcement_key="release"):
        """Serves `content` as `name` (signed by `key`) and an announcement of it as `build`,
        with the digest and size of `announced` (default: `content`), signed by
        `announcement_key` ("release", "other" or None)."""
        QuietHandler.requested.clear()
        path = os.path.join(self.served, name)
        with open(path, "wb") as out:
            out.write(content)
        if key:
            sign(path, key)
        announced = content if announced is None else announced
        config = os.path.join(self.served, "udconf.ini")
        with open(config, "w", newline="") as out:
            out.write(f"[Announcement]\r\nExpires={expires}\r\n[MyUpDate]\r\nBuild={build}\r\n"
                      f"Exe={self.base}/{name}\r\nExeSha256={hashlib.sha256(announced).hexdigest()}\r\n"
                      f"ExeSize={len(announced)}\r\n")
        if os.path.exists(config + ".sig"):
            os.remove(config + ".sig")
        if announcement_key:
            sign(config, {"release": RELEASE_KEY, "other": OTHER_KEY}[announcement_key])

    def start_and_answer_yes(self):
        """Starts the old program and answers Yes to its question."""
        log = os.path.join(self.temp.name, "program.log")
        with open(log, "w") as output:
            process = subprocess.Popen([self.program], env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT)
        self.processes.append(process)
        dialog = wait_for(lambda: self.display.tool("search", "--onlyvisible", "--name", CAPTION), 60)
        with open(log) as output:
            self.assertTrue(dialog, f"the update question was not asked: {QuietHandler.requested} {output.read()}")
        dialog = dialog.split()[0]
        geometry = dict(line.split("=") for line in self.display.tool("getwindowgeometry", "--shell", dialog).split())
        self.display.tool("mousemove", str(int(geometry["X"]) + 10), str(int(geometry["Y"]) + 10))
        self.display.tool("key", "alt+y")
        return process

    def running_from(self, path):
        """Ids of the processes whose program is `path` (whatever they are named now)."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") in (path, path + " (deleted)"):
                        found.append(int(entry))
                except OSError:
                    pass
        return found

    def test_a_signed_announced_build_replaces_the_running_program(self):
        build = os.path.join(self.temp.name, "noxwatch-next")
        with open(build, "wb") as out:
            out.write(self.new_bytes)
        subprocess.run([SIGN_RELEASE, RELEASE_KEY, self.served, self.base, build], check=True,
                       env=dict(os.environ, BUILD=NEW_BUILD), stdout=subprocess.DEVNULL)
        old = self.start_and_answer_yes()
        self.assertIsNotNone(wait_for(lambda: old.poll() is not None, 120), "the old program was not ended")
        self.assertTrue(wait_for(lambda: not os.path.exists(self.program + "_bak"), 60), "the backup stayed")
        with open(self.program, "rb") as source:
            self.assertEqual(source.read(), self.new_bytes)
        self.assertFalse(os.path.exists(self.program + "_new"))
        # The new program runs on, with its window; it is asked to close as a user would.
        new = wait_for(lambda: self.running_from(self.program), 60)
        self.assertTrue(new, "the new program is not running")
        window = wait_for(lambda: self.display.tool("search", "--onlyvisible", "--pid", str(new[0])), 60)
        self.assertTrue(window)
        self.display.ask_to_close(int(window.split()[0]))
        self.assertTrue(wait_for(lambda: not self.running_from(self.program), 60))

    def test_every_refused_file_leaves_the_old_program_running(self):
        # Each with the last request its refusal follows.
        cases = [("unsigned", self.new_bytes, None, "/unsigned.sig"),
                 ("other-key", self.new_bytes, OTHER_KEY, "/other-key.sig"),
                 ("other-build", another_build(self.old_bytes, "0908212"), RELEASE_KEY, "/other-build.sig"),
                 ("cut-short", self.new_bytes, RELEASE_KEY, "/cut-short"),
                 ("other-digest", self.new_bytes[:-1] + bytes([self.new_bytes[-1] ^ 1]), RELEASE_KEY,
                  "/other-digest.sig")]
        for name, content, key, last_request in cases:
            with self.subTest(name):
                announced = self.new_bytes if name in ("cut-short", "other-digest") else None
                self.serve(name, content, key, announced=announced)
                old = self.start_and_answer_yes()
                try:
                    self.assertTrue(wait_for(lambda: last_request in QuietHandler.requested, 60), QuietHandler.requested)
                    # The download target was made before that request, and goes with the refusal.
                    self.assertTrue(wait_for(lambda: not any(os.path.exists(self.program + suffix)
                                                             for suffix in ("_new", "_new.sig")), 60))
                    self.assertIsNone(old.poll())
                    with open(self.program, "rb") as source:
                        self.assertEqual(source.read(), self.old_bytes)
                    for suffix in ("_new", "_bak", "_new.sig"):
                        self.assertFalse(os.path.exists(self.program + suffix), suffix)
                    window = self.display.tool("search", "--onlyvisible", "--pid", str(old.pid))
                    self.assertTrue(window, "the old program's window is gone")
                    self.display.ask_to_close(int(window.split()[0]))
                    self.assertEqual(old.wait(timeout=60), 0)
                finally:
                    # A case that failed leaves no instance behind to answer the next start.
                    if old.poll() is None:
                        old.kill()
                        old.wait()

    def test_every_refused_announcement_ends_the_check_without_a_question(self):
        older = another_build(self.old_bytes, "0908212")
        # Each ends as "newest" (the older build) or "download failed", the question never asked
        # and the announced file never fetched.
        cases = [("older build, signed", dict(build="0908212", content=older)),
                 ("older build, unsigned", dict(build="0908212", content=older, announcement_key=None)),
                 ("expired", dict(expires="2001-01-01T00:00:00Z")),
                 ("unsigned", dict(announcement_key=None)),
                 ("other key", dict(announcement_key="other")),
                 ("captive portal", dict(portal=True))]
        for name, options in cases:
            with self.subTest(name):
                portal = options.pop("portal", False)
                content = options.pop("content", self.new_bytes)
                self.serve("older" if content is older else "next", content, RELEASE_KEY, **options)
                if portal:
                    page = b"<html><body><form action='/login'>Sign in to this network</form></body></html>"
                    for served in ("udconf.ini", "udconf.ini.sig"):
                        with open(os.path.join(self.served, served), "wb") as out:
                            out.write(page)
                log = os.path.join(self.temp.name, "program.log")
                with open(log, "w") as output:
                    old = subprocess.Popen([self.program], env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=output, stderr=subprocess.STDOUT)
                self.processes.append(old)
                try:
                    self.assertTrue(wait_for(lambda: "/udconf.ini.sig" in QuietHandler.requested, 60),
                                    QuietHandler.requested)
                    window = wait_for(lambda: self.display.tool("search", "--onlyvisible", "--pid", str(old.pid)), 60)
                    self.assertTrue(window, "the old program's window is not shown")
                    self.assertFalse(self.display.tool("search", "--onlyvisible", "--name", CAPTION),
                                     "the update question was asked")
                    self.assertNotIn("/" + ("older" if content is older else "next"), QuietHandler.requested)
                    with open(self.program, "rb") as source:
                        self.assertEqual(source.read(), self.old_bytes)
                    for suffix in ("_new", "_bak", "_new.sig"):
                        self.assertFalse(os.path.exists(self.program + suffix), suffix)
                    self.display.ask_to_close(int(window.split()[0]))
                    self.assertEqual(old.wait(timeout=60), 0)
                finally:
                    if old.poll() is None:
                        old.kill()
                        old.wait()


def main():
    global PROGRAM, RELEASE_KEY, OTHER_KEY
    PROGRAM, RELEASE_KEY, OTHER_KEY = (os.path.abspath(argument) for argument in sys.argv[1:4])
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(UpdateTest)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
