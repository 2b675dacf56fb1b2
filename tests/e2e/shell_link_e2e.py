#!/usr/bin/env python3
"""The shell-link reader against another reader of the format: links made by the fixture
generator (shell_links.py) in Unicode and in code pages, with and without the link information
and the ID list, with environment-variable targets, arguments with quotes and spaces, and names
outside ASCII, are read by Debian's lnkinfo (package liblnk-utils) and by the reader through
its test helper (nox_test_read_link), and both must give the same target, arguments, working
folder, icon location, description and relative path; where the link has an ID list, the path
its items name must be the one lnkinfo lists item by item. Links that are cut short or have a
wrong header are refused by both.

Usage: shell_link_e2e.py READ_LINK [--xml REPORT.xml] [unittest arguments...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_fixtures import XmlResult, split_xml_option, write_xml  # noqa: E402
from shell_links import shell_link  # noqa: E402

READ_LINK = None
# lnkinfo's names of the code pages the links are written in, and the locales under which the
# reader reads them: GBK's own; for windows-1252, which has no locale here, the links hold ASCII
# only, which every code page reads alike.
LNKINFO_CODE_PAGES = {"cp1252": "windows-1252", "gbk": "windows-936"}
LOCALES = {"cp1252": "C.UTF-8", "gbk": "zh_CN.GBK"}
# lnkinfo's lines for the string data, by the reader's field names.
STRING_FIELDS = {
    "name": "Description",
    "relative_path": "Relative path",
    "working_folder": "Working directory",
    "arguments": "Command line arguments",
    "icon_location": "Icon location",
}

LURE = dict(target="C:\\Windows\\System32\\wscript.exe", arguments="//B x.vbs", working_folder="C:\\Windows",
            icon_location="%SystemRoot%\\system32\\SHELL32.dll,3", name="Photos", relative_path="..\\..\\x.vbs")
# Each link: a name, the generator's arguments. None has characters outside the Basic
# Multilingual Plane or an empty string: this lnkinfo decodes the first wrongly and cannot
# print the second (the reader's own tests cover both).
LINKS = [
    ("Unicode with every part", dict(LURE, environment_target="%windir%\\system32\\wscript.exe")),
    ("code page with every part", dict(LURE, unicode=False)),
    ("environment target alone", dict(environment_target="%windir%\\system32\\cmd.exe",
                                      arguments="/c start x.exe & exit",
                                      icon_location="%windir%\\system32\\shell32.dll")),
    ("environment target in a code page", dict(environment_target="%windir%\\system32\\cmd.exe", arguments="/c x.bat",
                                               unicode=False)),
    ("ID list without link information", dict(target="D:\\Program Files\\My App\\run me.exe", link_info=False,
                                              arguments="-x")),
    ("link information without an ID list", dict(target="C:\\Windows\\explorer.exe", id_list=False,
                                                 arguments="/e,\"E:\\My Photos\"")),
    ("quotes and spaces", dict(target="C:\\Windows\\System32\\cmd.exe",
                               arguments="/c \"\"C:\\Program Files\\a b.exe\" \"x y\"\" && echo \"done\"",
                               working_folder="C:\\Program Files\\a b", name="  two  spaces  ")),
    ("names outside ASCII in Unicode", dict(target="C:\\Users\\J\u00f6rg\\\u6587\u4ef6\\\u0444\u0430\u0439\u043b.exe",
                                            arguments="\u00ab\u043f\u0440\u0438\u0432\u0435\u0442\u00bb \u00e9t\u00e9",
                                            working_folder="C:\\Users\\J\u00f6rg", name="\u0141\u00f3d\u017a",
                                            icon_location="C:\\\u6587\u4ef6\\icon.ico")),
    ("names outside ASCII in GBK", dict(target="C:\\\u6587\u4ef6\\\u6076\u610f.exe",
                                        arguments="/c \u4e2d\u6587 \"a b\"",
                                        working_folder="C:\\\u6587\u4ef6", name="\u7167\u7247",
                                        environment_target="%windir%\\\u6587\u4ef6.exe", unicode=False,
                                        code_page="gbk")),
]


def locale_available(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return name.lower().replace("utf-8", "utf8") in {entry.lower() for entry in listed}


def run_lnkinfo(path, code_page):
    """lnkinfo's fields as {name: value} and the path its ID-list items name ("" when it lists
    none), or None when it refuses the file."""
    done = subprocess.run(["lnkinfo", "-c", LNKINFO_CODE_PAGES[code_page], path], capture_output=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
    if done.returncode != 0:
        return None
    fields, names, volume, in_items = {}, [], "", False
    for line in done.stdout.decode("utf-8").splitlines():
        key, colon, value = line.strip("\t").partition(":")
        key, value = key.strip(), value[1:] if value.startswith(" ") else value
        if line.startswith("Link target identifier"):
            in_items = True
        elif in_items and key == "Volume name":
            volume = value
        elif in_items and key == "Name":
            names.append(value)
        elif in_items and key == "Long name":
            names[-1] = value  # the long name of the item just listed
        elif colon and not in_items and line.startswith("\t") and not line.startswith("\t\t"):
            fields[key] = value
    id_list_path = volume + "\\".join(names) if volume else ""
    return fields, id_list_path


def run_reader(path, code_page):
    """The reader's fields, or None when it refuses the file."""
    done = subprocess.run([READ_LINK, path], capture_output=True, timeout=60,
                          env=dict(os.environ, LC_ALL=LOCALES[code_page]))
    if done.returncode == 1:
        return None
    if done.returncode != 0:
        raise AssertionError(f"{READ_LINK} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return json.loads(done.stdout.decode("utf-8"))


class ShellLinkCrossCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("lnkinfo"):
            raise unittest.SkipTest("lnkinfo (liblnk-utils) is not installed")
        cls.temp = tempfile.TemporaryDirectory(prefix="noxwatch-lnk.")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def write(self, data):
        path = os.path.join(self.temp.name, f"{len(os.listdir(self.temp.name))}.lnk")
        with open(path, "wb") as out:
            out.write(data)
        return path

    def test_both_readers_agree(self):
        for name, arguments in LINKS:
            with self.subTest(link=name):
                code_page = arguments.get("code_page", "cp1252")
                if not locale_available(LOCALES[code_page]):
                    self.skipTest(f"no {LOCALES[code_page]} locale")
                path = self.write(shell_link(**arguments))
                theirs = run_lnkinfo(path, code_page)
                ours = run_reader(path, code_page)
                self.assertIsNotNone(theirs, "lnkinfo refused the link")
                self.assertIsNotNone(ours, "the reader refused the link")
                fields, id_list_path = theirs
                # The link information's local path first, then the environment target, then the ID list.
                target = fields.get("Local path") or fields.get("Environment variables location") or id_list_path
                self.assertEqual(ours["target"], target)
                self.assertEqual(ours["environment_target"], fields.get("Environment variables location", ""))
                self.assertEqual(ours["id_list_path"], id_list_path)
                for field, label in STRING_FIELDS.items():
                    self.assertEqual(ours[field], fields.get(label, ""), field)
                # And both say what the link was made with.
                self.assertEqual(target, arguments.get("target") or arguments.get("environment_target"))
                self.assertEqual(ours["arguments"], arguments.get("arguments") or "")

    def test_both_readers_refuse_broken_links(self):
        link = shell_link(**dict(LURE, environment_target="%windir%\\system32\\wscript.exe"))
        broken = {
            "header size": b"\x4d" + link[1:],
            "class id": link[:4] + b"\x02" + link[5:],
            "cut in the header": link[:60],
            "cut in the ID list": link[:100],
            "cut in the string data": link[:-0x314 - 4 - 5],
            "cut in the environment block": link[:-100],
        }
        for name, data in broken.items():
            with self.subTest(broken=name):
                path = self.write(data)
                self.assertIsNone(run_lnkinfo(path, "cp1252"), "lnkinfo read it")
                self.assertIsNone(run_reader(path, "cp1252"), "the reader read it")


def main():
    global READ_LINK
    arguments, xml = split_xml_option(sys.argv[1:])
    if not arguments:
        sys.exit(__doc__)
    READ_LINK = os.path.abspath(arguments[0])
    program = unittest.main(argv=[sys.argv[0], *arguments[1:]], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=XmlResult, verbosity=2))
    if xml:
        write_xml(program.result, xml, "shell_link_e2e")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
