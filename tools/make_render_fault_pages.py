#!/usr/bin/python3
"""Writes small pages that show faults the page renderer had on real documents, with a manifest.

Usage: make_render_fault_pages.py OUTPUT_FOLDER

Each file is built here with pikepdf, fontTools, cryptography's AES and t1utils' t1asm and t1binary (never taken
from elsewhere; the fonts cut or embedded are Debian's):
tiling patterns (which the comparison scripts must report apart), invisible Type 3 text, optional
content that the default configuration turns off, empty page boxes, a page height that ends within
a pixel, a Type 1 font with a 2048-unit matrix, Type 1 and CFF fonts whose matrices slant, shift
or squeeze their glyphs, TrueType fonts whose character maps are of the less
usual kinds, embedded font programs that cannot be read, Type 1 programs whose lengths mislead,
programs under the other kind's subtype, standard fonts described but not
embedded, embedded fonts that read Latin-1 codes by WinAnsi, stand-ins that keep the style their names and weights ask for, CID fonts (an OpenType one with its own
CMap and CIDToGIDMap, a CFF one clipping through its own CMap, and unembedded ones of the four CJK
orderings), images with broken colour spaces, JPEG 2000 images with Decode arrays, calibrated RGB
colours, images whose sides fall inside pixels, a JPEG image wider than the drawing service takes, a Flate stream with a wrong
method in its header and a file with a long preamble before its header; images masked by CCITT
coded stencils and by colour keys, JBIG2 symbols and text coded with Huffman tables of their own,
and JBIG2 regions and stripes whose ends were stripped (JBIG2 coded with the coder of
make_jbig2_fixtures.py), light grids of hairlines, lines of width 0 under matrices that scale, transparency groups under an alpha (knockout
groups too) and text as a clip; DeviceN inks over a grey alternate, a graphics state's dash,
a text clip of blank glyphs, Lab colours beyond sRGB, sampled tint transforms and an undefined
colour-space name. A block of its own writes
files that other readers open although they are damaged or unusual (content streams whose /Length
is missing or wrong, and more), some of them byte by byte, where pikepdf would mend the fault.

manifest.json lists one entry per page: file, page, fault (what the page shows), shading_pattern
(whether the peers' trace must report shadings or patterns) and peers (the renderers whose
picture ours must match, one of them at least); trace_password, where present, is the password
mutool's trace needs, traced false marks a page mutool does not find (no trace is asked for), and
resolutions, where present, are the only resolutions the page is compared at.
Deterministic.
"""

import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import pikepdf
from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_truetype_fixtures import simple_glyph, square  # noqa: E402

Name = pikepdf.Name
Dictionary = pikepdf.Dictionary


class Pages:
    def __init__(self, folder):
        self.folder = folder
        self.entries = []

    def save(self, pdf, name, fault, shading_pattern=False, peers=("pdftoppm",)):
        pdf.save(os.path.join(self.folder, name), static_id=True)
        for page in range(1, len(pdf.pages) + 1):
            self.entries.append({"file": name, "page": page, "fault": fault, "shading_pattern": shading_pattern,
                                 "peers": list(peers)})


def add_page(pdf, content, resources=None, media_box=(0, 0, 300, 150), **extra):
    page = Dictionary(Type=Name.Page, MediaBox=list(media_box), Contents=pdf.make_stream(content),
                      Resources=resources if resources is not None else Dictionary(), **extra)
    pdf.pages.append(pikepdf.Page(page))


def helvetica():
    return Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)


# --- patterns -----------------------------------------------------------------------------------

def tiling_pattern(pages):
    pdf = pikepdf.new()
    tile = pdf.make_stream(b"0.8 0.1 0.1 rg 0 0 8 8 re f 0 0.5 0 rg 8 8 8 8 re f",
                           Type=Name.Pattern, PatternType=1, PaintType=1, TilingType=1,
                           BBox=[0, 0, 16, 16], XStep=16, YStep=16, Resources=Dictionary())
    add_page(pdf, b"/Pattern cs /P1 scn 20 20 260 110 re f", Dictionary(Pattern=Dictionary(P1=tile)))
    pages.save(pdf, "tiling-pattern.pdf", "a tiling pattern, reported apart", shading_pattern=True)


# --- invisible Type 3 text ----------------------------------------------------------------------

def type3_font(pdf):
    square_glyph = pdf.make_stream(b"1000 0 0 0 750 750 d1 0 0 750 750 re f")
    triangle = pdf.make_stream(b"1000 0 0 0 750 750 d1 0 0 m 750 0 l 375 750 l h f")
    return Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 750, 750], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        FirstChar=97, LastChar=98, Widths=[1000, 1000],
        Encoding=Dictionary(Type=Name.Encoding, Differences=[97, Name.square, Name.triangle]),
        CharProcs=Dictionary(square=square_glyph, triangle=triangle), Resources=Dictionary())


def invisible_type3(pages):
    pdf = pikepdf.new()
    add_page(pdf, b"BT /T3 24 Tf 20 100 Td (abab) Tj 3 Tr 0 -60 Td (baba) Tj ET "
                  b"BT /T3 24 Tf 160 40 Td 3 Tr (ab) Tj 0 Tr (a) Tj ET",
             Dictionary(Font=Dictionary(T3=type3_font(pdf))))
    pages.save(pdf, "type3-invisible.pdf", "Type 3 text in render mode 3 is not painted")


# --- optional content ---------------------------------------------------------------------------

def optional_content(pages):
    pdf = pikepdf.new()
    groups = {name: pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String(name)))
              for name in ("Off", "On", "Base", "Kept")}
    off_all = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=[groups["Off"], groups["On"]], P=Name.AllOn))
    any_on = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=[groups["Off"], groups["On"]], P=Name.AnyOn))
    any_off = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=[groups["Off"], groups["On"]], P=Name.AnyOff))
    all_off = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=[groups["Off"]], P=Name.AllOff))
    properties = Dictionary(Off=groups["Off"], On=groups["On"], AllOn=off_all, AnyOn=any_on, AnyOff=any_off,
                            AllOff=all_off)
    # edges on multiples of 3 points: whole pixels at 72 and 96 dpi
    content = (b"/OC /Off BDC 1 0 0 rg 9 81 48 48 re f EMC "
               b"/OC /On BDC 0 0 1 rg 69 81 48 48 re f EMC "
               b"/OC /AllOn BDC 1 0 0 rg 129 81 48 48 re f EMC "
               b"/OC /AnyOn BDC 0 0.6 0 rg 189 81 48 48 re f EMC "
               b"/OC /AnyOff BDC 0 0.6 0 rg 9 21 48 48 re f EMC "
               b"/OC /AllOff BDC 0 0.6 0 rg 69 21 48 48 re f EMC "
               b"/OC /On BDC /OC /Off BDC 1 0 0 rg 129 21 48 48 re f EMC EMC "
               b"/Hidden Do /Shown Do")
    hidden_form = pdf.make_stream(b"1 0 0 rg 189 21 48 48 re f", Type=Name.XObject, Subtype=Name.Form,
                                  BBox=[0, 0, 300, 150], OC=groups["Off"])
    shown_form = pdf.make_stream(b"0 0.6 0 rg 249 21 39 39 re f", Type=Name.XObject, Subtype=Name.Form,
                                 BBox=[0, 0, 300, 150], OC=any_on)
    add_page(pdf, content, Dictionary(Properties=properties,
                                      XObject=Dictionary(Hidden=hidden_form, Shown=shown_form)))
    order = [groups["Off"], groups["On"], groups["Base"], groups["Kept"]]
    pdf.Root.OCProperties = Dictionary(OCGs=order, D=Dictionary(Order=order, OFF=[groups["Off"]]))
    pages.save(pdf, "oc-default-off.pdf", "groups the default configuration turns off are hidden")

    pdf = pikepdf.new()
    shown = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("Shown")))
    hidden = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("Hidden")))
    content = (b"/OC /Shown BDC 0 0 1 rg 21 39 81 81 re f EMC "
               b"/OC /Hidden BDC 1 0 0 rg 120 39 81 81 re f EMC")
    add_page(pdf, content, Dictionary(Properties=Dictionary(Shown=shown, Hidden=hidden)))
    pdf.Root.OCProperties = Dictionary(OCGs=[shown, hidden], D=Dictionary(BaseState=Name.OFF, ON=[shown]))
    pages.save(pdf, "oc-base-off.pdf", "a base state OFF hides the groups not listed ON")


# --- page boxes ---------------------------------------------------------------------------------

def empty_page_boxes(pages):
    pdf = pikepdf.new()
    content = b"0 0 1 rg 20 20 200 300 re f 1 0 0 rg 400 600 100 100 re f"
    add_page(pdf, content, media_box=(0, 0, 0, 0))
    add_page(pdf, content, media_box=(0, 0, 0, 0), CropBox=[0, 0, 0, 0])
    pages.save(pdf, "empty-mediabox.pdf", "an empty media box falls back to Letter")


def fractional_page_height(pages):
    # 150.4 points, 150.4 pixels at 72 dpi and 200.53 at 96: measured from the page's top edge,
    # which is row 0, every edge here lies on a whole pixel at both resolutions (y = 0.4 plus a
    # multiple of 3); measured from the picture's whole-pixel bottom, none does
    pdf = pikepdf.new()
    add_page(pdf, b"0 0 0 rg 9 9.4 21 21 re f 39 30.4 30 42 re f 81 60.4 12 60 re f 105 0.4 180 9 re f "
                  b"0 0 1 RG 3 w 120 40.9 m 285 40.9 l S 0.8 0 0 rg 120 90.4 m 285 90.4 l 285 120.4 l h f",
             media_box=(0, 0, 300, 150.4))
    pages.save(pdf, "page-height-fraction.pdf", "a page whose height ends within a pixel is not drawn lower")


# --- a Type 1 font with a 2048-unit em ----------------------------------------------------------

TYPE1_FONT = """%!PS-AdobeFont-1.0: ParchWide 001.000
11 dict begin
/FontInfo 2 dict dup begin
/FullName (ParchWide) readonly def
/ItalicAngle 0 def
end readonly def
/FontName /ParchWide def
/PaintType 0 def
/FontType 1 def
/FontMatrix [0.00048828125 0 0 0.00048828125 0 0] readonly def
/Encoding 256 array
0 1 255 {1 index exch /.notdef put} for
dup 65 /block put
dup 66 /wedge put
readonly def
/FontBBox {0 0 2048 2048} readonly def
currentdict end
currentfile eexec
dup /Private 8 dict dup begin
/RD {string currentfile exch readstring pop} executeonly def
/ND {noaccess def} executeonly def
/NP {noaccess put} executeonly def
/BlueValues [] def
/MinFeature {16 16} def
/password 5839 def
/Subrs 0 array
ND
2 index /CharStrings 3 dict dup begin
/.notdef {
\t0 1024 hsbw
\tendchar
\t} ND
/block {
\t100 2048 hsbw
\t0 0 rmoveto
\t1600 hlineto
\t1400 vlineto
\t-1600 hlineto
\tclosepath
\tendchar
\t} ND
/wedge {
\t100 2048 hsbw
\t0 0 rmoveto
\t1600 0 rlineto
\t-800 1400 rlineto
\tclosepath
\tendchar
\t} ND
end
end
readonly put
noaccess put
dup /FontName get exch definefont pop
mark currentfile closefile
"""


def assemble_type1(source):
    """The program as a FontFile holds it: cleartext, binary eexec part, trailer; and the lengths."""
    with tempfile.TemporaryDirectory() as scratch:
        src, out = os.path.join(scratch, "font.t1a"), os.path.join(scratch, "font.pfb")
        with open(src, "w") as f:
            f.write(source)
        subprocess.run(["t1asm", "-b", src, out], check=True)
        pfb = open(out, "rb").read()
    return pfb_segments(pfb), pfb


def pfb_segments(pfb):
    """The cleartext, binary and trailer parts of a binary Type 1 file."""
    segments, position = [], 0
    while position + 6 <= len(pfb) and pfb[position] == 0x80 and pfb[position + 1] in (1, 2):
        length = int.from_bytes(pfb[position + 2:position + 6], "little")
        segments.append(pfb[position + 6:position + 6 + length])
        position += 6 + length
    return segments


def type1_font(pdf, program, lengths, base_font="ParchWide", first_char=65, widths=(1000, 1000)):
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base_font), Flags=32,
                            FontBBox=[0, 0, 1000, 1000], ItalicAngle=0, Ascent=1000, Descent=0, CapHeight=700,
                            StemV=80)
    if program is not None:
        descriptor.FontFile = pdf.make_stream(program, Length1=lengths[0], Length2=lengths[1], Length3=lengths[2])
    return Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + base_font), FirstChar=first_char,
                      LastChar=first_char + len(widths) - 1, Widths=list(widths), FontDescriptor=descriptor)


def type1_font_matrix(pages):
    segments, _ = assemble_type1(TYPE1_FONT)
    pdf = pikepdf.new()
    font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0])
    add_page(pdf, b"BT /W 40 Tf 20 90 Td (ABAB) Tj /W 20 Tf 0 -60 Td (BABA) Tj ET",
             Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "type1-matrix-2048.pdf", "a Type 1 font whose matrix is 1/2048")

    pdf = pikepdf.new()
    font = type1_font(pdf, None, None)
    font.FontDescriptor.FontFile3 = pdf.make_stream(cff_program_2048(), Subtype=Name.Type1C)
    font.Encoding = Dictionary(Type=Name.Encoding, Differences=[65, Name.block, Name.wedge])
    add_page(pdf, b"BT /W 40 Tf 20 90 Td (ABAB) Tj /W 20 Tf 0 -60 Td (BABA) Tj ET",
             Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "cff-matrix-2048.pdf", "a CFF font whose matrix is 1/2048")


def cff_program_2048(font_matrix=None):
    """The Type 1 font's glyphs as a bare CFF program on a 2048-unit em, with another matrix
    when one is given."""
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    outlines = {".notdef": [], "block": [(0, 0), (1600, 0), (1600, 1400), (0, 1400)],
                "wedge": [(0, 0), (1600, 0), (800, 1400)]}
    charstrings = {}
    for name, points in outlines.items():
        pen = T2CharStringPen(2048, None)
        if points:
            pen.moveTo((points[0][0] + 100, points[0][1]))
            for x, y in points[1:]:
                pen.lineTo((x + 100, y))
            pen.closePath()
        charstrings[name] = pen.getCharString()
    builder = FontBuilder(2048, isTTF=False)
    builder.setupGlyphOrder(list(outlines))
    builder.setupCharacterMap({65: "block", 66: "wedge"})
    builder.setupCFF("ParchWide", {"FullName": "ParchWide"}, charstrings, {})
    cff = builder.font["CFF "].cff
    if font_matrix is not None:
        cff.topDictIndex[0].FontMatrix = font_matrix
    out = io.BytesIO()
    cff.compile(out, builder.font)
    return out.getvalue()


def font_matrix_slant_and_shift(pages):
    # Programs made oblique, shifted or squeezed through their own matrix (as TeX's slanted and
    # extended fonts are): the matrix's first value alone drew them upright and on the baseline
    text = b"BT /W 36 Tf 10 90 Td (ABBABAAB) Tj 0 -60 Td (AAAA) Tj ET"
    one_unit = 1 / 2048
    matrices = (("slanted", "a slanted matrix", [one_unit, 0, 0.2 * one_unit, one_unit, 0, 0]),
                ("shifted", "a matrix that shifts the glyphs down", [one_unit, 0, 0, one_unit, 0, -0.1]),
                ("squeezed", "a matrix that squeezes the glyphs' height", [one_unit, 0, 0, 0.8 * one_unit, 0, 0]))
    for name, fault, matrix in matrices:
        source = TYPE1_FONT.replace("/FontMatrix [0.00048828125 0 0 0.00048828125 0 0]",
                                    "/FontMatrix [%s]" % " ".join(("%.11f" % v).rstrip("0").rstrip(".") for v in matrix))
        segments, _ = assemble_type1(source)
        pdf = pikepdf.new()
        font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0])
        add_page(pdf, text, Dictionary(Font=Dictionary(W=font)))
        pages.save(pdf, "type1-matrix-%s.pdf" % name, "a Type 1 font with %s" % fault)

    pdf = pikepdf.new()
    font = type1_font(pdf, None, None)
    font.FontDescriptor.FontFile3 = pdf.make_stream(cff_program_2048(matrices[0][2]), Subtype=Name.Type1C)
    font.Encoding = Dictionary(Type=Name.Encoding, Differences=[65, Name.block, Name.wedge])
    add_page(pdf, text, Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "cff-matrix-slanted.pdf", "a CFF font with a slanted matrix")


# --- TrueType character maps --------------------------------------------------------------------

def glyphs_for(names):
    """A square for the first, a wedge for the second name, and so on by turns."""
    glyphs = {".notdef": simple_glyph([square(50, 50, 100)])}
    for i, name in enumerate(names):
        if i % 2 == 0:
            glyphs[name] = simple_glyph([square(50, 0, 600)])
        else:
            glyphs[name] = simple_glyph([[(50, 0, True), (650, 0, True), (350, 650, True)]])
    return glyphs


def cmap_subtable(format, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(format)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = dict(mapping)
    if format == 12:
        table.reserved, table.length, table.nGroups = 0, 0, 0
    return table


def truetype_program(names, subtables, glyph_names=False):
    glyphs = glyphs_for(names)
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(list(glyphs))
    builder.setupCharacterMap({})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (700, 50) for name in glyphs})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Parch Cmap", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost(keepGlyphNames=glyph_names)
    builder.font["cmap"].tables = subtables
    for name in glyphs:
        builder.font["glyf"][name].recalcBounds(builder.font["glyf"])
    out = io.BytesIO()
    builder.font.save(out)
    return out.getvalue()


def truetype_font(pdf, program, flags, encoding, base_font="ParchCmap"):
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base_font), Flags=flags,
                            FontBBox=[0, -200, 1000, 800], ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700,
                            StemV=80, FontFile2=pdf.make_stream(program))
    font = Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + base_font), FirstChar=32,
                      LastChar=126, Widths=[700] * 95, FontDescriptor=descriptor)
    if encoding is not None:
        font.Encoding = encoding
    return font


def truetype_cmaps(pages):
    names = ["A", "B"]
    pua = {0xF041: "A", 0xF042: "B"}
    unicode = {0x41: "A", 0x42: "B"}
    differences = Dictionary(Type=Name.Encoding, Differences=[65, Name.A, Name.B])
    # codes that the character maps do not hold, named by the differences alone
    low_differences = Dictionary(Type=Name.Encoding, Differences=[65, Name.B, Name.A, 97, Name.A, Name.B])
    cases = [
        ("unicode-platform", [cmap_subtable(4, 0, 3, unicode)], 32, Name.WinAnsiEncoding),
        ("symbolic-30-differences", [cmap_subtable(4, 3, 0, pua)], 4, differences),
        ("symbolic-30-low-differences", [cmap_subtable(4, 3, 0, pua)], 4, low_differences),
        ("symbolic-10-low-differences", [cmap_subtable(6, 1, 0, unicode)], 4, low_differences),
        ("symbolic-31-low-differences", [cmap_subtable(4, 3, 1, unicode)], 4, low_differences),
        ("symbolic-10-differences", [cmap_subtable(6, 1, 0, unicode)], 4, differences),
        ("symbolic-31-differences", [cmap_subtable(4, 3, 1, unicode)], 4, differences),
        ("format12-only", [cmap_subtable(12, 3, 10, unicode)], 32, Name.WinAnsiEncoding),
        # a Unicode-platform map of the oldest encoding as the font's only map
        ("unicode-00-only", [cmap_subtable(4, 0, 0, unicode)], 32, Name.WinAnsiEncoding),
        ("symbolic-00-only", [cmap_subtable(4, 0, 0, unicode)], 4, None),
    ]
    # codes the symbol map lacks, drawn by their names in the font's own glyph names
    cases.append(("symbolic-30-post-names", [cmap_subtable(4, 3, 0, pua)], 4, low_differences))
    for name, subtables, flags, encoding in cases:
        pdf = pikepdf.new()
        program = truetype_program(names, subtables, glyph_names=name.endswith("post-names"))
        font = truetype_font(pdf, program, flags, encoding)
        add_page(pdf, b"BT /F 40 Tf 20 90 Td (ABBA) Tj 0 -60 Td (abba) Tj ET", Dictionary(Font=Dictionary(F=font)))
        pages.save(pdf, "truetype-%s.pdf" % name, "TrueType glyphs through a %s character map" % name)


# --- unreadable font programs -------------------------------------------------------------------

def unreadable_fonts(pages):
    segments, pfb = assemble_type1(TYPE1_FONT)
    whole = b"".join(segments)
    lengths = [len(s) for s in segments[:2]] + [0]
    text = b"BT /F 36 Tf 10 90 Td (ABBA BAAB) Tj 0 -60 Td (HELLO) Tj ET"
    rp_peers = ("pdftoppm", "mutool")
    widths = [600] * 95  # from the space on

    def page_with(font, name, fault):
        pdf = font[0]
        add_page(pdf, text, Dictionary(Font=Dictionary(F=font[1])))
        # pdftoppm narrows a stand-in's glyphs to the widths, mutool draws them as they are
        pages.save(pdf, name, fault, peers=rp_peers if "substitute" in fault else ("pdftoppm",))

    pdf = pikepdf.new()
    page_with((pdf, type1_font(pdf, whole, [10 ** 9, lengths[1], 0], "Helvetica", 32, widths)), "font-absurd-length1.pdf",
              "a Type 1 program with an absurd Length1 is cut at its eexec")
    pdf = pikepdf.new()
    page_with((pdf, type1_font(pdf, pfb, lengths, "Helvetica", 32, widths)), "font-pfb-headers.pdf",
              "a Type 1 program in .pfb segments is cut by its segments")

    pdf = pikepdf.new()
    font = type1_font(pdf, None, None, "Times-Roman", 32, widths)
    font.FontDescriptor.FontFile3 = pdf.make_stream(b"", Subtype=Name.Type1C)
    page_with((pdf, font), "font-empty-fontfile3.pdf", "an empty CFF program gives way to a substitute")

    pdf = pikepdf.new()
    font = type1_font(pdf, None, None, "Times-Roman", 32, widths)
    font.FontDescriptor.FontFile3 = pdf.make_stream(b"\x01\x00\x04\x01" + b"\xff" * 40, Subtype=Name.Type1C)
    page_with((pdf, font), "font-damaged-cff.pdf", "a damaged CFF program gives way to a substitute")

    pdf = pikepdf.new()
    font = truetype_font(pdf, b"\x00\x01\x00\x00\x00\x04" + b"\xee" * 60, 32, Name.WinAnsiEncoding, "Arial")
    page_with((pdf, font), "font-damaged-truetype.pdf", "a damaged TrueType program gives way to a substitute")


