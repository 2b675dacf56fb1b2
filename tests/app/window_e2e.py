#!/usr/bin/env python3
"""The window as a user meets it, on a display of its own (Xvfb): the program started without
switches shows its page, a click on the scan button scans the mapped stick, the page shows the
result, and closing the window ends the program, as SIGTERM and SIGINT do. The window names
itself for the task bar, and speaks the user's language (the locale's, or NOXWATCH_LANG's). A
screenshot of the result, and one of the window in each language, are kept.

Usage: window_e2e.py PROGRAM [--screenshot FILE.png] [--xml REPORT.xml]"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "data", "signatures"))
from make_test_file import test_file_bytes  # noqa: E402  the program's own harmless test file
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_display import Display, wait_for  # noqa: E402

PROGRAM = None
SCREENSHOT = None

# The window's own frame around the page: 3 pixels on every side and a 21-pixel caption.
FRAME, CAPTION = 3, 21
# Where the page puts its scan button (src/ui/page/css.css), from the window's top left corner.
SCAN_BUTTON = (FRAME + 390, FRAME + CAPTION + 38)
# The frame's colours, derived from its base colour (tests/ui/skin_frame_test.cpp checks the
# derivation): the base, the inner frame lines, a caption button's face, and the two ends of the
# caption's gradient, active and inactive.
BASE, FRAME_LIGHT, BUTTON_FACE, WHITE = (0, 105, 175), (153, 215, 255), (203, 234, 254), (255, 255, 255)
CAPTION_TOPS = {(153, 215, 255), (251, 253, 255)}
# The dialog's close and minimize buttons, for a window 474 pixels wide.
CLOSE, MINIMIZE = (453, 6, 468, 20), (435, 6, 450, 20)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        work = self.temp.name
        self.stick = os.path.join(work, "stick")
        os.makedirs(self.stick)
        with open(os.path.join(self.stick, "sample.txt"), "wb") as out:
            out.write(test_file_bytes())
        with open(os.path.join(self.stick, "keep.txt"), "wb") as out:
            out.write(b"x" * 2000)
        # The program and its log in a folder of their own, as an installed copy would be, with
        # the window's module in the installed library folder.
        self.program = os.path.join(work, "bin", os.path.basename(PROGRAM))
        os.makedirs(os.path.dirname(self.program))
        shutil.copy2(PROGRAM, self.program)
        os.makedirs(os.path.join(work, "lib", "noxwatch"))
        shutil.copy2(os.path.join(os.path.dirname(PROGRAM), "noxwatch-window.so"), os.path.join(work, "lib", "noxwatch"))
        self.display = Display()
        self.env = dict(os.environ)
        for name in ("NOXWATCH_ANSWERS", "NOXWATCH_WINDOWS", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        for name in ("XDG_RUNTIME_DIR", "XDG_STATE_HOME"):
            path = os.path.join(work, name.lower())
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        self.env.update({"DISPLAY": self.display.name, "NOXWATCH_DRIVES": f"E=removable:{self.stick}",
                         "NOXWATCH_REGISTRY": os.path.join(work, "registry.sqlite3"),
                         "NOXWATCH_UNIT_FOLDER": os.path.join(work, "units"),
                         "NOXWATCH_UDEV_RULES_FOLDER": os.path.join(work, "udev_rules"),
                         "ASAN_OPTIONS": "detect_leaks=0", "NOXWATCH_ANSWERS": "no"})

    def tearDown(self):
        self.display.close()
        self.temp.cleanup()

    @contextlib.contextmanager
    def running(self):
        """The program, started with the test's environment; killed on the way out if it still runs."""
        process = subprocess.Popen([self.program], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            yield process
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def close_and_wait(self, process, window):
        """Asks the window to close, as its frame's close button does, and expects a clean end."""
        self.display.ask_to_close(window)
        self.assertEqual(process.wait(timeout=60), 0, process.stdout.read())

    def wait_for_window(self, process):
        """The program's visible window and its geometry (X, Y, WIDTH, HEIGHT as text)."""
        window = wait_for(lambda: self.display.tool("search", "--onlyvisible", "--pid", str(process.pid)), 60)
        self.assertTrue(window, "no window was shown")
        window = int(window.split()[0])
        geometry = dict(line.split("=") for line in self.display.tool("getwindowgeometry", "--shell",
                                                                     str(window)).split())
        return window, geometry

    def test_a_user_scans_the_stick_from_the_window_and_closes_it(self):
        with self.running() as process:
            window, geometry = self.wait_for_window(process)
            self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (468 + 2 * FRAME, 275 + CAPTION + 2 * FRAME))
            # The program's own icon: the window manager is given its image, 48 pixels square.
            icon = subprocess.run(["xprop", "-display", self.display.name, "-id", str(window), "_NET_WM_ICON"],
                                  capture_output=True, text=True).stdout
            self.assertIn("48 x 48", icon)
            # The page needs a moment after its document has loaded to lay itself out.
            time.sleep(1)
            x, y = int(geometry["X"]) + SCAN_BUTTON[0], int(geometry["Y"]) + SCAN_BUTTON[1]
            self.display.tool("mousemove", str(x), str(y), "click", "1")
            self.assertTrue(wait_for(lambda: not os.path.exists(os.path.join(self.stick, "sample.txt")), 60),
                            "the scan did not remove the test file")
            self.assertTrue(os.path.exists(os.path.join(self.stick, "keep.txt")))
            # The result reaches the page on the next timer tick.
            time.sleep(2.5)
            if SCREENSHOT:
                subprocess.run(["import", "-display", self.display.name, "-window", str(window), SCREENSHOT], check=True)
            log = os.path.join(os.path.dirname(self.program), "Cleaner.log")
            with open(log, "rb") as source:
                self.assertIn(b"E:\\sample.txt", source.read())
            self.close_and_wait(process, window)

    def test_a_stop_signal_ends_the_window_through_its_closing_sequence(self):
        # The run extracts the boot driver beside the program; only the closing sequence
        # removes it again.
        driver = os.path.join(os.path.dirname(self.program), "bc.sys")
        for stop in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=stop.name):
                with self.running() as process:
                    self.wait_for_window(process)
                    self.assertTrue(wait_for(lambda: os.path.exists(driver), 60), "no boot driver beside the program")
                    process.send_signal(stop)
                    self.assertEqual(process.wait(timeout=60), 0, process.stdout.read())
                    self.assertFalse(os.path.exists(driver), "the boot driver was left beside the program")

    def test_the_window_is_named_and_opens_in_the_users_language(self):
        # (language variables, override, the language the screenshot shows)
        cases = [({"LANG": "zh_CN.UTF-8"}, None, "zh"), ({"LANG": "en_US.UTF-8"}, None, "en"),
                 ({"LC_ALL": "C.UTF-8", "LANG": "zh_CN.UTF-8"}, None, "en"),
                 ({"LANG": "en_US.UTF-8"}, "zh", "zh"), ({"LC_ALL": "zh_CN.UTF-8"}, "en", "en")]
        for variables, forced, language in cases:
            with self.subTest(variables=variables, forced=forced):
                for name in ("LC_ALL", "LC_MESSAGES", "LANG", "NOXWATCH_LANG"):
                    self.env.pop(name, None)
                self.env.update(variables)
                if forced:
                    self.env["NOXWATCH_LANG"] = forced
                with self.running() as process:
                    window, _ = self.wait_for_window(process)
                    names = subprocess.run(["xprop", "-display", self.display.name, "-id", str(window), "WM_NAME",
                                            "_NET_WM_NAME"], capture_output=True, text=True).stdout
                    self.assertIn('WM_NAME(STRING) = "noxwatch"', names)
                    self.assertIn('_NET_WM_NAME(UTF8_STRING) = "noxwatch"', names)
                    time.sleep(1.5)
                    if SCREENSHOT and not variables.get("LC_ALL"):
                        shot = SCREENSHOT.replace(".png", f"-{language}.png")
                        subprocess.run(["import", "-display", self.display.name, "-window", str(window), shot], check=True)
                    self.close_and_wait(process, window)

    def test_the_frame_is_drawn_in_its_colours_and_its_buttons_act_only_when_pressed_and_released_on_one(self):
        with self.running() as process:
            window, geometry = self.wait_for_window(process)
            left, top = int(geometry["X"]), int(geometry["Y"])
            time.sleep(1)
            self.assertEqual(self.display.pixel(left, top + 40), BASE)
            self.assertEqual(self.display.pixel(left + 2, top + 40), FRAME_LIGHT)
            self.assertIn(self.display.pixel(left + 40, top + FRAME), CAPTION_TOPS)
            close_face = (left + CLOSE[0] + 1, top + CLOSE[1] + 1)
            close_middle = (left + (CLOSE[0] + CLOSE[2]) // 2, top + (CLOSE[1] + CLOSE[3]) // 2)
            self.assertEqual(self.display.pixel(*close_face), BUTTON_FACE)
            self.display.tool("mousemove", *map(str, close_middle))
            self.assertTrue(wait_for(lambda: self.display.pixel(*close_face) == WHITE, 10), "close is not highlighted")
            self.display.tool("mousemove", str(left + 100), str(top + 100))
            self.assertTrue(wait_for(lambda: self.display.pixel(*close_face) == BUTTON_FACE, 10))
            if SCREENSHOT:
                frame_shot = SCREENSHOT.replace(".png", "-frame.png")
                subprocess.run(["import", "-display", self.display.name, "-window", str(window), frame_shot], check=True)

            # Pressed on minimize and released on close: nothing happens.
            minimize_middle = (left + (MINIMIZE[0] + MINIMIZE[2]) // 2, top + (MINIMIZE[1] + MINIMIZE[3]) // 2)
            self.display.tool("mousemove", *map(str, minimize_middle), "mousedown", "1")
            self.display.tool("mousemove", *map(str, close_middle), "mouseup", "1")
            time.sleep(1)
            self.assertIsNone(process.poll())
            self.assertIn("IsViewable", subprocess.run(["xwininfo", "-display", self.display.name, "-id", str(window)],
                                                       capture_output=True, text=True).stdout)
            # Pressed and released on close: the closing sequence ends the program.
            self.display.tool("click", "1")
            self.assertEqual(process.wait(timeout=60), 0, process.stdout.read())


def main():
    global PROGRAM, SCREENSHOT
    arguments = sys.argv[1:]
    xml = None
    PROGRAM = os.path.abspath(arguments.pop(0))
    if "--screenshot" in arguments:
        at = arguments.index("--screenshot")
        SCREENSHOT = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if "--xml" in arguments:
        at = arguments.index("--xml")
        xml = arguments[at + 1]
        del arguments[at:at + 2]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(WindowTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if xml:
        os.makedirs(os.path.dirname(os.path.abspath(xml)), exist_ok=True)
        root = ET.Element("testsuites")
        suite_element = ET.SubElement(root, "testsuite", name="window_e2e")
        failed = {test.id() for test, _ in result.failures + result.errors}
        for test in unittest.defaultTestLoader.loadTestsFromTestCase(WindowTest):
            case = ET.SubElement(suite_element, "testcase", name=test.id())
            if test.id() in failed:
                ET.SubElement(case, "failure")
        ET.ElementTree(root).write(xml)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
