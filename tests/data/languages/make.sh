#!/bin/sh
# Rebuilds the documents of this folder from the texts in src/, one text
# for the script of each code page a book can be written in: each written
# out by pandoc (*.pandoc.html, *.pandoc.rtf) and by LibreOffice from the
# document pandoc made (*.lo.html, *.lo.rtf); and the Russian text by hand
# in code page 1251: an HTML page that declares windows-1251 and an RTF
# file whose head names the code page and whose fonts the Cyrillic set.
# Needs pandoc, soffice, iconv and python3.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
office() { soffice -env:UserInstallation=file://$work/profile --headless "$@" >/dev/null 2>&1; }
cd "$here"
for src in src/*.md; do
  base=$(basename "$src" .md)
  pandoc -s "$src" -t html --metadata pagetitle="$base" -o "$base.pandoc.html"
  pandoc -s "$src" -o "$base.pandoc.rtf"
  pandoc -s "$src" -o "$work/$base.odt"
done
office --convert-to rtf --outdir "$work/lo" "$work"/*.odt
office --convert-to html --outdir "$work/lo" "$work"/*.odt
for src in src/*.md; do
  base=$(basename "$src" .md)
  mv "$work/lo/$base.rtf" "$base.lo.rtf"
  mv "$work/lo/$base.html" "$base.lo.html"
done
sed 's/charset="utf-8"/charset="windows-1251"/' ruso.pandoc.html | iconv -f UTF-8 -t CP1251 > ruso.cp1251.html
python3 - src/ruso.md ruso.cp1251.rtf <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("---\n", 2)[2].splitlines()
def text(s):
    return "".join("\\'%02x" % b if b >= 128 else chr(b) for b in s.encode("cp1251"))
out = ["{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
       "{\\f1\\fswiss\\fcharset204 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}\n"]
for line in lines:
    if not line.strip():
        continue
    if line.startswith("# "):
        out.append("\\pard\\plain\\f1\\fs32\\b " + text(line[2:]) + "\\par\n")
    elif line.startswith("- "):
        out.append("\\pard\\plain\\fi-360\\li720{\\f2\\'b7}\\tab\\f0 " + text(line[2:]) + "\\par\n")
    else:
        out.append("\\pard\\plain\\f0 " + text(line) + "\\par\n")
out.append("}")
open(sys.argv[2], "w", encoding="ascii").write("".join(out))
PY
