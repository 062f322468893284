#!/usr/bin/env python3
"""Builds the meter face Digital-7MonoA from a seven-segment TrueType font.

The meters lay faint "888,888,888" under the live figure in boxes sized for 45-point text, so the face
must be narrow enough for eleven characters in 210 units and strictly monospaced, separators
included, or the live digits drift off the ghost segments. This script:

- narrows every glyph into a CELL-unit cell with a piecewise-linear map of x: the vertical segments
  keep a bold stroke, the counters between them and the side bearings take up the squeeze;
- gives every glyph that takes room (digits, letters, signs, the period) the same advance;
- adds a comma of the same advance, drawn from the period's dot with a tail, low in the cell, and
  maps the no-break spaces that some locales group digits with to the (blank, same-width) space;
- marks the face for installable embedding, which its licence allows;
- renames the face (the source's reserved name may not be carried by a modified version), keeps its
  copyright and licence fields, and drops its hinting, which no longer matches the outlines.

Usage: make_meter_font.py SOURCE.ttf OUTPUT.ttf
"""

import sys

from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

CELL = 400          # advance of every glyph, in font units (1000 to the em)
BEARING = 30        # space left and right of the segments
STROKE = 100        # width of a vertical segment

# Columns of the source's digit cell: outer and inner edges of the left and right vertical segments.
SRC_CELL = 816
SRC_COLUMNS = (99, 223, 593, 717)
SRC_DOT = 124       # width of the source's period and colon dots

FAMILY = "Quorvex Meter"
STYLE = "Bold"
POSTSCRIPT = "QuorvexMeter-Bold"


def cell_map():
    """Maps an x of the source's digit cell to the narrow cell."""
    src = (0, *SRC_COLUMNS, SRC_CELL)
    dst = (0, BEARING, BEARING + STROKE, CELL - BEARING - STROKE, CELL - BEARING, CELL)

    def to_cell(x):
        i = 0
        while i < len(src) - 2 and x > src[i + 1]:
            i += 1
        t = (x - src[i]) / (src[i + 1] - src[i])
        return dst[i] + t * (dst[i + 1] - dst[i])

    return to_cell


def dot_map(src_centre):
    """Narrows a dot glyph (period, colon) to a segment's width, centred in the cell."""
    scale = STROKE / SRC_DOT
    return lambda x: CELL / 2 + (x - src_centre) * scale


def remap(glyph, glyf, fx):
    coords, _, _ = glyph.getCoordinates(glyf)
    for i, (x, y) in enumerate(coords):
        coords[i] = (round(fx(x)), y)
    glyph.recalcBounds(glyf)


def comma_glyph(font):
    """The period's dot (already narrowed and centred) raised off the baseline, with a tail sweeping
    down-left to the baseline; both set a little right so the mark as a whole sits mid-cell."""
    glyf = font["glyf"]
    coords, _, flags = glyf["period"].getCoordinates(glyf)
    lift, shift = 110, 10
    pen = TTGlyphPen(None)
    _draw_contour(pen, [(x + shift, y + lift) for x, y in coords], [bool(f & 1) for f in flags])
    left = CELL // 2 + shift - STROKE // 2
    right = CELL // 2 + shift + STROKE // 2
    tail = ((right, lift + 62), (right, lift + 20), (left - 28, 0), (left + 14, 0), (left + 20, lift + 62))
    pen.moveTo(tail[0])
    for point in tail[1:]:
        pen.lineTo(point)
    pen.closePath()
    return pen.glyph()


def _draw_contour(pen, points, on_curve):
    """Draws a TrueType contour of quadratic points, all or some off the curve."""
    if not any(on_curve):
        pen.qCurveTo(*points, None)
        pen.closePath()
        return
    first = on_curve.index(True)
    order = points[first:] + points[:first]
    flags = on_curve[first:] + on_curve[:first]
    pen.moveTo(order[0])
    pending = []
    for p, on in zip(order[1:] + order[:1], flags[1:] + flags[:1]):
        if on:
            if pending:
                pen.qCurveTo(*pending, p)
                pending = []
            else:
                pen.lineTo(p)
        else:
            pending.append(p)
    if pending:
        pen.qCurveTo(*pending, order[0])
    pen.closePath()


def narrow(font):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    to_cell = cell_map()
    for name in font.getGlyphOrder():
        advance, _ = hmtx[name]
        glyph = glyf[name]
        if advance == 0 and glyph.numberOfContours == 0:  # .null
            continue
        if glyph.numberOfContours > 0:
            if advance == SRC_CELL:
                remap(glyph, glyf, to_cell)
            elif name in ("period", "colon"):
                remap(glyph, glyf, dot_map(advance / 2))  # the period has no advance: centred on 0
        hmtx[name] = (CELL, glyph.xMin if glyph.numberOfContours > 0 else 0)


def add_comma(font):
    glyph = comma_glyph(font)
    order = font.getGlyphOrder()
    order.append("comma")
    font.setGlyphOrder(order)
    font["glyf"]["comma"] = glyph
    glyph.recalcBounds(font["glyf"])
    font["hmtx"]["comma"] = (CELL, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[ord(",")] = "comma"
            # No-break spaces some locales group digits with: a blank cell like the space.
            table.cmap[0x00A0] = "space"
            table.cmap[0x202F] = "space"


def drop_hinting(font):
    for tag in ("cvt ", "fpgm", "prep", "FFTM", "GDEF"):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        if glyf[name].numberOfContours != 0:
            glyf[name].program = ttProgram.Program()
            glyf[name].program.fromBytecode(b"")
    if "gasp" in font:
        font["gasp"].version = 1
        font["gasp"].gaspRange = {0xFFFF: 0x000A}  # smooth, no grid-fitting, at every size


def rename(font):
    name = font["name"]
    full = f"{FAMILY} {STYLE}"
    for record in list(name.names):
        if record.nameID in (16, 17, 18, 21, 22):
            name.removeNames(nameID=record.nameID)
    for platform, encoding, language in ((1, 0, 0), (3, 1, 0x409)):
        for name_id, text in (
            (1, FAMILY),
            (2, STYLE),
            (3, f"{POSTSCRIPT} condensed monospaced meter face"),
            (4, full),
            (6, POSTSCRIPT),
            (10, "Condensed, monospaced seven-segment meter face derived from DSEG7 Classic Bold "
                 "(SIL Open Font License 1.1)."),
            (19, "888,888,888"),
        ):
            name.setName(text, name_id, platform, encoding, language)


def set_metrics(font):
    font["post"].isFixedPitch = 1
    os2 = font["OS/2"]
    os2.xAvgCharWidth = CELL
    os2.panose.bProportion = 9  # monospaced
    # The source marks itself for editable embedding only; its licence (the SIL Open Font License)
    # allows any embedding, so the derived face says so: installable embedding.
    os2.fsType = 0
    font["hhea"].advanceWidthMax = CELL


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    font = TTFont(argv[1], recalcTimestamp=False)
    narrow(font)
    add_comma(font)
    drop_hinting(font)
    rename(font)
    set_metrics(font)
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
