#!/bin/sh
# Makes libreoffice.xls, a legacy workbook (a compound file) written by LibreOffice. Run once;
# the output is committed. Needs the Debian package libreoffice-calc-nogui.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
printf 'Item,Amount\nApples,3\n' > "$work/libreoffice.csv"
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to xls \
  --outdir "$work" "$work/libreoffice.csv" > /dev/null
cp "$work/libreoffice.xls" "$here/libreoffice.xls"
rm -rf "$work"