# --- Type 1 programs whose lengths do not cut them ----------------------------------------------

def type1_lengths_misleading(pages):
    # Writers that leave the lengths out, give Length2 as 0 or end Length1 right after "eexec"
    # (its line end then heads the binary part): the peers cut the program by its contents
    segments, _ = assemble_type1(TYPE1_FONT)
    whole = b"".join(segments)
    eexec_end = whole.find(b"eexec") + 5
    cases = (("type1-no-lengths.pdf", None, "a Type 1 program without lengths is cut by its contents"),
             ("type1-length2-zero.pdf", [len(segments[0]), 0, 0], "a Type 1 program whose Length2 is 0"),
             ("type1-length1-at-eexec.pdf", [eexec_end, len(segments[0]) + len(segments[1]) - eexec_end, 0],
              "a Type 1 program whose Length1 ends at eexec, before its line end"))
    for name, lengths, fault in cases:
        pdf = pikepdf.new()
        font = type1_font(pdf, whole, lengths or [0, 0, 0], "Helvetica", 65, (1000, 1000))
        if lengths is None:
            for key in ("/Length1", "/Length2", "/Length3"):
                del font.FontDescriptor.FontFile[key]
        add_page(pdf, b"BT /F 36 Tf 10 90 Td (ABBABAAB) Tj 0 -60 Td (AAAA) Tj ET", Dictionary(Font=Dictionary(F=font)))
        pages.save(pdf, name, fault)


def programs_under_other_subtypes(pages):
    # A font whose subtype names the other kind of program than its descriptor embeds: the
    # peers read the program it holds
    segments, _ = assemble_type1(TYPE1_FONT)
    pdf = pikepdf.new()
    font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0], "Helvetica", 65, (1000, 1000))
    font.Subtype = Name.TrueType
    add_page(pdf, b"BT /F 36 Tf 10 90 Td (ABBABAAB) Tj 0 -60 Td (AAAA) Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "type1-program-truetype-subtype.pdf", "a Type 1 program under a TrueType subtype")

    pdf = pikepdf.new()
    program = truetype_program(["A", "B"], [cmap_subtable(4, 3, 1, {0x41: "A", 0x42: "B"})])
    font = truetype_font(pdf, program, 32, Name.WinAnsiEncoding, "Helvetica")
    font.Subtype = Name.Type1
    add_page(pdf, b"BT /F 40 Tf 20 90 Td (ABBA) Tj 0 -60 Td (BAAB) Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "truetype-program-type1-subtype.pdf", "a TrueType program under a Type1 subtype")


# --- standard fonts described but not embedded ---------------------------------------------------

def standard_fonts_described(pages):
    # groff writes a descriptor without a program for the standard fonts, its flags only
    # "nonsymbolic": the name alone must choose the face and its style
    from reportlab.pdfbase.pdfmetrics import stringWidth
    pdf = pikepdf.new()
    fonts, lines = Dictionary(), []
    for number, (base_font, flags) in enumerate((("Times-Bold", 32), ("Times-BoldItalic", 96),
                                                 ("Helvetica-BoldOblique", 96))):
        widths = [round(stringWidth(chr(code), base_font, 1000)) for code in range(32, 127)]
        font = type1_font(pdf, None, None, base_font, 32, widths)
        font.FontDescriptor.Flags = flags
        fonts["/F%d" % number] = font
        lines.append(b"/F%d 28 Tf %s Td (Rag) Tj" % (number, b"20 110" if number == 0 else b"0 -40"))
    add_page(pdf, b"BT " + b" ".join(lines) + b" ET", Dictionary(Font=fonts))
    # stand-ins: pdftoppm narrows their glyphs to the widths, mutool draws them as they are
    pages.save(pdf, "standard-fonts-described.pdf", "standard fonts with a descriptor and no program keep their style",
               peers=("pdftoppm", "mutool"))


DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def truetype_widths(path):
    """The advances of codes 32 to 126 in an installed TrueType font, in thousandths of the em."""
    from fontTools.ttLib import TTFont
    face = TTFont(path)
    cmap, metrics, em = face.getBestCmap(), face["hmtx"].metrics, face["head"].unitsPerEm
    return [round(metrics[cmap[code]][0] * 1000 / em) if code in cmap else 0 for code in range(32, 127)]


def substitutes_keep_their_style(pages):
    # Fonts not embedded whose names no installed family matches: the stand-in keeps the style
    # the name, the force-bold flag or the weight asks for (all came out upright and regular).
    # mutool draws the same URW stand-ins as ours, pdftoppm the DejaVu faces; pdftoppm alone
    # reads the weight, of a family both find
    from reportlab.pdfbase.pdfmetrics import stringWidth
    for name, peer, cases in (
            ("substitutes-keep-named-style.pdf", "mutool",
             (("Verdana-Italic", 32, {}, "Helvetica-Oblique"), ("Georgia,Italic", 34, {}, "Times-Italic"),
              ("Tahoma-Bold", 32, {}, "Helvetica-Bold"), ("Frutiger-LightOblique", 32, {}, "Helvetica-Oblique"))),
            ("substitutes-keep-weight.pdf", "pdftoppm",
             (("DejaVuSans-Black", 32, {"FontWeight": 900}, DEJAVU_SANS_BOLD),
              ("DejaVuSans-Book", 32 | 0x40000, {}, DEJAVU_SANS_BOLD)))):
        pdf = pikepdf.new()
        fonts, lines = Dictionary(), []
        for number, (base_font, flags, extra, metrics) in enumerate(cases):
            widths = (truetype_widths(metrics) if metrics.startswith("/") else
                      [round(stringWidth(chr(code), metrics, 1000)) for code in range(32, 127)])
            font = type1_font(pdf, None, None, base_font, 32, widths)
            font.Subtype = Name.TrueType
            font.Encoding = Name.WinAnsiEncoding
            font.FontDescriptor.Flags = flags
            for key, value in extra.items():
                font.FontDescriptor[Name("/" + key)] = value
            fonts["/F%d" % number] = font
            lines.append(b"/F%d 22 Tf %s Td (Rag %d) Tj" % (number, b"20 120" if number == 0 else b"0 -30", number))
        add_page(pdf, b"BT " + b" ".join(lines) + b" ET", Dictionary(Font=fonts))
        pages.save(pdf, name, "fonts not embedded keep the style their names, flags and weights ask for",
                   peers=(peer,))


def narrow_font_not_embedded(pages):
    # Office writers name Arial Narrow without embedding it: its narrow twin stands in, bold as
    # named (it once fell back to plain Arial, and then, found among the X11 Type 1 copies of the
    # narrow faces, drew nothing at all)
    from reportlab.pdfbase.pdfmetrics import stringWidth
    pdf = pikepdf.new()
    widths = [round(stringWidth(chr(code), "Helvetica-Bold", 1000) * 0.82) for code in range(32, 127)]
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/ArialNarrow,Bold"), Flags=32,
                            FontBBox=[-137, -307, 1000, 1086], ItalicAngle=0, Ascent=905, Descent=-212,
                            CapHeight=716, StemV=136)
    font = Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/ArialNarrow,Bold"), FirstChar=32,
                      LastChar=126, Widths=widths, Encoding=Name.WinAnsiEncoding, FontDescriptor=descriptor)
    add_page(pdf, b"BT /F0 30 Tf 20 90 Td (Narrow and bold) Tj 0 -45 Td (Rag 2.0) Tj ET",
             Dictionary(Font=Dictionary(F0=font)))
    pages.save(pdf, "narrow-font-not-embedded.pdf", "a narrow bold font not embedded is drawn narrow and bold")


# --- CID-keyed fonts ----------------------------------------------------------------------------

CID_SHAPES = [[(100, 0), (700, 0), (700, 600), (100, 600)], [(100, 0), (700, 0), (400, 650)],
              [(400, 0), (750, 350), (400, 700), (50, 350)], [(300, 0), (500, 0), (500, 700), (300, 700)]]


def cid_keyed_opentype(cids):
    """An OpenType font whose CID-keyed CFF program holds a square, a triangle, a diamond and a
    bar (by turns) at glyphs 1, 2..., named by the CIDs given: its CIDs are not its glyph indexes."""
    from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    order = [".notdef"] + ["cid%05d" % cid for cid in cids]
    charstrings = {}
    for i, name in enumerate(order):
        pen = T2CharStringPen(800, None)
        if i:
            points = CID_SHAPES[(i - 1) % len(CID_SHAPES)]
            pen.moveTo(points[0])
            for point in points[1:]:
                pen.lineTo(point)
            pen.closePath()
        charstrings[name] = pen.getCharString()
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({})
    builder.setupCFF("ParchCID", {"FullName": "ParchCID"}, charstrings, {})
    builder.setupHorizontalMetrics({name: (800, 0) for name in order})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Parch CID", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    top = builder.font["CFF "].cff.topDictIndex[0]
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = max(cids) + 1
    font_dict = FontDict()
    font_dict.Private = top.Private
    font_dict.FontMatrix = [0.001, 0, 0, 0.001, 0, 0]
    top.FDArray = FDArrayIndex()
    top.FDArray.append(font_dict)
    top.FDSelect = FDSelect()
    top.FDSelect.format, top.FDSelect.gidArray = 3, [0] * len(order)
    top.CharStrings.fdArray, top.CharStrings.fdSelect = top.FDArray, top.FDSelect
    del top.Private
    out = io.BytesIO()
    builder.font.save(out)
    return out.getvalue()


def system_info(ordering, supplement):
    return Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String(ordering), Supplement=supplement)


def encoding_cmap(pdf, cids):
    """An embedded CMap of one-byte codes 20..7F and two-byte codes 8000..FFFF: code 41 names the
    first CID given, codes 8001 on name them all."""
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def",
             "/CMapName /Parch-Mixed def /CMapType 1 def",
             "2 begincodespacerange <20> <7F> <8000> <FFFF> endcodespacerange",
             "1 begincidrange <41> <41> %d endcidrange" % cids[0],
             "%d begincidchar" % len(cids)]
    lines += ["<%04X> %d" % (0x8001 + i, cid) for i, cid in enumerate(cids)]
    lines += ["endcidchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]
    return pdf.make_stream("\n".join(lines).encode(), Type=Name.CMap, CMapName=Name("/Parch-Mixed"),
                           CIDSystemInfo=system_info("Identity", 0))


def cid_font(pdf, subtype, base_font, info, encoding, **extra):
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base_font), Flags=4,
                            FontBBox=[0, -120, 1000, 880], ItalicAngle=0, Ascent=880, Descent=-120, CapHeight=700,
                            StemV=80)
    descendant = Dictionary(Type=Name.Font, Subtype=Name("/" + subtype), BaseFont=Name("/" + base_font),
                            CIDSystemInfo=info, FontDescriptor=descriptor, DW=1000, **extra)
    return Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/" + base_font), Encoding=encoding,
                      DescendantFonts=[descendant])


def opentype_cid_fonts(pages):
    cids = [100, 200, 300, 400]
    program = cid_keyed_opentype(cids)
    # the map turns the CIDs round: the bar first, the square last
    gid_map = bytearray(2 * (max(cids) + 1))
    for cid, glyph in zip(cids, (4, 3, 2, 1)):
        gid_map[2 * cid:2 * cid + 2] = glyph.to_bytes(2, "big")
    pdf = pikepdf.new()
    for subtype, key, stream_extra in (("CIDFontType0", "/FontFile3", {"Subtype": Name.OpenType}),
                                       ("CIDFontType2", "/FontFile2", {})):
        font = cid_font(pdf, subtype, "ParchCID", system_info("Identity", 0), encoding_cmap(pdf, cids),
                        CIDToGIDMap=pdf.make_stream(bytes(gid_map)))
        font.DescendantFonts[0].FontDescriptor[key] = pdf.make_stream(program, **stream_extra)
        add_page(pdf, b"BT /F 40 Tf 20 90 Td <8001800280038004> Tj 0 -60 Td (AA) Tj ET",
                 Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-opentype-cmap-gidmap.pdf",
               "an OpenType CID font's embedded CMap and CIDToGIDMap give its glyph indexes")

    # the bare CID-keyed CFF program, its glyphs clipping a fill through the embedded CMap's CIDs
    from fontTools.ttLib import TTFont
    opentype = TTFont(io.BytesIO(program))
    bare = io.BytesIO()
    opentype["CFF "].cff.compile(bare, opentype)
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType0", "ParchCID", system_info("Identity", 0), encoding_cmap(pdf, cids))
    font.DescendantFonts[0].FontDescriptor.FontFile3 = pdf.make_stream(bare.getvalue(), Subtype=Name.CIDFontType0C)
    add_page(pdf, b"BT /F 60 Tf 7 Tr 20 40 Td <800280038004> Tj (A) Tj ET 0 0 1 rg 0 0 300 150 re f",
             Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-cff-text-clip.pdf", "a CID-keyed CFF font clips with the glyphs of its CMap's CIDs")


def cid_truetype_without_tables(pages):
    """A CIDFontType2 whose TrueType program has neither a cmap nor a post table: the CIDs are
    glyph indexes through the identity CIDToGIDMap, so neither table is needed."""
    from fontTools.ttLib import TTFont
    font_file = TTFont(io.BytesIO(truetype_program(["A", "B"], [])))
    del font_file["cmap"]
    del font_file["post"]
    program = io.BytesIO()
    font_file.save(program)
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType2", "ParchNoTables", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity)
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program.getvalue())
    add_page(pdf, b"BT /F 40 Tf 20 60 Td <0001000200020001> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-truetype-no-cmap-no-post.pdf",
               "a CIDFontType2 whose TrueType program has neither a cmap nor a post table")


def cid_text_map(ordering):
    """Unicode to CID from the ordering's map as the project embeds it (the first CID wins)."""
    import re
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "data",
                        "Adobe-%s-UCS2" % ordering)
    found = {}
    for block in re.finditer(rb"beginbf(range|char)(.*?)endbf\1", open(path, "rb").read(), re.S):
        for line in block.group(2).splitlines():
            tokens = [int(t, 16) for t in re.findall(rb"<([0-9A-Fa-f]+)>", line)]
            if block.group(1) == b"char" and len(tokens) == 2:
                found.setdefault(tokens[1], tokens[0])
            elif block.group(1) == b"range" and len(tokens) == 3 and b"[" not in line:
                for k in range(tokens[1] - tokens[0] + 1):
                    found.setdefault(tokens[2] + k, tokens[0] + k)
    return found


def cid_fonts_not_embedded(pages):
    # the peers draw these from the installed face that fontconfig gives the script
    pdf = pikepdf.new()
    for ordering, supplement, base_font, text in (("Japan1", 6, "KozMinPr6N-Regular", "日本語の文字です"),
                                                  ("GB1", 5, "STSong-Light", "中文字体测试"),
                                                  ("CNS1", 7, "MSung-Light", "繁體中文字型"),
                                                  ("Korea1", 2, "HYSMyeongJo-Medium", "한국어글꼴")):
        cids = cid_text_map(ordering)
        shown = b"".join(b"%04X" % cids[ord(c)] for c in text)
        font = cid_font(pdf, "CIDFontType0", base_font, system_info(ordering, supplement), Name("/Identity-H"))
        add_page(pdf, b"BT /F 28 Tf 10 90 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-not-embedded.pdf", "a CID font the file does not embed, drawn from a face of its script")


# --- colour spaces of images --------------------------------------------------------------------

def gradient(width=16, height=12):
    return bytes((x * 16) % 256 for y in range(height) for x in range(width) for _ in range(3))


def image_colour_spaces(pages):
    pdf = pikepdf.new()
    broken = pdf.make_stream(gradient(), Type=Name.XObject, Subtype=Name.Image, Width=16, Height=12,
                             BitsPerComponent=8, ColorSpace=Name("/DeviceRBG"))
    add_page(pdf, b"0 0 1 rg 9 9 282 132 re f q 201 0 0 99 48 27 cm /Im Do Q",
             Dictionary(XObject=Dictionary(Im=broken)))
    pages.save(pdf, "image-invalid-colourspace.pdf", "an image in an unknown colour space is skipped")

    palette = bytes([255, 0, 0, 0, 160, 0, 0, 0, 255, 240, 200, 0])
    pdf = pikepdf.new()
    # indices coded with 8 and with 16 bits of precision: either way they are the values
    for mode in ("L", "I;16"):
        picture = Image.new(mode, (16, 12))
        picture.putdata([(x // 4) for y in range(12) for x in range(16)])
        encoded = io.BytesIO()
        picture.save(encoded, "JPEG2000", irreversible=False)  # lossless: the samples stay indices
        image = pdf.make_stream(encoded.getvalue(), Type=Name.XObject, Subtype=Name.Image, Width=16, Height=12,
                                Filter=Name.JPXDecode,
                                ColorSpace=[Name.Indexed, Name.DeviceRGB, 3, pikepdf.String(palette)])
        add_page(pdf, b"q 201 0 0 99 48 27 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "jpx-indexed.pdf", "a JPEG 2000 image in an indexed colour space")


# --- calibrated colour -------------------------------------------------------------------------

def calibrated_rgb(pages):
    pdf = pikepdf.new()
    # a wide-gamut space with its own gamma and a D65 white: saturated colours move most
    space = [Name.CalRGB, Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=[1.8, 1.8, 1.8],
                                     Matrix=[0.4497, 0.2446, 0.0252, 0.3163, 0.672, 0.1412, 0.1845, 0.0833, 0.9227])]
    colours = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, 1), (1, 0, 1), (0.5, 0.5, 0.5), (0.8, 0.3, 0.1)]
    content = b"/Cal cs " + b"".join(b"%g %g %g sc %d 81 30 60 re f " % (r, g, b, 9 + 36 * i)
                                     for i, (r, g, b) in enumerate(colours))
    content += b"/Cal CS 6 w 0.2 0.6 0.9 SC 12 12 m 288 12 l S"
    add_page(pdf, content, Dictionary(ColorSpace=Dictionary(Cal=space)))
    # the same colours as the samples of an image, flat and as JPEG data
    samples = bytes(round(255 * v) for colour in colours for v in colour)
    flat = pdf.make_stream(samples, Type=Name.XObject, Subtype=Name.Image, Width=8, Height=1, BitsPerComponent=8,
                           ColorSpace=space)
    picture = Image.frombytes("RGB", (8, 1), samples).resize((64, 8), Image.NEAREST)
    encoded = io.BytesIO()
    picture.save(encoded, "JPEG", quality=95, subsampling=0)
    jpeg = pdf.make_stream(encoded.getvalue(), Type=Name.XObject, Subtype=Name.Image, Width=64, Height=8,
                           BitsPerComponent=8, ColorSpace=space, Filter=Name.DCTDecode)
    add_page(pdf, b"q 288 0 0 60 6 81 cm /Flat Do Q q 288 0 0 60 6 12 cm /Jpeg Do Q",
             Dictionary(XObject=Dictionary(Flat=flat, Jpeg=jpeg)), media_box=(0, 0, 300, 300))
    pages.save(pdf, "calrgb-colours.pdf", "CalRGB colours through their gamma, matrix and white point")


# --- images between pixels ---------------------------------------------------------------------

def images_between_pixels(pages):
    # small one-colour squares whose sides fall inside pixels: the peers paint every pixel they touch
    pdf = pikepdf.new()
    image = pdf.make_stream(b"\x20", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1, BitsPerComponent=8,
                            ColorSpace=Name.DeviceGray)
    content = b"".join(b"q 4.4 0 0 4.4 %g %g cm /Im Do Q " % (10.3 + 12 * i, 10.6 + 12 * j)
                       for i in range(23) for j in range(11))
    add_page(pdf, content, Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "images-between-pixels.pdf", "an upright image covers every pixel its sides touch")


# --- images past the drawing service's bounds ----------------------------------------------------

def wide_jpeg(pages):
    # a strip scanned whole, longer than any drawn side; its bands end on whole pixels at 72 and 96 dpi
    picture = Image.new("RGB", (40000, 512))
    for x in range(0, 40000, 20000):
        picture.paste((200, 30, 30), (x, 0, x + 10000, 512))
        picture.paste((30, 30, 200), (x + 10000, 0, x + 20000, 512))
    encoded = io.BytesIO()
    picture.save(encoded, "JPEG", quality=80)
    pdf = pikepdf.new()
    image = pdf.make_stream(encoded.getvalue(), Type=Name.XObject, Subtype=Name.Image, Width=40000, Height=512,
                            BitsPerComponent=8, ColorSpace=Name.DeviceRGB, Filter=Name.DCTDecode)
    add_page(pdf, b"q 288 0 0 60 6 120 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)), media_box=(0, 0, 300, 300))
    pages.save(pdf, "jpeg-40000-wide.pdf", "a JPEG image 40,000 samples wide is drawn")


# --- files the peers read past their faults -----------------------------------------------------

def lenient_files(pages):
    content = b"0 0.5 0 rg 20 20 120 100 re f BT /F 20 Tf 150 60 Td (raw flate) Tj ET"
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = raw.compress(content) + raw.flush()
    pdf = pikepdf.new()
    add_page(pdf, b"", Dictionary(Font=Dictionary(F=helvetica())))
    # a zlib header with a window size beyond what zlib accepts (its check bits right); the deflate
    # data follows
    pdf.pages[0].Contents.write(b"\x88\x1c" + body, filter=Name.FlateDecode)
    pages.save(pdf, "flate-unknown-method.pdf", "a Flate stream with an unknown method is inflated raw")

    pdf = pikepdf.new()
    add_page(pdf, b"0 0 1 rg 20 20 120 100 re f BT /F 20 Tf 150 60 Td (preamble) Tj ET",
             Dictionary(Font=Dictionary(F=helvetica())))
    buffer = io.BytesIO()
    pdf.save(buffer, static_id=True)
    name = "long-preamble.pdf"
    with open(os.path.join(pages.folder, name), "wb") as f:
        f.write(b"".join(b"preamble line %04d of a mail or print header\n" % i for i in range(40)))
        f.write(buffer.getvalue())
    pages.entries.append({"file": name, "page": 1, "fault": "the header is found past the first kilobyte",
                          "shading_pattern": False, "peers": ["pdftoppm"]})


# --- pages that are slow to draw, shared with the render benchmarks (bench_render) ---------------

def clipped_fills(pages):
    """A writer that cuts every shape to the page and to its artboard and never restores the
    state: 7,100 clip paths pile up over 3,550 colour-ramp fills. Edges on multiples of 3 points:
    whole pixels at 72 and 96 dpi."""
    parts = []
    for i in range(3550):
        row, col = divmod(i, 50)
        parts.append(b"0 0 630 900 re W n 3 3 624 894 re W n %.3f %.3f 0.5 rg %d %d 9 9 re f"
                     % (col / 50, row / 71, 15 + col * 12, 24 + row * 12))
    pdf = pikepdf.new()
    add_page(pdf, b"\n".join(parts), media_box=(0, 0, 630, 900))
    pages.save(pdf, "clipped-fills.pdf", "3,550 fills under a clip of 7,100 piled-up paths")
    # mutool's trace of the page is over a gigabyte of nested clips and can outlast its time limit
    # on a loaded machine; the page has neither shadings nor patterns by construction
    pages.entries[-1]["traced"] = False


def inline_images(pages):
    """2,032 small inline images in a grid, gentle colour ramps; every sample byte is 3 modulo 4,
    so no "EI" and no white space come up inside the data. pdftoppm draws each a pixel wider at
    72 dpi, mutool draws them as we do."""
    parts = []
    for i in range(2032):
        row, col = divmod(i, 32)
        place = b"q 15 0 0 9 %d %d cm " % (12 + col * 18, 12 + row * 12)
        samples = bytes(v & 0xFC | 3 for y in range(8) for x in range(8)
                        for v in (100 + 8 * x, 100 + 8 * y, i * 7 % 256))
        parts.append(place + b"BI /W 8 /H 8 /CS /RGB /BPC 8 ID %s EI Q" % samples)
    pdf = pikepdf.new()
    add_page(pdf, b"\n".join(parts), media_box=(0, 0, 600, 792))
    pages.save(pdf, "inline-images.pdf", "2,032 inline images", peers=("pdftoppm", "mutool"))


def hairline_grids(pages):
    """Light grids of lines 0 and 0.1 points wide on whole points, where a pixel edge falls at 72
    and 96 dpi: the peers draw each line one whole pixel wide at full strength."""
    pdf = pikepdf.new()
    for width in (b"0", b"0.1"):
        parts = [width + b" w 0.8 G"]
        parts += [b"%d 0 m %d 150 l S" % (x, x) for x in range(0, 300, 9)]
        parts += [b"0 %d m 300 %d l S" % (y, y) for y in range(0, 150, 9)]
        add_page(pdf, b"\n".join(parts))
    pages.save(pdf, "hairline-grids.pdf", "light grids of hairlines on pixel edges")


def transparency_groups(pages):
    """Knockout transparency groups holding fills at half alpha, drawn at full and at half alpha:
    the peers draw the second a quarter strong. The fills do not overlap, where pdftoppm and
    mutool would part (mutool knocks out, pdftoppm blends)."""
    pdf = pikepdf.new()
    half = Dictionary(GS0=Dictionary(ca=0.5, CA=0.5))
    form = pdf.make_stream(b"/GS0 gs 0 0 1 rg 20 20 100 80 re f 0.9 0.1 0.1 RG 4 w 150 30 m 280 120 l S",
                           Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 300, 150],
                           Group=Dictionary(S=Name.Transparency, K=True), Resources=Dictionary(ExtGState=half))
    for content in (b"0.9 0.9 0.2 rg 0 0 300 40 re f /Fm0 Do", b"0.9 0.9 0.2 rg 0 0 300 40 re f /GS0 gs /Fm0 Do"):
        add_page(pdf, content, Dictionary(XObject=Dictionary(Fm0=form), ExtGState=half))
    pages.save(pdf, "transparency-groups.pdf", "knockout groups of half-alpha fills drawn at full and half alpha")


def overlapping_transparency_groups(pages):
    """Groups of overlapping fills, strokes and text: drawn under half alpha, a group is composed
    first and laid over the page as one (the lower fill does not show through the upper); in a
    knockout group each object replaces the ones below it, laid over the group's backdrop. Both
    peers compose plain groups so; only mutool knocks out (pdftoppm blends), as the format asks."""
    pdf = pikepdf.new()
    half = Dictionary(GS0=Dictionary(ca=0.5, CA=0.5))
    font = Dictionary(F1=helvetica())
    overlapping = (b"0 0 1 rg 20 20 110 80 re f 0.9 0.1 0.1 rg 80 50 110 80 re f 0 0.6 0 RG 6 w 10 75 m 290 75 l S"
                   b" BT /F1 36 Tf 0.9 0.6 0 rg 150 30 Td (Group) Tj ET")
    forms = {}
    for name, group, content in (("Plain", Dictionary(S=Name.Transparency), overlapping),
                                 ("Isolated", Dictionary(S=Name.Transparency, I=True), overlapping),
                                 ("Knockout", Dictionary(S=Name.Transparency, K=True), b"/GS0 gs " + overlapping
                                  + b" 1 g 240 20 40 110 re f")):
        forms[name] = pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 300, 150],
                                      Group=group, Resources=Dictionary(ExtGState=half, Font=font))
    backdrop = b"0.9 0.9 0.2 rg 0 0 300 40 re f 0.3 0.3 0.3 rg 200 0 100 150 re f "
    for content in (b"/GS0 gs /Plain Do", b"/GS0 gs /Isolated Do"):
        add_page(pdf, backdrop + content, Dictionary(XObject=Dictionary(**forms), ExtGState=half))
    pages.save(pdf, "transparency-groups-overlapping.pdf", "overlapping objects of groups drawn under half alpha")

    pdf = pikepdf.new()
    knockout = pdf.copy_foreign(forms["Knockout"])
    for content in (b"/Knockout Do", b"/GS0 gs /Knockout Do"):
        add_page(pdf, backdrop + content, Dictionary(XObject=Dictionary(Knockout=knockout), ExtGState=half))
    pages.save(pdf, "knockout-groups-overlapping.pdf", "knockout groups of overlapping half-alpha objects",
               peers=("mutool",))


