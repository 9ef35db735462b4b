#!/usr/bin/python3
"""Draws Parchdesk's pictures, one RGBA PNG each, transparent around the drawing:

- PDSTATUS0.png .. PDSTATUS7.png, 22 x 12: the status pictures of the document list, in pairs
  (the even one plain, the odd one with a small key at its right): hourglass, gear, green tick,
  red cross;
- PDSTART0.png, PDSTART1.png, 20 x 20: the pictures of the Start button, a green play triangle
  and a red stop square;
- PDRIBBON0.png .. PDRIBBON5.png, 24 x 24: the pictures of the Operations tab's buttons: a page
  with a green plus (Add PDF), a folder with a green plus (Add Folder), a page with a red minus
  (Remove), a page with a red cross (Clear), a blue question mark (Help) and a blue "i" (About).

    make_parchdesk_pictures.py OUTPUT_FOLDER

Everything is drawn from shapes at four times the size and reduced with a box filter, so the
edges are smooth; the output is the same on every run.
"""

import os
import sys

from PIL import Image, ImageDraw

SCALE = 4

AMBER = (224, 160, 48, 255)
AMBER_INK = (112, 80, 32, 255)
STEEL = (144, 144, 144, 255)
STEEL_INK = (80, 80, 80, 255)
WHITE = (255, 255, 255, 255)
GREEN_TICK = (0, 160, 0, 255)
RED_CROSS = (208, 0, 0, 255)
KEY = (240, 192, 0, 255)
KEY_INK = (128, 96, 0, 255)
PLAY = (48, 176, 48, 255)
PLAY_INK = (16, 96, 16, 255)
STOP = (208, 32, 32, 255)
STOP_INK = (112, 16, 16, 255)


def scaled(points):
    return [(x * SCALE, y * SCALE) for x, y in points]


def box(x0, y0, x1, y1):
    return [x0 * SCALE, y0 * SCALE, x1 * SCALE - 1, y1 * SCALE - 1]


def hourglass(draw):
    width = SCALE
    draw.polygon(scaled([(2, 1), (10, 1), (6, 6)]), fill=AMBER, outline=AMBER_INK, width=width)
    draw.polygon(scaled([(6, 6), (10, 11), (2, 11)]), fill=AMBER, outline=AMBER_INK, width=width)


