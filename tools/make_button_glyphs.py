#!/usr/bin/python3
"""Draws the default glyphs of the buttons embedded in combo edits, one RGBA PNG of 48 x 16 per
glyph with three 16 x 16 frames side by side (normal, hot, pressed):

- SF.png: file, a page with a folded corner; hot and pressed add a magnifier;
- SR.png: folder; hot and pressed add an arrow;
- SD.png: date, a calendar sheet;
- SE.png: ellipsis, three dots in a box;
- SC.png: calculator.

    make_button_glyphs.py OUTPUT_FOLDER

Everything is drawn here from shapes at four times the size and reduced with a box filter, so
the edges are smooth; the output is the same on every run.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageEnhance

SCALE = 4
FRAME = 16

INK = (64, 64, 72, 255)
PAPER = (252, 252, 248, 255)
FOLDER = (232, 184, 72, 255)
FOLDER_DARK = (176, 128, 32, 255)
BLUE = (40, 96, 200, 255)
RED = (200, 48, 40, 255)
GREEN = (40, 150, 70, 255)


def box(draw, x0, y0, x1, y1, **style):
    s = SCALE
    draw.rectangle([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], **style)


def polygon(draw, points, **style):
    draw.polygon([(x * SCALE, y * SCALE) for x, y in points], **style)


def line(draw, points, colour, width):
    draw.line([(x * SCALE, y * SCALE) for x, y in points], fill=colour, width=int(width * SCALE))


def page(draw):
    polygon(draw, [(2.5, 1.5), (9.5, 1.5), (13.5, 5.5), (13.5, 14.5), (2.5, 14.5)], fill=PAPER, outline=INK,
            width=SCALE)
    polygon(draw, [(9.5, 1.5), (9.5, 5.5), (13.5, 5.5)], fill=(210, 210, 204, 255), outline=INK, width=SCALE)
    for y in (7.5, 9.5, 11.5):
        line(draw, [(4.5, y), (11, y)], (150, 150, 160, 255), 0.75)


def magnifier(draw):
    s = SCALE
    draw.ellipse([7 * s, 7 * s, 13 * s, 13 * s], fill=(200, 224, 255, 255), outline=BLUE, width=int(1.5 * s))
    line(draw, [(12.3, 12.3), (15.3, 15.3)], BLUE, 2)


def folder(draw):
    polygon(draw, [(1.5, 3.5), (6, 3.5), (7.5, 5), (14.5, 5), (14.5, 13.5), (1.5, 13.5)], fill=FOLDER_DARK)
    polygon(draw, [(1.5, 6.5), (14.5, 6.5), (14.5, 13.5), (1.5, 13.5)], fill=FOLDER, outline=FOLDER_DARK,
            width=SCALE)


def arrow(draw):
    polygon(draw, [(7, 8.5), (11, 8.5), (11, 6.5), (15, 10), (11, 13.5), (11, 11.5), (7, 11.5)], fill=GREEN,
            outline=(20, 90, 40, 255), width=SCALE // 2)


def calendar(draw):
    box(draw, 2, 2, 14, 15, fill=PAPER, outline=INK, width=SCALE)
    box(draw, 2, 2, 14, 5, fill=RED)
    for x in (4.5, 11.5):
        line(draw, [(x, 1), (x, 3.5)], INK, 1.25)
    for row in range(3):
        for col in range(3):
            x, y = 4 + col * 3, 7 + row * 2.5
            box(draw, x, y, x + 2, y + 1.5, fill=(110, 110, 120, 255))


def ellipsis(draw):
    box(draw, 1, 4, 15, 12, fill=PAPER, outline=INK, width=SCALE)
    s = SCALE
    for x in (3.5, 7, 10.5):
        draw.ellipse([x * s, 7 * s, (x + 2) * s, 9 * s], fill=INK)


def calculator(draw):
    box(draw, 3, 1, 13, 15, fill=(200, 204, 212, 255), outline=INK, width=SCALE)
    box(draw, 4.5, 2.5, 11.5, 5.5, fill=(200, 236, 200, 255), outline=(90, 110, 90, 255), width=SCALE // 2)
    for row in range(3):
        for col in range(3):
            x, y = 4.5 + col * 2.5, 7 + row * 2.5
            box(draw, x, y, x + 1.75, y + 1.75, fill=INK if (row, col) != (2, 2) else RED)


def frame(drawings):
    big = Image.new("RGBA", (FRAME * SCALE, FRAME * SCALE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    for drawing in drawings:
        drawing(draw)
    return big.resize((FRAME, FRAME), Image.BOX)


def lighter(image, factor):
    rgb = ImageEnhance.Brightness(image.convert("RGB")).enhance(factor)
    result = rgb.convert("RGBA")
    result.putalpha(image.getchannel("A"))
    return result


def strip(normal, hot):
    """Normal, hot (a little brighter) and pressed (a little darker) side by side."""
    image = Image.new("RGBA", (3 * FRAME, FRAME), (0, 0, 0, 0))
    image.paste(normal, (0, 0))
    image.paste(lighter(hot, 1.12), (FRAME, 0))
    image.paste(lighter(hot, 0.85), (2 * FRAME, 0))
    return image


GLYPHS = (
    ("SF", [page], [page, magnifier]),
    ("SR", [folder], [folder, arrow]),
    ("SD", [calendar], [calendar]),
    ("SE", [ellipsis], [ellipsis]),
    ("SC", [calculator], [calculator]),
)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, normal, hot in GLYPHS:
        strip(frame(normal), frame(hot)).save(os.path.join(out, name + ".png"), optimize=False)


if __name__ == "__main__":
    main()