def text_clips(pages):
    """Text as a clip (render modes 4 to 7): several text objects whose clips meet, a clip
    gathered over Tj, TJ and ' under a sheared matrix, and fills under it in later q/Q pairs."""
    pdf = pikepdf.new()
    resources = Dictionary(Font=Dictionary(F1=Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                                         BaseFont=Name("/Helvetica-Bold"))))
    for content in (
            b"q BT 4 Tr /F1 40 Tf 10 90 Td (AB) Tj ET BT 5 Tr /F1 40 Tf 150 40 Td (XY) Tj ET"
            b" 0.2 0.6 0.2 rg 0 0 300 150 re f Q",
            b"BT /F1 40 Tf 7 Tr 10 90 Td [(A) -500 (B)] TJ T* (CD) ' ET q 0.2 0.6 0.2 rg 0 0 300 150 re f Q"
            b" q 0 0 1 rg 0 0 300 75 re f Q",
            b"q 1 0 0 1 20 10 cm 0.9 0 0.3 0.9 0 0 cm BT /F1 40 Tf 7 Tr 10 60 Td (Rot) Tj 30 -40 Td 150 Tz (xy) Tj"
            b" ET 0.2 0.2 0.8 rg 0 0 300 150 re f Q",
            b"q BT /F1 40 Tf 6 Tr 10 90 Td (Mi) Tj 7 Tr (n) Tj ET q 0.2 0.2 0.8 rg 0 0 300 150 re f Q"
            b" 1 0 0 rg 0 0 150 75 re f Q 0 g 200 100 40 40 re f"):
        add_page(pdf, content, resources)
    pages.save(pdf, "text-clips.pdf", "text as a clip over several text objects and q/Q pairs")


# --- files other readers open: stream lengths, boxes, headers, page trees, attachments ----------
# Written byte by byte where pikepdf would mend the fault on saving.

def raw_pdf(objects, root=1, header=b"%PDF-1.7\n", preamble=b"", trailer=b"", offsets_from_marker=True):
    """A file of the numbered object bodies with a classic cross-reference table. With a
    preamble, offsets count from the header (as a reader that cut the junk sees them) or, with
    offsets_from_marker False, from the first byte."""
    body = bytearray(header)
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(body) + (0 if offsets_from_marker else len(preamble))
        body += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    start = len(body) + (0 if offsets_from_marker else len(preamble))
    size = max(objects) + 1
    body += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        body += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    body += b"trailer\n<< /Size %d /Root %d 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (size, root, trailer, start)
    return preamble + bytes(body)


def stream_object(dictionary, data):
    return b"<< %s >>\nstream\n%s\nendstream" % (dictionary, data)


def save_raw(pages, name, data, page_count, fault, peers=("pdftoppm",)):
    with open(os.path.join(pages.folder, name), "wb") as f:
        f.write(data)
    for page in range(1, page_count + 1):
        pages.entries.append({"file": name, "page": page, "fault": fault, "shading_pattern": False,
                              "peers": list(peers)})


FONT_OBJECT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def drawing(label, colour=b"0 0.4 0.8"):
    return (b"%s rg 20 20 120 100 re f 0 g BT /F 18 Tf 150 60 Td (%s) Tj ET" % (colour, label))


def flat_pages(contents, page_extra=b""):
    """Objects of a flat tree: catalog 1, pages 2, font 3, then page and content pairs; each
    content is a stream dictionary and its data."""
    kids = b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(len(contents)))
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               2: b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(contents)),
               3: FONT_OBJECT}
    for i, (dictionary, data) in enumerate(contents):
        objects[4 + 2 * i] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] %s"
                              b"/Resources << /Font << /F 3 0 R >> >> /Contents %d 0 R >>" % (page_extra, 5 + 2 * i))
        objects[5 + 2 * i] = stream_object(dictionary, data)
    return objects


def stream_lengths(pages):
    contents = [(b"", drawing(b"no length")),
                (b"/Length 4000", drawing(b"length too long")),
                (b"/Length 12", drawing(b"length too short")),
                (b"/Length 99 0 R", drawing(b"length missing object")),
                (b"/Length -7", drawing(b"length negative"))]
    # pdftoppm reads a /Length that runs past endstream as it stands, into the next objects
    save_raw(pages, "stream-length-faults.pdf", raw_pdf(flat_pages(contents)), len(contents),
             "a content stream whose /Length is missing or wrong is read to endstream", peers=("pdftoppm", "mutool"))
    # the same with Flate data, whose length the filter itself bounds
    deflated = zlib.compress(drawing(b"flate no length"))
    save_raw(pages, "stream-length-flate.pdf",
             raw_pdf(flat_pages([(b"/Filter /FlateDecode", deflated),
                                 (b"/Filter /FlateDecode /Length 3", deflated)])), 2,
             "a Flate content stream whose /Length is missing or wrong is read to endstream")


def crop_box_outside(pages):
    pdf = pikepdf.new()
    add_page(pdf, b"0 0 1 rg 20 20 200 100 re f", CropBox=[400, 400, 500, 500])
    add_page(pdf, b"0 0 1 rg 20 20 200 100 re f", CropBox=[100, 50, 500, 500])
    # pdftoppm draws the empty page as one pixel; on the second page it takes the whole media box
    # where mutool, as we do, keeps the overlap
    pages.save(pdf, "cropbox-outside-mediabox.pdf", "a crop box outside the media box leaves an empty page; "
               "one overlapping it crops to the overlap", peers=("pdftoppm", "mutool"))
    # our empty page is one point wide, pdftoppm's one pixel at every resolution: they agree at 72 dpi
    pages.entries[-2]["resolutions"] = [72]


def headerless_files(pages):
    objects = flat_pages([(b"", drawing(b"no header"))])
    objects[5] = stream_object(b"/Length %d" % len(drawing(b"no header")), drawing(b"no header"))
    save_raw(pages, "no-header.pdf", raw_pdf(objects, header=b""), 1, "a file without a %PDF header")
    save_raw(pages, "garbage-header.pdf", raw_pdf(objects, header=b"%PFD-1.4\n"), 1,
             "a file whose header is misspelt")
    junk = bytes((i * 37 + 11) % 256 for i in range(3000))
    save_raw(pages, "binary-preamble-offsets-from-start.pdf",
             raw_pdf(objects, preamble=junk, offsets_from_marker=False), 1,
             "binary junk before the header, offsets counted from the first byte")
    lines = b"".join(b"mail header line %03d\n" % i for i in range(100))
    save_raw(pages, "preamble-no-header.pdf", raw_pdf(objects, header=b"", preamble=lines), 1,
             "lines of junk and no header, offsets counted without the junk")


def object_stream_wrong_type(pages):
    pdf = pikepdf.new()
    add_page(pdf, drawing(b"object stream"), Dictionary(Font=Dictionary(F=helvetica())))
    buffer = io.BytesIO()
    pdf.save(buffer, static_id=True, object_stream_mode=pikepdf.ObjectStreamMode.generate,
             compress_streams=False)
    data = buffer.getvalue()
    assert data.count(b"/Type /ObjStm") == 1
    save_raw(pages, "object-stream-wrong-type.pdf", data.replace(b"/Type /ObjStm", b"/Type /Object"), 1,
             "an object stream whose /Type is wrong")


def leaf(parent, content, typed=b"/Type /Page "):
    return (b"<< %s/Parent %d 0 R /MediaBox [0 0 300 150] /Resources << /Font << /F 3 0 R >> >> "
            b"/Contents %d 0 R >>" % (typed, parent, content))


def labelled_content(n):
    return stream_object(b"/Length %d" % len(drawing(b"page %d" % n)), drawing(b"page %d" % n))


def two_page_tree(root, inner=None, first=b"/Type /Page ", second=b"/Type /Page ", extra=None):
    """Catalog 1, root node 2 (its dictionary given), font 3, pages 4 and 6 labelled 1 and 2; an
    inner node 8 given holds page 4."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: root, 3: FONT_OBJECT,
               4: leaf(8 if inner else 2, 5, first), 5: labelled_content(1),
               6: leaf(2, 7, second), 7: labelled_content(2)}
    if inner:
        objects[8] = inner
    objects.update(extra or {})
    return raw_pdf(objects)


def tree_pages(pages):
    # each file has pages 1 and 2; mutool loses some of those pdftoppm finds, so its trace is
    # asked for only where it has them
    cases = [
        ("page-tree-loop-back.pdf", "a page tree whose kids loop back to the root",
         two_page_tree(b"<< /Type /Pages /Kids [4 0 R 6 0 R 2 0 R] /Count 2 >>"), (True, True)),
        ("page-tree-inner-loop.pdf", "an inner page-tree node that holds itself",
         two_page_tree(b"<< /Type /Pages /Kids [8 0 R] /Count 2 >>",
                       b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 8 0 R 6 0 R] /Count 2 >>"), (True, False)),
        ("page-tree-kid-typed-pages.pdf", "a page typed as a page-tree node",
         two_page_tree(b"<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>", first=b"/Type /Pages "), (True, False)),
        ("page-tree-kid-wrong-object.pdf", "page-tree kids that are a number and a missing object",
         two_page_tree(b"<< /Type /Pages /Kids [4 0 R 9 0 R 99 0 R 6 0 R] /Count 2 >>", extra={9: b"42"}),
         (True, True)),
        ("page-tree-untyped.pdf", "page-tree nodes and pages without /Type",
         two_page_tree(b"<< /Kids [8 0 R 6 0 R] /Count 2 >>", b"<< /Parent 2 0 R /Kids [4 0 R] /Count 1 >>",
                       first=b"", second=b""), (True, True)),
        ("page-tree-wrong-count.pdf", "an inner node whose /Count is too high",
         two_page_tree(b"<< /Type /Pages /Kids [8 0 R 6 0 R] /Count 2 >>",
                       b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 5 >>"), (True, False)),
    ]
    for name, fault, data, traced in cases:
        save_raw(pages, name, data, 2, fault)
        for entry, trace in zip(pages.entries[-2:], traced):
            if not trace:
                entry["traced"] = False
    # a chain of nodes deeper than the depth the walk by /Type and /Count allows
    depth = 120
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 3: FONT_OBJECT, 4: labelled_content(1)}
    node = 2
    for level in range(depth):
        child = 10 + level
        objects[node] = b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % child
        node = child
    objects[node] = leaf(node - 1, 4)
    save_raw(pages, "page-tree-deep.pdf", raw_pdf(objects), 1, "a page tree %d nodes deep" % depth)


def swapped_offsets(pages):
    # the table gives the page (4) and its content (5) each other's offsets
    data = bytearray(raw_pdf(flat_pages([(b"/Length %d" % len(drawing(b"swapped")), drawing(b"swapped"))])))
    page = data.index(b"xref\n0 6\n") + 9 + 4 * 20
    data[page:page + 40] = data[page + 20:page + 40] + data[page:page + 20]
    save_raw(pages, "xref-offsets-swapped.pdf", bytes(data), 1,
             "objects whose cross-reference entries hold each other's offsets")


def r6_hash(password, salt, user_key=b""):
    """The revision-6 password hash, as the standard security handler computes it."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    import hashlib
    key = hashlib.sha256(password + salt + user_key).digest()
    round_number = 1
    while True:
        block = (password + key + user_key) * 64
        encryptor = Cipher(algorithms.AES(key[:16]), modes.CBC(key[16:32])).encryptor()
        encrypted = encryptor.update(block) + encryptor.finalize()
        digest = (hashlib.sha256, hashlib.sha384, hashlib.sha512)[sum(encrypted[:16]) % 3]
        key = digest(encrypted).digest()
        if round_number >= 64 and encrypted[-1] <= round_number - 32:
            return key[:32]
        round_number += 1


def aes256(key, data, iv=None):
    """CBC without padding when iv is None (key wrapping), else padded with the iv in front."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    if iv is None:
        encryptor = Cipher(algorithms.AES(key), modes.CBC(bytes(16))).encryptor()
        return encryptor.update(data) + encryptor.finalize()
    padded = data + bytes([16 - len(data) % 16]) * (16 - len(data) % 16)
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(padded) + encryptor.finalize()


def r6_encrypt_dictionary(user, owner, file_key, permissions, filters):
    """An AES-256 /Encrypt dictionary, its salts fixed so that the file is the same every time."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    user_salts, owner_salts = b"uvalsaltukeysalt", b"ovalsaltokeysalt"
    u = r6_hash(user, user_salts[:8]) + user_salts
    ue = aes256(r6_hash(user, user_salts[8:]), file_key)
    o = r6_hash(owner, owner_salts[:8], u) + owner_salts
    oe = aes256(r6_hash(owner, owner_salts[8:], u), file_key)
    perms_block = (permissions & 0xFFFFFFFF).to_bytes(4, "little") + b"\xff\xff\xff\xff" + b"Fadb" + b"perm"
    encryptor = Cipher(algorithms.AES(file_key), modes.ECB()).encryptor()
    perms = encryptor.update(perms_block) + encryptor.finalize()
    values = b" ".join(b"/%s <%s>" % (name, value.hex().encode())
                       for name, value in ((b"O", o), (b"U", u), (b"OE", oe), (b"UE", ue), (b"Perms", perms)))
    return b"<< /Filter /Standard /V 5 /R 6 /Length 256 /P %d %s /EncryptMetadata false %s >>" % (
        permissions, values, filters)


def encrypted_attachments(pages):
    # the pages and their text are clear; only the attached file needs the password
    file_key = bytes(range(32))
    attached = aes256(file_key, b"Attached text, encrypted", iv=b"attachment-iv-16")
    for name, filters in (("attachment-efopen.pdf", b"/CF << /StdCF << /CFM /AESV3 /AuthEvent /EFOpen /Length 32 >> >> "
                                                   b"/StmF /Identity /StrF /Identity /EFF /StdCF"),
                          ("attachment-identity-streams.pdf", b"/CF << /StdCF << /CFM /AESV3 /Length 32 >> >> "
                                                              b"/StmF /Identity /StrF /Identity /EFF /StdCF")):
        objects = flat_pages([(b"/Length %d" % len(drawing(b"attached")), drawing(b"attached"))])
        objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a.txt) 6 0 R] >> >> >>"
        objects[6] = b"<< /Type /Filespec /F (a.txt) /EF << /F 7 0 R >> >>"
        objects[7] = stream_object(b"/Type /EmbeddedFile /Length %d" % len(attached), attached)
        objects[8] = r6_encrypt_dictionary(b"attach", b"owner", file_key, -1028, filters)
        save_raw(pages, name, raw_pdf(objects, trailer=b"/Encrypt 8 0 R /ID [<%s> <%s>] " % (b"ab" * 16, b"ab" * 16)),
                 1, "only the attached file is encrypted: the page opens without the password")
        pages.entries[-1]["trace_password"] = "attach"


# the pages of files other readers open, made by the block above
OTHER_READERS_FILES = (stream_lengths, crop_box_outside, encrypted_attachments, headerless_files,
                       object_stream_wrong_type, tree_pages, swapped_offsets)

# --- embedded font programs the peers read and we did not ------------------------------------------

def cut_font(path, text, font_number=0):
    """The face of a Debian font file cut to the glyphs of text (fontTools' subsetter)."""
    from fontTools import subset
    from fontTools.ttLib import TTFont
    face = TTFont(path, fontNumber=font_number)
    options = subset.Options()
    options.drop_tables += ["FFTM"]
    cutter = subset.Subsetter(options)
    cutter.populate(text=text)
    cutter.subset(face)
    face.recalcTimestamp = False  # the pages come out the same at every run
    return face

def cut_program(path, text):
    """The program of a Debian font file cut to text, and text's glyph indexes as a CID font with
    the identity map shows them (hexadecimal)."""
    face = cut_font(path, text)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    program = io.BytesIO()
    face.save(program)
    return program.getvalue(), b"".join(b"%04X" % order.index(cmap[ord(c)]) for c in text)


