#!/usr/bin/python3
"""Writes random pages, one per seed, for the random-page oracle (random_page_oracle.py).

Usage: make_random_pages.py OUTPUT_FOLDER SEED [SEED ...]

A page is a list of chunks, each a balanced piece of content (q ... Q around everything it
changes) that can be left out alone; the resources every chunk may name are made from the seed
whatever chunks are kept, so a shortened page draws what is left as the whole page drew it. What
a page draws: paths of lines, curves, h and re under matrices that stretch, rotate and skew,
stroked with widths, caps, joins, miter limits and dashes, filled by both rules, and clipped by
both; colours in every colour space the page renderer paints (device, calibrated, Lab, ICC based,
Indexed, Separation and DeviceN) set by every operator; constant alpha; images, inline and as
XObjects, through every filter (JBIG2 and JPX as XObjects only); forms; text in standard fonts and
in embedded Type 1, CFF and TrueType programs made by the glyph fixture scripts, with the text
state operators and render modes. Numbers take every legal form ("+5", ".5", "-.5", "5.", "005").
Nothing is generated that the renderer leaves unpainted by design: shadings, patterns, soft masks
and blend modes.

Each file is OUTPUT_FOLDER/seed-<SEED>.pdf. Deterministic for a seed (and the fixture fonts,
made once into OUTPUT_FOLDER/fonts).
"""

import base64
import io
import math
import os
import random
import sys
import zlib

import numpy as np
import pikepdf
from PIL import Image, ImageCms

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_cff_fixtures  # noqa: E402
from make_filter_fixtures import lzw_encode  # noqa: E402
import make_jbig2_fixtures as jbig2  # noqa: E402
import make_truetype_fixtures  # noqa: E402
import make_type1_fixtures  # noqa: E402

Name = pikepdf.Name
Dictionary = pikepdf.Dictionary

PAGE_SIZE = 200
STANDARD_FONTS = ("Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Italic", "Courier", "Courier-BoldOblique",
                  "Symbol", "ZapfDingbats")
FILTERS = ("none", "AHx", "A85", "LZW", "Fl", "FlPNG", "FlTIFF", "RL", "DCT", "CCF", "AHxFl", "JBIG2", "JPX")
INLINE_FILTERS = ("none", "AHx", "A85", "LZW", "Fl", "RL", "DCT", "CCF")


# --- numbers ------------------------------------------------------------------------------------

def integer(rng, value):
    """An integer in one of its legal forms (operands that must be integers take no point)."""
    return rng.choice([str(value), "+%d" % value, "00%d" % value] if value >= 0 else [str(value)])


def number(rng, value, places=3):
    """value written in one of the legal forms of a number, chosen at random."""
    value = round(value, places)
    if value == int(value):
        whole = int(value)
        forms = [integer(rng, whole), "%d." % whole, "%d.0" % whole] + (["+%d.0" % whole] if whole >= 0 else [])
        return rng.choice(forms)
    text = ("%.*f" % (places, abs(value))).rstrip("0")
    sign = "-" if value < 0 else rng.choice(["", "+"])
    if text.startswith("0.") and rng.random() < 0.5:
        text = text[1:]  # ".5"
    return sign + text


def numbers(rng, values, places=3):
    return " ".join(number(rng, v, places) for v in values)


# --- fonts made by the fixture scripts ----------------------------------------------------------

def fixture_fonts(folder):
    """Paths of the embedded font programs, made once into folder."""
    os.makedirs(folder, exist_ok=True)
    type1 = os.path.join(folder, "ParchT1Basic.t1")
    if not os.path.exists(type1):
        source = make_type1_fixtures.font_source("ParchT1Basic", make_type1_fixtures.ENCODING_ARRAY)
        raw = make_type1_fixtures.pfb_to_raw(make_type1_fixtures.assemble(source, "-b"))
        write_whole(type1, raw)
    cff = os.path.join(folder, "t2ops.otf")
    if not os.path.exists(cff):
        make_cff_fixtures.make_t2ops(cff + ".part")
        os.replace(cff + ".part", cff)
    truetype = os.path.join(folder, "offcurve.ttf")
    if not os.path.exists(os.path.join(folder, "composite.ttf")):
        make_truetype_fixtures.offcurve_font(folder)
        make_truetype_fixtures.composite_font(folder)
    return {"type1": type1, "cff": cff, "offcurve": truetype, "composite": os.path.join(folder, "composite.ttf")}


