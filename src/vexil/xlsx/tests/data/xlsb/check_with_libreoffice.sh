#!/usr/bin/env bash
# Converts each committed binary workbook fixture with LibreOffice (an independent reader) and
# writes its first sheet as NAME.sheet1.csv beside it, so the fixture test can compare the cached
# values our reader finds with what LibreOffice reads. The fixtures themselves come from
# build/release/bin/make_xlsb_fixtures DIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v soffice >/dev/null; then
  apt-get install -y --no-install-recommends libreoffice-calc-nogui >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for fixture in "$here"/*.xlsb; do
  name="$(basename "$fixture" .xlsb)"
  soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --convert-to csv --outdir "$work" "$fixture" >/dev/null 2>&1
  if [ ! -s "$work/$name.csv" ]; then
    echo "LibreOffice could not read $fixture" >&2
    exit 1
  fi
  cp "$work/$name.csv" "$here/$name.sheet1.csv"
  echo "$name.sheet1.csv"
done