def cid_truetype_collection(pages):
    """A CIDFontType2 whose FontFile2 is a TrueType collection (two faces cut from WenQuanYi Micro
    Hei, fonts-wqy-microhei): the first face draws, its table offsets counting from the
    collection's start."""
    from fontTools.ttLib.ttCollection import TTCollection
    text = "中文字体测试Berlin"
    faces = [cut_font("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", kept) for kept in (text, "xyz")]
    order, cmap = faces[0].getGlyphOrder(), faces[0].getBestCmap()
    shown = b"".join(b"%04X" % order.index(cmap[ord(c)]) for c in text)
    collection = TTCollection()
    collection.fonts = faces
    program = io.BytesIO()
    collection.save(program)
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType2", "WenQuanYiMicroHei", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity)
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program.getvalue())
    add_page(pdf, b"BT /F 24 Tf 10 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-truetype-collection.pdf", "a CID TrueType font embedded as a collection draws its first face")


# --- TrueType glyph look-ups of foreign files -------------------------------------------------------

def liberation_cut(text, maps):
    """Liberation Sans (fonts-liberation2) cut to text, without glyph names, its character maps
    replaced by those maps gives: (format, platform, encoding, {code: character})."""
    face = cut_font("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", text)
    glyphs = face.getBestCmap()
    face["cmap"].tables = [cmap_subtable(format, platform, encoding,
                                         {code: glyphs[ord(c)] for code, c in characters.items() if ord(c) in glyphs})
                           for format, platform, encoding, characters in maps]
    program = io.BytesIO()
    face.save(program)
    return program.getvalue()


def truetype_lookups(pages):
    """Embedded TrueType subsets as foreign files hold them, each drawn as the peers draw it."""
    czech = "Praha Brno řížš"
    letters = "Praha Brno Berlin ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    unicode = {ord(c): c for c in letters + czech}
    winansi = {code: bytes([code]).decode("cp1252") for code in range(32, 256) if code not in (129, 141, 143, 144, 157)}
    mac_roman = {code: bytes([code]).decode("mac_roman") for code in range(32, 256)}
    czech_names = Dictionary(Type=Name.Encoding, BaseEncoding=Name.WinAnsiEncoding,
                             Differences=[128, Name.uni0159, Name.uni00ED, Name.u017E, Name.u0161])
    big = b"BT /F 45 Tf 12 90 Td (Praha Brno) Tj 0 -60 Td (\x80\x81\x82\x83 \xed) Tj ET"
    cases = [
        # a Unicode map searched by the code's low byte drew "a" as "š" (U+0161)
        ("symbolic-unicode-map", [(4, 3, 1, unicode)], 4, None,
         b"BT /F 45 Tf 12 90 Td (Praha Brno) Tj 0 -60 Td (Berlin) Tj ET",
         "a symbolic font's codes read as characters of its only, Unicode, map"),
        # the glyph names of the file's encoding, not the codes, when a Unicode map is there
        ("symbolic-encoded", [(4, 3, 1, unicode), (6, 1, 0, mac_roman)], 4, czech_names, big,
         "a symbolic font with an encoding and a Unicode map is drawn by its glyph names"),
        ("uni-names", [(4, 3, 1, unicode)], 32, czech_names, big,
         "glyph names of the uniXXXX and uXXXX forms find their letters"),
        # a Macintosh map of a subset holds fewer than 256 codes
        ("mac-subset-map", [(6, 1, 0, mac_roman)], 32, Name.WinAnsiEncoding,
         b"BT /F 45 Tf 12 90 Td (Praha Brno) Tj 0 -60 Td (Berlin \xed) Tj ET",
         "a font's only map, a Macintosh one cut to its subset"),
        # without an encoding, a Macintosh map is asked by the code (0x92 is "í" there)
        ("mac-map-no-encoding", [(6, 1, 0, mac_roman)], 32, None,
         b"BT /F 45 Tf 12 90 Td (Brno \x92\x92\x92) Tj 0 -60 Td (\x92\x92\x92\x92\x92\x92\x92) Tj ET",
         "a font without an encoding whose only map, a Macintosh one, is asked by code"),
        # a font not marked symbolic whose only map is a symbol one: codes at 0xF000 on
        ("nonsymbolic-symbol-map", [(4, 3, 0, {0xF000 + code: c for code, c in winansi.items()})], 32,
         Name.WinAnsiEncoding, b"BT /F 45 Tf 12 90 Td (Praha Brno) Tj 0 -60 Td (Berlin \xed) Tj ET",
         "a font not marked symbolic whose only map is a symbol map"),
    ]
    for name, maps, flags, encoding, content, fault in cases:
        pdf = pikepdf.new()
        font = truetype_font(pdf, liberation_cut(letters + czech, maps), flags, encoding, "LiberationSansCut")
        font.FirstChar, font.LastChar, font.Widths = 32, 255, [600] * 224
        add_page(pdf, content, Dictionary(Font=Dictionary(F=font)))
        pages.save(pdf, "truetype-lookup-%s.pdf" % name, fault)
    # a symbol map holding the low bytes of some codes twice, the second time at 0xF100 on: its
    # last code of a low byte drew "þ" for every space and "a"
    symbol_pages = {0xF000 + code: c for code, c in winansi.items()}
    symbol_pages.update({0xF100 + code: "\u00fe" for code in (0x20, 0x61)})
    pdf = pikepdf.new()
    font = truetype_font(pdf, liberation_cut(letters + "\u00fe", [(4, 3, 0, symbol_pages)]), 4, None,
                         "LiberationSansCut")
    font.FirstChar, font.LastChar, font.Widths = 32, 255, [600] * 224
    add_page(pdf, b"BT /F 45 Tf 12 90 Td (Praha Brno) Tj 0 -60 Td (Berlin) Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "truetype-lookup-symbol-pages.pdf", "a symbolic font whose symbol map holds low bytes twice")


def type1_file_segments(path):
    """The cleartext, binary and trailer parts of a Debian Type 1 font file (t1binary)."""
    return pfb_segments(subprocess.run(["t1binary", path], capture_output=True, check=True).stdout)


def embedded_base_encodings(pages):
    """Latin-1 text (é, þ, the straight quote and the grave) in embedded fonts: a TrueType font
    (Liberation Sans, cut) without an encoding or with differences alone reads its codes as
    WinAnsi; a Type 1 font marked symbolic (Nimbus Sans, fonts-urw-base35) takes the WinAnsi
    encoding the file names over its own standard one."""
    text = "caf\u00e9 \u00fe ' ` \u00d8"
    shown = b"(caf\xe9 \xfe ' ` \xd8) Tj"
    face = cut_font("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", text)
    program = io.BytesIO()
    face.save(program)
    pdf = pikepdf.new()
    fonts = {}
    for name, encoding in (("None", None), ("Differences", Dictionary(Differences=[1, Name.x]))):
        font = truetype_font(pdf, program.getvalue(), 32, encoding, base_font="ABCDEF+LiberationSans")
        font.FirstChar, font.LastChar, font.Widths = 32, 255, truetype_widths_of(face, range(32, 256))
        fonts[name] = font
    add_page(pdf, b"BT /None 28 Tf 10 95 Td " + shown + b" /Differences 28 Tf 0 -60 Td " + shown + b" ET",
             Dictionary(Font=Dictionary(**fonts)))
    segments = type1_file_segments("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")
    font = type1_font(pdf, b"".join(segments), [len(part) for part in segments[:2]] + [0],
                      base_font="NimbusSans-Regular", first_char=32, widths=[600] * 224)
    font.FontDescriptor.Flags = 4
    font.Encoding = Name.WinAnsiEncoding
    add_page(pdf, b"BT /N 28 Tf 10 95 Td " + shown + b" ET", Dictionary(Font=Dictionary(N=font)))
    pages.save(pdf, "embedded-base-encodings.pdf", "embedded fonts read Latin-1 codes by WinAnsi",
               peers=("pdftoppm", "mutool"))


def truetype_widths_of(face, codes):
    """The advances of a cut face's glyphs for WinAnsi codes, in thousandths of its em."""
    import codecs
    cmap, metrics, em = face.getBestCmap(), face["hmtx"].metrics, face["head"].unitsPerEm
    widths = []
    for code in codes:
        character = codecs.decode(bytes([code]), "cp1252", errors="replace")
        glyph = cmap.get(ord(character))
        widths.append(round(metrics[glyph][0] * 1000 / em) if glyph else 0)
    return widths


def symbol_not_embedded(pages):
    """Symbol described but not embedded, as office writers leave it (a TrueType font, and a
    Type 1 font with a descriptor): the Symbol face draws the codes by its own encoding."""
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name.Symbol, Flags=4, FontBBox=[0, -220, 1113, 1005],
                            ItalicAngle=0, Ascent=1005, Descent=-220, CapHeight=693, StemV=85)
    # advances of whole pixels at 72 and 96 dpi, where the peers place glyphs differently
    widths = dict(FirstChar=32, LastChar=255, Widths=[600] * 224)
    pdf = pikepdf.new()
    fonts = Dictionary(T=Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name.Symbol,
                                    FontDescriptor=descriptor, **widths),
                       D=Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Symbol, FontDescriptor=descriptor,
                                    Encoding=Dictionary(Type=Name.Encoding, Differences=[97, Name.theta1]), **widths))
    add_page(pdf, b"BT /T 30 Tf 12 90 Td (abqJ \xa5\xae) Tj /D 30 Tf 0 -60 Td (abqJ WXYZ) Tj ET",
             Dictionary(Font=fonts))
    pages.save(pdf, "symbol-not-embedded.pdf", "Symbol not embedded, with a descriptor, reads its own encoding")


def sfnt_tables(data):
    """The tables of an sfnt file by tag."""
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = data[offset:offset + length]
    return tables


def sfnt_file(tables):
    """An sfnt file of the tables, in tag order (checksums left 0: readers do not ask)."""
    tags = sorted(tables)
    directory, body = b"", b""
    start = 12 + 16 * len(tags)
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, 0, start + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    return struct.pack(">IHHHH", 0x00010000, len(tags), 0, 0, 0) + directory + body


