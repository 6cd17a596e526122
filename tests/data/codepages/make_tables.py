#!/usr/bin/env python3
"""Writes the reference tables of the single-byte code pages that the tests
compare the platform layer's tables with: one file per page, one line per
byte the page defines ("0xHH<TAB>0xUUUU"); a byte the page leaves undefined
has no line. The tables come from Python's own codecs, which are built from
the published vendor mapping tables and share nothing with the C library's
iconv that the program uses. Run it again only to check the files: they are
kept with the tests and never made while the tests run."""

import pathlib
import sys

PAGES = [437, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]


def table(page):
    lines = [
        f"# Code page {page}: byte, then the Unicode character it stands for.",
        "# Bytes the page leaves undefined have no line.",
        f"# Made by make_tables.py from Python {sys.version_info.major}.{sys.version_info.minor}'s cp{page} codec.",
    ]
    for b in range(256):
        try:
            ch = bytes([b]).decode(f"cp{page}")
        except UnicodeDecodeError:
            continue
        lines.append(f"0x{b:02X}\t0x{ord(ch):04X}")
    return "\n".join(lines) + "\n"


def main():
    here = pathlib.Path(__file__).resolve().parent
    for page in PAGES:
        (here / f"cp{page}.txt").write_text(table(page), encoding="ascii")


if __name__ == "__main__":
    main()
