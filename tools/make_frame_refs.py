#!/usr/bin/python3
"""Draws, with Pillow, the frame pictures a skinned form must show in the internal skin.

Usage: make_frame_refs.py OUT_DIR

The pieces come from the skin's own files (make_internal_skin.py) by the rules of
make_skinned_control_refs.py and make_adapter_refs.py, imported from beside this script:

- the face: the "FORM" section's colour for the look (HOTCOLOR active, COLOR inactive) with the
  look's frame of its borders mask laid over it by the nine-part rule (section_face);
- the title band: the frame and caption rows (T = frame + caption; all rows of a minimized form,
  which is not the application's main form here) across the whole width in the "FORMTITLE"
  gradient, a vertical ramp from the first colour in the top row to the second
  in the last: each channel starts at the first colour as a single-precision number and grows
  by (second - first) / (T - 1) (a double) per row, the row taking the value rounded half to
  even;
- the caption buttons, right to left from W - frame - BIRIGHT: close, maximize, minimize for a
  single or sizeable form (large pictures "BICONCLOSE", "BICONMAX", "BICONMIN", BISPACE apart; a
  maximized form's maximize button shows "BICONNORM", the restore glyph), close alone for
  dialogs and tool windows (small picture "SICONCLOSE", no spacing); each the frame of its
  glyph for the button's state (0 normal, 1 hot, 2 pressed), centred on the top T rows
  ((T - height) div 2, two rows lower for large buttons under 16 pixels), its magenta pixels
  left out (keyed_over). A button is dimmed when it is disabled, or normal on an inactive
  form: each channel of a glyph pixel becomes round(glyph - (glyph - under) * 0.5), half to
  even. A minimized form that is not the application's main form cannot be minimized further:
  its minimize button is disabled;
- with the border window of the extended borders: the picture grows by the shadow margin
  (EXBORDER's border width beyond FORMOFFSET) on every side, and by the extended frame and
  title (BORDERWIDTH, TITLEHEIGHT) beyond the window's; the face lies inside the shadow, its
  title TITLEHEIGHT rows from the face's top (no frame above it), the buttons against the
  extended frame. The shadow ring, which the border window blends over what lies beneath, is
  left out (magenta);
- the menu line, for a form with a main menu: the "MENULINE" colour over the menu bar's band
  (MENU rows under the title, between the side frames), and on it each top-level item, left to
  right from the band's left edge, as wide as its picture + 6 and the MENU_ITEM_ROOM the window
  system adds to an owner-drawn bar item: the line itself (an item that is not hot has no face
  of its own), the item's picture opaque at x 3, centred on the band's height (at y 1 when the
  item is disabled); a disabled item then keeps 102/256 of itself and takes 153/256 of the line
  ((item * 102 + line * 153 + 127) >> 8). The pictures are MENU_PICTURE: a filled square with a
  one-pixel frame, the item's colours.

- the look cells (whole): the client area in the "FORM" section's colour for the look, and with a grip the
  first frame of GLOBALINFO's "GRIPIMAGE" keyed over it, its bottom-right corner one pixel in
  from the client's bottom-right corner. Their caption box holds the caption on the skin's
  "CAPTION" plate, placed as the cell's alignment says; the test checks it by rule.

- an MDI parent whose active child is maximized: the bar starts with the child's icon
  (MDI_ICON_ITEM wide, the window system's), drawn in a square of the menu line's height - 2
  one pixel in from the frame and below the title (left to the test, which checks that it
  shows), and ends with the child's buttons, the small pictures "SICONMIN", "SICONNORM" (the
  child is maximized) and "SICONCLOSE", each as wide as its picture, right to left from one
  pixel inside the frame with one pixel between them, centred on the menu line's height (the
  bar's height - 1); dimmed on an inactive form.

The caption text is left to the test (it masks the caption box), and the forms show no icon.
The popup menu (popup_items.png): the "MAINMENU" face in state 0 (its colour with its borders
mask), the icon column in the "ICOLINE" colour inside the mask's border (its common width, 3
where it declares none; no border without a mask), and each item of POPUP_ITEMS inside the
window's frame: the "MENUITEM" face of the item's size (hot state for the selected item); a
checked item the first frame of "CHECK" (a radio item "RADIOCHECKED"), keyed, at (MARGIN,
centred); a picture opaque at (top, top), centred; a
disabled item is 0.4 of itself over the background (each channel rounded half to even); a
divider is the background with a line in "BORDERCOLOR" on its top row from the icon column + 2
to MARGIN before the end. The captions and the submenu's arrow are left to the test.

Writes frame_<cell>.png for the cells of CELLS, the rectangles of the caption buttons painted
and of the caption's text, and the magenta corner runs of the skin's masks that the window's
shape leaves out (frame_boxes.txt: "cell what left top right bottom" lines, what the button's
hit code, "caption", "icon" or "hole"; the internal skin's masks have no magenta corners) and the menu items' pictures (menu_item_<n>.png). The frame width and caption height are the window
system's for the border style; the test checks that the form it makes has them.
"""