def cid_truetype_far_glyphs(pages):
    """A CIDFontType2 whose glyphs lie beyond 16 MiB into 'glyf', as in a CJK font embedded whole
    (WenQuanYi Micro Hei cut to the text, fonts-wqy-microhei, behind 16 MiB of unused space):
    their long 'loca' offsets once read as 0 and the text came out blank."""
    far = 1 << 24
    program, shown = cut_program("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "中文字体测试")
    tables = sfnt_tables(program)
    head, loca = bytearray(tables[b"head"]), tables[b"loca"]
    if struct.unpack(">h", head[50:52])[0] == 0:
        offsets = [2 * v for v in struct.unpack(">%dH" % (len(loca) // 2), loca)]
    else:
        offsets = list(struct.unpack(">%dI" % (len(loca) // 4), loca))
    head[50:52] = struct.pack(">h", 1)
    tables.update({b"head": bytes(head), b"loca": struct.pack(">%dI" % len(offsets), *(o + far for o in offsets)),
                   b"glyf": bytes(far) + tables[b"glyf"]})
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType2", "WenQuanYiMicroHei", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity)
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(sfnt_file(tables))
    add_page(pdf, b"BT /F 30 Tf 12 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-truetype-far-glyphs.pdf", "a CID TrueType font whose glyphs lie beyond 16 MiB into its glyf")


def opentype_in_fontfile3(pages):
    """OpenType programs kept in FontFile3 (DejaVu Serif cut to the text, fonts-dejavu-core, and
    Nimbus Sans, fonts-urw-base35): a TrueType, a Type 1 and two CID fonts, which were drawn by
    a stand-in or by wrong glyphs."""
    text = "Berlin Hamburg"
    serif, serif_shown = cut_program("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", text)
    sans, sans_shown = cut_program("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", text)
    pdf = pikepdf.new()
    for subtype in ("TrueType", "Type1"):
        font = truetype_font(pdf, b"", 32, Name.WinAnsiEncoding, "DejaVuSerifCut")
        font.Subtype = Name("/" + subtype)
        del font.FontDescriptor.FontFile2
        font.FontDescriptor.FontFile3 = pdf.make_stream(serif, Subtype=Name.OpenType)
        add_page(pdf, b"BT /F 30 Tf 12 60 Td (%s) Tj ET" % text.encode(), Dictionary(Font=Dictionary(F=font)))
    for subtype, program, shown in (("CIDFontType2", sans, sans_shown), ("CIDFontType0", serif, serif_shown)):
        font = cid_font(pdf, subtype, "OpenTypeCut", system_info("Identity", 0), Name("/Identity-H"))
        font.DescendantFonts[0].FontDescriptor.FontFile3 = pdf.make_stream(program, Subtype=Name.OpenType)
        add_page(pdf, b"BT /F 30 Tf 12 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "opentype-in-fontfile3.pdf", "OpenType programs in FontFile3 draw TrueType, Type 1 and CID fonts")


# --- spacing --------------------------------------------------------------------------------------

def type3_word_spacing(pages):
    """A Type 3 font whose /Widths leave out the space: the space advances by the word spacing
    alone (its glyph space has no default width)."""
    pdf = pikepdf.new()
    add_page(pdf, b"BT /T3 30 Tf 10 90 Td 20 Tw (a b a) Tj 0 -60 Td 0 Tw (ab ba) Tj ET",
             Dictionary(Font=Dictionary(T3=type3_font(pdf))))
    pages.save(pdf, "type3-word-spacing.pdf", "a Type 3 space beyond its widths advances by the word spacing alone")


def truetype_without_widths(pages):
    """An embedded TrueType font (DejaVu Sans cut to the text, fonts-dejavu-core) without /Widths:
    its letters advance by the program's own widths."""
    text = "Berlin Hamburg, quick brown fox"
    face = cut_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", text)
    program = io.BytesIO()
    face.save(program)
    pdf = pikepdf.new()
    font = truetype_font(pdf, program.getvalue(), 32, Name.WinAnsiEncoding, base_font="DejaVuSansCut")
    del font.Widths, font.FirstChar, font.LastChar
    add_page(pdf, b"BT /F 20 Tf 10 90 Td (%s) Tj 0 -40 Td 6 Tw (%s) Tj ET" % (text.encode()[:14], text.encode()[16:]),
             Dictionary(Font=Dictionary(F=font)))
    # pdftoppm takes the widths of a standard font instead; mutool, as we do, the program's own
    pages.save(pdf, "truetype-without-widths.pdf", "an embedded TrueType font without widths advances by its own",
               peers=("mutool",))


# --- vertical writing ---------------------------------------------------------------------------

def vertical_writing(pages):
    """A CID TrueType font (IPAGothic cut to the text, fonts-ipafont-gothic) under Identity-V:
    columns down the page by the default vertical metrics and by /W2's, beside a line across."""
    program, shown = cut_program("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "日本語の文字です")
    pdf = pikepdf.new()
    fonts = Dictionary()
    for key, encoding, extra in (("V", "/Identity-V", {}),
                                 ("W", "/Identity-V", {"DW2": [900, -1200], "W2": [1, [-1100, 500, 900]]}),
                                 ("H", "/Identity-H", {})):
        font = cid_font(pdf, "CIDFontType2", "IPAGothicCut", system_info("Identity", 0), Name(encoding),
                        CIDToGIDMap=Name.Identity, **extra)
        font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program)
        fonts[Name("/" + key)] = font
    add_page(pdf, b"BT /V 20 Tf 30 190 Td <" + shown + b"> Tj ET BT /W 20 Tf 80 190 Td [<" + shown[:8] + b"> 300 <"
             + shown[8:] + b">] TJ ET BT /H 20 Tf 120 20 Td <" + shown[:16] + b"> Tj ET",
             Dictionary(Font=fonts), media_box=(0, 0, 300, 200))
    pages.save(pdf, "vertical-writing.pdf", "a CID font under Identity-V writes down the page by its vertical metrics")


def vertical_embedded_cmap(pages):
    """The same CID TrueType font under embedded CMaps of writing mode 1: one says so in its
    stream's /WMode, one only in its text ("/WMode 1 def"); codes 8001 on name the glyphs."""
    program, shown = cut_program("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "日本語の文字です")
    glyphs = [int(shown[i:i + 4], 16) for i in range(0, len(shown), 4)]
    pdf = pikepdf.new()
    fonts = Dictionary()
    for key, in_dictionary in (("D", True), ("T", False)):
        lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def",
                 "/CMapName /Parch-Vertical def /CMapType 1 def /WMode 1 def",
                 "1 begincodespacerange <8000> <FFFF> endcodespacerange", "%d begincidchar" % len(glyphs)]
        lines += ["<%04X> %d" % (0x8001 + i, glyph) for i, glyph in enumerate(glyphs)]
        lines += ["endcidchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]
        extra = {"WMode": 1} if in_dictionary else {}
        cmap = pdf.make_stream("\n".join(lines).encode(), Type=Name.CMap, CMapName=Name("/Parch-Vertical"),
                               CIDSystemInfo=system_info("Identity", 0), **extra)
        font = cid_font(pdf, "CIDFontType2", "IPAGothicCut", system_info("Identity", 0), cmap, CIDToGIDMap=Name.Identity)
        font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program)
        fonts[Name("/" + key)] = font
    codes = b"".join(b"%04X" % (0x8001 + i) for i in range(len(glyphs)))
    add_page(pdf, b"BT /D 20 Tf 30 190 Td <" + codes + b"> Tj ET BT /T 20 Tf 80 190 Td <" + codes + b"> Tj ET",
             Dictionary(Font=fonts), media_box=(0, 0, 300, 200))
    pages.save(pdf, "vertical-embedded-cmap.pdf", "embedded CMaps of writing mode 1 write down the page")


def arabic_text(pages):
    """A page of Arabic text (letters in their presentation forms, right to left) in DejaVu Sans
    cut to them, fonts-dejavu-core, as a CID TrueType font: 24 lines of 60 glyphs."""
    letters = [chr(c) for c in range(0xFE8D, 0xFEF5)]
    face = cut_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "".join(letters))
    order, cmap, metrics = face.getGlyphOrder(), face.getBestCmap(), face["hmtx"]
    glyphs = [order.index(cmap[ord(c)]) for c in letters if ord(c) in cmap]
    scale = 1000 / face["head"].unitsPerEm
    program = io.BytesIO()
    face.save(program)
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType2", "DejaVuSansArabic", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity,
                    W=[g for glyph in glyphs for g in (glyph, [round(metrics[order[glyph]][0] * scale)])])
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program.getvalue())
    lines = []
    for line in range(24):
        row = [glyphs[(line * 7 + k * 3) % len(glyphs)] for k in range(60)]
        lines.append(b"1 0 0 1 40 %d Tm <%s> Tj" % (760 - line * 30, b"".join(b"%04X" % g for g in reversed(row))))
    add_page(pdf, b"BT /F 10 Tf " + b" ".join(lines) + b" ET", Dictionary(Font=Dictionary(F=font)),
             media_box=(0, 0, 612, 792))
    pages.save(pdf, "arabic-text.pdf", "a page of Arabic text in an OpenType font", peers=("pdftoppm", "mutool"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    pages = Pages(sys.argv[1])
    os.makedirs(pages.folder, exist_ok=True)
    for make in (tiling_pattern, invisible_type3, optional_content, empty_page_boxes, fractional_page_height,
                 type1_font_matrix, font_matrix_slant_and_shift, truetype_cmaps, unreadable_fonts, type1_lengths_misleading,
                 programs_under_other_subtypes, standard_fonts_described, substitutes_keep_their_style,
                 narrow_font_not_embedded,
                 opentype_cid_fonts,
                 cid_truetype_without_tables, cid_fonts_not_embedded,
                 image_colour_spaces, calibrated_rgb, images_between_pixels,
                 wide_jpeg, lenient_files,
                 clipped_fills, inline_images, cid_truetype_collection, type3_word_spacing,
                 truetype_without_widths, vertical_writing, arabic_text, truetype_lookups,
                 symbol_not_embedded, embedded_base_encodings, cid_truetype_far_glyphs,
                 opentype_in_fontfile3, vertical_embedded_cmap, hairline_grids,
                 transparency_groups, overlapping_transparency_groups, text_clips) + OTHER_READERS_FILES:
        make(pages)
    for make in masked_image_makers():
        make(pages)
    for make in document_core_makers():
        make(pages)
    for make in image_decoding_makers():
        make(pages)
    for make in text_fault_makers():
        make(pages)
    for make in document_core_makers_2():
        make(pages)
    for make in image_fault_makers_2():
        make(pages)
    for make in image_fault_makers_3():
        make(pages)
    for make in font_fault_makers_2():
        make(pages)
    for make in stroke_fault_makers():
        make(pages)
    for make in font_fault_makers_3():
        make(pages)
    for make in colour_and_clip_fault_makers():
        make(pages)
    with open(os.path.join(pages.folder, "manifest.json"), "w") as f:
        json.dump(pages.entries, f, indent=1)


# --- cross references and page trees the document core read wrong, written byte by byte ---------

def document_core_makers():
    return (broken_prev, encrypt_without_dictionary, unreadable_metadata, kids_of_the_wrong_kind, page_tree_loops)


def incremental_update(objects, updated, prev_of=lambda older: older, damage_older=False):
    """A file of the objects with a classic table, then an update that redefines the objects of
    `updated` in a table of its own whose /Prev is prev_of(the older table's offset)."""
    first = raw_pdf(objects)
    older = int(first[first.rindex(b"startxref") + 10:].split()[0])
    body = bytearray(first[:first.rindex(b"startxref")])
    if damage_older:
        body[older:older + 4] = b"xrex"
    offsets = {}
    for number in sorted(updated):
        offsets[number] = len(body)
        body += b"%d 0 obj\n%s\nendobj\n" % (number, updated[number])
    start = len(body)
    body += b"xref\n0 1\n0000000000 65535 f \n"
    for number in sorted(updated):
        body += b"%d 1\n%010d 00000 n \n" % (number, offsets[number])
    size = max(objects) + 1
    body += b"trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, prev_of(older), start)
    return bytes(body)


def broken_prev(pages):
    # the update redefines the catalog, the tree and the page; the page's content and font are
    # only in the first revision, whose table the update's /Prev does not lead to
    objects = flat_pages([(b"/Length %d" % len(drawing(b"older revision")), drawing(b"older revision"))])
    updated = {number: objects[number] for number in (1, 2)}
    updated[4] = objects[4].replace(b"/Type /Page ", b"/Type /Page /Rotate 0 ")
    save_raw(pages, "xref-prev-past-the-end.pdf",
             incremental_update(objects, updated, prev_of=lambda older: older + 100000), 1,
             "an update whose /Prev points past the end of the file keeps the older revision's objects")
    save_raw(pages, "xref-prev-section-damaged.pdf", incremental_update(objects, updated, damage_older=True), 1,
             "an update whose /Prev leads to a damaged table keeps the older revision's objects")


def encrypt_without_dictionary(pages):
    # the trailer names /Encrypt, but the entry leads to a null object or to none at all: the
    # peers read the file as not encrypted
    ids = b"/ID [<%s> <%s>] " % (b"ab" * 16, b"ab" * 16)
    for name, target, extra in (("encrypt-entry-null.pdf", 9, {9: b"null"}), ("encrypt-entry-missing.pdf", 99, {})):
        objects = flat_pages([(b"/Length %d" % len(drawing(b"no encryption")), drawing(b"no encryption"))])
        objects.update(extra)
        save_raw(pages, name, raw_pdf(objects, trailer=b"/Encrypt %d 0 R %s" % (target, ids)), 1,
                 "a trailer whose /Encrypt leads to no dictionary is read as not encrypted", peers=("pdftoppm", "mutool"))


def unreadable_metadata(pages):
    # the catalog's metadata stream is damaged in the ways a reader meets: Flate data that is no
    # Flate data, a /Length past the end of the file, no endstream before the next object
    packet = b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>"
    damaged = [b"<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length 10 >>\nstream\n0123456789\nendstream",
               b"<< /Type /Metadata /Subtype /XML /Length 99999 >>\nstream\n" + packet + b"\nendstream",
               b"<< /Type /Metadata /Subtype /XML >>\nstream\n" + packet]
    for k, metadata in enumerate(damaged):
        objects = flat_pages([(b"/Length %d" % len(drawing(b"metadata")), drawing(b"metadata"))])
        objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>"
        objects[6] = metadata
        save_raw(pages, "metadata-unreadable-%d.pdf" % (k + 1), raw_pdf(objects), 1,
                 "a document whose metadata stream cannot be read opens")


def kids_of_the_wrong_kind(pages):
    # the second page comes after a kid that is a reference to a stream, or under an inner node
    # typed as a page; pdftoppm passes over the one and enters the other
    cases = [("page-tree-kid-stream.pdf", "a page after a kid that is a reference to a stream",
              two_page_tree(b"<< /Type /Pages /Kids [4 0 R 7 0 R 6 0 R] /Count 2 >>")),
             ("page-tree-node-typed-page.pdf", "a page under an inner node typed as a page",
              two_page_tree(b"<< /Type /Pages /Kids [8 0 R 6 0 R] /Count 2 >>",
                            b"<< /Type /Page /Parent 2 0 R /Kids [4 0 R] /Count 1 >>"))]
    for name, fault, data in cases:
        save_raw(pages, name, data, 2, fault)


def page_tree_loops(pages):
    # pdftoppm warns "Loop in Pages tree" and draws the pages it reached
    cases = [("page-tree-loop-root-first.pdf", "a page tree whose root holds itself before its pages",
              two_page_tree(b"<< /Type /Pages /Kids [2 0 R 4 0 R 6 0 R] /Count 2 >>")),
             ("page-tree-loop-two-nodes.pdf", "two inner page-tree nodes that hold each other",
              two_page_tree(b"<< /Type /Pages /Kids [8 0 R] /Count 2 >>",
                            b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 9 0 R] /Count 2 >>",
                            extra={9: b"<< /Type /Pages /Parent 8 0 R /Kids [8 0 R 6 0 R] /Count 1 >>"})),
             ("page-tree-loop-to-root.pdf", "an inner page-tree node that holds the root",
              two_page_tree(b"<< /Type /Pages /Kids [8 0 R 6 0 R] /Count 2 >>",
                            b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] /Count 1 >>"))]
    for name, fault, data in cases:
        save_raw(pages, name, data, 2, fault)
        for entry in pages.entries[-2:]:
            entry["traced"] = False  # mutool gives up on the loop


# --- masked images and JBIG2 data of the kinds other projects' test suites hold ------------------

def masked_image_makers():
    return (ccitt_stencil_mask, colour_key_masks, jbig2_custom_huffman_tables, jbig2_region_end_stripped)


def jbig2_coder():
    # the JBIG2 and Group 4 coding of the JBIG2 fixture maker (its own, from T.88 and T.6)
    import make_jbig2_fixtures
    return make_jbig2_fixtures


def rgb_gradient(width, height):
    return bytes(v for y in range(height) for x in range(width)
                 for v in (255 * x // (width - 1), 255 * y // (height - 1), 160))


def disc_and_bars(width, height):
    """A one-bit picture (1 = set): a ring round a disc, and bars below it."""
    import numpy as np
    y, x = np.mgrid[0:height, 0:width]
    r = np.hypot(x - width / 2, y - height / 2.6)
    picture = ((r < height / 5) | ((r > height / 3.6) & (r < height / 2.8))).astype(np.uint8)
    picture[height * 3 // 4:, :] = ((x[height * 3 // 4:, :] // 6) % 2).astype(np.uint8)
    return picture


def ccitt_stencil_mask(pages):
    # an explicit mask given as a Group 4 coded stencil: black runs are the painted samples, or
    # with BlackIs1 and a Decode of [1 0] the same; a mask finer than its image; one Group 3 coded
    pdf = pikepdf.new()
    width, height = 96, 64
    variants = [(1, -1, {}, {}), (1, -1, {"BlackIs1": True}, {"Decode": [1, 0]}), (2, -1, {}, {}), (1, 0, {}, {})]
    for scale, k, parameters, entries in variants:
        mask_width, mask_height = width * scale, height * scale
        picture = disc_and_bars(mask_width, mask_height)
        if parameters.get("BlackIs1"):
            picture = 1 - picture
        coded = jbig2_coder().mmr_encode(picture) if k < 0 else group3_encode(picture)
        stencil = pdf.make_stream(coded, Type=Name.XObject, Subtype=Name.Image, Width=mask_width, Height=mask_height,
                                  ImageMask=True, BitsPerComponent=1, Filter=Name.CCITTFaxDecode,
                                  DecodeParms=Dictionary(K=k, Columns=mask_width, Rows=mask_height, **parameters),
                                  **entries)
        image = pdf.make_stream(rgb_gradient(width, height), Type=Name.XObject, Subtype=Name.Image, Width=width,
                                Height=height, BitsPerComponent=8, ColorSpace=Name.DeviceRGB, Mask=stencil)
        # a sample a pixel at 72 dpi: the peers smooth the mask's edges, which we do not
        add_page(pdf, b"0 0 1 rg 9 9 282 132 re f q 96 0 0 64 102 43 cm /Im Do Q",
                 Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "mask-ccitt-stencil.pdf", "an image masked by a CCITT coded stencil shows through it",
               peers=("pdftoppm", "mutool"))


def group3_encode(picture):
    """Group 3 one-dimensional rows of a one-bit picture (1 = black), through Pillow's TIFF writer."""
    import numpy as np
    height, width = picture.shape
    # as for Group 4: Pillow codes the set pixels of a mode "1" image as black runs
    image = Image.fromarray((picture * 255).astype(np.uint8)).convert("1")
    out = io.BytesIO()
    image.save(out, "TIFF", compression="group3", tiffinfo={278: height})
    data = out.getvalue()
    tiff = Image.open(io.BytesIO(data))
    offset, count = tiff.tag_v2[273][0], tiff.tag_v2[279][0]
    return data[offset:offset + count]


def keyed_rgb(width, height, block):
    """RGB samples of a gradient with a band of dark samples (all three at most 40) across it."""
    samples = bytearray(rgb_gradient(width, height))
    for y in range(height // 4, height * 3 // 4):
        for x in range(width // 6 + y, width // 6 + y + block):
            if x < width:
                samples[3 * (y * width + x):3 * (y * width + x) + 3] = bytes((20, 30, 40))
    return bytes(samples)


def colour_key_masks(pages):
    # images of a sample a pixel at 72 dpi: pdftoppm smooths the edges of keyed images, which we do not
    pdf = pikepdf.new()
    width, height = 88, 56
    key = [0, 40, 0, 40, 0, 40]
    rgb = pdf.make_stream(keyed_rgb(width, height, 20), Type=Name.XObject, Subtype=Name.Image, Width=width,
                          Height=height, BitsPerComponent=8, ColorSpace=Name.DeviceRGB, Mask=key)
    # four-bit indices of a palette in blocks: index 2 is keyed out
    palette = bytes([200, 30, 30, 30, 160, 30, 0, 0, 0, 240, 200, 0])
    index = [((x // 22) + (y // 28)) % 4 for y in range(height) for x in range(width)]
    indices = bytes(index[i] << 4 | index[i + 1] for i in range(0, len(index), 2))
    indexed = pdf.make_stream(indices, Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                              BitsPerComponent=4, ColorSpace=[Name.Indexed, Name.DeviceRGB, 3, pikepdf.String(palette)],
                              Mask=[2, 2])
    add_page(pdf, b"0 0.6 0.3 rg 9 9 282 132 re f q 88 0 0 56 34 47 cm /Rgb Do Q q 88 0 0 56 178 47 cm /Ind Do Q",
             Dictionary(XObject=Dictionary(Rgb=rgb, Ind=indexed)))

    # one-bit grey with its black keyed out, a JPEG with a key, and an image drawn at a quarter of
    # its size (decoded smaller)
    width, height = 88, 56
    bits = [((x // 22) + (y // 14)) % 2 for y in range(height) for x in range(width)]
    grey = bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, len(bits), 8))
    bilevel = pdf.make_stream(grey, Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                              BitsPerComponent=1, ColorSpace=Name.DeviceGray, Mask=[0, 0])
    encoded = io.BytesIO()
    Image.frombytes("RGB", (width, height), keyed_rgb(width, height, 20)).save(encoded, "JPEG", quality=95,
                                                                               subsampling=0)
    jpeg = pdf.make_stream(encoded.getvalue(), Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                           BitsPerComponent=8, ColorSpace=Name.DeviceRGB, Filter=Name.DCTDecode, Mask=key)
    large = pdf.make_stream(keyed_rgb(4 * width, 4 * height, 80), Type=Name.XObject, Subtype=Name.Image,
                            Width=4 * width, Height=4 * height, BitsPerComponent=8, ColorSpace=Name.DeviceRGB, Mask=key)
    add_page(pdf, b"0 0.6 0.3 rg 9 9 282 132 re f q 88 0 0 56 10 47 cm /Bi Do Q q 88 0 0 56 106 47 cm /Jpeg Do Q "
             b"q 88 0 0 56 202 47 cm /Large Do Q",
             Dictionary(XObject=Dictionary(Bi=bilevel, Jpeg=jpeg, Large=large)))
    # pdftoppm smooths the edges of the keyed one-bit picture; mutool keeps no key on an indexed image
    pages.save(pdf, "mask-colour-key.pdf", "colour-key masks leave their keyed colours out")
    pages.entries[-1]["peers"] = ["pdftoppm", "mutool"]


def jbig2_image_page(pdf, page_data, globals_data, width, height):
    image = pdf.make_stream(page_data, Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                            ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name.JBIG2Decode)
    if globals_data is not None:
        image.DecodeParms = Dictionary(JBIG2Globals=pdf.make_stream(globals_data))
    # a sample a pixel at 72 dpi on a wide page: the peers smooth one-bit edges, which we do not,
    # and on a page of the image's size those edge pixels alone would pass the tolerance; a wrong
    # decode (noise, nothing) still fails it by far
    add_page(pdf, b"q %d 0 0 %d 40 40 cm /Im Do Q" % (width, height), Dictionary(XObject=Dictionary(Im=image)),
             media_box=(0, 0, 3 * width, 3 * height))


def custom_table(low, high, range_length, oob):
    """A code table of our own (T.88 B.2) over [low, high): lines of 2**range_length values each,
    all with one prefix length, then the lower and upper range lines (and OOB); answers the
    table segment's data and the table for the coder."""
    jb = jbig2_coder()
    lines = -(-(high - low) // (1 << range_length))
    extra = 3 if oob else 2
    prefix = max(1, (lines + extra - 1).bit_length())
    rows = [(prefix, range_length, low + k * (1 << range_length)) for k in range(lines)]
    top = low + lines * (1 << range_length)
    table = jb._std(rows, lower=(prefix, low - 1), upper=(prefix, top), oob=prefix if oob else None)
    writer = jb.BitWriter()
    for preflen, rangelen, _ in rows:
        writer.write(preflen, 4)
        writer.write(rangelen, 4)
    writer.write(prefix, 4)
    writer.write(prefix, 4)
    if oob:
        writer.write(prefix, 4)
    # a spare zero byte after the lines: jbig2dec takes a table whose last line ends the data as cut short
    data = struct.pack(">Bii", (1 if oob else 0) | (3 << 1) | (3 << 4), low, top) + writer.getvalue() + b"\0"
    return data, table


def jbig2_custom_huffman_tables(pages):
    # a Huffman symbol dictionary and text region that code their deltas with tables of their own
    # (code table segments they refer to), as scanners' encoders write them
    jb = jbig2_coder()
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    symbols, order = jb.glyph_set(chars, 13)
    new = sorted(symbols, key=lambda b: (b.shape[0], b.shape[1]))
    new_order = [order[[id(x) for x in symbols].index(id(b))] for b in new]
    tables = {"dh": custom_table(0, 64, 3, False), "dw": custom_table(0, 64, 3, True),
              "fs": custom_table(-256, 256, 5, False), "ds": custom_table(-64, 64, 3, True),
              "dt": custom_table(-64, 256, 4, False)}
    for key, (_, table) in tables.items():
        jb.STD["custom " + key] = table

    class CustomDictionary(jb.SymbolDictionary):
        def data(self):
            # Huffman, height and width deltas from user tables (field value 3), sizes from B.1
            d = struct.pack(">H", 1 | (3 << 2) | (3 << 4))
            d += struct.pack(">II", len(self.exported), len(self.new))
            return d + self.huffman_data()

    class CustomText(jb.TextCoder):
        def huffman_flags(self):
            return 3 | (3 << 2) | (3 << 4)  # first S, S deltas and T deltas from user tables

    lines = ["Huffman tables of", "the encoders own", "zebra quick fox"]
    width, height = 240, 70
    page = jb.Page(width, height)
    table_segments = [page.add(53, tables[key][0]).number for key in ("dh", "dw")]
    dictionary = CustomDictionary([], new, [1] * len(new), huff=True, dh_table="custom dh", dw_table="custom dw")
    sd = page.add(0, dictionary.data(), refs=table_segments)
    text_tables = [page.add(53, tables[key][0]).number for key in ("fs", "ds", "dt")]
    parts = []
    for k, text in enumerate(lines):
        parts += jb.line_parts(text, new_order, dictionary.exported, 4 + 20 * k, 18 + 22 * k, 1)
    strips = jb.strips_of(parts, 0)
    coder = CustomText(dictionary.exported, huff=True, corner=1, tables=("custom fs", "custom ds", "custom dt", 14, 14,
                                                                         14, 14),
                       id_lengths=jb.id_lengths_for(strips, len(dictionary.exported)))
    data, region = jb.text_region_data(coder, strips, width, height)
    page.add(6, data, refs=[sd.number] + text_tables)
    jb.combine(page.bitmap, region, 0, 0, jb.OP_OR)
    page.end()
    decoded = jb.jbig2dec(page.stream())[0]
    if decoded is None or not (decoded == page.bitmap).all():
        raise SystemExit("jbig2dec does not decode the custom-table page as meant")
    pdf = pikepdf.new()
    jbig2_image_page(pdf, page.stream(), None, width, height)
    # pdftoppm draws nothing of it
    pages.save(pdf, "jbig2-custom-huffman.pdf", "JBIG2 symbols and text coded with Huffman tables of their own",
               peers=("mutool",))


def jbig2_region_end_stripped(pages):
    # a generic region of unknown length whose end marker and row count a writer left out: the
    # region's data runs to the end of the stream; and a page of unknown height sent in stripes
    # whose end-of-stripe segments were left out
    jb = jbig2_coder()
    width, height = 160, 80
    # broad shapes rather than text: pdftoppm blurs one-bit edges by a part of a pixel
    picture = disc_and_bars(width, height)
    page = jb.Page(width, height)
    page.generic(picture, template=0, unknown_length=True)
    segment = page.segments[-1]
    assert segment.data[-6:-4] == b"\xff\xac", "the region does not end with its marker"
    segment.data = segment.data[:-6]
    pdf = pikepdf.new()
    jbig2_image_page(pdf, page.stream(), None, width, height)

    # blocks a stripe each: mutool leaves the stripes after the first black, and pdftoppm's edges
    # fall inside pixels
    import numpy as np
    stripes = []
    for k in range(3):
        stripe = np.zeros((32, width), np.uint8)
        stripe[4:28, 10 + 45 * k:60 + 45 * k] = 1
        stripes.append(stripe)
    page = jb.Page(width, -1, striped=32)
    page.segments[0] = jb.Segment(0, 48, jb.page_info(width, 0xFFFFFFFF, 0, jb.OP_OR, 32))
    page.growing = True
    for k, stripe in enumerate(stripes):
        page.generic(stripe, 0, 32 * k, template=1, unknown_length=k == 1)
    page.end()
    jbig2_image_page(pdf, page.stream(), None, width, 96)
    pages.save(pdf, "jbig2-region-end-stripped.pdf", "JBIG2 regions and stripes whose ends were stripped are decoded")
    pages.entries[-2]["peers"] = ["pdftoppm", "mutool"]


# --- images decoded wrong or cutting the page: byte-aligned fax rows, inline data running into EI,
# --- an image that cannot be decoded, and masked images of the kinds real documents hold ---------

def image_decoding_makers():
    return (ccitt_byte_aligned_rows, inline_data_into_end_marker, undecodable_image_mid_page)


def ccitt_rle(picture):
    """Rows of a one-bit picture (1 = black) as TIFF's CCITT RLE codes them: Group 3
    one-dimensional rows without end-of-line codes, each starting on a byte (Pillow's writer)."""
    import numpy as np
    height, width = picture.shape
    image = Image.fromarray((picture * 255).astype(np.uint8)).convert("1")
    out = io.BytesIO()
    image.save(out, "TIFF", compression="tiff_ccitt", tiffinfo={278: height})
    data = out.getvalue()
    tiff = Image.open(io.BytesIO(data))
    offset, count = tiff.tag_v2[273][0], tiff.tag_v2[279][0]
    return data[offset:offset + count]


def ccitt_byte_aligned_rows(pages):
    # fax data taken over from TIFF: Group 3 rows without end-of-line codes, each on its own byte
    # (K 0, EncodedByteAlign); a reader counting zeros from a row's unaligned end takes the fill
    # and the next row's leading zeros for an end-of-line code and loses the rows from there
    pdf = pikepdf.new()
    width, height = 96, 64
    picture = disc_and_bars(width, height)
    coded = ccitt_rle(picture)
    image = pdf.make_stream(coded, Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                            ImageMask=True, BitsPerComponent=1, Filter=Name.CCITTFaxDecode,
                            DecodeParms=Dictionary(K=0, Columns=width, Rows=height, EncodedByteAlign=True))
    add_page(pdf, b"0 0.3 0.7 rg q 192 0 0 128 54 11 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "ccitt-byte-aligned-rows.pdf", "byte-aligned Group 3 fax rows decode to the last row",
               peers=("pdftoppm", "mutool"))


def inline_data_into_end_marker(pages):
    # inline images whose encoded data runs straight into "EI" (hexadecimal ending ">EI",
    # run-length bytes, no white space between): the image and everything after it is drawn
    stencil_rows = [0x0F, 0x3C, 0xF0, 0xC3]
    hexadecimal = b"BI /W 8 /H 4 /IM true /F /AHx ID " + bytes(stencil_rows).hex().upper().encode() + b">EI"
    run_length = b"BI /W 8 /H 4 /IM true /F /RL ID " + bytes([3] + stencil_rows) + b"\x80EI"
    content = (b"0.8 0.1 0.1 rg q 96 0 0 64 20 60 cm " + hexadecimal + b" Q "
               b"0.1 0.5 0.1 rg q 96 0 0 64 150 60 cm " + run_length + b" Q "
               b"0.1 0.2 0.8 rg 20 10 230 36 re f")
    pdf = pikepdf.new()
    add_page(pdf, content)
    pages.save(pdf, "inline-data-into-end-marker.pdf", "inline data running into EI keeps the image and the page after it",
               peers=("pdftoppm", "mutool"))


def undecodable_image_mid_page(pages):
    # a 1 x 1 image whose second Flate stage inflates to 8 MB, past anything a pixel needs: it
    # draws nothing (its one sample is white, so the peers, which decode it, agree), and the
    # shapes after it on the page are drawn
    pdf = pikepdf.new()
    bomb = zlib.compress(zlib.compress(b"\xff" * (8 << 20), 9), 9)
    image = pdf.make_stream(b"", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1, BitsPerComponent=8,
                            ColorSpace=Name.DeviceGray)
    image.write(bomb, filter=[Name.FlateDecode, Name.FlateDecode])
    add_page(pdf, b"0.9 0.6 0.1 rg 10 80 130 60 re f q 60 0 0 60 200 80 cm /Im Do Q "
             b"0.1 0.4 0.8 rg 10 10 280 60 re f 0 0.5 0.2 rg 160 80 30 60 re f",
             Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "undecodable-image-mid-page.pdf", "an image that cannot be decoded leaves the rest of the page drawn",
               peers=("pdftoppm", "mutool"))


# --- text of the kept-apart corpus: fonts and glyphs the peers draw and we did not -----------------

def text_fault_makers():
    return (type1_trailer_stripped, type1_embedded_times, cid_truetype_texts, simple_and_type0_fonts,
            truetype_space_and_notdef, text_spacing, identity_not_embedded, form_field_marks, cff_without_widths,
            cid_cff_matrices, type3_spacing, cjk_utf16_cmaps)


def type1_trailer_stripped(pages):
    # a program whose zeros trailer a writer stripped but whose Length3 it kept: the lengths add
    # up to more than the stream holds, and the parts are cut as far as they reach
    segments, _ = assemble_type1(TYPE1_FONT)
    pdf = pikepdf.new()
    font = type1_font(pdf, segments[0] + segments[1], [len(s) for s in segments], "Helvetica", 65, (1000, 1000))
    add_page(pdf, b"BT /F 36 Tf 10 90 Td (ABBABAAB) Tj 0 -60 Td (AAAA) Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "type1-trailer-stripped.pdf", "a Type 1 program whose trailer was stripped but Length3 kept")


def afm_widths(path):
    widths = {}
    with open(path, encoding="latin-1") as afm:
        for line in afm:
            if line.startswith("C "):
                fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip())
                widths[fields["N"]] = int(float(fields["WX"]))
    return widths



def winansi_widths(afm_path, first, last):
    from fontTools.agl import UV2AGL
    widths = afm_widths(afm_path)
    out = []
    for code in range(first, last + 1):
        try:
            name = UV2AGL.get(ord(bytes([code]).decode("cp1252")), ".notdef")
        except UnicodeDecodeError:
            name = ".notdef"
        out.append(widths.get(name, 0))
    return out


def type1_embedded_times(pages):
    # Nimbus Roman (fonts-urw-base35) embedded whole as Times-Roman, as a typesetter writes it:
    # with its widths, without them, subset-tagged and under a WinAnsi encoding
    folder = "/usr/share/fonts/type1/urw-base35/"
    segments = type1_file_segments(folder + "NimbusRoman-Regular.t1")
    widths = winansi_widths(folder + "NimbusRoman-Regular.afm", 32, 255)
    text = b"BT /F 20 Tf 10 110 Td (Typeset lines in Times: Berlin, fluffy) Tj 0 -30 Td " \
           b"(WAVE Tylor minimum 0123456789) Tj 0 -30 Td 2 Tc (spaced out) Tj 0 Tc 0 -30 Td 3 Tw (word spacing here) Tj ET"
    for name, base_font, encoding, with_widths in (
            ("type1-times-embedded.pdf", "Times-Roman", Name.WinAnsiEncoding, True),
            ("type1-times-subset-no-widths.pdf", "ABCDEF+Times-Roman", None, False),
            ("type1-times-standard-encoding.pdf", "NimbusRoman-Regular", None, True)):
        pdf = pikepdf.new()
        font = type1_font(pdf, b"".join(segments), ([len(s) for s in segments] + [0])[:3], base_font, 32,
                          widths if with_widths else (0,))
        font.FontDescriptor.Flags = 34
        if not with_widths:
            for key in ("/FirstChar", "/LastChar", "/Widths"):
                del font[key]
        if encoding is not None:
            font.Encoding = encoding
        add_page(pdf, text, Dictionary(Font=Dictionary(F=font)), media_box=(0, 0, 420, 150))
        pages.save(pdf, name, "an embedded Type 1 Times font: " + name[6:-4].replace("-", " "),
                   peers=("pdftoppm", "mutool"))


def identity_cid_font(pdf, path, text, base_font, font_number=0):
    """A Type0 font over a CIDFontType2 cut from a Debian font to text, Identity-H with the
    identity CIDToGIDMap and widths from the face; answers the font and text's codes."""
    face = cut_font(path, text, font_number)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    scale = 1000 / face["head"].unitsPerEm
    gids = [order.index(cmap[ord(c)]) for c in text]
    widths = []
    for gid in sorted(set(gids)):
        widths += [gid, [int(round(face["hmtx"][order[gid]][0] * scale))]]
    program = io.BytesIO()
    face.save(program)
    font = cid_font(pdf, "CIDFontType2", base_font, system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity, W=widths)
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(program.getvalue())
    return font, b"".join(b"%04X" % g for g in gids)


def cid_truetype_texts(pages):
    # Cyrillic and CJK text in Type0 fonts over cut TrueType programs, Identity-H
    cases = (("cid-cyrillic-identity.pdf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0,
              "Привет, мир! Съешь же ещё", "Cyrillic text of an Identity-H TrueType font"),
             ("cid-cjk-identity.pdf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0,
              "中文字体测试，日本語", "CJK text of an Identity-H TrueType font"),
             ("cid-ipa-identity.pdf", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0,
              "日本語のテキスト", "Japanese text of an Identity-H TrueType font"))
    for name, path, number, text, fault in cases:
        pdf = pikepdf.new()
        font, codes = identity_cid_font(pdf, path, text, "Cut", number)
        add_page(pdf, b"BT /F 22 Tf 10 90 Td <" + codes + b"> Tj 0 -40 Td 1 Tc <" + codes + b"> Tj ET",
                 Dictionary(Font=Dictionary(F=font)), media_box=(0, 0, 340, 150))
        pages.save(pdf, name, fault, peers=("pdftoppm", "mutool"))


def simple_and_type0_fonts(pages):
    # a simple TrueType font and a Type0 font on one page: each word in its own font's glyphs and
    # widths
    pdf = pikepdf.new()
    liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    face = cut_font(liberation, "Berlin Hamburg")
    program = io.BytesIO()
    face.save(program)
    widths = truetype_widths_of(face, range(32, 123))
    simple = truetype_font(pdf, program.getvalue(), 32, Name.WinAnsiEncoding, "ABCDEF+LiberationSans")
    simple.FirstChar, simple.LastChar, simple.Widths = 32, 122, widths
    composite, codes = identity_cid_font(pdf, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "lin Berlin", "Cut")
    add_page(pdf, b"BT /T 30 Tf 10 100 Td (Berlin) Tj /C 30 Tf 0 -40 Td <" + codes + b"> Tj /T 30 Tf 0 -40 Td "
             b"(Hamburg Berlin) Tj ET", Dictionary(Font=Dictionary(T=simple, C=composite)))
    pages.save(pdf, "simple-and-type0-fonts.pdf", "a simple and a Type0 font on one page", peers=("pdftoppm", "mutool"))


def truetype_space_and_notdef(pages):
    # a TrueType subset without a space glyph: the space code has no glyph and draws nothing,
    # however its .notdef looks
    pdf = pikepdf.new()
    liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    face = cut_font(liberation, "Spaceless")
    program = io.BytesIO()
    face.save(program)
    font = truetype_font(pdf, program.getvalue(), 32, Name.WinAnsiEncoding, "ABCDEF+Spaceless")
    font.FirstChar, font.LastChar, font.Widths = 32, 122, [278] + truetype_widths_of(face, range(33, 123))[0:]
    add_page(pdf, b"BT /F 30 Tf 10 90 Td (Spaceless less) Tj 0 -40 Td (Sea  as less) Tj ET",
             Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "truetype-no-space-glyph.pdf", "a TrueType subset without a space glyph", peers=("pdftoppm", "mutool"))



def text_spacing(pages):
    # character and word spacing under horizontal scaling and a Type 3 font of a large matrix;
    # widths given indirectly and as fractions
    pdf = pikepdf.new()
    widths = pdf.make_indirect(pikepdf.Array([pdf.make_indirect(278.5)] + winansi_widths(
        "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm", 33, 122)))
    described = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica, FirstChar=32, LastChar=122,
                           Widths=widths, Encoding=Name.WinAnsiEncoding,
                           FontDescriptor=Dictionary(Type=Name.FontDescriptor, FontName=Name.Helvetica, Flags=32,
                                                     FontBBox=[0, -200, 1000, 900], ItalicAngle=0, Ascent=900,
                                                     Descent=-200, CapHeight=700, StemV=80))
    add_page(pdf, b"BT /F 18 Tf 10 125 Td 150 Tz 2 Tc 6 Tw (scaled and spaced words) Tj 0 -28 Td 60 Tz "
             b"-1 Tc 0 Tw (narrow and squeezed letters here) Tj 0 -28 Td 100 Tz 0 Tc "
             b"[(Kerned) -300 (TJ) 250 (values) -1000 (a)] TJ 0 -28 Td 4 Tc (one two three) Tj 0 -28 Td 0 Tc "
             b"(Plain widths 123) Tj ET",
             Dictionary(Font=Dictionary(F=described)), media_box=(0, 0, 400, 150))
    pages.save(pdf, "text-spacing.pdf", "character and word spacing under horizontal scaling",
               peers=("pdftoppm", "mutool"))


def identity_not_embedded(pages):
    # a Type0 font over a CID TrueType font the file does not embed, Identity-H with a ToUnicode
    # map: the peers draw an installed face's glyphs of the map's characters
    pdf = pikepdf.new()
    text = "Identity text"
    face = cut_font("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", text)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    gids = [order.index(cmap[ord(c)]) for c in text]
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Parch-UCS def /CMapType 2 def",
             "1 begincodespacerange <0000> <FFFF> endcodespacerange", "%d beginbfchar" % len(set(gids))]
    lines += ["<%04X> <%04X>" % (g, ord(c)) for g, c in dict(zip(gids, text)).items()]
    lines += ["endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"]
    font = cid_font(pdf, "CIDFontType2", "ArialMT", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity, W=[g for gid in sorted(set(gids)) for g in
                                                  (gid, [round(face["hmtx"][order[gid]][0] * 1000 / 2048)])])
    font.DescendantFonts[0].FontDescriptor.Flags = 32
    font.ToUnicode = pdf.make_stream("\n".join(lines).encode())
    codes = b"".join(b"%04X" % g for g in gids)
    # placed on whole pixels at 72 and 96 dpi: the stand-ins' edges are what the peers differ in
    add_page(pdf, b"BT /F 30 Tf 12 90 Td <" + codes + b"> Tj 0 -45 Td <" + codes + b"> Tj ET",
             Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-identity-not-embedded.pdf", "Identity-H text of a font the file does not embed",
               peers=("pdftoppm", "mutool"))


def form_field_marks(pages):
    # check boxes and radio buttons as form writers leave them: their on appearances draw the
    # ZapfDingbats check mark and circle at the size the field's DA asks for
    pdf = pikepdf.new()
    dingbats = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.ZapfDingbats)
    fields, annotations = [], []
    rows = ((b"4", 30.0, [12, 72, 54, 114]), (b"l", 30.0, [66, 72, 108, 114]), (b"4", 0, [120, 80, 160, 120]),
            (b"l", 0, [180, 80, 220, 120]), (b"8", 20.0, [222, 18, 252, 48]), (b"4", 10, [12, 18, 72, 48]),
            (b"n", 24.0, [90, 12, 126, 48]))
    for k, (mark, size, rect) in enumerate(rows):
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        shown = size or min(width, height) * 0.8
        content = (b"q 0.75 g 0 0 %d %d re f 0 G 1 w 0.5 0.5 %d %d re s Q /Tx BMC q BT 0 g /ZaDb %s Tf %s %s Td (%s) Tj "
                   b"ET Q EMC" % (width, height, width - 1, height - 1, b"%g" % size, b"%g" % (width * 0.2),
                                  b"%g" % (height * 0.25), mark))
        on = pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, width, height],
                             Resources=Dictionary(Font=Dictionary(ZaDb=dingbats)))
        off = pdf.make_stream(b"q 0.75 g 0 0 %d %d re f Q" % (width, height), Type=Name.XObject, Subtype=Name.Form,
                              BBox=[0, 0, width, height])
        widget = pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.Widget, FT=Name.Btn, T=pikepdf.String("box%d" % k), Rect=rect, F=4,
            V=Name.Yes, AS=Name.Yes, DA=pikepdf.String("/ZaDb %g Tf 0 g" % size),
            MK=Dictionary(CA=pikepdf.String(mark.decode())),
            AP=Dictionary(N=Dictionary(Yes=on, Off=off))))
        if mark == b"l":
            widget.Ff = 49152
        fields.append(widget)
        annotations.append(widget)
    add_page(pdf, b"", Dictionary(), Annots=pikepdf.Array(annotations))
    pdf.Root.AcroForm = Dictionary(Fields=fields, DR=Dictionary(Font=Dictionary(ZaDb=dingbats)),
                                   DA=pikepdf.String("/Helv 0 Tf 0 g"))
    pages.save(pdf, "form-field-marks.pdf", "check marks and radio circles of form fields", peers=("pdftoppm", "mutool"))



def cff_program_of(path, text=None):
    """The bare CFF program of a Debian OpenType font (cut to text when given)."""
    from fontTools.ttLib import TTFont
    face = cut_font(path, text) if text else TTFont(path)
    out = io.BytesIO()
    face["CFF "].cff.compile(out, face)
    return out.getvalue()


def cff_without_widths(pages):
    # a Type 1 font embedded as CFF (FontFile3 /Type1C) without /Widths: the program's own
    # advances place its glyphs
    pdf = pikepdf.new()
    text = "Squeezed letters overlap: minimum WAVE"
    font = type1_font(pdf, None, None, "ABCDEF+NimbusSans-Regular", 32, (0,))
    for key in ("/FirstChar", "/LastChar", "/Widths"):
        del font[key]
    font.FontDescriptor.FontFile3 = pdf.make_stream(
        cff_program_of("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", text), Subtype=Name.Type1C)
    font.Encoding = Name.WinAnsiEncoding
    add_page(pdf, b"BT /F 20 Tf 12 90 Td (" + text.encode() + b") Tj ET", Dictionary(Font=Dictionary(F=font)),
             media_box=(0, 0, 420, 150))
    pages.save(pdf, "cff-without-widths.pdf", "a CFF font without widths advances by its program", peers=("pdftoppm", "mutool"))


def cid_cff_matrices(pages):
    # CID-keyed CFF programs whose top and font-dict matrices share the scale between them, drawn
    # filled and as a clip
    from fontTools.ttLib import TTFont
    cids = [100, 200, 300, 400]
    opentype = TTFont(io.BytesIO(cid_keyed_opentype(cids)))
    cff = opentype["CFF "].cff
    top = cff.topDictIndex[0]
    variants = (("top-unit", [1, 0, 0, 1, 0, 0], [0.001, 0, 0, 0.001, 0, 0]),
                ("dict-unit", [0.001, 0, 0, 0.001, 0, 0], [1, 0, 0, 1, 0, 0]),
                ("split", [0.01, 0, 0, 0.01, 0, 0], [0.1, 0, 0, 0.1, 0, 0]))
    pdf = pikepdf.new()
    for name, top_matrix, dict_matrix in variants:
        top.FontMatrix = top_matrix
        top.FDArray[0].FontMatrix = dict_matrix
        bare = io.BytesIO()
        cff.compile(bare, opentype)
        font = cid_font(pdf, "CIDFontType0", "ParchCID", system_info("Identity", 0), encoding_cmap(pdf, cids))
        font.DescendantFonts[0].FontDescriptor.FontFile3 = pdf.make_stream(bare.getvalue(), Subtype=Name.CIDFontType0C)
        add_page(pdf, b"BT /F 30 Tf 12 105 Td <8001800280038004> Tj ET "
                 b"q BT /F 30 Tf 7 Tr 12 30 Td <800280038004> Tj ET 0 0 1 rg 0 0 300 150 re f Q",
                 Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-cff-matrices.pdf", "CID-keyed CFF fonts whose matrices share the scale, filled and as a clip",
               peers=("pdftoppm", "mutool"))


def type3_spacing(pages):
    # character and word spacing with a Type 3 font of a large glyph space: the spacings are in
    # text space, not in the glyphs' units
    pdf = pikepdf.new()
    square = pdf.make_stream(b"80 0 d0 0 0 60 60 re f")
    font = Dictionary(Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 80, 80], FontMatrix=[0.01, 0, 0, 0.01, 0, 0],
                      CharProcs=Dictionary(sq=square, sp=pdf.make_stream(b"50 0 d0")),
                      Encoding=Dictionary(Type=Name.Encoding, Differences=[32, Name.sp, 65, Name.sq]),
                      FirstChar=32, LastChar=65, Widths=[50] + [0] * 32 + [80], Resources=Dictionary())
    add_page(pdf, b"BT /T 24 Tf 12 105 Td 3 Tc (AAAA AAAA) Tj 0 -36 Td 0 Tc 12 Tw (AA AA AA) Tj 0 -36 Td "
             b"150 Tz 2 Tc 6 Tw (AA AA A) Tj ET", Dictionary(Font=Dictionary(T=font)))
    pages.save(pdf, "type3-spacing.pdf", "character and word spacing of a Type 3 font", peers=("pdftoppm", "mutool"))


def cjk_utf16_cmaps(pages):
    # CJK fonts the file does not embed, their codes UTF-16 through the UTF16 CMaps
    pdf = pikepdf.new()
    for ordering, supplement, base_font, cmap, text in (
            ("GB1", 5, "STSong-Light", "UniGB-UTF16-H", "中文字体测试"),
            ("Japan1", 6, "KozMinPr6N-Regular", "UniJIS-UTF16-H", "日本語の文字です"),
            ("CNS1", 7, "MSung-Light", "UniCNS-UTF16-H", "繁體中文字型")):
        font = cid_font(pdf, "CIDFontType0", base_font, system_info(ordering, supplement), Name("/" + cmap))
        add_page(pdf, b"BT /F 28 Tf 12 90 Td <" + text.encode("utf-16-be").hex().encode() + b"> Tj ET",
                 Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-utf16-cmaps.pdf", "CJK fonts not embedded whose codes are UTF-16", peers=("pdftoppm", "mutool"))


# --- a startxref that lands short of its table, written byte by byte -----------------------------

def document_core_makers_2():
    return (startxref_into_last_endstream,)


def startxref_into_last_endstream(pages):
    # startxref names an offset inside the "endstream" of the last content stream, which ends
    # right before the table: the table is found a few bytes on, and the stream must keep its end
    objects = flat_pages([(b"/Length %d" % len(drawing(label)), drawing(label))
                          for label in (b"first page", b"last page")])
    whole = raw_pdf(objects)
    end = whole.rindex(b"startxref")
    table = int(whole[end + 10:].split()[0])
    for short in (11, 16):
        data = whole[:end] + b"startxref\n%d\n%%%%EOF\n" % (table - short)
        save_raw(pages, "startxref-into-endstream-%d.pdf" % short, data, 2,
                 "a startxref %d bytes before its table, inside the last stream's endstream, loses no content" % short)


# --- images cut, refused or left half decoded: inline data holding "EI" before a delimiter, Group 3
# --- changes past the row's end, profiles naming an unknown alternate, JBIG2 regions coded by the
# --- marker alone, and stencils painted with a pattern -------------------------------------------

def image_fault_makers_2():
    return (inline_data_holding_ei, ccitt_group3_change_past_row_end, icc_unknown_alternate,
            jbig2_region_of_the_marker_alone, stencils_under_a_pattern)


def inline_data_holding_ei(pages):
    # run-length data 03 45 49 xx 00 80 (grey 69, 73, xx, 0) holding "EI" followed by each
    # delimiter: only "EI" followed by white space ends the data, so each strip is drawn whole
    content = b""
    for k, delimiter in enumerate(b"(/<[]"):
        data = bytes([3, 0x45, 0x49, delimiter, 0, 0x80])
        content += (b"q 240 0 0 20 30 %d cm BI /W 4 /H 1 /CS /G /BPC 8 /F /RL ID " % (12 + 26 * k) + data
                    + b" EI Q ")
    pdf = pikepdf.new()
    add_page(pdf, content)
    pages.save(pdf, "inline-data-holding-ei.pdf", "inline data holding EI before a delimiter is read whole",
               peers=("pdftoppm", "mutool"))


def ccitt_group3_change_past_row_end(pages):
    # Group 3 two-dimensional rows (K 1), 8 columns: row 1 black (one-dimensional), row 2 V0 then
    # VR1, whose change falls past the row's end and is clipped there; the image is drawn whole
    bits = "1" "00110101" "000101" "0" "1" "011"
    coded = int(bits.ljust(24, "0"), 2).to_bytes(3, "big")
    pdf = pikepdf.new()
    image = pdf.make_stream(coded, Type=Name.XObject, Subtype=Name.Image, Width=8, Height=2,
                            ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name.CCITTFaxDecode,
                            DecodeParms=Dictionary(K=1, Columns=8, Rows=2))
    add_page(pdf, b"q 200 0 0 100 50 25 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "ccitt-group3-change-past-row-end.pdf",
               "Group 3 two-dimensional changes past the row's end are clipped", peers=("mutool",))


def icc_unknown_alternate(pages):
    # red samples in an ICC-based space whose profile names /CalRGB, a space without its
    # dictionary, as its alternate: the component count gives the space; drawn as an image XObject
    # and inline through the page's colour spaces
    pdf = pikepdf.new()
    profile = pdf.make_stream(b"", N=3, Alternate=Name.CalRGB)
    space = pikepdf.Array([Name.ICCBased, profile])
    red = bytes([255, 0, 0]) * 4
    image = pdf.make_stream(red, Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2, ColorSpace=space,
                            BitsPerComponent=8)
    inline = b"BI /W 2 /H 2 /CS /Profiled /BPC 8 /F /AHx ID " + red.hex().encode() + b"> EI"
    add_page(pdf, b"q 110 0 0 110 20 20 cm /Im Do Q q 110 0 0 110 170 20 cm " + inline + b" Q",
             Dictionary(XObject=Dictionary(Im=image), ColorSpace=Dictionary(Profiled=space)))
    pages.save(pdf, "icc-unknown-alternate.pdf", "an ICC-based image whose profile names an unknown alternate is drawn",
               peers=("pdftoppm", "mutool"))


def jbig2_region_of_the_marker_alone(pages):
    # a generic region whose arithmetic data is only the marker FF AC: an encoder may strip every
    # byte the decoder's 1-bits give back, and the region is decoded to its last row from them
    jb = jbig2_coder()
    width, height = 96, 96
    at = jb.at_bytes(jb.GEN_DEFAULT_AT[0])
    region = jb.region_info(width, height, 0, 0, jb.OP_OR) + bytes([0]) + at + b"\xff\xac"
    segments = [jb.Segment(0, 48, jb.page_info(width, height)), jb.Segment(1, 38, region), jb.Segment(2, 49, b"")]
    pdf = pikepdf.new()
    image = pdf.make_stream(jb.embedded_stream(segments), Type=Name.XObject, Subtype=Name.Image, Width=width,
                            Height=height, ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name.JBIG2Decode)
    # three device pixels a sample at 72 dpi and four at 96: whole pixels, which every renderer
    # draws alike (the decoded picture is noise, which smoothing at other scales would blur apart)
    add_page(pdf, b"q 288 0 0 288 6 6 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)),
             media_box=(0, 0, 300, 300))
    pages.save(pdf, "jbig2-region-of-the-marker-alone.pdf",
               "a JBIG2 region coded by its end marker alone is decoded whole", peers=("pdftoppm", "mutool"))


def stencils_under_a_pattern(pages):
    # stencils (an image XObject and an inline image) drawn after "/Pattern cs /P0 scn" paint
    # nothing, as every pattern fill here, not solid shapes in the red from before the pattern;
    # after "0 0 1 rg" the same stencils paint blue. On the first page the pattern is one white
    # cell larger than the page, which the peers draw as white (and trace as a plain fill), so
    # the page is compared; on the second it is tiled in colour, a pattern page only traced
    for cell, step, name, tiled in ((b"1 g 0 0 400 400 re f", 400, "stencils-under-a-white-pattern.pdf", False),
                                    (b"0 0.5 0 rg 0 0 8 8 re f", 16, "stencils-under-a-tiling-pattern.pdf", True)):
        pdf = pikepdf.new()
        tile = pdf.make_stream(cell, Type=Name.Pattern, PatternType=1, PaintType=1, TilingType=1,
                               BBox=[0, 0, step, step], XStep=step, YStep=step, Resources=Dictionary())
        stencil = pdf.make_stream(b"\x0f\xf0\x3c\xc3", Type=Name.XObject, Subtype=Name.Image, Width=8, Height=4,
                                  ImageMask=True, BitsPerComponent=1)
        inline = b"BI /W 8 /H 4 /IM true /BPC 1 /F /AHx ID 0FF03CC3> EI"
        add_page(pdf, b"0.8 0.1 0.1 rg /Pattern cs /P0 scn q 120 0 0 60 20 80 cm /M Do Q "
                 b"q 120 0 0 60 160 80 cm " + inline + b" Q 0 0 1 rg q 120 0 0 60 20 10 cm /M Do Q "
                 b"q 120 0 0 60 160 10 cm " + inline + b" Q",
                 Dictionary(Pattern=Dictionary(P0=tile), XObject=Dictionary(M=stencil)))
        pages.save(pdf, name, "stencils under a pattern fill are left unpainted", shading_pattern=tiled,
                   peers=("pdftoppm", "mutool"))


# --- images under a fill alpha, JPEG 2000 headers that misname their components and Decode
# --- arrays on JPEG 2000 images, and spot colours whose Lab alternate another Lab space's range
# --- must not reach ---------------------------------------------------------------------------

def image_fault_makers_3():
    return (images_under_a_fill_alpha, jpx_grey_header_over_colour, jpx_decode_arrays, lab_alternate_after_a_lab_fill)


def images_under_a_fill_alpha(pages):
    # red images (an image XObject, an inline image and a stencil painted red) over blue under
    # /ca 0.5 blend to (127, 0, 128); a part of the blue stays uncovered
    pdf = pikepdf.new()
    image = pdf.make_stream(b"\xff\x00\x00" * 4, Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                            ColorSpace=Name.DeviceRGB, BitsPerComponent=8)
    stencil = pdf.make_stream(b"\x00\x00", Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                              ImageMask=True, BitsPerComponent=1)
    inline = b"BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID " + (b"FF0000" * 4) + b"> EI"
    add_page(pdf, b"0 0 1 rg 10 10 280 130 re f /Half gs q 80 0 0 100 20 25 cm /Im Do Q "
             b"q 80 0 0 100 110 25 cm " + inline + b" Q 1 0 0 rg q 80 0 0 100 200 25 cm /M Do Q",
             Dictionary(XObject=Dictionary(Im=image, M=stencil), ExtGState=Dictionary(Half=Dictionary(ca=0.5))))
    pages.save(pdf, "images-under-a-fill-alpha.pdf", "images and stencils under /ca 0.5 blend with the page",
               peers=("pdftoppm", "mutool"))


def jpx_grey_header_over_colour(pages):
    # a JPEG 2000 image whose header names grey (enumerated colour space 17) over three colour
    # components: drawn in the components' red, green and blue, as both peers draw it
    import make_codec_corpus
    picture = Image.new("RGB", (64, 64), (200, 120, 30))
    for x in range(32):
        for y in range(64):
            picture.putpixel((x, y), (30, 160, 220))
    data = make_codec_corpus.with_enumerated_colour_space(
        make_codec_corpus.opj_compress(make_codec_corpus.png_bytes(picture), ".png", ".jp2"), 17)
    pdf = pikepdf.new()
    image = pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, Width=64, Height=64, Filter=Name.JPXDecode)
    add_page(pdf, b"q 128 0 0 128 86 11 cm /Im Do Q", Dictionary(XObject=Dictionary(Im=image)))
    pages.save(pdf, "jpx-grey-header-over-colour.pdf", "a JPEG 2000 image naming grey over three components",
               peers=("pdftoppm", "mutool"))


def jpx_decode_arrays(pages):
    # JPEG 2000 images (coded losslessly) whose Decode arrays map their samples: a grey one
    # inverted by [1 0] (light left half, dark right half drawn dark and light) and an RGB one
    # under [1 0 0 1 0.2 0.6] (red inverted, green as coded, blue within 0.2..0.6), as both peers
    # draw them; sides on whole pixels at 72 and 96 dpi
    import make_codec_corpus
    grey = Image.new("L", (32, 32), 60)
    colour = Image.new("RGB", (32, 32), (200, 120, 30))
    for x in range(16):
        for y in range(32):
            grey.putpixel((x, y), 200)
            colour.putpixel((x, y), (30, 160, 220))
    pdf = pikepdf.new()
    images = {}
    for name, picture, space, decode in (("G", grey, Name.DeviceGray, [1, 0]),
                                         ("C", colour, Name.DeviceRGB, [1, 0, 0, 1, 0.2, 0.6])):
        data = make_codec_corpus.opj_compress(make_codec_corpus.png_bytes(picture), ".png", ".jp2")
        images[name] = pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, Width=32, Height=32,
                                       ColorSpace=space, BitsPerComponent=8, Decode=decode, Filter=Name.JPXDecode)
    add_page(pdf, b"q 120 0 0 120 18 15 cm /G Do Q q 120 0 0 120 162 15 cm /C Do Q",
             Dictionary(XObject=Dictionary(**images)))
    pages.save(pdf, "jpx-decode-arrays.pdf", "a JPEG 2000 image's Decode array maps its samples",
               peers=("pdftoppm", "mutool"))


def lab_alternate_after_a_lab_fill(pages):
    # a Separation colour whose alternate is a Lab space of the default range, filled before (Sp)
    # and after (Sp2, the same space again) a fill in a Lab space of /Range [-10 10 -10 10]: both
    # fills of the spot colour alike (b 70, which that range would clamp to 10); sides on whole
    # pixels at 72 and 96 dpi
    pdf = pikepdf.new()
    lab = pikepdf.Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089])])
    narrow = pikepdf.Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089], Range=[-10, 10, -10, 10])])
    tint = Dictionary(FunctionType=2, Domain=[0, 1], C0=[100, 0, 0], C1=[60, 0, 70], N=1)
    spot = pikepdf.Array([Name.Separation, Name.Spot, lab, tint])
    add_page(pdf, b"/Sp cs 1 sc 12 12 126 60 re f /Nr cs 50 0 0 sc 12 84 276 54 re f /Sp2 cs 1 sc 162 12 126 60 re f",
             Dictionary(ColorSpace=Dictionary(Sp=spot, Sp2=pikepdf.Array(list(spot)), Nr=narrow)))
    pages.save(pdf, "lab-alternate-after-a-lab-fill.pdf", "a spot colour's Lab alternate converts with its own range",
               peers=("pdftoppm", "mutool"))


# --- font widths, font programs and code spaces read wrong ----------------------------------------

def font_fault_makers_2():
    return (code_below_first_char, widths_by_reference, w_entries_out_of_order, type1_dictionary_in_clear_text,
            one_byte_to_unicode_space, long_loca_format_256, truetype_byte_missing, mixed_code_space_cmap,
            cid_truetype_one_horizontal_metric)


DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NIMBUS_SANS_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"


def simple_truetype_cut(pdf, text, base_font="DejaVuSansCut", path=DEJAVU_SANS):
    """A TrueType font of WinAnsi codes whose program is a Debian face cut to text, with its own
    widths for 32..126."""
    face = cut_font(path, text)
    program = io.BytesIO()
    face.save(program)
    font = truetype_font(pdf, program.getvalue(), 32, Name.WinAnsiEncoding, base_font)
    font.Widths = truetype_widths_of(face, range(32, 127))
    return font


def code_below_first_char(pages):
    # a code below /FirstChar of a CFF font (Nimbus Sans cut to the text) advances by its missing
    # width, 0 when the descriptor gives none: the words meet
    text = "Berlin Hamburg Wien"
    face = cut_font(NIMBUS_SANS_OTF, text)
    bare = io.BytesIO()
    face["CFF "].cff.compile(bare, face)
    pdf = pikepdf.new()
    font = type1_font(pdf, None, None, base_font="NimbusSansCut", first_char=32,
                      widths=truetype_widths_of(face, range(32, 127)))
    font.FontDescriptor.FontFile3 = pdf.make_stream(bare.getvalue(), Subtype=Name.Type1C)
    font.Encoding = Dictionary(Type=Name.Encoding, Differences=[2, Name.space])
    shown = text.replace(" ", "\002").encode()
    add_page(pdf, b"BT /F 24 Tf 10 90 Td (%s) Tj ET" % shown, Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "code-below-first-char.pdf", "a code below /FirstChar advances by no width",
               peers=("pdftoppm", "mutool"))


def type1_dictionary_in_clear_text(pages):
    # a dictionary literal in the program's clear text before /FontMatrix and /Encoding
    source = TYPE1_FONT.replace("/ItalicAngle 0 def", "/Notes << /Made (by hand) >> def")
    segments, _ = assemble_type1(source)
    pdf = pikepdf.new()
    font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0])
    add_page(pdf, b"BT /W 40 Tf 20 90 Td (ABAB) Tj /W 20 Tf 0 -60 Td (BABA) Tj ET",
             Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "type1-dictionary-in-clear-text.pdf",
               "a Type 1 program with a dictionary literal before its matrix", peers=("pdftoppm", "mutool"))


