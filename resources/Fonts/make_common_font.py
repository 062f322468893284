#!/usr/bin/env python3
"""Builds the interface face Exo2-Bold: Play Bold narrowed to WIDTH of its width.

The meter captions ("CREDITS", "WINNER PAID", "TOTAL BET") are 25-point labels centred under panels
only 80 to 258 units wide and 154 units apart, and at Play Bold's own width "WINNER PAID" and
"TOTAL BET" run into each other and read as one phrase. A condensed cut keeps every label at its size
while giving them room. This script scales every outline, advance, side bearing and kerning value
horizontally, drops the hinting (it no longer matches the outlines) and renames the face, as the
licence asks of a modified version.

Usage: make_common_font.py SOURCE.ttf OUTPUT.ttf
"""

import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

WIDTH = 0.8
FAMILY = "Quorvex Condensed"
STYLE = "Bold"
POSTSCRIPT = "QuorvexCondensed-Bold"


def narrow(font):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        advance, lsb = hmtx[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * WIDTH)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((WIDTH, 1))
            glyph.coordinates.toInt()
        hmtx[name] = (round(advance * WIDTH), round(lsb * WIDTH))
    for name in font.getGlyphOrder():  # bounds after all simple glyphs changed (composites use them)
        glyf[name].recalcBounds(glyf)
        if glyf[name].numberOfContours != 0:
            hmtx[name] = (hmtx[name][0], glyf[name].xMin)
    if "kern" in font:
        for table in font["kern"].kernTables:
            if table.format == 0:
                for pair in table.kernTable:
                    table.kernTable[pair] = round(table.kernTable[pair] * WIDTH)
            elif table.format == 2:
                table.data = narrow_class_kerning(table.data)
    font["hhea"].advanceWidthMax = round(font["hhea"].advanceWidthMax * WIDTH)
    os2 = font["OS/2"]
    os2.xAvgCharWidth = round(os2.xAvgCharWidth * WIDTH)
    os2.usWidthClass = 3  # condensed


def narrow_class_kerning(data):
    """Scales the values of a class-based (format 2) kerning subtable. `data` is the whole subtable, its
    8-byte header first; offsets count from its start, and a pair's value lies at the sum of its left
    glyph's and right glyph's class offsets."""
    HEADER = 8
    out = bytearray(data)

    def u16(at):
        return struct.unpack_from(">H", data, at)[0]

    def class_offsets(table):
        first, count = u16(table), u16(table + 2)
        return {u16(table + 4 + 2 * i) for i in range(count)}

    left, right = class_offsets(u16(HEADER + 2)), class_offsets(u16(HEADER + 4))
    array = u16(HEADER + 6)
    cells = {l + r for l in left | {array} for r in right | {0}}
    for at in cells:
        if array <= at and at + 2 <= len(data):
            value = struct.unpack_from(">h", data, at)[0]
            struct.pack_into(">h", out, at, round(value * WIDTH))
    return bytes(out)


def drop_hinting(font):
    for tag in ("cvt ", "fpgm", "prep", "FFTM", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        if glyf[name].numberOfContours != 0:
            glyf[name].program = ttProgram.Program()
            glyf[name].program.fromBytecode(b"")
    if "gasp" in font:
        font["gasp"].version = 1
        font["gasp"].gaspRange = {0xFFFF: 0x000A}


def rename(font):
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (16, 17, 18, 21, 22):
            name.removeNames(nameID=record.nameID)
    for platform, encoding, language in ((1, 0, 0), (3, 1, 0x409)):
        for name_id, text in (
            (1, FAMILY),
            (2, STYLE),
            (3, f"{POSTSCRIPT} condensed interface face"),
            (4, f"{FAMILY} {STYLE}"),
            (6, POSTSCRIPT),
            (10, "Condensed interface face derived from Play Bold (SIL Open Font License 1.1)."),
        ):
            name.setName(text, name_id, platform, encoding, language)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    font = TTFont(argv[1], recalcTimestamp=False)
    narrow(font)
    drop_hinting(font)
    rename(font)
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
