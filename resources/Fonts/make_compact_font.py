#!/usr/bin/env python3
"""Cuts a face down for the browser build: fontTools' subsetter, with class kerning kept.

The subsetter keeps a legacy 'kern' table only when all its subtables are pair lists (format 0), and
the interface face kerns mostly by classes (format 2): cut as it is, it would lose its kerning and
its labels would set wider than natively. So the class subtable is first written out as pairs of the
glyphs the kept characters use, added to the pair subtable (a shaper adds the two up as well), in a
table of the OpenType form: the web build's HarfBuzz leaves out Apple's (AAT) shaping, which is what
reads a 'kern' table of Apple's form.

Usage: make_compact_font.py SOURCE OUTPUT SUBSET-OPTIONS...  (the options as fontTools.subset takes them)
"""

import struct
import sys
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0


def class_pairs(data, glyph_order, glyphs):
    """The nonzero pairs of a format 2 subtable (its 8-byte header first; offsets from its start)."""
    def u16(at):
        return struct.unpack_from(">H", data, at)[0]

    def classes(table):
        first, count = u16(table), u16(table + 2)
        return {glyph_order[first + i]: u16(table + 4 + 2 * i) for i in range(count)
                if first + i < len(glyph_order) and glyph_order[first + i] in glyphs}

    left, right, array = classes(u16(10)), classes(u16(12)), u16(14)
    pairs = {}
    for l, lo in left.items():
        for r, ro in right.items():
            at = lo + ro
            if lo >= array and at + 2 <= len(data):
                value = struct.unpack_from(">h", data, at)[0]
                if value:
                    pairs[(l, r)] = value
    return pairs


def parse_unicodes(options):
    for option in options:
        if option.startswith("--unicodes="):
            return subset.parse_unicodes(option.split("=", 1)[1])
    return []


def flatten_kerning(font, unicodes):
    if "kern" not in font:
        return
    cmap = font.getBestCmap()
    glyphs = {cmap[u] for u in unicodes if u in cmap} | {".notdef"}
    order = font.getGlyphOrder()
    pairs = {}
    tables = font["kern"].kernTables
    for table in tables:
        if table.format == 0:
            for pair, value in table.kernTable.items():
                pairs[pair] = pairs.get(pair, 0) + value
        elif table.format == 2:
            for pair, value in class_pairs(table.data, order, glyphs).items():
                pairs[pair] = pairs.get(pair, 0) + value
    flat = KernTable_format_0(apple=False)
    flat.version, flat.coverage, flat.tupleIndex = 0, 1, 0  # horizontal kerning, values added
    flat.kernTable = {pair: value for pair, value in pairs.items() if value}
    font["kern"].version = 0
    font["kern"].kernTables = [flat]


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    source, output, options = argv[1], argv[2], argv[3:]
    font = TTFont(source, recalcTimestamp=False)
    flatten_kerning(font, parse_unicodes(options))
    with tempfile.NamedTemporaryFile(suffix=".ttf") as flat:
        font.save(flat.name)
        subset.main([flat.name, *options, f"--output-file={output}"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
