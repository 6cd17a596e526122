#!/bin/sh
# Rebuilds the documents of this folder from the sources in src/: each
# source written out by LibreOffice (*.lo.rtf, *.lo.html) and by pandoc
# (*.pandoc.rtf, *.pandoc.html), and the text LibreOffice reads from each
# of them (*.txt, UTF-8). Needs soffice and pandoc.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
office() { soffice -env:UserInstallation=file://$work/profile --headless "$@" >/dev/null 2>&1; }
cd "$here"
for src in src/*; do
  name=$(basename "$src"); base=${name%.*}
  case "$name" in
    *.md)   pandoc -s "$src" -o "$work/$base.odt"
            pandoc -s "$src" -t html --metadata title="$base" -o "$base.pandoc.html"
            pandoc -s "$src" -o "$base.pandoc.rtf" ;;
    *.fodt) office --convert-to odt --outdir "$work" "$src"
            pandoc -s "$work/$base.odt" -t html --metadata title="$base" -o "$base.pandoc.html"
            pandoc -s "$work/$base.odt" -o "$base.pandoc.rtf" ;;
    *.html) office --infilter="HTML (StarWriter)" --convert-to odt --outdir "$work" "$src"
            pandoc -s "$src" -t html --metadata title="$base" -o "$base.pandoc.html"
            pandoc -s "$src" -o "$base.pandoc.rtf" ;;
  esac
  office --convert-to rtf --outdir "$work/lo" "$work/$base.odt"
  office --convert-to html --outdir "$work/lo" "$work/$base.odt"
  mv "$work/lo/$base.rtf" "$base.lo.rtf"
  mv "$work/lo/$base.html" "$base.lo.html"
done
for doc in *.rtf *.html; do
  filter=""
  case "$doc" in *.html) filter="--infilter=HTML (StarWriter)" ;; esac
  office ${filter:+"$filter"} --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "$doc"
  mv "$work/txt/${doc%.*}.txt" "$doc.txt"
done