def write_whole(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def type1_lengths(program):
    clear = program.index(b"eexec") + len(b"eexec")
    while program[clear:clear + 1] in (b"\r", b"\n"):
        clear += 1
    trailer = program.rindex(b"0" * 64)
    while program[trailer - 1:trailer] in (b"0", b"\r", b"\n"):
        trailer -= 1
    return clear, trailer - clear, len(program) - trailer


# The codes each embedded font is shown with, and their glyphs' advances (thousandths of the size).
TYPE1_GLYPHS = [("square", 600), ("curves", 700), ("sbwglyph", 800), ("e", 500), ("a", 500), ("eacute", 500),
                ("acute", 300)]
CFF_GLYPHS = [("A", 600), ("Aacute", 600), ("F", 0), ("G", 0), ("H", 0), ("J", 700), ("K", 0), ("L", 0)]


EMBEDDED_CODES = {"type1": "".join(chr(65 + i) for i in range(len(TYPE1_GLYPHS))),
                  "cff": "".join(chr(65 + i) for i in range(len(CFF_GLYPHS))), "offcurve": "ABC. ",
                  "composite": "abcde"}


def embedded_font(pdf, kind, paths):
    from fontTools.ttLib import TTFont
    descriptor = Dictionary(Type=Name.FontDescriptor, Flags=32, FontBBox=[-200, -300, 1200, 1000], ItalicAngle=0,
                            Ascent=800, Descent=-200, CapHeight=700, StemV=80)
    if kind in ("type1", "cff"):
        glyphs = TYPE1_GLYPHS if kind == "type1" else CFF_GLYPHS
        widths = [w for _, w in glyphs]
        if kind == "type1":
            program = open(paths["type1"], "rb").read()
            lengths = type1_lengths(program)
            descriptor.FontFile = pdf.make_stream(program, Length1=lengths[0], Length2=lengths[1], Length3=lengths[2])
            base = "ParchT1Basic"
        else:
            font = TTFont(paths["cff"])
            cff = font.reader["CFF "]
            hmtx = font["hmtx"]
            widths = [hmtx[name][0] for name, _ in glyphs]
            descriptor.FontFile3 = pdf.make_stream(cff, Subtype=Name.Type1C)
            base = font["CFF "].cff.fontNames[0]
        descriptor.FontName = Name("/" + base)
        differences = [65] + [Name("/" + name) for name, _ in glyphs]
        return Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + base), FirstChar=65,
                          LastChar=64 + len(glyphs), Widths=widths, FontDescriptor=descriptor,
                          Encoding=Dictionary(Type=Name.Encoding, Differences=differences))
    program = open(paths[kind], "rb").read()
    descriptor.FontFile2 = pdf.make_stream(program)
    descriptor.FontName = Name("/ParchFixture" + kind.capitalize())
    first, last = 32, 122
    return Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/ParchFixture" + kind.capitalize()),
                      FirstChar=first, LastChar=last, Widths=[500] * (last - first + 1), FontDescriptor=descriptor,
                      Encoding=Name.WinAnsiEncoding)


# --- colour spaces ------------------------------------------------------------------------------

def colour_spaces(pdf):
    """Resource colour spaces by name, with their component counts."""
    white = [0.9505, 1, 1.089]
    srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    spot_cmyk = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0.1, 0.7, 0.9, 0.05], N=1)
    spot_gray = pdf.make_stream(b"{ 0.9 mul 1 exch sub }", FunctionType=4, Domain=[0, 1], Range=[0, 1])
    two_inks = pdf.make_stream(b"{ 2 copy add 0.5 mul }", FunctionType=4, Domain=[0, 1, 0, 1],
                               Range=[0, 1, 0, 1, 0, 1])
    two_greys = pdf.make_stream(b"{ add 0.5 mul 1 exch sub }", FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1])
    return {
        "CSgray": ([Name.CalGray, Dictionary(WhitePoint=white)], 1),
        "CSrgb": ([Name.CalRGB, Dictionary(WhitePoint=white)], 3),
        "CSlab": ([Name.Lab, Dictionary(WhitePoint=white, Range=[-100, 100, -100, 100])], 3),
        "CSicc": ([Name.ICCBased, pdf.make_stream(srgb, N=3, Alternate=Name.DeviceRGB)], 3),
        "CSidx": ([Name.Indexed, Name.DeviceRGB, 7, pikepdf.String(INDEXED_LOOKUP)], 1),
        "CSsepk": ([Name.Separation, Name("/Spot Orange"), Name.DeviceCMYK, spot_cmyk], 1),
        "CSsepg": ([Name.Separation, Name.Teal, Name.DeviceGray, spot_gray], 1),
        "CSall": ([Name.Separation, Name.All, Name.DeviceGray,
                   Dictionary(FunctionType=2, Domain=[0, 1], C0=[1], C1=[0], N=1)], 1),
        "CSdn": ([Name.DeviceN, [Name.InkA, Name.InkB], Name.DeviceRGB, two_inks], 2),
        "CSdng": ([Name.DeviceN, [Name.InkC, Name.InkD], Name.DeviceGray, two_greys], 2),
        "CSdnk": ([Name.DeviceN, [Name.Cyan, Name.Magenta, Name.Yellow], Name.DeviceCMYK,
                   pdf.make_stream(b"{ 0 }", FunctionType=4, Domain=[0, 1, 0, 1, 0, 1],
                                   Range=[0, 1, 0, 1, 0, 1, 0, 1])], 3),
    }