def widths_by_reference(pages):
    # /Widths items given as indirect references (DejaVu Sans cut to the text) advance by the
    # numbers they refer to; written byte by byte, as pikepdf keeps no number indirect
    text = b"Berlin Hamburg"
    face = cut_font(DEJAVU_SANS, text.decode())
    program = io.BytesIO()
    face.save(program)
    widths = truetype_widths_of(face, range(32, 127))
    referred = {9 + i: b"%d" % width for i, width in enumerate(widths) if width}
    items = b" ".join(b"%d 0 R" % (9 + i) if width else b"0" for i, width in enumerate(widths))
    content = b"BT /F 28 Tf 10 60 Td (%s) Tj ET" % text
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Resources << /Font << /F 5 0 R >> >> "
                  b"/Contents 4 0 R >>",
               4: stream_object(b"/Length %d" % len(content), content),
               5: b"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSansCut /Encoding /WinAnsiEncoding "
                  b"/FirstChar 32 /LastChar 126 /Widths [%s] /FontDescriptor 6 0 R >>" % items,
               6: b"<< /Type /FontDescriptor /FontName /DejaVuSansCut /Flags 32 /FontBBox [0 -200 1000 800] "
                  b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
               7: stream_object(b"/Length %d" % len(program.getvalue()), program.getvalue()),
               8: b"null", **referred}
    save_raw(pages, "widths-by-reference.pdf", raw_pdf(objects), 1, "widths given as indirect references",
             peers=("pdftoppm", "mutool"))


