#!/usr/bin/python3
"""Draws, with Pillow, the frame pictures a skinned form must show in the internal skin.

Usage: make_frame_refs.py OUT_DIR

The pieces come from the skin's own files (make_internal_skin.py) by the rules of
make_skinned_control_refs.py and make_adapter_refs.py, imported from beside this script:

- the face: the "FORM" section's colour for the look (HOTCOLOR active, COLOR inactive) with the
  look's frame of its borders mask laid over it by the nine-part rule (section_face);
- the title band: the top T rows across the whole width in the "FORMTITLE" gradient, a vertical
  ramp from the first colour in the top row to the second in the last: each channel starts at
  the first colour as a single-precision number and grows by (second - first) / (T - 1) (a
  double) per row, the row taking the value rounded half to even;
- the caption buttons, right to left from W - frame - BIRIGHT with BISPACE between big ones:
  close, maximize, minimize for a sizeable form ("BICONCLOSE", "BICONMAX", "BICONMIN"; a
  maximized form's maximize button shows "BICONNORM", the restore glyph), close alone for a tool
  window ("SICONCLOSE"); each the normal frame of its glyph, centred on the
  top T' = frame + caption rows ((T' - height) div 2, two rows lower for big buttons under 16
  pixels), its magenta pixels left out (keyed_over). An inactive form dims them: each channel
  of a glyph pixel becomes round(glyph - (glyph - under) * 0.5), half to even.

The caption text is left to the test (it masks the caption box), and the forms show no icon.
Writes frame_<cell>.png for the cells of CELLS: (name, width, height, frame width, caption
height, active, big buttons, maximized). The frame width and caption height are the window system's for
the border style; the test checks that the form it makes has them.
"""

import os
import sys

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_adapter_refs as adapters  # noqa: E402
import make_skinned_control_refs as controls  # noqa: E402

CELLS = [
    ("sizeable_active", 320, 200, 4, 23, True, True, False),
    ("sizeable_inactive", 320, 200, 4, 23, False, True, False),
    ("sizeable_maximized", 808, 608, 4, 23, True, True, True),
    ("tool_window_active", 240, 140, 3, 17, True, False, False),
]
INACTIVE_DIM = 0.5


def gradient_band(keys, width, rows):
    """The title's vertical ramp over rows rows."""
    first, second = [int(v) for v in keys["HOTGRADIENTDATA"].split(";")[:2]]
    start, end = controls.rgb_of(first), controls.rgb_of(second)
    steps = rows - 1
    value = [numpy.float32(start[c]) for c in range(3)]
    step = [(end[c] - start[c]) / steps for c in range(3)]
    band = Image.new("RGB", (width, rows))
    for y in range(rows):
        colour = tuple(min(255, max(0, round(float(value[c])))) for c in range(3))
        band.paste(colour, (0, y, width, y + 1))
        value = [numpy.float32(float(value[c]) + step[c]) for c in range(3)]
    return band


def dimmed_over(image, glyph, at):
    out = image.copy()
    for y in range(glyph.size[1]):
        for x in range(glyph.size[0]):
            pixel = glyph.getpixel((x, y))
            if pixel == controls.SKIN_KEY:
                continue
            under = out.getpixel((at[0] + x, at[1] + y))
            out.putpixel((at[0] + x, at[1] + y),
                         tuple(round(pixel[c] - (pixel[c] - under[c]) * INACTIVE_DIM) for c in range(3)))
    return out


def frame_picture(text, master, width, height, frame, caption, active, big, maximized):
    state = 1 if active else 0
    out = controls.section_face(text, master, "FORM", state, width, height)
    top = frame + caption
    out.paste(gradient_band(controls.section_keys(text, "FORMTITLE"), width, top), (0, 0))
    info = controls.section_keys(text, "GLOBALINFO")
    right = width - frame - int(info["BIRIGHT"])
    names = ["BICONCLOSE", "BICONNORM" if maximized else "BICONMAX", "BICONMIN"] if big else ["SICONCLOSE"]
    for name in names:
        glyph = adapters.glyph_frame(text, master, name, 0)
        glyph_width, glyph_height = glyph.size
        y = (top - glyph_height) // 2 + (2 if big and glyph_height < 16 else 0)
        at = (right - glyph_width, y)
        out = controls.keyed_over(out, glyph, at) if active else dimmed_over(out, glyph, at)
        right = at[0] - (int(info["BISPACE"]) if big else 0)
    return out


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    text, files = controls.load_skin_maker().build_skin()
    master = files["Master.bmp"].convert("RGB")
    os.makedirs(argv[1], exist_ok=True)
    for name, width, height, frame, caption, active, big, maximized in CELLS:
        picture = frame_picture(text, master, width, height, frame, caption, active, big, maximized)
        picture.save(os.path.join(argv[1], "frame_%s.png" % name))


if __name__ == "__main__":
    main(sys.argv)