DEVICE_SPACES = {"DeviceGray": 1, "DeviceRGB": 3, "DeviceCMYK": 4}


# --- the page -----------------------------------------------------------------------------------

class Page:
    """The chunks of one seed's page, the resources they may name, and what they draw."""

    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed)
        self.chunks = []
        self.images = []  # (name, description) of image XObjects: their samples, space and filter
        self.forms = []  # (name, content, matrix)
        self.states = []  # (name, entries)
        self.fonts = []  # resource names of fonts: (name, kind)
        self.features = set()


def point(rng, spread=1.0):
    low, high = -20 * spread, PAGE_SIZE + 20 * spread
    return rng.uniform(low, high), rng.uniform(low, high)


def matrix(rng):
    """A matrix that stretches, rotates and skews about the page's centre."""
    a, b, c, d = 1.0, 0.0, 0.0, 1.0
    kinds = rng.sample(["stretch", "rotate", "skew"], rng.randint(1, 3))
    for kind in kinds:
        if kind == "stretch":
            sx, sy = rng.uniform(0.3, 1.8), rng.uniform(0.3, 1.8)
            a, b, c, d = a * sx, b * sx, c * sy, d * sy
        elif kind == "rotate":
            angle = math.radians(rng.choice([90, 180, 270, rng.uniform(-180, 180)]))
            co, si = math.cos(angle), math.sin(angle)
            a, b, c, d = a * co - b * si, a * si + b * co, c * co - d * si, c * si + d * co
        else:
            t = rng.uniform(-0.8, 0.8)
            a, b, c, d = a, b, c + t * a, d + t * b
    centre = PAGE_SIZE / 2
    e = centre - (a * centre + c * centre)
    f = centre - (b * centre + d * centre)
    return [a, b, c, d, e, f], kinds


def colour_operators(rng, page, stroke):
    """Lines setting the fill (or stroke) colour in a random colour space."""
    # The peers convert CMYK, calibrated grey and RGB, and the All colourant differently (mutool
    # without ICC support): pages painting much in them are mostly not agreed, so they come rarely.
    choice = rng.choice(["g", "g", "rg", "rg", "rg", "device", "device", "CSicc", "CSidx", "CSidx", "CSsepk", "CSsepg",
                         "CSsepg", "CSdn", "CSdng", "CSlab"] + (["k", "CSgray", "CSrgb", "CSall", "CSdnk"] if rng.random() < 0.25 else []))
    page.features.add("colour " + choice)
    if choice in ("g", "rg", "k"):
        count = {"g": 1, "rg": 3, "k": 4}[choice]
        operator = choice.upper() if stroke else choice
        return ["%s %s" % (numbers(rng, [rng.random() for _ in range(count)], 2), operator)]
    if choice == "device":
        space = rng.choice(["DeviceGray", "DeviceRGB", "DeviceRGB"] + (["DeviceCMYK"] if rng.random() < 0.25 else []))
        count = DEVICE_SPACES[space]
        name = "/" + space
    else:
        space, count = choice, SPACE_COMPONENTS[choice]
        name = "/" + space
    # the space and its colour on one line, so that a shortened page never sets a colour of the
    # wrong component count
    set_space = "CS" if stroke else "cs"
    if choice == "CSidx":
        index = integer(rng, rng.randint(0, 7))
        set_colour = rng.choice(["SC", "SCN"]) if stroke else rng.choice(["sc", "scn"])
        return ["%s %s %s %s" % (name, set_space, index, set_colour)]
    if choice == "CSlab":
        values = [rng.uniform(20, 95), rng.uniform(-80, 80), rng.uniform(-80, 80)]
    else:
        values = [rng.random() for _ in range(count)]
    set_colour = rng.choice(["SC", "SCN"]) if stroke else rng.choice(["sc", "scn"])
    values = numbers(rng, values, 2)
    return ["%s %s %s %s" % (name, set_space, values, set_colour)]


SPACE_COMPONENTS = {"CSgray": 1, "CSrgb": 3, "CSlab": 3, "CSicc": 3, "CSidx": 1, "CSsepk": 1, "CSsepg": 1,
                    "CSall": 1, "CSdn": 2, "CSdng": 2, "CSdnk": 3}


