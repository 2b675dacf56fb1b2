#!/usr/bin/env python3
"""cmake/make_manual.py, the converter of README.md into the manual page the program carries:
a table of Markdown and the HTML it must give, and random text, which must always give a page
whose only markup is the converter's own.

Usage: make_manual_test.py [unittest arguments...]"""
import html.parser
import os
import random
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "cmake"))
import make_manual  # noqa: E402

CASES = [
    # (what, Markdown, the HTML of the body)
    ("heading", "# Title", '<h1 id="title">Title</h1>'),
    ("heading levels and ids", "## The page's two boxes\n### A b", '<h2 id="the-pages-two-boxes">The page&#x27;s two '
     'boxes</h2>\n<h3 id="a-b">A b</h3>'),
    ("repeated headings", "## A\n## A", '<h2 id="a">A</h2>\n<h2 id="a-1">A</h2>'),
    ("paragraph joins its lines", "one\ntwo\n\nthree", "<p>one two</p>\n<p>three</p>"),
    ("markup is text", "<script>alert(1)</script> & \"q\"",
     "<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;</p>"),
    ("inline code is escaped", "run `a<b> && c`", "<p>run <code>a&lt;b&gt; &amp;&amp; c</code></p>"),
    ("double backticks", "``a ` b``", "<p><code>a ` b</code></p>"),
    ("unclosed backtick", "a ` b", "<p>a ` b</p>"),
    ("emphasis", "**bold** and *it* and snake_case_name", "<p><strong>bold</strong> and <em>it</em> and "
     "snake_case_name</p>"),
    ("web link", "[site](https://example.org/a?b=1&c=2)",
     '<p><a href="https://example.org/a?b=1&amp;c=2" target="_blank">site</a></p>'),
    ("in-page link", "[see](#the-window)", '<p><a href="#the-window">see</a></p>'),
    ("script address is dropped", "[x](javascript:alert%281%29)", "<p>x</p>"),
    ("file address is dropped", "[arch](docs/architecture.md)", "<p>arch</p>"),
    ("address with a quote is dropped", "[x](https://a\"onclick=b)", "<p>x</p>"),
    ("image becomes its alt text", "![The <window>](docs/window.png)", "<p>The &lt;window&gt;</p>"),
    ("escapes", r"a \* b \| c \\ d", r"<p>a * b | c \ d</p>"),
    ("list", "- one\n- two\n  more", "<ul>\n<li>one\n</li>\n<li>two more\n</li>\n</ul>"),
    ("nested list", "- a\n  - b\n- c", "<ul>\n<li>a\n<ul>\n<li>b\n</li>\n</ul>\n</li>\n<li>c\n</li>\n</ul>"),
    ("ordered list", "1. a\n2. b", "<ol>\n<li>a\n</li>\n<li>b\n</li>\n</ol>"),
    ("list ends at a paragraph", "- a\n\nafter", "<ul>\n<li>a\n</li>\n</ul>\n<p>after</p>"),
    ("code block keeps its text", "```sh\n<b>x</b>\n  # not a heading\n```",
     "<pre><code>&lt;b&gt;x&lt;/b&gt;\n  # not a heading</code></pre>"),
    ("unclosed code block", "```\na", "<pre><code>a</code></pre>"),
    ("table", "| a | b |\n|---|---|\n| `x \\| y` | <i> |\n| short |",
     "<table>\n<tr><th>a</th><th>b</th></tr>\n<tr><td><code>x | y</code></td><td>&lt;i&gt;</td></tr>\n"
     "<tr><td>short</td><td></td></tr>\n</table>"),
    ("bar without a rule is text", "a | b", "<p>a | b</p>"),
]

ALLOWED = {
    "html": set(), "head": set(), "meta": {"http-equiv", "content"}, "title": set(), "style": set(),
    "body": set(), "h1": {"id"}, "h2": {"id"}, "h3": {"id"}, "h4": {"id"}, "h5": {"id"}, "h6": {"id"},
    "p": set(), "ul": set(), "ol": set(), "li": set(), "pre": set(), "code": set(), "table": set(),
    "tr": set(), "th": set(), "td": set(), "strong": set(), "em": set(), "a": {"href", "target"},
}


class Markup(html.parser.HTMLParser):
    """The tags and attributes of a page, and whether its markup is all balanced."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.open = []
        self.unbalanced = False

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, attrs))
        if tag != "meta":
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open.pop() != tag:
            self.unbalanced = True

    def handle_decl(self, decl):
        self.tags.append(("!" + decl.split()[0].lower(), []))


def body_of(page):
    return page.split("<body>\n", 1)[1].rsplit("\n</body>", 1)[0]


class ConverterTest(unittest.TestCase):
    def test_cases(self):
        for what, markdown, expected in CASES:
            with self.subTest(what):
                self.assertEqual(body_of(make_manual.convert(markdown)), expected)

    def test_title_is_the_first_heading(self):
        page = make_manual.convert("text\n## First <one>\n# Second")
        self.assertIn("<title>First &lt;one&gt;</title>", page)

    # Random text of the characters Markdown gives meaning to: every page comes out, and its
    # markup is only the converter's own, balanced, with safe addresses.
    def test_random_text_gives_only_its_own_markup(self):
        alphabet = "#*-_|`[]()!<>&\"'\\:/ .1a\n\n\t~=" + "é中"
        words = ["javascript:", "https://x", "<script>", "```", "| --- |", "- ", "1. ", "![", "](", "&amp;",
                 "<!--", "]]>", "#a"]
        rng = random.Random(31)
        for _ in range(3000):
            parts = []
            for _ in range(rng.randrange(1, 40)):
                parts.append(rng.choice(words) if rng.random() < 0.2 else rng.choice(alphabet))
            text = "".join(parts)
            page = make_manual.convert(text)
            markup = Markup()
            markup.feed(page)
            markup.close()
            with self.subTest(text=text):
                self.assertFalse(markup.unbalanced)
                self.assertEqual(markup.open, [])
                for tag, attrs in markup.tags:
                    if tag == "!doctype":
                        continue
                    self.assertIn(tag, ALLOWED)
                    for name, value in attrs:
                        self.assertIn(name, ALLOWED[tag])
                        if name == "href":
                            self.assertRegex(value, r"^(https?://|mailto:|#)")
                        if name == "target":
                            self.assertEqual(value, "_blank")

    # The README as the build converts it: the page starts with its first heading.
    def test_readme_as_the_build_runs_it(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "manual.htm")
            subprocess.run([sys.executable, os.path.join(ROOT, "cmake", "make_manual.py"),
                            os.path.join(ROOT, "README.md"), out], check=True)
            with open(out, encoding="utf-8") as page:
                text = page.read()
        self.assertRegex(body_of(text), r"^<h1 id=")
        self.assertIn('<h2 id="the-window">The window</h2>', text)


if __name__ == "__main__":
    unittest.main()
