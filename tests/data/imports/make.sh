#!/bin/sh
# Rebuilds the generated documents of this folder from the sources in src/,
# and the text LibreOffice reads from each (*.txt, UTF-8). Needs soffice,
# pandoc and python3.
#   lista.lo.rtf        a list whose bullets a word processor drew in the
#                       Symbol font (U+F0B7), with two emoji, written by
#                       LibreOffice from a .docx
#   leers.pandoc.html   UTF-8 text written by pandoc without a page head, so
#                       without a declared character set
#   referencias.pandoc.html  Russian text with Spanish letters, every letter
#                       beyond ASCII written by pandoc as a numeric reference
# The other documents are written by hand in the style of their writers:
#   sphinx.html (a documentation page), hebreo.word.rtf (right-to-left runs
#   as a word processor writes them).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
office() { soffice -env:UserInstallation=file://$work/profile --headless "$@" >/dev/null 2>&1; }
cd "$here"

# The list's bullets in the Symbol font, as a word processor makes them.
pandoc src/lista.md -o "$work/lista.docx"
mkdir "$work/docx"
(cd "$work/docx" && unzip -q ../lista.docx)
python3 - "$work/docx/word/numbering.xml" <<'PY'
import re, sys
path = sys.argv[1]
xml = open(path, encoding="utf-8").read()
def level(m):
    body = m.group(2)
    if int(m.group(1)) % 2 == 0:
        text, font = "\uf0b7", "Symbol"
    else:
        text, font = "o", "Courier New"
    body = re.sub(r'<w:lvlText w:val="[^"]*" />', '<w:lvlText w:val="%s" />' % text, body)
    body = body.replace("</w:pPr>", '</w:pPr><w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s" w:hint="default" /></w:rPr>'
                        % (font, font), 1)
    return '<w:lvl w:ilvl="%s">%s</w:lvl>' % (m.group(1), body)
open(path, "w", encoding="utf-8").write(re.sub(r'<w:lvl w:ilvl="(\d)">(.*?)</w:lvl>', level, xml))
PY
(cd "$work/docx" && zip -q -r ../lista-simbolos.docx .)
office --convert-to rtf --outdir "$work" "$work/lista-simbolos.docx"
mv "$work/lista-simbolos.rtf" lista.lo.rtf

pandoc src/leers.md -t html -o leers.pandoc.html
pandoc --ascii src/referencias.md -t html -o referencias.pandoc.html

for doc in lista.lo.rtf leers.pandoc.html referencias.pandoc.html sphinx.html; do
  filter=""
  case "$doc" in *.html) filter="--infilter=HTML (StarWriter)" ;; esac
  office ${filter:+"$filter"} --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "$doc"
  mv "$work/txt/${doc%.*}.txt" "$doc.txt"
done