import collections
import os
import sys

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_adapter_refs as adapters  # noqa: E402
import make_skinned_control_refs as controls  # noqa: E402

# The window system's frame width and caption height per border style, and whether the style
# takes the large caption buttons with minimize and maximize.
STYLES = {
    "sizeable": (4, 23, True),
    "single": (3, 23, True),
    "dialog": (3, 23, False),
    "tool_window": (3, 17, False),
    "size_tool_win": (4, 17, False),
}
MENU = 20  # the menu bar's height
MDI_ICON_ITEM = 22  # the width of the bar's item for a maximized MDI child's icon
MENU_PICTURE = 16
MENU_ITEM_ROOM = 14  # two average characters of the menu font (7 pixels wide)
# Each menu item: its picture's fill and frame colours and whether it is enabled.
MENU_ITEMS = [((70, 130, 180), (32, 38, 46), True), ((196, 60, 60), (32, 38, 46), True),
              ((90, 160, 90), (32, 38, 46), False)]

Cell = collections.namedtuple("Cell", "name style width height active window hot menu border mdi whole grip",
                              defaults=(True, "normal", None, False, False, False, False, False))

# window: "normal", "maximized" or "minimized"; hot: (button, state) with button one of close,
# max, min; menu: the form has the main menu of MENU_ITEMS; border: the form has the border
# window of the skin's extended borders (width and height are the window's, not the picture's);
# mdi: the form is an MDI parent (with the menu) whose active child is maximized; whole: the
# client area is drawn too (the "FORM" section's HOTCOLOR while active, else its COLOR) and
# the test compares it; grip: the form shows the size grip.
CELLS = [
    Cell("sizeable_active", "sizeable", 320, 200),
    Cell("sizeable_inactive", "sizeable", 320, 200, active=False),
    Cell("sizeable_maximized", "sizeable", 808, 608, window="maximized"),
    Cell("sizeable_maximized_inactive", "sizeable", 808, 608, active=False, window="maximized"),
    Cell("sizeable_minimized", "sizeable", 160, 28, window="minimized"),
    Cell("sizeable_minimized_inactive", "sizeable", 160, 28, active=False, window="minimized"),
    Cell("sizeable_close_hot", "sizeable", 320, 200, hot=("close", 1)),
    Cell("sizeable_max_pressed", "sizeable", 320, 200, hot=("max", 2)),
    Cell("sizeable_min_hot_inactive", "sizeable", 320, 200, active=False, hot=("min", 1)),
    Cell("sizeable_menu", "sizeable", 320, 200, menu=True),
    Cell("sizeable_menu_inactive", "sizeable", 320, 200, active=False, menu=True),
    Cell("sizeable_menu_maximized", "sizeable", 808, 608, window="maximized", menu=True),
    Cell("single_active", "single", 300, 180),
    Cell("single_inactive", "single", 300, 180, active=False),
    Cell("single_maximized", "single", 806, 606, window="maximized"),
    Cell("single_minimized", "single", 160, 28, window="minimized"),
    Cell("single_menu", "single", 300, 180, menu=True),
    Cell("dialog_active", "dialog", 280, 160),
    Cell("dialog_inactive", "dialog", 280, 160, active=False),
    Cell("dialog_close_pressed", "dialog", 280, 160, hot=("close", 2)),
    Cell("tool_window_active", "tool_window", 240, 140),
    Cell("tool_window_inactive", "tool_window", 240, 140, active=False),
    Cell("tool_window_close_hot", "tool_window", 240, 140, hot=("close", 1)),
    Cell("size_tool_win_active", "size_tool_win", 240, 140),
    Cell("size_tool_win_inactive", "size_tool_win", 240, 140, active=False),
    Cell("size_tool_win_menu", "size_tool_win", 240, 140, menu=True),
    Cell("mdi_maximized_child", "sizeable", 420, 300, menu=True, mdi=True),
    Cell("mdi_maximized_child_inactive", "sizeable", 420, 300, active=False, menu=True, mdi=True),
    Cell("border_sizeable_active", "sizeable", 320, 200, border=True),
    Cell("border_sizeable_inactive", "sizeable", 320, 200, active=False, border=True),
    Cell("border_single_close_hot", "single", 300, 180, hot=("close", 1), border=True),
    Cell("border_tool_window_active", "tool_window", 240, 140, border=True),
    Cell("look_caption_plate", "sizeable", 320, 200, whole=True),
    Cell("look_caption_centred", "sizeable", 360, 200, whole=True),
    Cell("look_grip", "sizeable", 320, 200, whole=True, grip=True),
    Cell("look_grip_inactive", "sizeable", 320, 200, active=False, whole=True, grip=True),
    Cell("look_right_to_left", "sizeable", 320, 200, whole=True),
]
INACTIVE_DIM = 0.5
HIT_CODES = {"close": 20, "max": 9, "min": 8}
DISABLED_MENU_ITEM = 102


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