def gear(draw):
    # Eight teeth round a wheel with a hole.
    centre = 6.5 * SCALE
    for dx, dy in [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]:
        reach = 5.5 if dx == 0 or dy == 0 else 4.2
        x, y = centre + dx * reach * SCALE, centre + dy * reach * SCALE
        draw.ellipse([x - 1.2 * SCALE, y - 1.2 * SCALE, x + 1.2 * SCALE, y + 1.2 * SCALE], fill=STEEL_INK)
    draw.ellipse(box(2, 2, 11, 11), fill=STEEL, outline=STEEL_INK, width=SCALE)
    draw.ellipse(box(4.5, 4.5, 8.5, 8.5), fill=WHITE, outline=STEEL_INK, width=SCALE // 2)


def tick(draw):
    draw.line(scaled([(1.5, 6.5), (4.5, 10), (11, 2)]), fill=GREEN_TICK, width=2 * SCALE, joint="curve")


def cross(draw):
    draw.line(scaled([(2.5, 2.5), (10, 10)]), fill=RED_CROSS, width=2 * SCALE)
    draw.line(scaled([(10, 2.5), (2.5, 10)]), fill=RED_CROSS, width=2 * SCALE)


def key(draw):
    draw.ellipse(box(13, 3, 18, 8), fill=KEY, outline=KEY_INK, width=SCALE)
    draw.line(scaled([(17.5, 5.5), (21.5, 5.5)]), fill=KEY_INK, width=SCALE)
    draw.line(scaled([(20, 5.5), (20, 8.5)]), fill=KEY_INK, width=SCALE)


def play(draw):
    draw.polygon(scaled([(5, 3), (17, 10), (5, 17)]), fill=PLAY, outline=PLAY_INK, width=SCALE)


def stop(draw):
    draw.rectangle(box(4, 4, 16, 16), fill=STOP, outline=STOP_INK, width=SCALE)


PAGE = (250, 250, 250, 255)
PAGE_INK = (64, 80, 112, 255)
PAGE_LINES = (168, 176, 192, 255)
FOLDER = (240, 192, 80, 255)
FOLDER_INK = (144, 104, 32, 255)
SIGN = (48, 112, 200, 255)
SIGN_INK = (24, 64, 128, 255)


def page(draw):
    draw.polygon(scaled([(3, 1), (13, 1), (18, 6), (18, 22), (3, 22)]), fill=PAGE, outline=PAGE_INK, width=SCALE)
    draw.line(scaled([(13, 1), (13, 6), (18, 6)]), fill=PAGE_INK, width=SCALE)
    for y in (9, 12, 15):
        draw.line(scaled([(6, y), (14, y)]), fill=PAGE_LINES, width=SCALE)


def closed_folder(draw):
    draw.polygon(scaled([(1, 5), (8, 5), (10, 7), (20, 7), (20, 20), (1, 20)]), fill=FOLDER, outline=FOLDER_INK,
                 width=SCALE)
    draw.line(scaled([(1, 10), (20, 10)]), fill=FOLDER_INK, width=SCALE)


def badge(draw, fill, ink):
    draw.ellipse(box(12, 12, 24, 24), fill=fill, outline=ink, width=SCALE)


def plus(draw):
    badge(draw, PLAY, PLAY_INK)
    draw.line(scaled([(18, 14.5), (18, 21.5)]), fill=WHITE, width=2 * SCALE)
    draw.line(scaled([(14.5, 18), (21.5, 18)]), fill=WHITE, width=2 * SCALE)


def minus(draw):
    badge(draw, STOP, STOP_INK)
    draw.line(scaled([(14.5, 18), (21.5, 18)]), fill=WHITE, width=2 * SCALE)


def big_cross(draw):
    badge(draw, STOP, STOP_INK)
    draw.line(scaled([(15.5, 15.5), (20.5, 20.5)]), fill=WHITE, width=2 * SCALE)
    draw.line(scaled([(20.5, 15.5), (15.5, 20.5)]), fill=WHITE, width=2 * SCALE)


def round_sign(draw):
    draw.ellipse(box(1, 1, 23, 23), fill=SIGN, outline=SIGN_INK, width=SCALE)


def question(draw):
    round_sign(draw)
    draw.arc(box(7, 5, 17, 14), start=180, end=60, fill=WHITE, width=2 * SCALE)
    draw.line(scaled([(14.5, 12.5), (12, 14.5), (12, 16)]), fill=WHITE, width=2 * SCALE, joint="curve")
    draw.ellipse(box(10.5, 17.5, 13.5, 20.5), fill=WHITE)


def info(draw):
    round_sign(draw)
    draw.ellipse(box(10.5, 4.5, 13.5, 7.5), fill=WHITE)
    draw.line(scaled([(12, 10), (12, 19)]), fill=WHITE, width=3 * SCALE)


def picture(width, height, painters):
    big = Image.new("RGBA", (width * SCALE, height * SCALE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    for paint in painters:
        paint(draw)
    return big.resize((width, height), Image.BOX)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_parchdesk_pictures.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    index = 0
    for symbol in (hourglass, gear, tick, cross):
        for with_key in (False, True):
            painters = [symbol, key] if with_key else [symbol]
            picture(22, 12, painters).save(os.path.join(folder, "PDSTATUS%d.png" % index), optimize=True)
            index += 1
    for index, symbol in enumerate((play, stop)):
        picture(20, 20, [symbol]).save(os.path.join(folder, "PDSTART%d.png" % index), optimize=True)
    ribbon = ([page, plus], [closed_folder, plus], [page, minus], [page, big_cross], [question], [info])
    for index, painters in enumerate(ribbon):
        picture(24, 24, painters).save(os.path.join(folder, "PDRIBBON%d.png" % index), optimize=True)


if __name__ == "__main__":
    main()
