#!/usr/bin/python3
"""Writes the renderer benchmark's pages of kinds that were once far slower than the peers:

- knockout-groups.pdf: a large page (17 x 22 inches) holding two knockout transparency groups
  drawn at alpha 0.5, each of 24 overlapping fills and
  strokes up to nearly the page in size, over a striped backdrop;
- type3-image-glyphs.pdf: 1,327 glyphs of a Type 3 font whose glyph procedures are inline image
  masks of one bit per sample (as bitmap fonts of typesetting systems are embedded), 62 glyphs
  drawn from DejaVu Serif at 100 pixels per em (600 dpi at 12 points);
- cjk-unigb.pdf: a page of Chinese text in the unembedded STSong-Light through the UniGB-UCS2-H
  CMap, 1,800 characters, drawn from whatever face of the script the system has;
- identity-text.pdf: a page of English text in an unembedded TrueType CID font (ArialMT) under
  Identity-H, as word processors write it: the codes are the glyph numbers of the face the file
  was made with (Liberation Sans here), a ToUnicode map gives their characters, 5,600 characters.
- scattered-images.pdf: 2,000 drawings of 40 colour images of 12 x 12 samples, each 8 to 30
  points a side, scattered over a letter page (thumbnails, icons, map symbols).
- clipped-shadings.pdf: 3,600 shapes of a chart, each clipped to the plot area and to its own
  outline (7,200 clip paths), 3,500 of them painted by one of 40 axial or radial shadings;
- labelled-drawing.pdf: a drawing of 16,000 cells on an ANSI D page (34 x 22 inches), each with a
  stroked edge and a text run of the standard Helvetica, 15,000 of the runs clipped to their cell;
- colour-space-images.pdf: twelve photograph-like images of 640 x 480 samples on a letter page in
  Separation, DeviceN, Lab and ICC based spaces and Indexed spaces over each (tint transforms of
  exponential, stitching, sampled and calculator functions);
- distinct-images.pdf: 20,000 distinct image XObjects of 2 x 2 samples, each drawn once in a grid
  of 2.5-point cells over a letter page (a catalogue's swatches, a mosaic);
- type3-heavy-glyph.pdf: one Type 3 glyph of 10,000 points (a filled wavy ring, as a drawing
  program exports a logo into a font) shown 20,000 times, 100 to a line;
- clipped-groups.pdf: 3,517 fills of curved paths, 3,025 of them in 1,025 transparency groups,
  each group under 7 nested clipping paths (7,207 clipping paths in all), with 3,533 shadings
  (which ours leaves unpainted) among them, as chart and map exporters write their layers;
- annotated-drawing.pdf: a drawing of 16,384 stroked cells and 16,385 text runs (15,004 of them
  clipped to their cell), carrying 32,768 annotations (a link and a square with an appearance
  for each cell), the objects packed in object streams.

Usage: make_slow_render_pages.py FOLDER
Deterministic.
"""
import math
import os
import random
import sys
import zlib

import pikepdf
from PIL import Image, ImageDraw, ImageFont

N = pikepdf.Name
D = pikepdf.Dictionary


def add_page(pdf, content, resources, width, height):
    page = pikepdf.Page(D(Type=N.Page, MediaBox=[0, 0, width, height], Resources=resources,
                          Contents=pdf.make_stream(content)))
    pdf.pages.append(page)


