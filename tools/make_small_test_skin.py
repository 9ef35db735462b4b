#!/usr/bin/python3
"""Writes a small folder skin for the skinned-control tests, and the faces it must give, drawn
with Pillow.

Usage: make_small_test_skin.py OUT_DIR
(the tests read OUT_DIR = tests/skin/controls/small_skin)

The skin "Pebble" (OUT_DIR/Pebble: Options.dat and a 24-bit Master.bmp, as the internal skin is
kept) has three sections:
- "BUTTON": a borders mask of three state frames, fading in FADINGITERATIONS 5 frames;
- "SPEEDBUTTON": nothing but PARENTCLASS=BUTTON, so colours and mask come from "BUTTON";
- "BUTTON_HUGE": the button's colours with a mask of its own whose corners hold magenta pixels,
  which the control cuts out of its window region.
Beside the skin it writes the faces (nine-part rule of make_skinned_control_refs.py) of a
FACE_SIZE button: pebble_button_<state>.png (states 0, 1, 2), the hover fade's frames
pebble_button_fade_<A>.png (A = 204, 153, 102, 51, 0) and pebble_huge_<state>.png, and the
huge button's corner holes as pebble_huge_holes.txt (one "x y" a line, for the window of
FACE_SIZE).
"""

import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_skinned_control_refs as refs  # noqa: E402

SKIN_NAME = "Pebble"
FACE_SIZE = (60, 24)
FRAME = 12      # each state frame is FRAME x FRAME, its transparency band below it
BORDER = 3
FRAMES = 3
MAGENTA = (255, 0, 255)
# Per state: the outer line and the inner bevel of the frame.
STATE_COLOURS = [((70, 90, 120), (200, 210, 225)), ((40, 110, 170), (170, 210, 240)),
                 ((30, 60, 100), (120, 150, 190))]
BUTTON_TOP = 0
HUGE_TOP = 2 * FRAME
# Corner pixels of the huge button's mask that are magenta, per corner from its outer pixel.
HOLE_OFFSETS = [(0, 0), (1, 0), (0, 1)]


def tcolor(rgb):
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16)


def draw_frames(master, top, holes):
    for state, (outer, inner) in enumerate(STATE_COLOURS):
        left = state * FRAME
        for y in range(FRAME):
            for x in range(FRAME):
                edge = min(x, y, FRAME - 1 - x, FRAME - 1 - y)
                colour = outer if edge == 0 else inner if edge < BORDER else (250, 250, 250)
                master.putpixel((left + x, top + y), colour)
                # The band: a half-transparent second ring, the rest opaque.
                band = 128 if edge == 1 else 0
                master.putpixel((left + x, top + FRAME + y), (band, band, band))
        if holes:
            for dx, dy in HOLE_OFFSETS:
                for cx, cy in ((dx, dy), (FRAME - 1 - dx, dy), (dx, FRAME - 1 - dy), (FRAME - 1 - dx, FRAME - 1 - dy)):
                    master.putpixel((left + cx, top + cy), MAGENTA)


def mask_value(top):
    """Rectangle and border widths as four digits each, then frames, bands, draw flags and the
    common border width, as the internal skin writes them."""
    box = [0, top, FRAMES * FRAME, top + 2 * FRAME, BORDER, BORDER, BORDER, BORDER]
    return "".join("^%04d" % v for v in box) + "".join("^%d" % v for v in (FRAMES, 1, 1, 0))


def options_text():
    colour, hot = tcolor((236, 240, 245)), tcolor((214, 232, 250))
    lines = ["[GLOBALINFO]", "MASTERBITMAP=Master.bmp", "VERSION=7.50", "AUTHOR=Parchwise",
             "[BUTTON]", "STATES=3", "COLOR=%d" % colour, "HOTCOLOR=%d" % hot, "FONTCOLOR=0", "HOTFONTCOLOR=0",
             "BORDERSMASK=" + mask_value(BUTTON_TOP), "FADINGENABLED=1", "FADINGITERATIONS=5",
             "[SPEEDBUTTON]", "PARENTCLASS=BUTTON",
             "[BUTTON_HUGE]", "PARENTCLASS=BUTTON", "STATES=3", "COLOR=%d" % colour, "HOTCOLOR=%d" % hot,
             "FONTCOLOR=0", "HOTFONTCOLOR=0", "BORDERSMASK=" + mask_value(HUGE_TOP)]
    return "\r\n".join(lines) + "\r\n"


def huge_holes():
    """The window pixels the huge button's region leaves out: its mask's magenta corners."""
    width, height = FACE_SIZE
    holes = set()
    for dx, dy in HOLE_OFFSETS:
        for x, y in ((dx, dy), (width - 1 - dx, dy), (dx, height - 1 - dy), (width - 1 - dx, height - 1 - dy)):
            holes.add((x, y))
    return sorted(holes, key=lambda p: (p[1], p[0]))


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    out_dir = argv[1]
    skin_dir = os.path.join(out_dir, SKIN_NAME)
    os.makedirs(skin_dir, exist_ok=True)
    master = Image.new("RGB", (FRAMES * FRAME, 4 * FRAME), (0, 0, 0))
    draw_frames(master, BUTTON_TOP, False)
    draw_frames(master, HUGE_TOP, True)
    master.save(os.path.join(skin_dir, "Master.bmp"), "BMP")
    text = options_text()
    with open(os.path.join(skin_dir, "Options.dat"), "w", newline="") as options:
        options.write(text)

    faces = {}
    for state in range(FRAMES):
        faces[state] = refs.inherited_face(text, master, "BUTTON", state, *FACE_SIZE)
        faces[state].save(os.path.join(out_dir, "pebble_button_%d.png" % state))
        refs.inherited_face(text, master, "BUTTON_HUGE", state, *FACE_SIZE).save(
            os.path.join(out_dir, "pebble_huge_%d.png" % state))
    for alpha in refs.fade_weights(5):
        refs.blended(faces[0], faces[1], alpha).save(os.path.join(out_dir, "pebble_button_fade_%d.png" % alpha))
    with open(os.path.join(out_dir, "pebble_huge_holes.txt"), "w") as holes:
        holes.writelines("%d %d\n" % hole for hole in huge_holes())


if __name__ == "__main__":
    main(sys.argv)
