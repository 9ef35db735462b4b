#!/usr/bin/python3
"""Draws the default glyphs of the combo edits' buttons: five RGBA PNG strips of 48 x 16, each
three 16 x 16 frames (normal, hot, pressed):

- SF.png: a file (a page with a folded corner), a magnifier over it when hot and pressed;
- SR.png: a folder, an arrow into it when hot and pressed;
- SD.png: a date (a calendar sheet with rings and a grid of days);
- SE.png: an ellipsis (three dots in a box);
- SC.png: a calculator (a body, a display and keys).

    make_combo_button_glyphs.py OUTPUT_FOLDER

Hot frames are lighter, pressed frames shifted one pixel down and right. Everything is drawn
here, supersampled and reduced with a box filter; the output is the same on every run.
"""

import os
import sys

from PIL import Image, ImageDraw

S = 8  # supersampling
FRAME = 16

INK = (52, 60, 72, 255)
PAGE = (250, 251, 253, 255)
FOLDER = (232, 184, 72, 255)
FOLDER_DARK = (176, 128, 32, 255)
ACCENT = (56, 112, 176, 255)
RED = (196, 56, 48, 255)
KEYS = (120, 130, 144, 255)
SCREEN = (196, 224, 200, 255)


def r(x0, y0, x1, y1, dx, dy):
    """A rectangle in frame pixels, scaled, moved by the frame's shift."""
    return [(x0 + dx) * S, (y0 + dy) * S, (x1 + dx) * S - 1, (y1 + dy) * S - 1]


def page(d, dx, dy, hot):
    d.polygon([((3 + dx) * S, (1 + dy) * S), ((10 + dx) * S, (1 + dy) * S), ((13 + dx) * S, (4 + dy) * S),
               ((13 + dx) * S, (15 + dy) * S), ((3 + dx) * S, (15 + dy) * S)], fill=PAGE, outline=INK, width=S)
    d.line([((10 + dx) * S, (1 + dy) * S), ((10 + dx) * S, (4 + dy) * S), ((13 + dx) * S, (4 + dy) * S)],
           fill=INK, width=S)
    for line in range(3):
        d.rectangle(r(5, 7 + 2 * line, 11, 8 + 2 * line, dx, dy), fill=KEYS)
    if hot:
        d.ellipse(r(6, 6, 13, 13, dx, dy), fill=(220, 236, 250, 255), outline=ACCENT, width=S + S // 2)
        d.line([((12 + dx) * S, (12 + dy) * S), ((15 + dx) * S, (15 + dy) * S)], fill=ACCENT, width=2 * S)


def folder(d, dx, dy, hot):
    d.rectangle(r(1, 3, 7, 6, dx, dy), fill=FOLDER_DARK)
    d.rectangle(r(1, 5, 15, 14, dx, dy), fill=FOLDER, outline=FOLDER_DARK, width=S)
    if hot:
        d.polygon([((6 + dx) * S, (7 + dy) * S), ((11 + dx) * S, (9.5 + dy) * S), ((6 + dx) * S, (12 + dy) * S)],
                  fill=ACCENT)


def calendar(d, dx, dy, hot):
    d.rectangle(r(2, 3, 14, 15, dx, dy), fill=PAGE, outline=INK, width=S)
    d.rectangle(r(2, 3, 14, 6, dx, dy), fill=RED)
    for x in (5, 10):
        d.rectangle(r(x, 1, x + 1, 5, dx, dy), fill=INK)
    for row in range(3):
        for col in range(3):
            colour = ACCENT if hot and row == 1 and col == 1 else KEYS
            d.rectangle(r(4 + 3 * col, 7 + 2.5 * row, 6 + 3 * col, 8.5 + 2.5 * row, dx, dy), fill=colour)


def ellipsis(d, dx, dy, hot):
    d.rectangle(r(1, 4, 15, 12, dx, dy), fill=PAGE, outline=INK, width=S)
    for x in (3, 7, 11):
        d.rectangle(r(x, 7, x + 2, 9, dx, dy), fill=ACCENT if hot else INK)


def calculator(d, dx, dy, hot):
    d.rectangle(r(3, 1, 13, 15, dx, dy), fill=(228, 230, 234, 255), outline=INK, width=S)
    d.rectangle(r(5, 3, 11, 6, dx, dy), fill=SCREEN)
    for row in range(3):
        for col in range(3):
            colour = ACCENT if hot and row == 2 and col == 2 else KEYS
            d.rectangle(r(5 + 2.2 * col, 8 + 2.2 * row, 6.4 + 2.2 * col, 9.4 + 2.2 * row, dx, dy), fill=colour)


def strip(draw):
    big = Image.new("RGBA", (3 * FRAME * S, FRAME * S), (0, 0, 0, 0))
    for index, (hot, shift) in enumerate(((False, 0), (True, 0), (True, 1))):
        layer = Image.new("RGBA", (FRAME * S, FRAME * S), (0, 0, 0, 0))
        # The pressed frame moves one pixel down and right; its content is drawn one pixel smaller.
        draw(ImageDraw.Draw(layer), 0, 0, hot)
        if shift:
            moved = Image.new("RGBA", layer.size, (0, 0, 0, 0))
            moved.paste(layer.crop((0, 0, (FRAME - 1) * S, (FRAME - 1) * S)), (S, S))
            layer = moved
        if hot and not shift:
            light = Image.new("RGBA", layer.size, (255, 255, 255, 0))
            alpha = layer.getchannel("A")
            layer = Image.composite(Image.blend(layer, Image.new("RGBA", layer.size, (255, 255, 255, 255)), 0.18),
                                    light, alpha)
            layer.putalpha(alpha)
        big.paste(layer, (index * FRAME * S, 0))
    return big.resize((3 * FRAME, FRAME), Image.BOX)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_combo_button_glyphs.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, drawing in (("SF", page), ("SR", folder), ("SD", calendar), ("SE", ellipsis), ("SC", calculator)):
        strip(drawing).save(os.path.join(out, name + ".png"), optimize=False)


if __name__ == "__main__":
    main()
