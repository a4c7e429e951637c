#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where a manual page, as man shows it, breaks its lines.

    line_breaks.py SHOWN UNHYPHENATED

SHOWN is the page as man renders it (formatting kept: bold as X^HX,
italics as _^HX), UNHYPHENATED the same page rendered with -rHY=0, at any
width. Fails, naming each place, when

  - a line ends in a hyphen that is not in the text itself: a word split
    by hyphenation ("Geburt-stag"), found as a line-end hyphen that the
    unhyphenated rendering does not have between the same two pieces. A
    compound broken at its own hyphen ("Debian-" / "Paket", "Geräte-" /
    "oder Systemfehler") is fine;
  - a line ends inside something set in bold or italics, which is what one
    types (a command, an option, a file name, a URL): bold or italic text
    at the end of a line and again at the start of the next. Copied from
    the terminal, such a command would be cut in two.
"""
import re
import sys

HYPHENS = "-\u2010"


def styled(line):
    """The characters of a rendered line, each with its style: 'b', 'i' or ''."""
    out = []
    i = 0
    while i < len(line):
        ch, style = line[i], ""
        # An overstrike: X^HX is bold, _^HX italic, _^HX^HX both.
        while i + 2 < len(line) and line[i + 1] == "\b":
            nxt = line[i + 2]
            if ch == "_" and nxt != "_":
                style = "b" if style == "b" else "i"
            else:
                style = "b"
            ch = nxt
            i += 2
        out.append((ch, style))
        i += 1
    return out


def plain(line):
    return "".join(ch for ch, _ in styled(line))


def flat(lines):
    """The text as one line, each line end a space."""
    return re.sub(r"\s+", " ", " ".join(lines).replace("\u2010", "-"))


def main(shown_path, unhyphenated_path):
    with open(shown_path, encoding="utf-8") as f:
        shown = f.read().splitlines()
    with open(unhyphenated_path, encoding="utf-8") as f:
        unhyphenated = flat([plain(line) for line in f.read().splitlines()])
    if not any(style for line in shown for _, style in styled(line)):
        print("FAIL: man shows no bold and no italics: the formatting was lost, nothing to check", file=sys.stderr)
        return 1
    faults = []
    for number, (line, after) in enumerate(zip(shown, shown[1:]), start=1):
        here, there = styled(line.rstrip()), styled(after)
        text, next_text = plain(line).rstrip(), plain(after).strip()
        if not text or not next_text:
            continue
        if text[-1] in HYPHENS and len(text) > 1 and text[-2].isalnum():
            # The hyphen is the text's own when the text has it there, with
            # the next word after it ("Debian-Paket") or after a space
            # ("Ger\u00e4te- oder").
            before = text.split()[-1][:-1].lstrip("(\u201e\u201c")
            after = next_text.split()[0].rstrip(")\u201c\u201d,.;:")
            if not re.search(re.escape(before) + "- ?" + re.escape(after), unhyphenated):
                faults.append(f"line {number}: a word broken by hyphenation: {text.split()[-1]} / {next_text.split()[0]}")
                continue
        # Headings stand at the left margin (sections) or at 3 (subsections);
        # the text starts at 7.
        if len(text) - len(text.lstrip()) < 7:
            continue
        first = next(style for ch, style in there if not ch.isspace())
        if here[-1][1] and first:
            faults.append(f"line {number}: a literal broken across lines: ...{text.strip()[-30:]} / {next_text[:30]}...")
    for fault in faults:
        print(f"FAIL: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: line_breaks.py SHOWN UNHYPHENATED")
    sys.exit(main(sys.argv[1], sys.argv[2]))