def knockout_groups(pdf):
    rng = random.Random(12)
    width, height = 1224, 1584
    half = D(GS0=D(ca=0.5, CA=0.5))
    forms = {}
    for name in ("KA", "KB"):
        parts = []
        for i in range(24):
            r, g, b = rng.random(), rng.random(), rng.random()
            w, h = rng.uniform(300, 1150), rng.uniform(300, 1500)
            x, y = rng.uniform(20, 1200 - w), rng.uniform(20, 1560 - h)
            if i % 4 == 3:
                parts.append(b"%.3f %.3f %.3f RG %.1f w %.1f %.1f m %.1f %.1f l %.1f %.1f l S"
                             % (r, g, b, rng.uniform(4, 16), x, y, x + w, y + h / 2, x + w / 3, y + h))
            elif i % 4 == 2:
                # an ellipse of four curves
                k, cx, cy, rx, ry = 0.5523, x + w / 2, y + h / 2, w / 2, h / 2
                parts.append(b"%.3f %.3f %.3f rg %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c"
                             b" %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c f"
                             % (r, g, b, cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry,
                                cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy,
                                cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
                                cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy))
            else:
                parts.append(b"%.3f %.3f %.3f rg %.1f %.1f %.1f %.1f re f" % (r, g, b, x, y, w, h))
        forms[name] = pdf.make_stream(
            b"\n".join(parts), Type=N.XObject, Subtype=N.Form, BBox=[0, 0, width, height],
            Group=D(S=N.Transparency, K=True), Resources=D(ExtGState=half))
    stripes = b" ".join(b"%.2f %.2f 0.3 rg 0 %d %d 40 re f" % ((i % 5) / 5, (i % 7) / 7, i * 40, width)
                        for i in range(height // 40))
    add_page(pdf, stripes + b" /GS0 gs /KA Do /KB Do",
             D(XObject=D(**forms), ExtGState=half), width, height)


def glyph_bitmap(font, character):
    """The character as a one-bit image, ink 0, with its advance and the image's box."""
    left, top, right, bottom = font.getbbox(character)
    right, bottom = max(right, left + 1), max(bottom, top + 1)
    image = Image.new("1", (right - left, bottom - top), 1)
    ImageDraw.Draw(image).text((-left, -top), character, font=font, fill=0)
    return image, font.getlength(character), (left, top, right, bottom)


def inline_mask(image):
    """An inline image mask whose data holds no "EI" between white space."""
    data = image.tobytes()
    assert b"EI" not in data, "a glyph's data holds EI"
    return b"BI /IM true /W %d /H %d /BPC 1 ID %s EI" % (image.width, image.height, data)


def type3_image_glyphs(pdf):
    ascent = 80  # pixels of the 100-pixel em above the baseline
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 100)
    characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    procs, widths, names = {}, [], []
    for code, character in enumerate(characters):
        image, advance, (left, top, right, bottom) = glyph_bitmap(font, character)
        name = "g%d" % code
        names.append(N("/" + name))
        widths.append(round(advance))
        # glyph space is pixels of the em, y up from the baseline
        box = (left, ascent - bottom, right, ascent - top)
        procs[name] = pdf.make_stream(b"%d 0 %d %d %d %d d1 q %d 0 0 %d %d %d cm %s Q"
                                      % (round(advance), box[0], box[1], box[2], box[3], right - left,
                                         bottom - top, box[0], box[1], inline_mask(image)))
    type3 = D(Type=N.Font, Subtype=N.Type3, FontBBox=[0, -25, 100, 100], FontMatrix=[0.01, 0, 0, 0.01, 0, 0],
              CharProcs=D(**procs), Encoding=D(Type=N.Encoding, Differences=[33] + names),
              FirstChar=33, LastChar=33 + len(characters) - 1, Widths=widths, Resources=D())
    rng = random.Random(3)
    lines, shown = [], 0
    while shown < 1327:
        count = min(72, 1327 - shown)
        text = bytes(33 + rng.randrange(len(characters)) for _ in range(count))
        lines.append(b"(" + text.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b") Tj T*")
        shown += count
    content = b"BT /T3 11 Tf 13 TL 40 750 Td " + b"\n".join(lines) + b" ET"
    add_page(pdf, content, D(Font=D(T3=type3)), 612, 792)


def cid_text_map():
    """Chinese characters of GB 2312's first level, by their code points."""
    return [chr(c) for c in range(0x4E00, 0x9FA5) if chr(c).encode("gb2312", "ignore")]


def cjk_unigb(pdf):
    font = D(Type=N.Font, Subtype=N.Type0, BaseFont=N("/STSong-Light"), Encoding=N("/UniGB-UCS2-H"),
             DescendantFonts=[D(Type=N.Font, Subtype=N.CIDFontType0, BaseFont=N("/STSong-Light"),
                                CIDSystemInfo=D(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("GB1"),
                                                Supplement=4),
                                FontDescriptor=D(Type=N.FontDescriptor, FontName=N("/STSong-Light"), Flags=6,
                                                 FontBBox=[-25, -254, 1000, 880], ItalicAngle=0, Ascent=880,
                                                 Descent=-120, CapHeight=880, StemV=93),
                                DW=1000)])
    characters = cid_text_map()
    rng = random.Random(5)
    lines = []
    for _ in range(50):
        text = "".join(rng.choice(characters) for _ in range(36))
        lines.append(b"<" + text.encode("utf-16-be").hex().encode() + b"> Tj T*")
    content = b"BT /F1 14 Tf 15 TL 40 760 Td " + b"\n".join(lines) + b" ET"
    add_page(pdf, content, D(Font=D(F1=font)), 612, 792)


WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at which but have an "
         "they you were her she there been one all we their has would when if more will no out so said what up its "
         "about into than them can only other new some could time these two may then do first any my now such like "
         "our over man me even most made after also did many before must through back years where much your way "
         "well down should because each just those people Mr how too little state good very make world still own "
         "see men work long get here between both life being under never day same another know while last "
         "might").split()


