#!/usr/bin/python3
"""Turns the Song face's own bitmaps into web fonts, one per pixel size.

Usage: make_bitmap_web_fonts.py FACE_FILE FACE_INDEX PARTS_FILE OUTPUT_DIR

At 11 to 16 px the desktop draws the Song stand-in from the 1-bit bitmaps
the face carries, which is what makes its small text crisp. Browsers do not
draw a web font's bitmaps, so each bitmap becomes an outline made of whole
pixel squares, in a font whose em is that many pixels: drawn at its own size
on whole pixels, every square covers whole pixels and the text comes out as
the bitmap. A second font per size holds the bold form the desktop draws
(every stroke one pixel wider to the right, the advance one pixel wider),
so that the browser does not embolden on its own.

Writes song-px-SIZE and song-px-SIZE-bold for every size the face has
bitmaps of, holding the characters it has bitmaps for, each in the parts
of fonts.py (PARTS_FILE: a JSON list of [part, characters], from
make-web-font.sh), a PART.woff2 file for each part the size has a bitmap
of, so that a page fetches only the parts its text needs.
"""
import json
import os
import sys

from fonts import part_file

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable
from fontTools.ttLib.tables import ttProgram

UNITS_PER_PIXEL = 64


def strike_glyphs(font, strike_index):
    """Every glyph of one strike: name -> (metrics, rows of booleans)."""
    eblc, ebdt = font['EBLC'], font['EBDT']
    glyphs = {}
    for table in eblc.strikes[strike_index].indexSubTables:
        for name in table.names:
            bitmap = ebdt.strikeData[strike_index].get(name)
            if bitmap is None:
                continue
            metrics = getattr(table, 'metrics', None)
            if metrics is None:
                bitmap.ensureDecompiled()
                metrics = bitmap.metrics
            if table.imageFormat != 5 and table.imageFormat != 7 and table.imageFormat != 2:
                raise SystemExit(f'bitmap format {table.imageFormat} of {name} is not read here')
            data = bitmap.imageData
            if table.imageFormat == 7 or table.imageFormat == 2:
                # Small or big metrics in the glyph itself; bit-aligned rows.
                bitmap.ensureDecompiled()
                metrics = bitmap.metrics
                data = bitmap.imageData
            width, height = metrics.width, metrics.height
            rows = []
            for row in range(height):
                bits = []
                for column in range(width):
                    index = row * width + column
                    bits.append(bool(data[index // 8] >> (7 - index % 8) & 1))
                rows.append(bits)
            glyphs[name] = (metrics, rows)
    return glyphs


def emboldened(rows):
    """Every set pixel also sets the one to its right: one pixel wider."""
    wider = []
    for bits in rows:
        out = bits + [False]
        for column, bit in enumerate(bits):
            if bit:
                out[column + 1] = True
        wider.append(out)
    return wider


def outline(metrics, rows):
    """The bitmap as squares, one rectangle per horizontal run of pixels."""
    pen = TTGlyphPen(None)
    for row, bits in enumerate(rows):
        top = (metrics.horiBearingY - row) * UNITS_PER_PIXEL
        bottom = top - UNITS_PER_PIXEL
        column = 0
        while column < len(bits):
            if not bits[column]:
                column += 1
                continue
            start = column
            while column < len(bits) and bits[column]:
                column += 1
            left = (metrics.horiBearingX + start) * UNITS_PER_PIXEL
            right = (metrics.horiBearingX + column) * UNITS_PER_PIXEL
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def build(face, size, ascent, descent, glyphs, characters, bold, path):
    """Writes the font of `characters` that the strike has, if it has any;
    returns how many it has."""
    cmap_of_face = face.getBestCmap()
    cmap = {}
    outlines = {'.notdef': TTGlyphPen(None).glyph()}
    advances = {'.notdef': (size * UNITS_PER_PIXEL // 2, 0)}
    for character in characters:
        name = cmap_of_face.get(ord(character))
        if name is None or name not in glyphs:
            continue
        metrics, rows = glyphs[name]
        if bold:
            rows = emboldened(rows)
        glyph_name = f'u{ord(character):04X}'
        cmap[ord(character)] = glyph_name
        outlines[glyph_name] = outline(metrics, rows)
        advance = metrics.horiAdvance + (1 if bold else 0)
        advances[glyph_name] = (advance * UNITS_PER_PIXEL, metrics.horiBearingX * UNITS_PER_PIXEL)
    if not cmap:
        return 0
    family = f'TkSongPx{size}'
    builder = FontBuilder(size * UNITS_PER_PIXEL, isTTF=True)
    builder.setupGlyphOrder(list(outlines))
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(outlines)
    builder.setupHorizontalMetrics(advances)
    builder.setupHorizontalHeader(ascent=ascent * UNITS_PER_PIXEL, descent=descent * UNITS_PER_PIXEL)
    builder.setupNameTable({'familyName': family, 'styleName': 'Bold' if bold else 'Regular'})
    builder.setupOS2(sTypoAscender=ascent * UNITS_PER_PIXEL, sTypoDescender=descent * UNITS_PER_PIXEL,
                     usWinAscent=ascent * UNITS_PER_PIXEL, usWinDescent=-descent * UNITS_PER_PIXEL,
                     usWeightClass=700 if bold else 400, fsSelection=0x20 if bold else 0x40)
    builder.setupPost()
    # A font without a program of its own is hinted by FreeType's auto-hinter
    # wherever fontconfig asks for slight hinting, as WebKitGTK does, and it
    # bends the squares of the CJK glyphs out of the pixel grid. A program
    # that moves nothing keeps the squares where they are.
    builder.font['prep'] = newTable('prep')
    builder.font['prep'].program = ttProgram.Program()
    builder.font['prep'].program.fromAssembly(['PUSHB[ ]', '0', 'POP[ ]'])
    builder.font['head'].macStyle = 1 if bold else 0
    builder.font.flavor = 'woff2'
    builder.save(path)
    return len(cmap)


def main():
    face_file, face_index, parts_file, output_dir = sys.argv[1:5]
    face = TTCollection(face_file).fonts[int(face_index)]
    with open(parts_file, encoding='utf-8') as source:
        parts = json.load(source)
    os.makedirs(output_dir, exist_ok=True)
    for strike_index, strike in enumerate(face['EBLC'].strikes):
        table = strike.bitmapSizeTable
        size = table.ppemY
        glyphs = strike_glyphs(face, strike_index)
        for bold in (False, True):
            for part, wanted in parts:
                path = os.path.join(output_dir, part_file(f'song-px-{size}{"-bold" if bold else ""}', part))
                count = build(face, size, table.hori.ascender, table.hori.descender, glyphs, sorted(wanted), bold,
                              path)
                if count:
                    print(f'{count} characters, {os.path.getsize(path)} bytes: {path}')


main()
