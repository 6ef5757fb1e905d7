#!/bin/sh
# Regenerates the peer-written workbook of the drawing tests: a sheet with a rectangle and text
# anchored over a cell range, an ellipse anchored to one cell and a small picture, written by
# LibreOffice from flat OpenDocument. Needs soffice; the output is committed, so this runs only
# when it must change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/lo_drawing.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:xlink="http://www.w3.org/1999/xlink"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Shapes">
<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p>
<draw:rect table:end-cell-address="Shapes.D6" table:end-x="0.5cm" table:end-y="0.2cm"
  draw:z-index="0" draw:name="Box" svg:width="5cm" svg:height="3cm" svg:x="0.3cm" svg:y="0.1cm"><text:p>box</text:p></draw:rect>
</table:table-cell><table:table-cell/></table:table-row>
<table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p>
<draw:ellipse draw:z-index="1" draw:name="Oval" svg:width="2cm" svg:height="1cm" svg:x="0cm" svg:y="0cm"/>
</table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell/><table:table-cell>
<draw:frame draw:z-index="2" draw:name="Dot" svg:width="1cm" svg:height="1cm" svg:x="0.2cm" svg:y="0.1cm">
<draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4zwAEUOL/fwAd8QT8b1l86wAAAABJRU5ErkJggg==</office:binary-data></draw:image>
<svg:desc>a dot</svg:desc></draw:frame>
</table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
FODS
soffice --headless --convert-to xlsx --outdir "$work" "$work/lo_drawing.fods" >/dev/null 2>&1
cp "$work/lo_drawing.xlsx" "$here/lo_drawing.xlsx"