def identity_text(pdf):
    from fontTools.ttLib import TTFont
    face = TTFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")
    cmap, order = face.getBestCmap(), face.getGlyphOrder()
    scale = 1000 / face["head"].unitsPerEm
    rng = random.Random(7)
    lines, used = [], {}
    for _ in range(62):
        line = ""
        while len(line) < 84:
            word = rng.choice(WORDS)
            line += (word.capitalize() if rng.random() < 0.1 else word) + " "
        line = line.rstrip() + rng.choice(".,;")
        gids = [order.index(cmap[ord(c)]) for c in line]
        used.update(zip(gids, line))
        lines.append(b"<" + b"".join(b"%04X" % g for g in gids) + b"> Tj T*")
    widths = []
    for gid in sorted(used):
        widths += [gid, [round(face["hmtx"][order[gid]][0] * scale)]]
    to_unicode = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
                  "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange",
                  "%d beginbfchar" % len(used)]
    to_unicode += ["<%04X> <%04X>" % (g, ord(c)) for g, c in sorted(used.items())]
    to_unicode += ["endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"]
    descriptor = D(Type=N.FontDescriptor, FontName=N("/ArialMT"), Flags=32, FontBBox=[-665, -325, 2000, 1006],
                   ItalicAngle=0, Ascent=905, Descent=-212, CapHeight=716, StemV=80)
    font = D(Type=N.Font, Subtype=N.Type0, BaseFont=N("/ArialMT"), Encoding=N("/Identity-H"),
             DescendantFonts=[D(Type=N.Font, Subtype=N.CIDFontType2, BaseFont=N("/ArialMT"),
                                CIDSystemInfo=D(Registry=pikepdf.String("Adobe"),
                                                Ordering=pikepdf.String("Identity"), Supplement=0),
                                FontDescriptor=descriptor, DW=1000, W=widths, CIDToGIDMap=N.Identity)],
             ToUnicode=pdf.make_stream("\n".join(to_unicode).encode()))
    content = b"BT /F1 9 Tf 11.5 TL 40 756 Td " + b"\n".join(lines) + b" ET"
    add_page(pdf, content, D(Font=D(F1=font)), 612, 792)


def scattered_images(pdf):
    rng = random.Random(7)
    images = {}
    for i in range(40):
        samples = bytes(rng.randrange(256) for _ in range(12 * 12 * 3))
        images["I%d" % i] = pdf.make_stream(samples, Type=N.XObject, Subtype=N.Image, Width=12, Height=12,
                                            ColorSpace=N.DeviceRGB, BitsPerComponent=8)
    draws = []
    for _ in range(2000):
        side = rng.uniform(8, 30)
        x, y = rng.uniform(10, 602 - side), rng.uniform(10, 782 - side)
        draws.append(b"q %.2f 0 0 %.2f %.2f %.2f cm /I%d Do Q" % (side, side, x, y, rng.randrange(40)))
    add_page(pdf, b"\n".join(draws), D(XObject=D(**images)), 612, 792)


