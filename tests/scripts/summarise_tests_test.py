#!/usr/bin/env python3
"""scripts/summarise-tests, run as scripts/test-all runs it, over folders of reports written here:
the closing line counts every suite that ran, so it never says 0 failed when one failed.

Usage: summarise_tests_test.py [--xml REPORT.xml] [unittest arguments...]"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from drive_fixtures import XmlResult, split_xml_option, write_xml  # noqa: E402

SUMMARISE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                         "summarise-tests")


def gtest_report(passed, failed=0):
    """A GoogleTest report with `passed` passing cases and `failed` failing ones."""
    cases = [f'<testcase name="passes{i}" status="run" result="completed"/>' for i in range(passed)]
    cases += [f'<testcase name="fails{i}" status="run" result="completed">'
              f'<failure message="x"/></testcase>' for i in range(failed)]
    return f'<testsuites><testsuite name="Suite">{"".join(cases)}</testsuite></testsuites>'


def ctest_report(**statuses):
    """A report as `ctest --output-junit` writes it, one case per test and status."""
    bodies = {"run": "", "fail": '<failure message=""/>',
              "notrun": '<skipped message="SKIP_RETURN_CODE=77"/>', "disabled": ""}
    cases = [f'<testcase name="{name}" classname="{name}" status="{status}">{bodies[status]}'
             f'<system-out></system-out></testcase>' for name, status in statuses.items()]
    return f'<?xml version="1.0" encoding="UTF-8"?><testsuite name="(empty)">{"".join(cases)}</testsuite>'


class ClosingLine(unittest.TestCase):
    # name: (reports in the results folder, steps as (name, exit status, report or ""), line)
    CASES = {
        "a failing ctest case beside passing GoogleTest cases": (
            {"native.xml": gtest_report(3),
             "ctest.xml": ctest_report(native_suite="run", update_end_to_end="fail")},
            [("ctest", 8, "ctest.xml")],
            "4 passed, 1 failed, 0 skipped"),
        "a skipped and a disabled ctest case": (
            {"ctest.xml": ctest_report(a="run", b="notrun", c="disabled")},
            [("ctest", 0, "ctest.xml")],
            "1 passed, 0 failed, 2 skipped"),
        "a step with no report, failed and passed": (
            {"native.xml": gtest_report(2)},
            [("fuzz_smoke", 1, ""), ("package_build", 0, "")],
            "3 passed, 1 failed, 0 skipped"),
        "a step that failed while its report names no failure": (
            {"scan_e2e.xml": gtest_report(2)},
            [("scan_e2e", 1, "scan_e2e.xml")],
            "2 passed, 1 failed, 0 skipped"),
        "a step that failed and whose report names the failure, counted once": (
            {"scan_e2e.xml": gtest_report(2, failed=1)},
            [("scan_e2e", 1, "scan_e2e.xml")],
            "2 passed, 1 failed, 0 skipped"),
        "a step that ended before writing its report": (
            {"native.xml": gtest_report(1)},
            [("hostile_e2e", 1, "hostile_e2e.xml"), ("restore_e2e", 0, "restore_e2e.xml")],
            "1 passed, 2 failed, 0 skipped"),
        "an unreadable report": (
            {"broken.xml": "<testsuites><testsuite>"},
            [],
            "0 passed, 1 failed, 0 skipped"),
    }

    def test_closing_line_counts_every_suite(self):
        for name, (reports, steps, expected) in self.CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                results = os.path.join(folder, "test-results")
                os.makedirs(results)
                for file_name, text in reports.items():
                    with open(os.path.join(results, file_name), "w", encoding="utf-8") as report:
                        report.write(text)
                steps_file = os.path.join(folder, "steps.tsv")
                with open(steps_file, "w", encoding="utf-8") as lines:
                    for step, status, report in steps:
                        path = os.path.join(results, report) if report else ""
                        lines.write(f"{step}\t{status}\t{path}\n")
                run = subprocess.run([sys.executable, SUMMARISE, "--steps", steps_file, results],
                                     capture_output=True, text=True, check=True)
                self.assertEqual(run.stdout.splitlines()[-1], expected, run.stdout)

    def test_failed_steps_are_named(self):
        with tempfile.TemporaryDirectory() as folder:
            steps_file = os.path.join(folder, "steps.tsv")
            with open(steps_file, "w", encoding="utf-8") as lines:
                lines.write("fuzz_smoke\t3\t\n")
            run = subprocess.run([sys.executable, SUMMARISE, "--steps", steps_file, folder],
                                 capture_output=True, text=True, check=True)
            self.assertIn("fuzz_smoke failed (exit status 3)", run.stdout)


def main():
    arguments, xml = split_xml_option(sys.argv[1:])
    program = unittest.main(argv=[sys.argv[0], *arguments], exit=False, verbosity=2,
                            testRunner=unittest.TextTestRunner(resultclass=XmlResult, verbosity=2))
    if xml:
        write_xml(program.result, xml, "summarise_tests")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