def line_state(rng, page):
    lines = []
    width = rng.choice([0, 0.25, 0.5, 1, 1.5, 2.5, 4, 7, 12])
    lines.append("%s w" % number(rng, width))
    page.features.add("width %g" % width)
    if rng.random() < 0.6:
        cap = rng.randint(0, 2)
        lines.append("%s J" % integer(rng, cap))
        page.features.add("cap %d" % cap)
    if rng.random() < 0.6:
        join = rng.randint(0, 2)
        lines.append("%s j" % integer(rng, join))
        page.features.add("join %d" % join)
    if rng.random() < 0.3:
        lines.append("%s M" % number(rng, rng.choice([1, 1.5, 4, 10])))
    if rng.random() < 0.45:
        dash = rng.choice([[3], [6, 2], [1, 1], [0.5, 1.5], [8, 3, 1, 3], [0, 4], [2, 0.5]])
        phase = rng.choice([0, 1, 2.5])
        lines.append("[%s] %s d" % (numbers(rng, dash), number(rng, phase)))
        page.features.add("dash")
    return lines


def path_lines(rng, page, spread=1.0):
    lines = []
    for _ in range(rng.randint(1, 3)):
        if rng.random() < 0.3:
            x, y = point(rng, spread)
            w, h = rng.uniform(-90, 120), rng.uniform(-90, 120)
            lines.append("%s re" % numbers(rng, [x, y, w, h], 2))
            page.features.add("re")
            continue
        lines.append("%s m" % numbers(rng, point(rng, spread), 2))
        for _ in range(rng.randint(1, 5)):
            kind = rng.choice(["l", "l", "c", "v", "y"])
            count = {"l": 1, "c": 3, "v": 2, "y": 2}[kind]
            values = [v for _ in range(count) for v in point(rng, spread)]
            lines.append("%s %s" % (numbers(rng, values, 2), kind))
            page.features.add(kind)
        if rng.random() < 0.5:
            lines.append("h")
            page.features.add("h")
            if rng.random() < 0.3:  # drawing on from the closed subpath's start
                lines.append("%s l" % numbers(rng, point(rng, spread), 2))
    return lines


def path_chunk(rng, page):
    lines = ["q"]
    if rng.random() < 0.5:
        values, kinds = matrix(rng)
        lines.append("%s cm" % numbers(rng, values, 4))
        page.features.update("matrix " + k for k in kinds)
    if rng.random() < 0.25:
        lines += extgstate_lines(rng, page)
    paint = rng.choice(["S", "s", "f", "F", "f*", "B", "B*", "b", "b*"])
    page.features.add("paint " + paint)
    if paint != "f" and paint != "F" and paint != "f*":
        lines += line_state(rng, page)
        lines += colour_operators(rng, page, stroke=True)
    if paint not in ("S", "s"):
        lines += colour_operators(rng, page, stroke=False)
    lines += path_lines(rng, page)
    lines.append(paint)
    lines.append("Q")
    return lines


def clip_chunk(rng, page):
    """A clip, then what it clips: another chunk of paths, text or images."""
    rule = rng.choice(["W", "W*"])
    page.features.add("clip " + rule)
    lines = ["q"]
    if rng.random() < 0.4:
        values, kinds = matrix(rng)
        lines.append("%s cm" % numbers(rng, values, 4))
    lines += path_lines(rng, page, spread=0.5)
    lines.append(rule + " n")
    inner = rng.choice([path_chunk, path_chunk, text_chunk, image_chunk])(rng, page)
    return lines + inner + ["Q"]


def extgstate_lines(rng, page):
    entries = {}
    if rng.random() < 0.7:
        entries["ca"] = rng.choice([0.25, 0.5, 0.8])
    if rng.random() < 0.5:
        entries["CA"] = rng.choice([0.3, 0.6])
    if rng.random() < 0.3:
        entries["LW"] = rng.choice([0.5, 3, 6])
    if rng.random() < 0.2:
        entries["LC"] = rng.randint(0, 2)
    if rng.random() < 0.2:
        entries["D"] = [[4, 2], 0]
    if not entries:
        entries["ca"] = 0.5
    name = "GS%d" % len(page.states)
    page.states.append((name, entries))
    page.features.update("gs " + key for key in entries)
    return ["/%s gs" % name]


