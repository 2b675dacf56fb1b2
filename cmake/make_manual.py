#!/usr/bin/env python3
"""Makes the manual page the program carries from README.md, at build time.

Only the Markdown the README uses is understood: headings, paragraphs, lists (nested by
indentation), tables, fenced code blocks, inline code, emphasis and links; an image becomes its
alt text. Every character of the text is escaped, so no markup of the input reaches the page,
and every input gives a page. Links keep only web, mail and in-page addresses; others (files
of the source tree, which the program does not carry) become plain text.

Usage: make_manual.py README.md OUT.htm
"""

import html
import re
import sys

HEADING = re.compile(r"^(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
FENCE = re.compile(r"^[ \t]*(```|~~~)")
ITEM = re.compile(r"^([ \t]*)([-*+]|\d{1,9}[.)])[ \t]+(.*)$")
TABLE_RULE = re.compile(r"^[ \t]*\|?[ \t]*:?-+:?[ \t]*(\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$")
SAFE_ADDRESS = re.compile(r"^(https?://|mailto:|#)[^\s\"'<>]*$", re.IGNORECASE)
ESCAPABLE = "\\`*_{}[]()#+-.!|<>~\"'"

STYLE = """body{font-family:sans-serif;font-size:13px;margin:0;padding:8px 12px;color:#222;background:#fff}
h1{font-size:20px}h2{font-size:16px;border-bottom:1px solid #ccc}h3{font-size:14px}
pre{background:#f4f4f4;padding:6px;overflow:auto}code{font-family:monospace}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px;vertical-align:top;text-align:left}"""


def escape(text):
    return html.escape(text, quote=True)


def slug(text):
    """The in-page address of a heading, as the README's own links write it."""
    words = re.sub(r"[^\w\- ]", "", text.lower(), flags=re.UNICODE)
    return words.strip().replace(" ", "-")


def plain(text):
    """A heading's text without its inline marks, for its address."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return re.sub(r"[`*_\\]", "", text)


def find_closing(text, start, mark):
    """The index of `mark` at or after `start` outside escapes, or -1."""
    i = start
    while i < len(text):
        if text[i] == "\\":
            i += 2
            continue
        if text.startswith(mark, i):
            return i
        i += 1
    return -1


def link_end(text, start):
    """Where the "(address)" beginning at `start` ends (the index after ")"), or -1."""
    if start >= len(text) or text[start] != "(":
        return -1
    end = text.find(")", start)
    return end + 1 if end >= 0 else -1


def inline(text):
    """One block's text as HTML: escaped, with code, emphasis, links and images."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in ESCAPABLE:
            out.append(escape(text[i + 1]))
            i += 2
            continue
        if c == "`":
            run = len(text[i:]) - len(text[i:].lstrip("`"))
            end = text.find("`" * run, i + run)
            if end >= 0:
                out.append("<code>" + escape(text[i + run:end].strip(" ") or text[i + run:end]) + "</code>")
                i = end + run
                continue
            out.append(escape("`" * run))
            i += run
            continue
        if c == "!" and text.startswith("![", i):
            close = find_closing(text, i + 2, "]")
            end = link_end(text, close + 1) if close >= 0 else -1
            if end >= 0:
                out.append(inline(text[i + 2:close]))
                i = end
                continue
        if c == "[":
            close = find_closing(text, i + 1, "]")
            end = link_end(text, close + 1) if close >= 0 else -1
            if end >= 0:
                label = inline(text[i + 1:close])
                address = text[close + 2:end - 1].strip()
                if SAFE_ADDRESS.match(address):
                    target = "" if address.startswith("#") else ' target="_blank"'
                    out.append('<a href="' + escape(address) + '"' + target + ">" + label + "</a>")
                else:
                    out.append(label)
                i = end
                continue
        if c in "*_" and (c == "*" or i == 0 or not text[i - 1].isalnum()):
            mark = c * 2 if text.startswith(c * 2, i) else c
            end = find_closing(text, i + len(mark), mark)
            inner = text[i + len(mark):end] if end >= 0 else ""
            if inner.strip() and inner == inner.strip() and mark not in inner:
                tag = "strong" if len(mark) == 2 else "em"
                out.append("<" + tag + ">" + inline(inner) + "</" + tag + ">")
                i = end + len(mark)
                continue
            out.append(escape(mark))
            i += len(mark)
            continue
        out.append(escape(c))
        i += 1
    return "".join(out)


def split_row(line):
    """A table row's cells; "\\|" is a bar inside a cell."""
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|") and not line.endswith("\\|"):
        line = line[:-1]
    cells, cell, i = [], "", 0
    while i < len(line):
        if line[i] == "\\" and i + 1 < len(line):
            # In a table "\|" is a bar, inside inline code too.
            cell += "|" if line[i + 1] == "|" else line[i:i + 2]
            i += 2
            continue
        if line[i] == "|":
            cells.append(cell)
            cell = ""
        else:
            cell += line[i]
        i += 1
    cells.append(cell)
    return [c.strip() for c in cells]


def is_table_start(lines, i):
    return "|" in lines[i] and i + 1 < len(lines) and TABLE_RULE.match(lines[i + 1]) is not None and "-" in lines[i + 1]


def indent_of(line):
    return len(line.expandtabs(4)) - len(line.expandtabs(4).lstrip(" "))


def starts_block(lines, i):
    line = lines[i]
    return (not line.strip() or HEADING.match(line) or FENCE.match(line) or ITEM.match(line)
            or is_table_start(lines, i))


class Converter:
    def __init__(self, text):
        self.lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
        self.out = []
        self.headings = {}

    def heading_id(self, text):
        base = slug(plain(text)) or "section"
        n = self.headings.get(base, 0)
        self.headings[base] = n + 1
        return base if n == 0 else "%s-%d" % (base, n)

    def run(self):
        i = 0
        lines = self.lines
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                i += 1
            elif FENCE.match(line):
                i = self.code(i)
            elif HEADING.match(line):
                m = HEADING.match(line)
                level = len(m.group(1))
                self.out.append('<h%d id="%s">%s</h%d>' % (level, escape(self.heading_id(m.group(2))),
                                                           inline(m.group(2)), level))
                i += 1
            elif is_table_start(lines, i):
                i = self.table(i)
            elif ITEM.match(line):
                i = self.list(i)
            else:
                i = self.paragraph(i)
        return "\n".join(self.out)

    def code(self, i):
        fence = FENCE.match(self.lines[i]).group(1)
        body = []
        i += 1
        while i < len(self.lines) and not self.lines[i].lstrip().startswith(fence):
            body.append(self.lines[i])
            i += 1
        self.out.append("<pre><code>" + escape("\n".join(body)) + "</code></pre>")
        return i + 1

    def table(self, i):
        head = split_row(self.lines[i])
        rows = []
        i += 2
        while i < len(self.lines) and self.lines[i].strip() and "|" in self.lines[i]:
            rows.append(split_row(self.lines[i]))
            i += 1
        width = len(head)
        parts = ["<table>", "<tr>" + "".join("<th>" + inline(c) + "</th>" for c in head) + "</tr>"]
        for row in rows:
            row = (row + [""] * width)[:width]
            parts.append("<tr>" + "".join("<td>" + inline(c) + "</td>" for c in row) + "</tr>")
        parts.append("</table>")
        self.out.append("\n".join(parts))
        return i

    def paragraph(self, i):
        body = [self.lines[i].strip()]
        i += 1
        while i < len(self.lines) and not starts_block(self.lines, i):
            body.append(self.lines[i].strip())
            i += 1
        self.out.append("<p>" + inline(" ".join(body)) + "</p>")
        return i

    def list(self, i):
        """A list and the lists nested in it: an item's deeper lines belong to it."""
        base = indent_of(self.lines[i])
        ordered = ITEM.match(self.lines[i]).group(2)[0].isdigit()
        tag = "ol" if ordered else "ul"
        self.out.append("<%s>" % tag)
        while i < len(self.lines):
            m = ITEM.match(self.lines[i])
            if not m or indent_of(self.lines[i]) != base:
                break
            text = [m.group(3).strip()]
            i += 1
            while i < len(self.lines) and self.lines[i].strip() and not ITEM.match(self.lines[i]) \
                    and not HEADING.match(self.lines[i]) and not FENCE.match(self.lines[i]) \
                    and not is_table_start(self.lines, i):
                text.append(self.lines[i].strip())
                i += 1
            self.out.append("<li>" + inline(" ".join(text)))
            if i < len(self.lines) and ITEM.match(self.lines[i]) and indent_of(self.lines[i]) > base:
                i = self.list(i)
            self.out.append("</li>")
            # A blank line between items keeps the list; before anything else it ends it.
            j = i
            while j < len(self.lines) and not self.lines[j].strip():
                j += 1
            if j < len(self.lines) and ITEM.match(self.lines[j]) and indent_of(self.lines[j]) == base:
                i = j
        self.out.append("</%s>" % tag)
        return i


def title_of(text):
    for line in text.split("\n"):
        m = HEADING.match(line)
        if m:
            return plain(m.group(2))
    return "Manual"


def convert(text):
    """The whole page for a Markdown text."""
    return ('<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n'
            "<title>" + escape(title_of(text)) + "</title>\n<style>\n" + STYLE + "\n</style>\n</head>\n<body>\n"
            + Converter(text).run() + "\n</body>\n</html>\n")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_manual.py README.md OUT.htm\n")
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as source:
        page = convert(source.read())
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
