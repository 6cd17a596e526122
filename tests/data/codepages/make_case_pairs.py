#!/usr/bin/env python3
"""Writes the capital and small letter pairs of the single-byte code pages
that the tests of case-blind search compare the program with: one file per
page, one line per capital whose small letter the page also holds
("0xCC<TAB>0xSS", the capital's byte, then the small letter's byte). The
pairs come from Python's own codecs and its str.lower, which share nothing
with the program's tables (iconv) or its case mapping (Qt). A capital whose
small form is more than one character, or is not in the page, has no line.
Run it again only to check the files: they are kept with the tests and never
made while the tests run."""

import pathlib
import sys

PAGES = [437, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]


def pairs(page):
    lines = [
        f"# Code page {page}: a capital's byte, then its small letter's byte.",
        f"# Made by make_case_pairs.py with Python {sys.version_info.major}.{sys.version_info.minor}'s"
        f" cp{page} codec and str.lower.",
    ]
    for b in range(256):
        try:
            ch = bytes([b]).decode(f"cp{page}")
        except UnicodeDecodeError:
            continue
        small = ch.lower()
        if small == ch or len(small) != 1:
            continue
        try:
            s = small.encode(f"cp{page}")
        except UnicodeEncodeError:
            continue
        if len(s) != 1:
            continue
        lines.append(f"0x{b:02X}\t0x{s[0]:02X}")
    return "\n".join(lines) + "\n"


def main():
    here = pathlib.Path(__file__).resolve().parent
    for page in PAGES:
        (here / f"case-pairs-cp{page}.txt").write_text(pairs(page), encoding="ascii")


if __name__ == "__main__":
    main()