def cid_cut(pdf, text, encoding, path=DEJAVU_SANS, **extra):
    """A CIDFontType2 of a Debian face cut to text, its /W the face's own advances; and its glyph
    indexes by character."""
    face = cut_font(path, text)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    em, metrics = face["head"].unitsPerEm, face["hmtx"].metrics
    program = io.BytesIO()
    face.save(program)
    font = cid_font(pdf, "CIDFontType2", "DejaVuSansCut", system_info("Identity", 0), encoding, **extra)
    descendant = font.DescendantFonts[0]
    descendant.FontDescriptor.FontFile2 = pdf.make_stream(program.getvalue())
    descendant.W = [0, [round(metrics[name][0] * 1000 / em) for name in order]]
    return font, {c: order.index(cmap[ord(c)]) for c in set(text)}


def mixed_code_space_cmap(pages):
    # an embedded CMap of one-byte <20> and two-byte <0000>..<19FF> codes, its two-byte range
    # listed before the one-byte code: the one-byte code keeps its own CID (an "a" here)
    text = "Ber lin Ham burg Wi en"
    pdf = pikepdf.new()
    font, glyphs = cid_cut(pdf, text, Name("/Identity-H"), CIDToGIDMap=Name.Identity)
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def",
             "/CMapName /Parch-Spaced def /CMapType 1 def",
             "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange",
             "1 begincidrange <0000> <19FF> 0 endcidrange",
             "1 begincidchar <20> %d endcidchar" % glyphs["a"],
             "endcmap CMapName currentdict /CMap defineresource pop end end"]
    font.Encoding = pdf.make_stream("\n".join(lines).encode(), Type=Name.CMap, CMapName=Name("/Parch-Spaced"),
                                    CIDSystemInfo=system_info("Identity", 0))
    shown = b"".join(b"20" if c == " " else b"%04X" % glyphs[c] for c in text)
    add_page(pdf, b"BT /F 28 Tf 10 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cmap-mixed-code-lengths.pdf", "a one-byte code under a two-byte range of the same value",
               peers=("pdftoppm", "mutool"))


def w_entries_out_of_order(pages):
    # /W whose single entry comes before a lower, wider range covering it: CIDs past the single
    # entry and within that range advance by the default width
    text = "Berlin"
    pdf = pikepdf.new()
    font, glyphs = cid_cut(pdf, text, Name("/Identity-H"))
    low, high = list(range(1, 1 + len(text))), list(range(40, 40 + len(text)))
    gid_map = bytearray(2 * 64)
    for cids in (low, high):
        for cid, c in zip(cids, text):
            gid_map[2 * cid:2 * cid + 2] = glyphs[c].to_bytes(2, "big")
    descendant = font.DescendantFonts[0]
    descendant.CIDToGIDMap = pdf.make_stream(bytes(gid_map))
    del descendant.DW
    descendant.W = [32, [719], 0, 180, 719, 181, [878], 182, 65534, 719]
    add_page(pdf, b"BT /F 24 Tf 10 100 Td <%s> Tj 0 -50 Td <%s> Tj ET" % (
        b"".join(b"%04X" % cid for cid in low), b"".join(b"%04X" % cid for cid in high)),
        Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-widths-out-of-order.pdf", "/W entries out of order", peers=("pdftoppm", "mutool"))


def one_byte_to_unicode_space(pages):
    # an Identity-H font whose ToUnicode map has a one-byte code space: its codes stay two bytes
    text = "Berlin Hamburg"
    pdf = pikepdf.new()
    font, glyphs = cid_cut(pdf, text, Name("/Identity-H"), CIDToGIDMap=Name.Identity)
    font.ToUnicode = pdf.make_stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                     b"/CMapName /Parch-Text def 1 begincodespacerange <00> <ff> endcodespacerange "
                                     b"1 beginbfrange <00> <ff> <0000> endbfrange endcmap "
                                     b"CMapName currentdict /CMap defineresource pop end end")
    shown = b"".join(b"%04X" % glyphs[c] for c in text)
    add_page(pdf, b"BT /F 28 Tf 10 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "to-unicode-one-byte-space.pdf", "a one-byte ToUnicode code space under Identity-H",
               peers=("pdftoppm", "mutool"))