def pdf_string(rng, text):
    if rng.random() < 0.3:
        return "<%s>" % text.encode("latin-1").hex()
    return "(%s)" % text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def text_chunk(rng, page):
    font_name, kind, codes = rng.choice(page.fonts)
    page.features.add("font " + kind)
    size = rng.choice([8, 12, 18, 24, 36, 48])
    lines = ["q"]
    mode = rng.choice([0, 0, 0, 1, 2, 3, 4, 7])
    if mode in (1, 2, 5, 6):
        lines += line_state(rng, page)
        lines += colour_operators(rng, page, stroke=True)
    lines += colour_operators(rng, page, stroke=False)
    if rng.random() < 0.2:
        lines += extgstate_lines(rng, page)
    lines += ["BT", "/%s %s Tf" % (font_name, number(rng, size))]
    page.features.add("Tr %d" % mode)
    if mode:
        lines.append("%s Tr" % integer(rng, mode))
    for operator, low, high in (("Tc", -1, 3), ("Tw", 0, 6), ("Tz", 50, 150), ("TL", 10, 40), ("Ts", -4, 4)):
        if rng.random() < 0.25:
            lines.append("%s %s" % (number(rng, rng.uniform(low, high), 1), operator))
            page.features.add(operator)
    if rng.random() < 0.4:
        values, kinds = matrix(rng)
        values[4] += rng.uniform(-60, 20)
        values[5] += rng.uniform(-60, 40)
        lines.append("%s Tm" % numbers(rng, values, 3))
        page.features.add("Tm")
    else:
        lines.append("%s Td" % numbers(rng, [rng.uniform(0, 120), rng.uniform(20, 180)], 1))
    for _ in range(rng.randint(1, 3)):
        text = "".join(rng.choice(codes) for _ in range(rng.randint(1, 8)))
        how = rng.choice(["Tj", "TJ", "'", '"', "Td"])
        page.features.add("text " + how)
        if how == "Tj":
            lines.append("%s Tj" % pdf_string(rng, text))
        elif how == "TJ":
            parts = []
            for character in text:
                parts.append(pdf_string(rng, character))
                if rng.random() < 0.4:
                    parts.append(number(rng, rng.uniform(-400, 400), 0))
            lines.append("[%s] TJ" % " ".join(parts))
        elif how == "'":
            lines.append("%s '" % pdf_string(rng, text))
        elif how == '"':
            lines.append('%s %s "' % (numbers(rng, [rng.uniform(0, 4), rng.uniform(-1, 2)], 1), pdf_string(rng, text)))
        else:
            lines.append("%s %s" % (numbers(rng, [rng.uniform(-30, 30), rng.uniform(-30, 10)], 1),
                                    rng.choice(["Td", "TD"])))
            lines.append("%s Tj" % pdf_string(rng, text))
    lines.append("ET")
    if mode >= 4:  # the text clips what follows
        lines += colour_operators(rng, page, stroke=False)
        lines += ["0 0 %d %d re" % (PAGE_SIZE, PAGE_SIZE), "f"]
    lines.append("Q")
    return lines


# --- images -------------------------------------------------------------------------------------

def image_samples(rng, width, height, components, bits):
    """Smooth gradients (the peers smooth images, ours does not: steps of a few levels keep the
    three close), as integer samples."""
    top = (1 << bits) - 1
    y, x = np.mgrid[0:height, 0:width]
    planes = []
    for _ in range(components):
        fx, fy, base = rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0, 1)
        plane = base + fx * x / max(1, width - 1) + fy * y / max(1, height - 1)
        plane = np.abs(((plane % 2) + 2) % 2 - 1) if rng.random() < 0.3 else np.clip(plane, 0, 1)
        planes.append(np.rint(plane * top).astype(np.int64))
    return np.stack(planes, axis=2)


def shapes_bitmap(rng, width, height):
    """A one-bit picture (1 black) of a few rectangles and a disc."""
    picture = np.zeros((height, width), np.uint8)
    for _ in range(rng.randint(1, 3)):
        x0, y0 = rng.randrange(width), rng.randrange(height)
        picture[y0:y0 + rng.randint(4, height), x0:x0 + rng.randint(4, width)] = 1
    y, x = np.mgrid[0:height, 0:width]
    cx, cy, r = rng.uniform(0, width), rng.uniform(0, height), rng.uniform(4, width / 2)
    picture[(x - cx) ** 2 + (y - cy) ** 2 < r * r] ^= 1
    return picture


def pack(samples, bits):
    """Rows of samples (height, width, components) packed at bits per sample, each row whole bytes."""
    height, width, components = samples.shape
    if bits == 8:
        return samples.astype(np.uint8).tobytes()
    if bits == 16:
        return samples.astype(">u2").tobytes()
    out = bytearray()
    for row in samples.reshape(height, width * components):
        accumulator, count = 0, 0
        for value in row:
            accumulator = (accumulator << bits) | int(value)
            count += bits
            if count == 8:
                out.append(accumulator)
                accumulator, count = 0, 0
        if count:
            out.append(accumulator << (8 - count))
    return bytes(out)


def run_length_encode(data):
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128 and (i + 1 >= len(data) or data[i + 1] != data[i]):
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    return bytes(out + b"\x80")