def caption_buttons(cell):
    """(kind, picture name, enabled) right to left."""
    big = STYLES[cell.style][2]
    if not big:
        return [("close", "SICONCLOSE", True)]
    minimized = cell.window == "minimized"
    return [("close", "BICONCLOSE", True),
            ("max", "BICONNORM" if cell.window == "maximized" else "BICONMAX", True),
            ("min", "BICONMIN", not minimized)]


def menu_picture(fill, edge):
    picture = Image.new("RGB", (MENU_PICTURE, MENU_PICTURE), edge)
    picture.paste(fill, (1, 1, MENU_PICTURE - 1, MENU_PICTURE - 1))
    return picture


def paint_menu_line(out, text, left, top, right, first=0):
    """The line and its items from first on."""
    line = Image.new("RGB", (right - left, MENU), controls.rgb_of(controls.section_keys(text, "MENULINE")["COLOR"]))
    x = first
    for fill, edge, enabled in MENU_ITEMS:
        width = MENU_PICTURE + 6 + MENU_ITEM_ROOM
        item = line.crop((x, 0, x + width, MENU))
        item.paste(menu_picture(fill, edge), (3, (MENU - MENU_PICTURE) // 2 if enabled else 1))
        if not enabled:
            under = line.crop((x, 0, x + width, MENU))
            item = Image.fromarray(((numpy.asarray(item, dtype=numpy.uint32) * DISABLED_MENU_ITEM +
                                     numpy.asarray(under, dtype=numpy.uint32) * (255 - DISABLED_MENU_ITEM) + 127)
                                    >> 8).astype(numpy.uint8))
        line.paste(item, (x, 0))
        x += width
    out.paste(line, (left, top))


def border_geometry(text, cell):
    """With the border window: the picture's size, the shadow margin, and the frame and title
    that take the skin's extended border width and title height."""
    frame, caption, _big = STYLES[cell.style]
    info = controls.section_keys(text, "GLOBALINFO")
    ext_frame, ext_title = int(info["BORDERWIDTH"]), int(info["TITLEHEIGHT"])
    ex_border = [int(v) for v in info["EXBORDER"].split("!")[5:9]]
    shadow = max(0, ex_border[0] - int(info["FORMOFFSET"]))
    delta = ext_frame - frame
    extra_title = ext_title - caption - frame
    size = (cell.width + 2 * delta + 2 * shadow, cell.height + delta + extra_title + 2 * shadow)
    return size, shadow, ext_frame, ext_title


def frame_picture(text, master, cell):
    """The picture and the boxes on it: each caption button (hit code and rectangle) and the
    caption's text."""
    if cell.border:
        size, shadow, frame, caption = border_geometry(text, cell)
        out = Image.new("RGB", size, controls.SKIN_KEY)
        face, placed = face_picture(text, master, cell, size[0] - 2 * shadow, size[1] - 2 * shadow, 0, frame, caption)
        out.paste(face, (shadow, shadow))
        return out, [(what, l + shadow, t + shadow, r + shadow, b + shadow) for what, l, t, r, b in placed]
    frame, caption, _big = STYLES[cell.style]
    return face_picture(text, master, cell, cell.width, cell.height, frame, frame, caption)


def face_picture(text, master, cell, width, height, inner, frame, caption):
    """The form's face: inner is the frame above the title (none with the border window), frame
    the one beside the buttons."""
    big = STYLES[cell.style][2]
    state = 1 if cell.active else 0
    out = controls.section_face(text, master, "FORM", state, width, height)
    top = inner + caption
    # A minimized form (not the application's main form) is all title.
    title_rows = height if cell.window == "minimized" else top
    out.paste(gradient_band(controls.section_keys(text, "FORMTITLE"), width, title_rows), (0, 0))
    if cell.menu:
        paint_menu_line(out, text, frame, top, width - frame, MDI_ICON_ITEM if cell.mdi else 0)
    info = controls.section_keys(text, "GLOBALINFO")
    right = width - frame - int(info["BIRIGHT"])
    placed = []
    for kind, name, enabled in caption_buttons(cell):
        button_state = cell.hot[1] if cell.hot and cell.hot[0] == kind else 0
        glyph = adapters.glyph_frame(text, master, name, button_state)
        glyph_width, glyph_height = glyph.size
        y = (top - glyph_height) // 2 + (2 if big and glyph_height < 16 else 0)
        at = (right - glyph_width, y)
        dimmed = not enabled or (button_state == 0 and not cell.active)
        out = dimmed_over(out, glyph, at) if dimmed else controls.keyed_over(out, glyph, at)
        placed.append((str(HIT_CODES[kind]), at[0], at[1], at[0] + glyph_width, at[1] + glyph_height))
        right = at[0] - (int(info["BISPACE"]) if big else 0)
    # The caption's text lies between the frame and the buttons, on the title's rows: written in
    # the system's caption font it may reach into the frame above a small caption.
    placed.append(("caption", frame, 0, min(p[1] for p in placed), top))
    if cell.mdi:
        out = paint_mdi_child_buttons(out, text, master, cell, width, frame, top, placed)
    if cell.whole:
        out = paint_client(out, text, master, cell, width, height, frame, top)
    return out, placed


def paint_client(out, text, master, cell, width, height, frame, top):
    """The client area in the form section's HOTCOLOR while active, else its COLOR, and, asked
    for, the size grip: the first frame of GLOBALINFO's "GRIPIMAGE", keyed, its bottom-right
    corner one pixel in from the client's."""
    out = out.copy()
    face = controls.rgb_of(controls.section_keys(text, "FORM")["HOTCOLOR" if cell.active else "COLOR"])
    out.paste(Image.new("RGB", (width - 2 * frame, height - frame - top), face), (frame, top))
    if cell.grip:
        grip = adapters.glyph_frame(text, master, "GRIPIMAGE", 0)
        out = controls.keyed_over(out, grip, (width - grip.size[0] - frame - 1, height - grip.size[1] - frame - 1))
    return out


def paint_mdi_child_buttons(out, text, master, cell, width, frame, top, placed):
    """The maximized child's icon box (left to the test) and its buttons on the menu line."""
    line_height = MENU - 1
    placed.append(("icon", frame + 1, top + 1, frame + line_height - 1, top + line_height - 1))
    for n, (kind, name, code) in enumerate([("close", "SICONCLOSE", 101), ("restore", "SICONNORM", 102),
                                            ("min", "SICONMIN", 103)]):
        glyph = adapters.glyph_frame(text, master, name, 0)
        glyph_width, glyph_height = glyph.size
        at = (width - frame - (n + 1) * glyph_width - (n + 1), top + (line_height - glyph_height) // 2)
        out = controls.keyed_over(out, glyph, at) if cell.active else dimmed_over(out, glyph, at)
        placed.append((str(code), at[0], at[1], at[0] + glyph_width, at[1] + glyph_height))
    return out


# The popup menu of the reference, every item as wide and high as the test's measure makes it
# (a divider 2 rows), in the window's 3-pixel frame: MARGIN, SPACING and the 16-pixel glyph
# column of the skinned menus. Each item: its kinds, from "hot" (selected), "disabled",
# "divider", "checked", "radio", "default", "picture" (menu_item_0.png) and "submenu".
POPUP_ITEM = (160, 22)
POPUP_FRAME = 3
MARGIN, SPACING, GLYPH = 2, 8, 16
POPUP_ITEMS = [(), ("hot",), ("disabled",), ("divider",), ("checked",), ("radio", "checked"), ("default",),
               ("picture",), ("submenu",)]
# Where each item's caption is written, from the glyph column on; the submenu's arrow, which the
# window system draws, lies in the last ARROW columns.
CAPTION_BOX = (GLYPH + 2 * MARGIN + SPACING, 120)
ARROW = 17
DISABLED_ITEM = 0.4


def popup_item(text, master, kinds):
    width, height = POPUP_ITEM
    state = 1 if "hot" in kinds else 0
    item = controls.section_face(text, master, "MENUITEM", state, width, height)
    if "checked" in kinds:
        glyph = adapters.glyph_frame(text, master, "RADIOCHECKED" if "radio" in kinds else "CHECK", state)
        item = controls.keyed_over(item, glyph, (MARGIN, (height - glyph.size[1]) // 2))
    if "picture" in kinds:
        fill, edge, _enabled = MENU_ITEMS[0]
        top = (height - MENU_PICTURE) // 2
        item.paste(menu_picture(fill, edge), (top, top))
    return item


def popup_picture(text, master):
    """The popup window and the boxes on it left to the test: each caption and the arrow."""
    width = POPUP_ITEM[0] + 2 * POPUP_FRAME
    heights = [2 if "divider" in kinds else POPUP_ITEM[1] for kinds in POPUP_ITEMS]
    height = sum(heights) + 2 * POPUP_FRAME
    background = controls.section_face(text, master, "MAINMENU", 0, width, height)
    mask = controls.section_keys(text, "MAINMENU").get("BORDERSMASK")
    common = None if mask is None else int(mask.split("^")[12])
    border = 0 if common is None else common if common > 0 else 3
    column = GLYPH + MARGIN + SPACING
    background.paste(controls.rgb_of(controls.section_keys(text, "ICOLINE")["COLOR"]),
                     (border, border, border + column, height - border))
    out = background.copy()
    boxes = []
    y = POPUP_FRAME
    for kinds, item_height in zip(POPUP_ITEMS, heights):
        x = POPUP_FRAME
        if "divider" in kinds:
            start, end = max(MARGIN + SPACING, column + 2), POPUP_ITEM[0] - MARGIN
            line = controls.rgb_of(controls.section_keys(text, "GLOBALINFO")["BORDERCOLOR"])
            out.paste(line, (x + start, y, x + end, y + 1))
        else:
            item = popup_item(text, master, kinds)
            if "disabled" in kinds:
                under = background.crop((x, y, x + POPUP_ITEM[0], y + item_height))
                item = Image.fromarray(numpy.round(
                    numpy.asarray(under, dtype=numpy.float64) -
                    (numpy.asarray(under, dtype=numpy.float64) - numpy.asarray(item, dtype=numpy.float64)) *
                    DISABLED_ITEM).astype(numpy.uint8))
            out.paste(item, (x, y))
            boxes.append(("text", x + CAPTION_BOX[0], y, x + CAPTION_BOX[1], y + item_height))
            if "submenu" in kinds:
                boxes.append(("arrow", x + POPUP_ITEM[0] - ARROW, y, x + POPUP_ITEM[0], y + item_height))
        y += item_height
    return out, boxes


def corner_holes(text, master, cell):
    """The magenta runs of the corners of the form's borders mask (first frame) and of the
    title's, one row high each, placed on the window: its shape leaves them out. Only a form
    that is neither maximized nor shown through the border window is shaped by them."""
    if cell.window == "maximized" or cell.border:
        return []
    holes = []
    for section in ("FORM", "FORMTITLE"):
        mask = controls.section_keys(text, section).get("BORDERSMASK")
        if mask is None:
            continue
        left, top, right, bottom, wl, wt, wr, wb, frames, bands, _flags, _common = [int(v) for v in mask.split("^")[1:]]
        frame_width, state_height = (right - left) // frames, (bottom - top) // (bands + 1)
        rows = [(y, y) for y in range(wt)]
        if section == "FORM":
            rows += [(state_height - wb + y, cell.height - wb + y) for y in range(wb)]
        for source_y, y in rows:
            for first, last, at in ((0, wl, 0), (frame_width - wr, frame_width, cell.width - frame_width)):
                x = first
                while x < last:
                    if master.getpixel((left + x, top + source_y)) != controls.SKIN_KEY:
                        x += 1
                        continue
                    start = x
                    while x < last and master.getpixel((left + x, top + source_y)) == controls.SKIN_KEY:
                        x += 1
                    holes.append(("hole", at + start, y, at + x, y + 1))
    return holes


def main(argv):
    text, master, _ = controls.skin_and_output_folder(argv, __doc__)
    lines = []
    for cell in CELLS:
        picture, boxes = frame_picture(text, master, cell)
        boxes += corner_holes(text, master, cell)
        picture.save(os.path.join(argv[1], "frame_%s.png" % cell.name))
        lines += ["%s %s %d %d %d %d\n" % ((cell.name,) + box) for box in boxes]
    picture, boxes = popup_picture(text, master)
    picture.save(os.path.join(argv[1], "popup_items.png"))
    lines += ["popup_items %s %d %d %d %d\n" % box for box in boxes]
    with open(os.path.join(argv[1], "frame_boxes.txt"), "w") as out:
        out.writelines(lines)
    for n, (fill, edge, _enabled) in enumerate(MENU_ITEMS):
        menu_picture(fill, edge).save(os.path.join(argv[1], "menu_item_%d.png" % n))


if __name__ == "__main__":
    main(sys.argv)