def distinct_images(pdf):
    images = {}
    draws = []
    for i in range(20000):
        samples = bytes((i * 7 + k * 61) % 256 for k in range(2 * 2 * 3))
        images["I%d" % i] = pdf.make_stream(samples, Type=N.XObject, Subtype=N.Image, Width=2, Height=2,
                                            ColorSpace=N.DeviceRGB, BitsPerComponent=8)
        x, y = 6 + (i % 240) * 2.5, 10 + (i // 240) * 2.5
        draws.append(b"q 2.5 0 0 2.5 %.1f %.1f cm /I%d Do Q" % (x, y, i))
    add_page(pdf, b"\n".join(draws), D(XObject=D(**images)), 612, 792)


def shading_function(rng, components):
    """An exponential function between two colours, or a stitching of two of them."""
    def exponential():
        return D(FunctionType=2, Domain=[0, 1], N=1, C0=[round(rng.random(), 3) for _ in range(components)],
                 C1=[round(rng.random(), 3) for _ in range(components)])
    if rng.random() < 0.5:
        return exponential()
    return D(FunctionType=3, Domain=[0, 1], Functions=[exponential(), exponential()], Bounds=[0.5], Encode=[0, 1, 0, 1])


def curved_outline(x, y, w, h):
    """An ellipse of four curves in the box."""
    k, cx, cy, rx, ry = 0.5523, x + w / 2, y + h / 2, w / 2, h / 2
    return (b"%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c"
            b" %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c h"
            % (cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry,
               cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy,
               cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
               cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy))


def clipped_shadings(pdf):
    rng = random.Random(11)
    shadings = {}
    for i in range(40):
        space, components = (N.DeviceRGB, 3) if i % 4 else (N.DeviceCMYK, 4)
        if i % 2:
            shadings["Sh%d" % i] = D(ShadingType=2, ColorSpace=space, Coords=[0, 0, 1, 1],
                                     Function=shading_function(rng, components), Extend=[True, True])
        else:
            shadings["Sh%d" % i] = D(ShadingType=3, ColorSpace=space, Coords=[0.5, 0.5, 0, 0.5, 0.5, 0.7],
                                     Function=shading_function(rng, components), Extend=[True, True])
    width, height = 612, 792
    plot = b"36 36 540 720 re W n"
    parts = []
    for i in range(3600):
        w, h = rng.uniform(4, 60), rng.uniform(4, 60)
        x, y = rng.uniform(20, width - 20 - w), rng.uniform(20, height - 20 - h)
        if i % 3:
            outline = b"%.2f %.2f %.2f %.2f re" % (x, y, w, h)
        else:
            outline = curved_outline(x, y, w, h)
        if i < 3500:
            # the shading's unit square mapped onto the shape's box
            paint = b"%.2f 0 0 %.2f %.2f %.2f cm /Sh%d sh" % (w, h, x, y, rng.randrange(40))
        else:
            paint = b"%.3f %.3f %.3f rg %.2f %.2f %.2f %.2f re f" % (rng.random(), rng.random(), rng.random(),
                                                                     x, y, w, h)
        parts.append(b"q " + plot + b" " + outline + b" W n " + paint + b" Q")
    add_page(pdf, b"\n".join(parts), D(Shading=D(**shadings)), width, height)


def labelled_drawing(pdf):
    rng = random.Random(13)
    width, height = 2448, 1584
    columns, rows = 160, 100
    cell_w, cell_h = (width - 48) / columns, (height - 48) / rows
    helvetica = D(Type=N.Font, Subtype=N.Type1, BaseFont=N.Helvetica, Encoding=N.WinAnsiEncoding)
    parts = [b"0.4 w 0.2 0.2 0.5 RG"]
    for n in range(columns * rows):
        x, y = 24 + (n % columns) * cell_w, 24 + (n // columns) * cell_h
        label = b"%s%d" % (bytes([65 + rng.randrange(26), 65 + rng.randrange(26)]), rng.randrange(1000, 99999))
        text = b"BT /F1 4 Tf %.2f %.2f Td (%s) Tj ET" % (x + 0.8, y + cell_h / 2 - 1.5, label)
        if n < 15000:
            text = b"q %.2f %.2f %.2f %.2f re W n %s Q" % (x, y, cell_w, cell_h, text)
        parts.append(b"%.2f %.2f m %.2f %.2f l %.2f %.2f l S %s"
                     % (x, y + cell_h, x, y, x + cell_w, y, text))
    add_page(pdf, b"\n".join(parts), D(Font=D(F1=helvetica)), width, height)


def photograph_samples(width, height, channels, seed):
    """Smooth shades with grain, as a photograph's samples come: nearly every value is used."""
    rng = random.Random(seed)
    phases = [rng.uniform(0, 6.3) for _ in range(2 * channels)]
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                value = 127 + 90 * math.sin(x / (37 + 11 * c) + phases[2 * c]) * math.cos(y / (29 + 7 * c) + phases[2 * c + 1])
                rows.append(max(0, min(255, int(value + rng.randrange(-24, 25)))))
    return bytes(rows)


def colour_space_images(pdf):
    from PIL import ImageCms
    srgb = pdf.make_stream(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes(), N=3,
                           Alternate=N.DeviceRGB)
    calculator = pdf.make_stream(b"{ dup 0.9 mul exch dup 0.3 mul exch 0.6 mul }", FunctionType=4,
                                 Domain=[0, 1], Range=[0, 1, 0, 1, 0, 1])
    devicen_calculator = pdf.make_stream(b"{ 2 copy add 0.5 mul 4 1 roll 0 4 1 roll exch }", FunctionType=4,
                                         Domain=[0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1, 0, 1])
    grid = bytes(int(255 * ((i // 9) / 2 * 0.5 + (i // 3 % 3) / 2 * 0.5 * (1 - c % 2))) if c < 3 else (i * 31) % 256
                 for i in range(27) for c in range(3))
    sampled = pdf.make_stream(grid, FunctionType=0, Domain=[0, 1, 0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1],
                              Size=[3, 3, 3], BitsPerSample=8)
    spaces = [
        ("separation_exponential", [N.Separation, N("/Teal"), N.DeviceCMYK,
                                    D(FunctionType=2, Domain=[0, 1], N=1, C0=[0, 0, 0, 0], C1=[0.9, 0.1, 0.4, 0.05])], 1),
        ("separation_calculator", [N.Separation, N("/Orange"), N.DeviceRGB, calculator], 1),
        ("devicen_calculator", [N.DeviceN, [N("/Spot"), N.Black], N.DeviceCMYK, devicen_calculator], 2),
        ("devicen_sampled", [N.DeviceN, [N.Cyan, N("/Spot"), N.Yellow], N.DeviceRGB, sampled], 3),
        ("lab", [N.Lab, D(WhitePoint=[0.9505, 1, 1.089], Range=[-100, 100, -100, 100])], 3),
        ("icc", [N.ICCBased, srgb], 3),
    ]
    images, draws = {}, []
    for n, (name, space, channels) in enumerate(spaces):
        for indexed in (False, True):
            number = 2 * n + int(indexed)
            samples = photograph_samples(640, 480, 1 if indexed else channels, 100 + number)
            if indexed:
                table = photograph_samples(256, 1, channels, 200 + number)
                space_used = [N.Indexed, space, 255, pikepdf.String(table)]
            else:
                space_used = space
            images["Im%d" % number] = pdf.make_stream(zlib.compress(samples, 6), Type=N.XObject, Subtype=N.Image,
                                                      Width=640, Height=480, BitsPerComponent=8,
                                                      ColorSpace=space_used, Filter=N.FlateDecode)
            x, y = 36 + (number % 3) * 184, 36 + (number // 3) * 184
            draws.append(b"q 172 0 0 129 %d %d cm /Im%d Do Q" % (x, y, number))
    add_page(pdf, b"\n".join(draws), D(XObject=D(**images)), 612, 792)


def type3_heavy_glyph(pdf):
    # a ring of 10,000 points whose edges wave: an outer figure and an inner one running the other way
    points = []
    for i in range(5000):
        angle = 2 * math.pi * i / 5000
        radius = 440 + 40 * math.sin(angle * 120)
        points.append((500 + radius * math.cos(angle), 500 + radius * math.sin(angle)))
    for i in range(5000):
        angle = -2 * math.pi * i / 5000
        radius = 260 + 30 * math.cos(angle * 90)
        points.append((500 + radius * math.cos(angle), 500 + radius * math.sin(angle)))
    path = [b"%.1f %.1f m" % points[0]] + [b"%.1f %.1f l" % p for p in points[1:5000]] + [b"h"]
    path += [b"%.1f %.1f m" % points[5000]] + [b"%.1f %.1f l" % p for p in points[5001:]] + [b"h f"]
    procs = {"ring": pdf.make_stream(b"1000 0 0 0 1000 1000 d1\n" + b"\n".join(path))}
    type3 = D(Type=N.Font, Subtype=N.Type3, FontBBox=[0, 0, 1000, 1000], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
              CharProcs=D(**procs), Encoding=D(Type=N.Encoding, Differences=[97, N("/ring")]),
              FirstChar=97, LastChar=97, Widths=[1000], Resources=D())
    line = b"(" + b"a" * 100 + b") Tj T*"
    content = b"BT /T3 5.5 Tf 3.8 TL 30 770 Td 0.1 0.3 0.6 rg " + b"\n".join([line] * 200) + b" ET"
    add_page(pdf, content, D(Font=D(T3=type3)), 612, 792)


def clipped_groups(pdf):
    rng = random.Random(17)
    width, height = 612, 792
    shading = D(ShadingType=2, ColorSpace=N.DeviceRGB, Coords=[0, 0, 1, 1], Extend=[True, True],
                Function=D(FunctionType=2, Domain=[0, 1], N=1, C0=[0.9, 0.2, 0.1], C1=[0.1, 0.3, 0.9]))
    shadings = D(Sh0=shading)

    def fill(x, y, w, h):
        return b"%.3f %.3f %.3f rg %s f" % (rng.random(), rng.random(), rng.random(), curved_outline(x, y, w, h))

    def shade(x, y, w, h):
        return b"q %.2f 0 0 %.2f %.2f %.2f cm /Sh0 sh Q" % (w, h, x, y)

    forms, page = {}, []
    for g in range(1025):
        # seven nested clips of the regions a layer lies in, each a curved outline a little
        # within the last (a country, its province, its district...), the group's shapes within
        w, h = rng.uniform(60, 200), rng.uniform(60, 200)
        x, y = rng.uniform(10, width - 10 - w), rng.uniform(10, height - 10 - h)
        parts = []
        for level in range(7):
            inset = level * 3 + rng.uniform(0, 2)
            parts.append(b"q " + curved_outline(x + inset, y + inset, w - 2 * inset, h - 2 * inset) + b" W n")
        for i in range(3 if g < 975 else 2):
            fw, fh = rng.uniform(8, w), rng.uniform(8, h)
            parts.append(fill(x + rng.uniform(0, w - fw), y + rng.uniform(0, h - fh), fw, fh))
        for i in range(3):
            parts.append(shade(x, y, w, h))
        parts.append(b" ".join([b"Q"] * 7))
        name = "G%d" % g
        forms[name] = pdf.make_stream(b"\n".join(parts), Type=N.XObject, Subtype=N.Form,
                                      BBox=[round(x, 2), round(y, 2), round(x + w, 2), round(y + h, 2)],
                                      Group=D(S=N.Transparency),
                                      Resources=D(Shading=shadings))
        page.append(b"/%s Do" % name.encode())
        if g % 32 == 0 and g // 32 < 32:
            # a clip of the page's own around some of the groups
            page[-1] = b"q 20 20 572 752 re W n " + page[-1] + b" Q"
    for i in range(492):
        w, h = rng.uniform(6, 50), rng.uniform(6, 50)
        x, y = rng.uniform(10, width - 10 - w), rng.uniform(10, height - 10 - h)
        page.append(fill(x, y, w, h))
    for i in range(458):
        w, h = rng.uniform(6, 50), rng.uniform(6, 50)
        page.append(shade(rng.uniform(10, width - 60), rng.uniform(10, height - 60), w, h))
    add_page(pdf, b"\n".join(page), D(XObject=D(**forms), Shading=shadings), width, height)


def annotated_drawing(pdf):
    rng = random.Random(19)
    width, height = 2448, 1584
    columns, rows = 128, 128
    cell_w, cell_h = (width - 48) / columns, (height - 48) / rows
    helvetica = D(Type=N.Font, Subtype=N.Type1, BaseFont=N.Helvetica, Encoding=N.WinAnsiEncoding)
    parts = [b"0.4 w 0.2 0.2 0.5 RG BT /F1 8 Tf 24 1570 Td (Annotated drawing) Tj ET"]
    annots = []
    for n in range(columns * rows):
        x, y = 24 + (n % columns) * cell_w, 24 + (n // columns) * cell_h
        label = b"%s%d" % (bytes([65 + rng.randrange(26), 65 + rng.randrange(26)]), rng.randrange(1000, 99999))
        text = b"BT /F1 3 Tf %.2f %.2f Td (%s) Tj ET" % (x + 0.8, y + cell_h / 2 - 1, label)
        if n < 15004:
            text = b"q %.2f %.2f %.2f %.2f re W n %s Q" % (x, y, cell_w, cell_h, text)
        parts.append(b"%.2f %.2f m %.2f %.2f l %.2f %.2f l S %s" % (x, y + cell_h, x, y, x + cell_w, y, text))
        box = [round(x, 2), round(y, 2), round(x + cell_w, 2), round(y + cell_h, 2)]
        annots.append(pdf.make_indirect(D(Type=N.Annot, Subtype=N.Link, Rect=box, Border=[0, 0, 0],
                                          A=D(S=N.URI, URI=pikepdf.String("https://example.invalid/cell/%d" % n)))))
        appearance = pdf.make_stream(b"0.8 0.1 0.1 RG 0.3 w 0.5 0.5 %.2f %.2f re S" % (cell_w - 1, cell_h - 1),
                                     Type=N.XObject, Subtype=N.Form, BBox=[0, 0, round(cell_w, 2), round(cell_h, 2)])
        annots.append(pdf.make_indirect(D(Type=N.Annot, Subtype=N.Square, Rect=box, C=[0.8, 0.1, 0.1],
                                          Contents=pikepdf.String("cell %d" % n), AP=D(N=appearance))))
    add_page(pdf, b"\n".join(parts), D(Font=D(F1=helvetica)), width, height)
    pdf.pages[-1].obj.Annots = pdf.make_indirect(pikepdf.Array(annots))


PAGES = (("knockout-groups.pdf", knockout_groups), ("type3-image-glyphs.pdf", type3_image_glyphs),
         ("cjk-unigb.pdf", cjk_unigb), ("identity-text.pdf", identity_text),
         ("scattered-images.pdf", scattered_images), ("clipped-shadings.pdf", clipped_shadings),
         ("labelled-drawing.pdf", labelled_drawing), ("colour-space-images.pdf", colour_space_images),
         ("distinct-images.pdf", distinct_images),
         ("type3-heavy-glyph.pdf", type3_heavy_glyph), ("clipped-groups.pdf", clipped_groups),
         ("annotated-drawing.pdf", annotated_drawing))

# Pages whose objects go into object streams, as the writers of such drawings pack them.
PACKED = {"annotated-drawing.pdf"}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-2])
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in PAGES:
        pdf = pikepdf.new()
        make(pdf)
        scratch = os.path.join(folder, name + ".partial")
        mode = pikepdf.ObjectStreamMode.generate if name in PACKED else pikepdf.ObjectStreamMode.preserve
        pdf.save(scratch, static_id=True, object_stream_mode=mode)
        os.replace(scratch, os.path.join(folder, name))


if __name__ == "__main__":
    main()