def png_predicted(data, row_bytes, pixel_bytes, rng):
    out = bytearray()
    previous = bytes(row_bytes)
    for start in range(0, len(data), row_bytes):
        row = data[start:start + row_bytes]
        kind = rng.choice([0, 1, 2])
        out.append(kind)
        for i, value in enumerate(row):
            left = row[i - pixel_bytes] if i >= pixel_bytes else 0
            out.append((value - (left if kind == 1 else previous[i] if kind == 2 else 0)) & 0xFF)
        previous = row
    return bytes(out)


def tiff_predicted(samples):
    """8-bit samples, each the difference from its left neighbour's of the same component."""
    difference = samples.astype(np.int64).copy()
    difference[:, 1:, :] = samples[:, 1:, :] - samples[:, :-1, :]
    return (difference % 256).astype(np.uint8).tobytes()


class ImageSpec:
    """One image: its dictionary entries (full names), its data, and how it is placed."""

    def __init__(self, entries, data, filters, parameters):
        self.entries, self.data, self.filters, self.parameters = entries, data, filters, parameters


def make_image(rng, page, inline):
    filters = INLINE_FILTERS if inline else FILTERS
    kind = rng.choice(filters)
    width, height = rng.randint(3, 24), rng.randint(3, 24)
    one_bit = kind in ("CCF", "JBIG2")
    entries = {}
    picture = samples = None
    if one_bit or (kind not in ("DCT", "JPX") and rng.random() < 0.15):
        mask = rng.random() < 0.5
        width, height = rng.randint(8, 40), rng.randint(8, 40)
        picture = shapes_bitmap(rng, width, height)
        entries["BitsPerComponent"] = 1
        if mask:
            entries["ImageMask"] = True
        else:
            entries["ColorSpace"] = "DeviceGray"
        if rng.random() < 0.2:
            entries["Decode"] = [1, 0]
        raw = pack((1 - picture)[:, :, None], 1)  # a set bit is white: unpainted in a mask
        space_components, bits = 1, 1
    else:
        rare = rng.random() < 0.2  # spaces the peers convert differently, as for colours
        if kind == "DCT":
            space = rng.choice(["DeviceGray", "DeviceRGB"] + (["DeviceCMYK"] if rare else []))
        elif kind == "JPX":
            space = rng.choice(["DeviceGray", "DeviceRGB"])
        else:
            space = rng.choice(["DeviceGray", "DeviceRGB", "Indexed", "CSicc", "CSlab", "CSsepk", "CSsepg", "CSdn"] +
                               (["DeviceCMYK", "CSrgb"] if rare else []))
        components = {"DeviceGray": 1, "DeviceRGB": 3, "DeviceCMYK": 4, "Indexed": 1}.get(
            space, SPACE_COMPONENTS.get(space))
        if kind in ("DCT", "JPX"):
            bits = 8
        elif space == "Indexed":
            bits = rng.choice([2, 4, 8])
        else:
            bits = rng.choice([8, 8, 8, 4, 2, 1] + ([16] if kind == "none" and not inline else []))
        samples = image_samples(rng, width, height, components, bits)
        if space == "Indexed":
            samples = samples % 8
        entries["BitsPerComponent"] = bits
        entries["ColorSpace"] = space
        if space not in ("Indexed",) and rng.random() < 0.1:
            entries["Decode"] = [v for _ in range(components) for v in (1, 0)]
        raw = pack(samples, bits)
        space_components = components
    entries["Width"], entries["Height"] = width, height
    data, filter_names, parameters = encode(rng, kind, raw, entries, width, height, space_components, bits,
                                            picture, samples)
    page.features.add("image " + kind + (" inline" if inline else ""))
    page.features.add("image " + ("mask" if entries.get("ImageMask") else str(entries.get("ColorSpace"))))
    return ImageSpec(entries, data, filter_names, parameters)