def long_loca(tables, format_value):
    """The tables with 'loca' in long offsets and head.indexToLocFormat set to format_value."""
    head, loca = bytearray(tables[b"head"]), tables[b"loca"]
    if struct.unpack(">h", head[50:52])[0] == 0:
        offsets = [2 * v for v in struct.unpack(">%dH" % (len(loca) // 2), loca)]
    else:
        offsets = list(struct.unpack(">%dI" % (len(loca) // 4), loca))
    head[50:52] = struct.pack(">h", format_value)
    return {**tables, b"head": bytes(head), b"loca": struct.pack(">%dI" % len(offsets), *offsets)}


def long_loca_format_256(pages):
    # head.indexToLocFormat 256 means long offsets, as any value but 0 does
    text = "Berlin Hamburg"
    face = cut_font(DEJAVU_SANS, text)
    program = io.BytesIO()
    face.save(program)
    pdf = pikepdf.new()
    font = truetype_font(pdf, sfnt_file(long_loca(sfnt_tables(program.getvalue()), 256)), 32,
                         Name.WinAnsiEncoding, "DejaVuSansCut")
    font.Widths = truetype_widths_of(face, range(32, 127))
    add_page(pdf, b"BT /F 28 Tf 10 60 Td (%s) Tj ET" % text.encode(), Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "truetype-loca-format-256.pdf", "indexToLocFormat 256 reads long offsets",
               peers=("pdftoppm", "mutool"))


def truetype_byte_missing(pages):
    # a byte missing within 'glyf' while the table directory still counts it: every later table
    # lies a byte off and unitsPerEm reads 0; the peers set the program aside for a stand-in
    text = "Berlin Hamburg"
    face = cut_font("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", text)
    program = io.BytesIO()
    face.save(program)
    data = sfnt_file(sfnt_tables(program.getvalue()))
    count = struct.unpack(">H", data[4:6])[0]
    directory = {data[12 + 16 * i:16 + 16 * i]: struct.unpack(">II", data[20 + 16 * i:28 + 16 * i])
                 for i in range(count)}
    glyf_start, glyf_length = directory[b"glyf"]
    cut_at = glyf_start + glyf_length // 2
    broken = data[:cut_at] + data[cut_at + 1:]
    pdf = pikepdf.new()
    font = truetype_font(pdf, broken, 32, Name.WinAnsiEncoding, "Arial")
    font.Widths = truetype_widths_of(face, range(32, 127))
    add_page(pdf, b"BT /F 28 Tf 10 60 Td (%s) Tj ET" % text.encode(), Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "truetype-byte-missing.pdf", "a broken TrueType program gives way to a stand-in",
               peers=("pdftoppm", "mutool"))


def cid_truetype_one_horizontal_metric(pages):
    # a CIDFontType2 program whose hhea gives one horizontal metric, its hmtx at full length
    text = "Berlin Hamburg"
    face = cut_font(DEJAVU_SANS, text)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    program = io.BytesIO()
    face.save(program)
    tables = sfnt_tables(program.getvalue())
    hhea = bytearray(tables[b"hhea"])
    hhea[34:36] = struct.pack(">H", 1)
    tables[b"hhea"] = bytes(hhea)
    pdf = pikepdf.new()
    font = cid_font(pdf, "CIDFontType2", "DejaVuSansCut", system_info("Identity", 0), Name("/Identity-H"),
                    CIDToGIDMap=Name.Identity)
    font.DescendantFonts[0].FontDescriptor.FontFile2 = pdf.make_stream(sfnt_file(tables))
    shown = b"".join(b"%04X" % order.index(cmap[ord(c)]) for c in text)
    add_page(pdf, b"BT /F 28 Tf 10 60 Td <" + shown + b"> Tj ET", Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cid-truetype-one-hmetric.pdf", "a CID TrueType program of one horizontal metric",
               peers=("pdftoppm", "mutool"))


# --- strokes ------------------------------------------------------------------------------------

def stroke_fault_makers():
    return (thin_dashed_lines, strokes_under_a_stretching_matrix, thin_dashes_under_a_stretching_matrix,
            segments_after_a_closed_figure, thinnest_lines_under_scaling_matrices)


def font_fault_makers_3():
    return (standard_font_metrics, uncoloured_type3_strokes, japanese_gothic_not_embedded,
            cff_encoding_supplements, symbolic_truetype_identity_h, bare_cff_under_fontfile,
            type1_two_subrs_arrays, type1_seac_side_bearings, truetype_under_fontfile)


def content_page(pages, name, fault, content):
    """A page of the content alone, to match both peers."""
    pdf = pikepdf.new()
    add_page(pdf, content)
    pages.save(pdf, name, fault, peers=("pdftoppm", "mutool"))


def thin_dashed_lines(pages):
    # dashed lines of a pixel or thinner, level, upright and around rectangles, keep their gaps of
    # a pixel (a square end on every dash once drew them solid)
    pens = (b"1 w [1] 0 d", b"1 w [2 1] 0 d", b"0.5 w [1] 0 d", b"1 w [3] 0 d", b"0 w [1] 0 d", b"1 w [1 2] 1 d")
    content = b"".join(b"%s 10 %d m 150 %d l S " % (pen, 140 - 8 * i, 140 - 8 * i) for i, pen in enumerate(pens))
    content += b"".join(b"%s %d 10 m %d 90 l S " % (pen, 160 + 6 * i, 160 + 6 * i) for i, pen in enumerate(pens))
    content += b"1 w [1] 0 d 10 10 60 60 re S 0.5 w [2] 0 d 80 10 60 60 re S 1 w [1 1] 0 d 200.5 10.5 80 80 re S"
    content_page(pages, "thin-dashed-lines.pdf", "dashed lines of a pixel or thinner keep their gaps",
                 content)


def strokes_under_a_stretching_matrix(pages):
    # the pen is round in user space: under 4 0 0 1 cm an upright line of width 2 is 8 units
    # wide and a level one 2; under 1 0 0 4 cm the other way round; dashes stretch alike
    content = (b"q 4 0 0 1 0 0 cm 2 w 5 10 m 5 140 l S 10 10 m 10 140 l S 15 20 m 30 20 l S "
               b"[4 2] 0 d 17.5 40 m 32.5 40 l S Q "
               b"q 1 0 0 4 0 0 cm 2 w 140 5 m 290 5 l S 140 10 m 290 10 l S 150 15 m 150 35 l S "
               b"[4 2] 0 d 170 15 m 170 35 l S Q "
               b"q 3 0 0 1.5 0 0 cm 1 0 0 RG 3 w 2 j 50 60 m 65 90 l 80 60 l S Q")
    content_page(pages, "strokes-stretched.pdf", "stroke width and dashes under a matrix that stretches one way",
                 content)


def thin_dashes_under_a_stretching_matrix(pages):
    # dash lengths are user space lengths along the path: under a matrix that turns and stretches
    # unevenly a pen thinner than a pixel once measured them in pixels scaled by the mean stretch,
    # so that dashes along the more stretched direction fell short and drifted from the peers';
    # curves and slanted lines on the left, lines on whole pixels and a rectangle on the right
    pen = b"0.25 w [8 3 1 3] 0 d "
    content = (b"q 0 1.8 -1.2 0 140 0 cm " + pen +
               b"4 8 m 40 120 75 0 76 110 c S 8 4 m 78 100 l S 20 5 m 10 60 70 20 60 110 c S Q "
               b"q 0 1.8 -1.2 0 290 0 cm " + pen +
               b"4 8 m 78 8 l S 4 14 m 78 14 l S 4 20 m 4 118 l S 20 30 50 80 re S Q")
    content_page(pages, "thin-dashes-stretched.pdf",
                 "thin dashes measured along the path in user space under an uneven matrix", content)


def segments_after_a_closed_figure(pages):
    # after h, and after re (which closes its figure), a segment without a move starts at the
    # figure's start, not at its last point
    content = (b"4 w 20 20 m 120 20 l 120 130 l h 20 130 l S "
               b"1 0 0 RG 150 20 60 60 re 280 20 l S "
               b"0 0 1 RG 150 100 m 200 100 l 200 140 l h 220 110 250 140 280 100 c S")
    content_page(pages, "segment-after-closed-figure.pdf", "a segment after h or re starts at the figure's start",
                 content)


def thinnest_lines_under_scaling_matrices(pages):
    # a width of 0 is the thinnest line, one device pixel under whatever matrix strokes it: under
    # 4 0 0 4 cm, and in a form whose matrix scales by 3 and skews, the lines were as wide as the
    # matrix stretched them (mutool draws such lines lighter, pdftoppm as ours does)
    pdf = pikepdf.new()
    form = pdf.make_stream(b"0 w 2 2 m 30 2 l S 2 10 m 30 10 l S 5 15 20 15 re S", Type=Name.XObject,
                           Subtype=Name.Form, BBox=[0, 0, 40, 40], Matrix=[3, 0, 1.5, 3, 150, 10])
    add_page(pdf, b"q 4 0 0 4 0 0 cm 0 w 2.5 3 m 2.5 35 l S 5 3 m 30 3 l S 8 8 15 10 re S Q q /Fm0 Do Q",
             Dictionary(XObject=Dictionary(Fm0=form)))
    pages.save(pdf, "strokes-thinnest-scaled.pdf", "lines of width 0 under matrices that scale are a pixel wide")


# --- standard-font metrics ----------------------------------------------------------------------

def standard_font_metrics(pages):
    # standard fonts without /Widths: a /Differences name the metrics lack advances by nothing,
    # and by the space at code 32 (750 spread the words off the page); "fraction" in Helvetica is
    # 167 wide, as the standard metrics have it (pdftoppm; mutool takes Nimbus Sans's 278)
    def times(differences):
        return Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/Times-Roman"),
                          Encoding=Dictionary(Type=Name.Encoding, BaseEncoding=Name.WinAnsiEncoding,
                                              Differences=differences))
    fonts = Dictionary(A=times([32, Name("/.notdef")]), B=times([32, Name.foobar, 65, Name.foobar]), H=helvetica())
    words = b"Berlin Hamburg Wien Rom Paris Oslo"
    pdf = pikepdf.new()
    add_page(pdf, b"BT /A 16 Tf 10 120 Td (%s) Tj /B 16 Tf 0 -30 Td (%s|AAAA|) Tj "
                  b"/H 24 Tf 0 -40 Td (1\2442\2443\2444\2445\2446\2447\2448|) Tj ET" % (words, words),
             Dictionary(Font=fonts))
    pages.save(pdf, "standard-font-metrics.pdf", "standard-font widths of names the metrics lack, and fraction")



def uncoloured_type3_strokes(pages):
    # an uncoloured Type 3 glyph (d1) that strokes paints its strokes in the fill colour too
    pdf = pikepdf.new()
    ring = pdf.make_stream(b"1000 0 0 0 750 750 d1 80 w 100 100 550 550 re S")
    cross = pdf.make_stream(b"1000 0 0 0 750 750 d1 120 w 1 J 100 100 m 650 650 l 100 650 m 650 100 l S")
    font = Dictionary(Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 750, 750],
                      FontMatrix=[0.001, 0, 0, 0.001, 0, 0], FirstChar=97, LastChar=98, Widths=[800, 800],
                      Encoding=Dictionary(Type=Name.Encoding, Differences=[97, Name.ring, Name.cross]),
                      CharProcs=Dictionary(ring=ring, cross=cross), Resources=Dictionary())
    add_page(pdf, b"0 0 1 rg 1 0 0 RG BT /T3 40 Tf 10 90 Td (abab) Tj 0 0.6 0 rg 0 -70 Td (baba) Tj ET",
             Dictionary(Font=Dictionary(T3=font)))
    pages.save(pdf, "type3-uncoloured-strokes.pdf", "an uncoloured Type 3 glyph strokes in the fill colour",
               peers=("pdftoppm", "mutool"))



def japanese_gothic_not_embedded(pages):
    # HeiseiKakuGo-W5 not embedded draws from the face of its script, as HeiseiMin-W3 and
    # KozGoPro-Medium do (its stand-in of old drew nothing)
    pdf = pikepdf.new()
    cids = cid_text_map("Japan1")
    fonts, lines = Dictionary(), []
    for number, base_font in enumerate(("HeiseiKakuGo-W5", "HeiseiMin-W3", "KozGoPro-Medium")):
        fonts["/F%d" % number] = cid_font(pdf, "CIDFontType0", base_font, system_info("Japan1", 2), Name("/Identity-H"))
        shown = b"".join(b"%04X" % cids[ord(c)] for c in "日本語の文字です")
        lines.append(b"/F%d 26 Tf %s Td <%s> Tj" % (number, b"10 110" if number == 0 else b"0 -40", shown))
    add_page(pdf, b"BT " + b" ".join(lines) + b" ET", Dictionary(Font=fonts))
    pages.save(pdf, "japanese-gothic-not-embedded.pdf", "HeiseiKakuGo-W5 not embedded draws from its script's face")



def cff_encoding_with_supplements(text):
    """Nimbus Sans cut to the letters and digits as a bare CFF program whose built-in encoding
    gives codes in supplements alone (format 0 | 0x80, no codes before them): one for each
    character of the text. The encoding is written over one that fontTools wrote larger (a code
    for every glyph, none in a run with the next), so that no offset moves."""
    from fontTools.cffLib import CFFFontSet, cffStandardStrings
    letters = "".join(chr(c) for c in range(33, 127) if chr(c).isalnum()) + " "
    face = cut_font(NIMBUS_SANS_OTF, letters)
    order, cmap = face.getGlyphOrder(), face.getBestCmap()
    top = face["CFF "].cff.topDictIndex[0]
    top.Encoding = [".notdef"] * 256
    for i, name in enumerate(order[1:]):
        top.Encoding[(2 * i + 1) % 256] = name
    out = io.BytesIO()
    face["CFF "].cff.compile(out, face)
    data = bytearray(out.getvalue())
    compiled = CFFFontSet()
    compiled.decompile(io.BytesIO(bytes(data)), face)
    offset = compiled.topDictIndex[0].rawDict["Encoding"]
    room = 2 + data[offset + 1]
    supplements = sorted((ord(c), cffStandardStrings.index(cmap[ord(c)])) for c in set(text))
    encoding = bytes([0x80, 0, len(supplements)]) + b"".join(struct.pack(">BH", *s) for s in supplements)
    assert data[offset] == 0 and len(encoding) <= room
    data[offset:offset + len(encoding)] = encoding
    return bytes(data), face


def cff_encoding_supplements(pages):
    # a CFF font's built-in encoding whose format byte carries the supplement flag: the codes
    # the supplements give draw their glyphs
    text = "Berlin Hamburg Wien"
    program, face = cff_encoding_with_supplements(text)
    pdf = pikepdf.new()
    font = type1_font(pdf, None, None, base_font="NimbusSansCut", first_char=32,
                      widths=truetype_widths_of(face, range(32, 127)))
    font.FontDescriptor.FontFile3 = pdf.make_stream(program, Subtype=Name.Type1C)
    font.FontDescriptor.Flags = 4
    add_page(pdf, b"BT /F 28 Tf 10 90 Td (%s) Tj 0 -50 Td (%s) Tj ET" % (text.encode(), text[::-1].encode()),
             Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "cff-encoding-supplements.pdf", "a CFF built-in encoding with supplements",
               peers=("pdftoppm", "mutool"))



def symbolic_truetype_identity_h(pages):
    # a symbolic TrueType font whose program has a (3, 1) map of format 6 alone (codes 1 on to
    # glyphs 1 on), given /Encoding /Identity-H, a name that is no base encoding: its text is
    # drawn by code
    from fontTools.ttLib import newTable
    text = "Berlin Hamburg"
    face = cut_font(DEJAVU_SANS, text)
    order, unicode = face.getGlyphOrder(), face.getBestCmap()
    table = CmapSubtable.newSubtable(6)
    table.platformID, table.platEncID, table.language = 3, 1, 0
    table.cmap = {i: name for i, name in enumerate(order) if i > 0}
    face["cmap"] = newTable("cmap")
    face["cmap"].tableVersion = 0
    face["cmap"].tables = [table]
    program = io.BytesIO()
    face.save(program)
    pdf = pikepdf.new()
    font = truetype_font(pdf, program.getvalue(), 4, Name("/Identity-H"), "DejaVuSansCut")
    metrics, em = face["hmtx"].metrics, face["head"].unitsPerEm
    font.FirstChar, font.LastChar = 1, len(order) - 1
    font.Widths = [round(metrics[name][0] * 1000 / em) for name in order[1:]]
    shown = bytes(order.index(unicode[ord(c)]) for c in text)
    add_page(pdf, b"BT /F 28 Tf 10 90 Td <%s> Tj 0 -50 Td <%s> Tj ET" % (shown.hex().encode(), shown[::-1].hex().encode()),
             Dictionary(Font=Dictionary(F=font)))
    pages.save(pdf, "symbolic-truetype-identity-h.pdf", "a symbolic TrueType font under /Identity-H draws by code",
               peers=("pdftoppm", "mutool"))



def bare_cff_under_fontfile(pages):
    # a bare CFF program (Nimbus Sans cut to the text) under /FontFile rather than /FontFile3, in a
    # simple font and in a CIDFontType0 (whose CIDs are its glyph indexes): known by its header,
    # it draws; read as Type 1 it held no glyphs and a stand-in drew the text
    text = "Berlin Hamburg Wien"
    face = cut_font(NIMBUS_SANS_OTF, text)
    order, unicode = face.getGlyphOrder(), face.getBestCmap()
    program = cff_program_of(NIMBUS_SANS_OTF, text)
    pdf = pikepdf.new()
    simple = type1_font(pdf, None, None, base_font="NimbusSansCut", first_char=32,
                        widths=truetype_widths_of(face, range(32, 127)))
    simple.FontDescriptor.FontFile = pdf.make_stream(program)
    composite = cid_font(pdf, "CIDFontType0", "NimbusSansCut", system_info("Identity", 0), Name("/Identity-H"))
    composite.DescendantFonts[0].FontDescriptor.FontFile = pdf.make_stream(program)
    metrics, em = face["hmtx"].metrics, face["head"].unitsPerEm
    composite.DescendantFonts[0].W = [0, [round(metrics[name][0] * 1000 / em) for name in order]]
    shown = b"".join(b"%04X" % order.index(unicode[ord(c)]) for c in text)
    add_page(pdf, b"BT /S 28 Tf 10 90 Td (%s) Tj /C 28 Tf 0 -50 Td <%s> Tj ET" % (text.encode(), shown),
             Dictionary(Font=Dictionary(S=simple, C=composite)))
    pages.save(pdf, "bare-cff-under-fontfile.pdf", "a bare CFF program under /FontFile draws",
               peers=("pdftoppm", "mutool"))



def type1_two_subrs_arrays(pages):
    # a Type 1 program whose private dictionary holds two /Subrs arrays of six, other PostScript
    # between them, the second's entries only returning: its glyph calls subroutine 5 of the
    # first, a box (the second array's entries once ended the subroutines and the glyphs were lost)
    def subrs(bodies):
        return "".join("dup %d {\n\t%s\n\t} NP\n" % (i, body) for i, body in enumerate(bodies))
    box = "1600 hlineto\n\t1400 vlineto\n\t-1600 hlineto\n\tclosepath\n\treturn"
    first = subrs(["return"] * 5 + [box])
    second = subrs(["return"] * 6)
    source = TYPE1_FONT.replace("/Subrs 0 array\nND\n", "/Subrs 6 array\n" + first + "ND\n/lenIV 4 def\n"
                                "/Subrs 6 array\n" + second + "ND\n")
    source = source.replace("\t0 0 rmoveto\n\t1600 hlineto\n\t1400 vlineto\n\t-1600 hlineto\n\tclosepath\n",
                            "\t0 0 rmoveto\n\t5 callsubr\n")
    assert source.count("callsubr") == 1
    segments, _ = assemble_type1(source)
    pdf = pikepdf.new()
    font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0])
    add_page(pdf, b"BT /W 40 Tf 20 90 Td (ABAB) Tj /W 20 Tf 0 -60 Td (BABA) Tj ET",
             Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "type1-two-subrs-arrays.pdf", "a Type 1 program with two /Subrs arrays",
               peers=("pdftoppm", "mutool"))



def type1_seac_side_bearings(pages):
    # an accented glyph (seac) whose own side bearing, the base's and the accent's differ: the
    # accent is placed from the accented glyph's side bearing, plus adx minus asb, plus the
    # accent's own side bearing, as the Type 1 format has it
    glyphs = """/A {
\t300 2048 hsbw
\t0 0 rmoveto
\t1200 hlineto
\t1000 vlineto
\t-1200 hlineto
\tclosepath
\tendchar
\t} ND
/acute {
\t50 2048 hsbw
\t0 1100 rmoveto
\t400 hlineto
\t400 vlineto
\t-400 hlineto
\tclosepath
\tendchar
\t} ND
/Aacute {
\t350 2048 hsbw
\t300 400 0 65 194 seac
\t} ND
"""
    source = TYPE1_FONT.replace("2 index /CharStrings 3 dict dup begin", "2 index /CharStrings 6 dict dup begin")
    source = source.replace("/block {", glyphs + "/block {", 1)
    source = source.replace("dup 65 /block put\ndup 66 /wedge put", "dup 65 /A put\ndup 66 /Aacute put")
    segments, _ = assemble_type1(source)
    pdf = pikepdf.new()
    font = type1_font(pdf, b"".join(segments), [len(s) for s in segments[:2]] + [0])
    add_page(pdf, b"BT /W 60 Tf 20 40 Td (BABB) Tj ET", Dictionary(Font=Dictionary(W=font)))
    pages.save(pdf, "type1-seac-side-bearings.pdf", "a seac accent placed from the accented glyph's side bearing",
               peers=("pdftoppm", "mutool"))


# --- a grey DeviceN alternate, dashes set by a graphics state, clips of blank glyphs and Lab colours
# --- beyond sRGB ----------------------------------------------------------------------------------

def colour_and_clip_fault_makers():
    return (devicen_grey_alternate, graphics_state_dash, blank_glyph_text_clip, lab_beyond_srgb,
            sampled_tint_transforms, undefined_colour_space)


def devicen_grey_alternate(pages):
    # two inks and one over a grey alternate: grey (0.81 + 0.07) / 2 inverted is 0.56, 143 of 255
    pdf = pikepdf.new()
    two = pikepdf.Array([Name.DeviceN, [Name.InkC, Name.InkD], Name.DeviceGray,
                         pdf.make_stream(b"{add 0.5 mul 1 exch sub}", FunctionType=4, Domain=[0, 1, 0, 1],
                                         Range=[0, 1])])
    one = pikepdf.Array([Name.DeviceN, [Name.InkE], Name.DeviceGray,
                         Dictionary(FunctionType=2, Domain=[0, 1], C0=[1], C1=[0], N=1)])
    add_page(pdf, b"q /Two cs 0.81 0.07 scn 12 12 126 126 re f* Q q /One cs 0.3 scn 162 12 126 126 re f Q",
             Dictionary(ColorSpace=Dictionary(Two=two, One=one)))
    pages.save(pdf, "devicen-grey-alternate.pdf", "DeviceN inks over a grey alternate are grey",
               peers=("pdftoppm", "mutool"))


def graphics_state_dash(pages):
    # /D of a graphics state dashes the lines after it, as the d operator does
    pdf = pikepdf.new()
    add_page(pdf, b"q /G gs 4 w 20 20 m 280 130 l S Q 2 w 20 130 m 280 20 l S",
             Dictionary(ExtGState=Dictionary(G=Dictionary(D=[[16, 8], 0]))))
    pages.save(pdf, "graphics-state-dash.pdf", "a graphics state's /D dashes the line", peers=("pdftoppm", "mutool"))


def blank_glyph_text_clip(pages):
    # text of spaces only as a clip (render mode 7): their empty outlines clip the fill away; after
    # Q the second fill is whole
    pdf = pikepdf.new()
    add_page(pdf, b"q BT /F0 18 Tf 20 60 Td 7 Tr [( ) -76] TJ ET 1 0 0 rg 0 0 300 150 re f Q "
             b"q BT /F0 18 Tf 7 Tr ( ) Tj ET 0 0 1 rg 0 0 300 150 re f Q 0 1 0 rg 100 50 100 50 re f",
             Dictionary(Font=Dictionary(F0=helvetica())))
    pages.save(pdf, "blank-glyph-text-clip.pdf", "a text clip of blank glyphs clips everything away",
               peers=("pdftoppm", "mutool"))


def lab_beyond_srgb(pages):
    # Lab colours, in sRGB and beyond it (greens and blues sRGB cannot show); sides on whole pixels
    # at 72 and 96 dpi
    pdf = pikepdf.new()
    lab = pikepdf.Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089], Range=[-128, 127, -128, 127])])
    colours = [(46.63, -61.46, 57.48), (53.24, 80.09, 67.2), (87.73, -86.18, 83.18), (32.3, 79.19, -107.86),
               (60, -100, -40), (70, 20, 30)]
    content = b"/L cs " + b"".join(b"%g %g %g sc %d 12 36 126 re f " % (l, a, b, 12 + 48 * i)
                                   for i, (l, a, b) in enumerate(colours))
    add_page(pdf, content, Dictionary(ColorSpace=Dictionary(L=lab)))
    pages.save(pdf, "lab-beyond-srgb.pdf", "Lab colours convert into sRGB, beyond it clipped",
               peers=("pdftoppm", "mutool"))


def sampled_tint_transforms(pages):
    # spot colours whose tint transforms are tables of two samples (one ink) and of 2 x 2 (two
    # inks): tints between the samples are interpolated, not rounded to a sample
    pdf = pikepdf.new()
    one = pdf.make_stream(bytes([255, 255, 255, 0, 64, 128]), FunctionType=0, Domain=[0, 1], Range=[0, 1, 0, 1, 0, 1],
                          Size=[2], BitsPerSample=8)
    two = pdf.make_stream(bytes([255, 160, 96, 0]), FunctionType=0, Domain=[0, 1, 0, 1], Range=[0, 1], Size=[2, 2],
                          BitsPerSample=8)
    spot = pikepdf.Array([Name.Separation, Name.Spot, Name.DeviceRGB, one])
    inks = pikepdf.Array([Name.DeviceN, [Name.InkA, Name.InkB], Name.DeviceGray, two])
    content = b"/S cs " + b"".join(b"%g sc %d 84 48 54 re f " % (t, 12 + 72 * i) for i, t in enumerate((0.3, 0.5, 0.7, 0.9)))
    content += b"/N cs " + b"".join(b"%g %g sc %d 12 48 54 re f " % (a, b, 12 + 72 * i)
                                    for i, (a, b) in enumerate(((0.5, 0.5), (0.25, 0), (1, 0.75), (0.3, 0.6))))
    add_page(pdf, content, Dictionary(ColorSpace=Dictionary(S=spot, N=inks)))
    pages.save(pdf, "sampled-tint-transforms.pdf", "sampled tint transforms interpolate between their samples",
               peers=("pdftoppm", "mutool"))


def undefined_colour_space(pages):
    # a colour-space name the resources do not define leaves the space as it was: a grey after it
    # stays grey, an RGB colour after rg stays that colour
    pdf = pikepdf.new()
    add_page(pdf, b"/Nowhere cs .6 sc 12 12 126 126 re f 0 0 1 rg /Nowhere cs 1 0 0 sc 162 12 126 60 re f "
             b"/Nowhere CS .3 SC 8 w 162 110 m 288 110 l S",
             Dictionary(ColorSpace=Dictionary(Somewhere=Name.DeviceRGB)))
    pages.save(pdf, "undefined-colour-space.pdf", "an undefined colour-space name keeps the space",
               peers=("pdftoppm", "mutool"))


def truetype_under_fontfile(pages):
    # a TrueType program (DejaVu Serif cut to the text) under /FontFile rather than /FontFile2, in
    # a simple TrueType font and in a CIDFontType2: known by its first bytes, it draws; read as
    # Type 1 it held no glyphs and a sans-serif stand-in drew the text
    text = "Berlin Hamburg Wien"
    program, _ = cut_program("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", text)
    face = cut_font("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", text)
    pdf = pikepdf.new()
    simple = truetype_font(pdf, program, 32, Name.WinAnsiEncoding, "SerifCut")
    del simple.FontDescriptor.FontFile2
    simple.FontDescriptor.FontFile = pdf.make_stream(program)
    simple.Widths = truetype_widths_of(face, range(32, 127))
    composite, shown = identity_cid_font(pdf, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", text, "SerifCut")
    descriptor = composite.DescendantFonts[0].FontDescriptor
    descriptor.FontFile = descriptor.FontFile2
    del descriptor.FontFile2
    add_page(pdf, b"BT /S 24 Tf 10 90 Td (%s) Tj /C 24 Tf 0 -50 Td <%s> Tj ET" % (text.encode(), shown),
             Dictionary(Font=Dictionary(S=simple, C=composite)))
    pages.save(pdf, "truetype-under-fontfile.pdf", "a TrueType program under /FontFile draws",
               peers=("pdftoppm", "mutool"))


if __name__ == "__main__":
    main()