def encode(rng, kind, raw, entries, width, height, components, bits, picture, samples):
    if kind == "none":
        return raw, [], None
    if kind == "AHx":
        return raw.hex().encode() + b">", ["ASCIIHexDecode"], None
    if kind == "A85":
        return base64.a85encode(raw) + b"~>", ["ASCII85Decode"], None
    if kind == "LZW":
        return lzw_encode(raw), ["LZWDecode"], None
    if kind == "Fl":
        return zlib.compress(raw), ["FlateDecode"], None
    if kind == "AHxFl":
        return zlib.compress(raw).hex().encode() + b">", ["ASCIIHexDecode", "FlateDecode"], None
    if kind == "RL":
        return run_length_encode(raw), ["RunLengthDecode"], None
    if kind in ("FlPNG", "FlTIFF"):
        parameters = {"Columns": width, "Colors": components, "BitsPerComponent": bits}
        if kind == "FlTIFF" and bits == 8:
            parameters["Predictor"] = 2
            return zlib.compress(tiff_predicted(samples)), ["FlateDecode"], parameters
        parameters["Predictor"] = rng.choice([10, 11, 12, 15])
        row_bytes = (width * components * bits + 7) // 8
        return zlib.compress(png_predicted(raw, row_bytes, max(1, components * bits // 8), rng)), \
            ["FlateDecode"], parameters
    if kind == "CCF":
        return jbig2.mmr_encode(picture), ["CCITTFaxDecode"], {"K": -1, "Columns": width, "Rows": height}
    if kind == "JBIG2":
        segments = [jbig2.Segment(0, 48, jbig2.page_info(width, height)),
                    jbig2.Segment(1, 38, jbig2.generic_region_data(picture)), jbig2.Segment(2, 49, b"")]
        return jbig2.embedded_stream(segments), ["JBIG2Decode"], None
    mode = {1: "L", 3: "RGB", 4: "CMYK"}[components]
    picture = Image.fromarray(samples.astype(np.uint8)[:, :, 0] if components == 1 else samples.astype(np.uint8),
                              mode)
    out = io.BytesIO()
    if kind == "DCT":
        picture.save(out, "JPEG", quality=92)
        return out.getvalue(), ["DCTDecode"], None
    picture.save(out, "JPEG2000")
    entries.pop("BitsPerComponent", None) if rng.random() < 0.5 else None
    return out.getvalue(), ["JPXDecode"], None


INLINE_KEYS = {"BitsPerComponent": "BPC", "ColorSpace": "CS", "Decode": "D", "DecodeParms": "DP", "Filter": "F",
               "Height": "H", "ImageMask": "IM", "Width": "W"}
INLINE_VALUES = {"DeviceGray": "G", "DeviceRGB": "RGB", "DeviceCMYK": "CMYK", "ASCIIHexDecode": "AHx",
                 "ASCII85Decode": "A85", "LZWDecode": "LZW", "FlateDecode": "Fl", "RunLengthDecode": "RL",
                 "DCTDecode": "DCT", "CCITTFaxDecode": "CCF"}
INDEXED_LOOKUP = bytes([0, 0, 0, 230, 40, 40, 40, 160, 60, 40, 60, 220, 250, 200, 30, 255, 255, 255, 120, 120, 120,
                        200, 90, 220])
INDEXED_INLINE = "[/I /RGB 7 <%s>]" % INDEXED_LOOKUP.hex()


def inline_value(rng, value, abbreviate):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return integer(rng, value)
    if isinstance(value, float):
        return number(rng, value)
    if isinstance(value, list):
        return "[%s]" % " ".join(inline_value(rng, v, abbreviate) for v in value)
    if isinstance(value, dict):
        return "<< %s >>" % " ".join("/%s %s" % (k, inline_value(rng, v, abbreviate)) for k, v in value.items())
    return "/" + (INLINE_VALUES.get(value, value) if abbreviate else value)


def inline_image_lines(rng, image):
    abbreviate = rng.random() < 0.8
    entries = dict(image.entries)
    if entries.get("ColorSpace") == "Indexed":
        entries["ColorSpace"] = None  # the array, written below
    fields = []
    for key, value in entries.items():
        name = INLINE_KEYS[key] if abbreviate else key
        fields.append("/%s %s" % (name, INDEXED_INLINE if value is None else inline_value(rng, value, abbreviate)))
    if image.filters:
        name = "F" if abbreviate else "Filter"
        value = image.filters[0] if len(image.filters) == 1 else image.filters
        fields.append("/%s %s" % (name, inline_value(rng, value, abbreviate)))
    if image.parameters:
        fields.append("/%s %s" % ("DP" if abbreviate else "DecodeParms", inline_value(rng, image.parameters, False)))
    head = "BI " + " ".join(fields) + " ID "
    return [head.encode() + image.data + b"\nEI"]


def image_chunk(rng, page):
    inline = rng.random() < 0.4
    image = make_image(rng, page, inline)
    if image.entries.get("ColorSpace") == "Indexed" and (not inline or rng.random() < 0.5):
        image.entries["ColorSpace"] = "CSidx"
    lines = ["q"]
    if image.entries.get("ImageMask"):
        lines += colour_operators(rng, page, stroke=False)
    if rng.random() < 0.25:
        lines += extgstate_lines(rng, page)
    w, h = rng.uniform(30, 150), rng.uniform(30, 150)
    x, y = rng.uniform(-10, PAGE_SIZE - w + 10), rng.uniform(-10, PAGE_SIZE - h + 10)
    if rng.random() < 0.4:
        values, kinds = matrix(rng)
        lines.append("%s cm" % numbers(rng, values, 4))
    if rng.random() < 0.15:  # drawn upside down
        lines.append("%s cm" % numbers(rng, [w, 0, 0, -h, x, y + h], 2))
    else:
        lines.append("%s cm" % numbers(rng, [w, 0, 0, h, x, y], 2))
    if inline:
        lines += inline_image_lines(rng, image)
    else:
        name = "Im%d" % len(page.images)
        page.images.append((name, image))
        lines.append("/%s Do" % name)
    lines.append("Q")
    return lines


def form_chunk(rng, page):
    inner = rng.choice([path_chunk, path_chunk, text_chunk])(rng, page)
    name = "Fm%d" % len(page.forms)
    values, _ = matrix(rng)
    page.forms.append((name, inner, values if rng.random() < 0.5 else None))
    page.features.add("form")
    return ["q", "/%s Do" % name, "Q"]


def generate(seed):
    """The page of a seed: chunks and the resources they name."""
    page = Page(seed)
    rng = page.rng
    font_count = rng.randint(1, 3)
    kinds = [rng.choice(["standard", "standard", "type1", "cff", "offcurve", "composite"]) for _ in range(font_count)]
    for index, kind in enumerate(kinds):
        if kind == "standard":
            base = rng.choice(STANDARD_FONTS)
            codes = "abcdefgxyzABCQRW0123&!?" if base not in ("Symbol", "ZapfDingbats") else "abcdefgABCQ123"
            page.fonts.append(("F%d" % index, "standard " + base, codes))
        else:
            page.fonts.append(("F%d" % index, kind, EMBEDDED_CODES[kind]))
    makers = [path_chunk] * 5 + [clip_chunk] * 2 + [text_chunk] * 3 + [image_chunk] * 3 + [form_chunk]
    for _ in range(rng.randint(2, 7)):
        page.chunks.append(rng.choice(makers)(rng, page))
    return page


# --- writing ------------------------------------------------------------------------------------

def write_page(page, path, font_paths, keep=None):
    """Writes the page, with the chunks in keep in place of the page's own when given (the
    resources stay those of the whole page)."""
    pdf = pikepdf.new()
    spaces = colour_spaces(pdf)
    fonts = Dictionary()
    for name, kind, codes in page.fonts:
        if kind.startswith("standard "):
            fonts[Name("/" + name)] = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + kind[9:]))
        else:
            fonts[Name("/" + name)] = embedded_font(pdf, kind, font_paths)
    xobjects = Dictionary()
    for name, image in page.images:
        xobjects[Name("/" + name)] = image_stream(pdf, image, spaces)
    for name, lines, form_matrix in page.forms:
        form = pdf.make_stream(content_bytes([lines]), Type=Name.XObject, Subtype=Name.Form,
                               BBox=[-20, -20, PAGE_SIZE + 20, PAGE_SIZE + 20])
        if form_matrix is not None:
            form.Matrix = [round(v, 4) for v in form_matrix]
        xobjects[Name("/" + name)] = form
    states = Dictionary()
    for name, entries in page.states:
        states[Name("/" + name)] = Dictionary(Type=Name.ExtGState, **entries)
    resources = Dictionary(Font=fonts, XObject=xobjects, ExtGState=states,
                           ColorSpace=Dictionary({"/" + k: v for k, (v, _) in spaces.items()}))
    for _, form in xobjects.items():
        if form.get("/Subtype") == Name.Form:
            form.Resources = resources
    chunks = page.chunks if keep is None else keep
    content = pdf.make_stream(content_bytes(chunks))
    pdf.pages.append(pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, PAGE_SIZE, PAGE_SIZE],
                                             Contents=content, Resources=resources)))
    pdf.save(path, static_id=True)


def image_stream(pdf, image, spaces):
    """An image XObject; its colour space is written out where the content names a resource."""
    entries = {}
    for key, value in image.entries.items():
        if key == "ColorSpace" and value in spaces:
            entries[key] = spaces[value][0]
        else:
            entries[key] = Name("/" + value) if isinstance(value, str) else value
    if image.filters:
        entries["Filter"] = [Name("/" + f) for f in image.filters] if len(image.filters) > 1 else \
            Name("/" + image.filters[0])
    if image.parameters:
        entries["DecodeParms"] = Dictionary(**image.parameters)
    return pdf.make_stream(image.data, Type=Name.XObject, Subtype=Name.Image, **entries)


def content_bytes(chunks):
    return b"\n".join(line if isinstance(line, bytes) else line.encode("latin-1")
                      for chunk in chunks for line in chunk) + b"\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    fonts = fixture_fonts(os.path.join(folder, "fonts"))
    for seed in sys.argv[2:]:
        page = generate(int(seed))
        write_page(page, os.path.join(folder, "seed-%s.pdf" % seed), fonts)


if __name__ == "__main__":
    main()
