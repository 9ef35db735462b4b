#!/usr/bin/python3
"""Draws, with Pillow, the faces the skinned controls must show in the internal skin.

Usage: make_skinned_control_refs.py OUT_DIR

The internal skin's pictures come from make_internal_skin.py beside this script. A face is the
section's colour for the state with the state's frame of the section's borders mask laid over
it by the nine-part rule: corners copied, edges stretched (the mask's draw flags ask for
stretching), the centre left to the colour; the mask's lower band is its transparency, each
channel mixed as ((background - picture) * band + picture * 256) >> 8. Writes
button_<state>_<width>x<height>.png for the states 0 (normal), 1 (hot) and 2 (pressed), and the
list view's row faces listrow_<selected|hot>_<state>_<width>x<height>.png (see list_row_faces)
the page control's tab faces tab_<kind>_<width>x<height>.png (see tab_faces), its faces without
skin plain_<kind>_<state>_<width>x<height>.png (see plain_tab_faces) and the list view's
header sections colheader_<state>_<width>x<height>.png, and the tree view's selected captions
treeselection_<state>_<width>x<height>.png.

The button section fades in FADINGITERATIONS frames from one look to the next; frame A weights
the old look by A and the new one by 255 - A, each channel (old * A + new * (255 - A) + 127) >> 8.
Writes button_fade_<A>_<width>x<height>.png for the hover fade from normal to hot.

The edit's face is drawn the same way from the EDIT section. Unfocused and not hovered the edit
shows its face (state 0); hovered or focused the edit control paints its client area itself in
the section's colour, and only the frame strips around it (2 pixels) come from the hot face
(edit_<look>_150x24.png, looks normal, hot and focused). The panel's face is its section's
colour (panel_0_120x50.png). The combo edit shows its face in the state of the look, the
focused one as the edit, but with the face behind its button; the button's glyph is laid over
it by Pillow's alpha composition: the folder glyph's frame for the look
(resources/controls/SR.png: normal, hot, pressed), placed where the button centres it inside
the edit's right edge, one pixel lower and further right when pressed
(combo_edit_<look>_170x22.png, looks normal, hot, pressed and focused). The speed button's
section takes the push button's pictures, so its faces are the button's.

The group box's frame is the GROUPBOX face from half its caption band down: with DejaVu Sans 9
the band is 17 pixels high, so the face starts 8 pixels down (group_box_frame_160x62.png for a
160 x 70 box; above it lies the parent's background, which the skin does not draw).
"""

import os
import re
import sys

from PIL import Image

SIZES = [(90, 30)]
STATES = [0, 1, 2]
FRAME_STRIPS = 2
# Each look: the face's state and whether the edit control paints the client area itself.
EDIT = (150, 24)
EDIT_LOOKS = [("normal", 0, False), ("hot", 1, True), ("focused", 1, True)]
PANEL = (120, 50)
GROUP_BOX = (160, 70)
GROUP_BOX_FRAME_TOP = 8

# The combo edit of the reference: 170 x 22 with a 2-pixel border; its button is the glyph's
# width + 2 wide and the client area's height high at the client's right edge, the glyph
# centred in it. Each look: the edit face's state, the glyph frame and the press shift.
COMBO_EDIT = (170, 22)
COMBO_BORDER = 2
COMBO_GLYPH = "SR"
# Each look: the face's state, its own client painting, the glyph frame and the press shift.
COMBO_LOOKS = [("normal", 0, False, 0, 0), ("hot", 1, False, 1, 0), ("pressed", 1, False, 2, 1),
               ("focused", 1, True, 0, 0)]
GLYPH = 16


def load_skin_maker():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import make_internal_skin
    return make_internal_skin


def skin_and_output_folder(argv, usage):
    """The internal skin's text and master picture, and the output folder argv names (made)."""
    if len(argv) != 2:
        sys.exit(usage)
    text, files = load_skin_maker().build_skin()
    os.makedirs(argv[1], exist_ok=True)
    return text, files["Master.bmp"].convert("RGB"), argv[1]


def section_keys(text, name):
    keys = {}
    current = None
    for line in text.split("\r\n"):
        match = re.fullmatch(r"\[(.+)\]", line)
        if match:
            current = match.group(1)
        elif current == name and "=" in line:
            key, value = line.split("=", 1)
            keys[key] = value
    return keys


def rgb_of(tcolor):
    value = int(tcolor)
    return value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF


def mixed(background, picture, band):
    return tuple(((background[c] - picture[c]) * band[c] + picture[c] * 256) >> 8 for c in range(3))


def face(master, mask, colour, state, width, height):
    left, top, right, bottom, wl, wt, wr, wb, frames, bands, flags, _common = mask
    frame_width = (right - left) // frames
    state_height = (bottom - top) // (bands + 1)
    x0 = left + frame_width * min(state, frames - 1)
    picture = master.crop((x0, top, x0 + frame_width, top + state_height))
    band = master.crop((x0, top + state_height, x0 + frame_width, top + 2 * state_height))
    out = Image.new("RGB", (width, height), colour)
    stretch = flags & 1

    def piece(to, frm):
        tw, th = to[2] - to[0], to[3] - to[1]
        fw, fh = frm[2] - frm[0], frm[3] - frm[1]
        if tw <= 0 or th <= 0 or fw <= 0 or fh <= 0:
            return
        p = picture.crop(frm)
        b = band.crop(frm)
        assert stretch or (tw, th) == (fw, fh)
        # Stretching takes the nearest source pixel counted from the piece's start:
        # source = offset * source size // target size.
        for y in range(th):
            for x in range(tw):
                sx, sy = x * fw // tw, y * fh // th
                at = (to[0] + x, to[1] + y)
                out.putpixel(at, mixed(out.getpixel(at), p.getpixel((sx, sy)), b.getpixel((sx, sy))))

    W, H = width, height
    mw, mh = frame_width - wl - wr, state_height - wt - wb
    piece((0, 0, wl, wt), (0, 0, wl, wt))
    piece((0, wt, wl, H - wb), (0, wt, wl, wt + mh))
    piece((wl, 0, W - wr, wt), (wl, 0, wl + mw, wt))
    piece((0, H - wb, wl, H), (0, state_height - wb, wl, state_height))
    piece((wl, H - wb, W - wr, H), (wl, state_height - wb, wl + mw, state_height))
    piece((W - wr, H - wb, W, H), (frame_width - wr, state_height - wb, frame_width, state_height))
    piece((W - wr, 0, W, wt), (frame_width - wr, 0, frame_width, wt))
    piece((W - wr, wt, W, H - wb), (frame_width - wr, wt, frame_width, wt + mh))
    if flags & 4:
        piece((wl, wt, W - wr, H - wb), (wl, wt, wl + mw, wt + mh))
    return out


# The list rows of the skinned list view's contact sheet: a report list of LIST_SIZE with a 2-pixel
# frame, rows ROW_SIZE wide and high, the hot row's top at HOT_ROW_TOP in the list's client area.
LIST_SIZE = (320, 120)
LIST_FRAME = 2
ROW_SIZE = (300, 17)
HOT_ROW_TOP = 54


def list_row_faces(text, master):
    """The faces of a selected and of a hot row, unfocused (0) and focused (1).

    A selected row is the "SELECTION" section's face in the state. A hot row is that face with
    the list's own face (the "EDIT" section in the normal state, over the whole list) mixed in at
    half strength, each channel rounded half to even: what lies under the hot row in the list
    shows through its selection.
    """
    selection = section_keys(text, "SELECTION")
    selection_mask = [int(v) for v in selection["BORDERSMASK"].split("^")[1:]]
    edit = section_keys(text, "EDIT")
    edit_mask = [int(v) for v in edit["BORDERSMASK"].split("^")[1:]]
    list_face = face(master, edit_mask, rgb_of(edit["COLOR"]), 0, *LIST_SIZE)
    left, top = LIST_FRAME, LIST_FRAME + HOT_ROW_TOP
    under_row = list_face.crop((left, top, left + ROW_SIZE[0], top + ROW_SIZE[1]))
    faces = {}
    for state in (0, 1):
        colour = rgb_of(selection["COLOR"] if state == 0 else selection["HOTCOLOR"])
        selected = face(master, selection_mask, colour, state, *ROW_SIZE)
        hot = Image.new("RGB", ROW_SIZE)
        for y in range(ROW_SIZE[1]):
            for x in range(ROW_SIZE[0]):
                s, u = selected.getpixel((x, y)), under_row.getpixel((x, y))
                hot.putpixel((x, y), tuple(round((s[c] + u[c]) / 2) for c in range(3)))
        faces[("selected", state)] = selected
        faces[("hot", state)] = hot
    return faces


# Where a row's check box goes: the skin's small check-box picture, 3 pixels in, centred on the
# row's height.
ROW_CHECK_LEFT = 3
SKIN_KEY = (255, 0, 255)


def with_check_box(row, text, master):
    """The row with the first frame of the skin's "SMALLCHECKED" picture over it; key pixels
    leave the row as it is."""
    keys = section_keys(text, "GLOBALINFO")
    left, top, right, bottom, frames, bands = [int(v) for v in keys["SMALLCHECKED"].split("@")[1:]]
    frame_width, state_height = (right - left) // frames, (bottom - top) // (bands + 1)
    glyph = master.crop((left, top, left + frame_width, top + state_height))
    out = row.copy()
    y0 = (row.size[1] - state_height) // 2
    for y in range(state_height):
        for x in range(frame_width):
            pixel = glyph.getpixel((x, y))
            if pixel != SKIN_KEY:
                out.putpixel((ROW_CHECK_LEFT + x, y0 + y), pixel)
    return out


def write_list_row_refs(out_dir, text, master):
    faces = list_row_faces(text, master)
    for (kind, state), image in faces.items():
        image.save(os.path.join(out_dir, "listrow_%s_%d_%dx%d.png" % (kind, state, ROW_SIZE[0], ROW_SIZE[1])))
    # Checked rows, plain (the list's own colour) and selected, unfocused.
    plain = Image.new("RGB", ROW_SIZE, rgb_of(section_keys(text, "EDIT")["COLOR"]))
    checked = {"checked": with_check_box(plain, text, master),
               "checkedselected": with_check_box(faces[("selected", 0)], text, master)}
    for kind, image in checked.items():
        image.save(os.path.join(out_dir, "listrow_%s_0_%dx%d.png" % (kind, ROW_SIZE[0], ROW_SIZE[1])))


# The tabs of the page control's contact sheet: fixed TAB_SIZE on top, the active one grown by 2
# on every side, a button tab shrunk by 3 along the strip and 1 across it.
TAB_SIZE = (90, 24)
DISABLED_TAB_BLEND = 0.4
# What lies under the tabs: the sheet's form is not skinned and shows the button face colour.
UNDER_TABS = (240, 240, 240)


def tab_faces(text, master):
    """The faces of tabs: "TABTOP" normal (0), hot (1) and active (2, grown); a disabled normal
    tab with what lies under the tabs mixed in at 0.4, each channel rounded half to even; and a
    pressed button tab ("BUTTON" through "MENUBTN" and "SPEEDBUTTON", state 2, shrunk)."""
    tab = section_keys(text, "TABTOP")
    tab_mask = [int(v) for v in tab["BORDERSMASK"].split("^")[1:]]
    button = section_keys(text, "BUTTON")
    button_mask = [int(v) for v in button["BORDERSMASK"].split("^")[1:]]
    under = UNDER_TABS
    width, height = TAB_SIZE
    faces = {}
    for state in (0, 1, 2):
        grow = 2 if state == 2 else 0
        colour = rgb_of(tab["COLOR"] if state == 0 else tab["HOTCOLOR"])
        faces["tab_%d" % state] = face(master, tab_mask, colour, state, width + 2 * grow, height + 2 * grow)
    disabled = faces["tab_0"].copy()
    for y in range(height):
        for x in range(width):
            d = disabled.getpixel((x, y))
            disabled.putpixel((x, y), tuple(round(under[c] - (under[c] - d[c]) * DISABLED_TAB_BLEND) for c in range(3)))
    faces["tab_disabled"] = disabled
    faces["tab_button_2"] = face(master, button_mask, rgb_of(button["HOTCOLOR"]), 2, width - 6, height - 2)
    return faces


def write_tab_refs(out_dir, text, master):
    for name, image in tab_faces(text, master).items():
        image.save(os.path.join(out_dir, "%s_%dx%d.png" % (name, image.size[0], image.size[1])))


# The page control without skin draws in the system's colours (those of the headless display):
# button face, button shadow and the menu highlight.
PLAIN_FACE = (240, 240, 240)
PLAIN_SHADOW = (160, 160, 160)
PLAIN_MENU_HIGHLIGHT = (0, 120, 215)
# A close button's fill inside its white rim, normal, hot and pressed.
PLAIN_CLOSE_FILLS = [(0xAB, 0x58, 0x58), (0xFF, 0x00, 0x00), (0x80, 0x00, 0x00)]
PLAIN_CLOSE_SIZE = 15


def frame_3d(image, top_left, bottom_right):
    """A one-pixel 3-D frame round the picture as the framework draws it: the left column (all
    but its lowest pixel) and the top row (all but its right-most pixel) in top_left, then the
    right column and the bottom row in bottom_right."""
    width, height = image.size
    for y in range(1, height):
        image.putpixel((0, y), top_left)
    for x in range(0, width - 1):
        image.putpixel((x, 0), top_left)
    for y in range(0, height - 1):
        image.putpixel((width - 1, y), bottom_right)
    for x in range(0, width):
        image.putpixel((x, height - 1), bottom_right)
    return image


def plain_tab_faces():
    """The faces of the page control without skin: the close button in its three states (white
    rim, fill, a white cross of a 2-pixel pen between the points 3 pixels in; the cross is for the
    eye, the test leaves its band out), a button tab hot (raised: white, shadow) and pressed
    (sunken: shadow, white), and a hot menu tab (the menu highlight), both tabs shrunk as the
    skinned ones."""
    from PIL import ImageDraw
    faces = {}
    size = PLAIN_CLOSE_SIZE
    for state, fill in enumerate(PLAIN_CLOSE_FILLS):
        image = Image.new("RGB", (size, size), (255, 255, 255))
        image.paste(fill, (1, 1, size - 1, size - 1))
        draw = ImageDraw.Draw(image)
        draw.line([(3, 3), (size - 4, size - 4)], fill=(255, 255, 255), width=2)
        draw.line([(3, size - 4), (size - 4, 3)], fill=(255, 255, 255), width=2)
        faces["plain_close_%d" % state] = image
    button = (TAB_SIZE[0] - 6, TAB_SIZE[1] - 2)
    faces["plain_buttontab_1"] = frame_3d(Image.new("RGB", button, PLAIN_FACE), (255, 255, 255), PLAIN_SHADOW)
    faces["plain_buttontab_2"] = frame_3d(Image.new("RGB", button, PLAIN_FACE), PLAIN_SHADOW, (255, 255, 255))
    faces["plain_menutab_1"] = Image.new("RGB", button, PLAIN_MENU_HIGHLIGHT)
    return faces


def write_plain_tab_refs(out_dir):
    for name, image in plain_tab_faces().items():
        image.save(os.path.join(out_dir, "%s_%dx%d.png" % (name, image.size[0], image.size[1])))


# The column header of the list view's contact sheet: sections HEADER_SECTION_SIZE big.
HEADER_SECTION_SIZE = (150, 20)


def write_header_refs(out_dir, text, master):
    """The faces of a "COLHEADER" section: normal (0), hot (1) and pressed (2)."""
    keys = section_keys(text, "COLHEADER")
    mask = [int(v) for v in keys["BORDERSMASK"].split("^")[1:]]
    for state in (0, 1, 2):
        colour = rgb_of(keys["COLOR"] if state == 0 else keys["HOTCOLOR"])
        image = face(master, mask, colour, state, *HEADER_SECTION_SIZE)
        image.save(os.path.join(out_dir, "colheader_%d_%dx%d.png" % ((state,) + HEADER_SECTION_SIZE)))


# The selected captions of the tree view's contact sheet: (state, width, height), state 1 for the
# focused tree.
TREE_SELECTIONS = [(1, 38, 14), (0, 34, 14)]


def write_tree_selection_refs(out_dir, text, master):
    """The "SELECTION" section's face over a tree's selected caption box."""
    keys = section_keys(text, "SELECTION")
    mask = [int(v) for v in keys["BORDERSMASK"].split("^")[1:]]
    for state, width, height in TREE_SELECTIONS:
        colour = rgb_of(keys["COLOR"] if state == 0 else keys["HOTCOLOR"])
        image = face(master, mask, colour, state, width, height)
        image.save(os.path.join(out_dir, "treeselection_%d_%dx%d.png" % (state, width, height)))


def fade_weights(iterations):
    """The old look's weight in each frame: 255 - frame * 256 // iterations, at least 0."""
    return [max(0, min(255, 255 - (level * 256) // iterations)) for level in range(1, iterations + 1)]


def blended(old, new, alpha):
    out = Image.new("RGB", old.size)
    for y in range(old.size[1]):
        for x in range(old.size[0]):
            a, b = old.getpixel((x, y)), new.getpixel((x, y))
            out.putpixel((x, y), tuple((a[c] * alpha + b[c] * (255 - alpha) + 127) >> 8 for c in range(3)))
    return out


def section_face(text, master, name, state, width, height):
    """The section's colour for the state with its borders mask over it, when it has one."""
    keys = section_keys(text, name)
    colour = rgb_of(keys["COLOR"] if state == 0 else keys["HOTCOLOR"])
    if "BORDERSMASK" not in keys:
        return Image.new("RGB", (width, height), colour)
    mask = [int(v) for v in keys["BORDERSMASK"].split("^")[1:]]
    return face(master, mask, colour, state, width, height)


def edit_face(text, master, state, own_client, width, height):
    """The EDIT face; with own_client the client area is the edit control's plain colour."""
    out = section_face(text, master, "EDIT", state, width, height)
    if own_client:
        colour = rgb_of(section_keys(text, "EDIT")["COLOR"])
        out.paste(colour, (FRAME_STRIPS, FRAME_STRIPS, width - FRAME_STRIPS, height - FRAME_STRIPS))
    return out


def combo_edit(text, master, glyphs, face_state, own_client, frame, shift):
    width, height = COMBO_EDIT
    client_width, client_height = width - 2 * COMBO_BORDER, height - 2 * COMBO_BORDER
    button_width = GLYPH + 2
    x = COMBO_BORDER + client_width - button_width + (button_width - GLYPH) // 2 + shift
    y = COMBO_BORDER + (client_height - GLYPH) // 2 + shift
    out = edit_face(text, master, face_state, own_client, width, height)
    button = (x - shift - 1, COMBO_BORDER, x - shift - 1 + button_width, height - COMBO_BORDER)
    out.paste(section_face(text, master, "EDIT", face_state, width, height).crop(button), button[:2])
    out = out.convert("RGBA")
    glyph = glyphs.crop((frame * GLYPH, 0, (frame + 1) * GLYPH, GLYPH))
    out.alpha_composite(glyph, (x, y))
    return out.convert("RGB")


# What lies under the controls of the comparison sheets: a form that is not skinned.
UNSKINNED_FORM = (240, 240, 240)


def inherited_key(text, name, key):
    """The section's value of the key, else its PARENTCLASS's, and so on up; None when no
    section of the chain has it."""
    seen = set()
    while name and name not in seen:
        seen.add(name)
        keys = section_keys(text, name)
        if key in keys:
            return keys[key]
        name = keys.get("PARENTCLASS")
    return None


def inherited_face(text, master, name, state, width, height):
    """The section's colour for the state with the borders mask it has or inherits."""
    keys = section_keys(text, name)
    colour = rgb_of(keys["COLOR"] if state == 0 else keys["HOTCOLOR"])
    mask = inherited_key(text, name, "BORDERSMASK")
    if mask is None:
        return Image.new("RGB", (width, height), colour)
    return face(master, [int(v) for v in mask.split("^")[1:]], colour, state, width, height)


def disabled_look(image, under=UNSKINNED_FORM):
    """A disabled control over a plain background: every channel half its own, half the
    background's, rounded half to even."""
    out = Image.new("RGB", image.size)
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            p = image.getpixel((x, y))
            out.putpixel((x, y), tuple(round((p[c] + under[c]) / 2) for c in range(3)))
    return out


def keyed_over(image, picture, at):
    """The picture over the image at the point, its magenta pixels left out."""
    out = image.copy()
    for y in range(picture.size[1]):
        for x in range(picture.size[0]):
            pixel = picture.getpixel((x, y))
            if pixel != SKIN_KEY:
                out.putpixel((at[0] + x, at[1] + y), pixel)
    return out


# The memo paints its text on the section's colour; its 2-pixel frame is the "EDIT" face,
# hot while focused (memo_<look>_<width>x<height>.png).
MEMO = (150, 60)
MEMO_LOOKS = [("normal", 0), ("focused", 1)]


def write_memo_refs(out_dir, text, master):
    for look, state in MEMO_LOOKS:
        edit_face(text, master, state, True, *MEMO).save(os.path.join(out_dir, "memo_%s_%dx%d.png" % ((look,) + MEMO)))


# A lowered box bevel shows 3-pixel strips of the "PANEL_LOW" face round what lies under it; a
# scroll box is that section's face; a splitter is the "SPLITTER" colour for its state.
BEVEL = (100, 40)
BEVEL_STRIP = 3
SCROLL_BOX = (120, 60)
SPLITTER = (8, 100)


def write_panel_like_refs(out_dir, text, master):
    bevel = inherited_face(text, master, "PANEL_LOW", 0, *BEVEL)
    bevel.paste(UNSKINNED_FORM, (BEVEL_STRIP, BEVEL_STRIP, BEVEL[0] - BEVEL_STRIP, BEVEL[1] - BEVEL_STRIP))
    bevel.save(os.path.join(out_dir, "bevel_lowered_%dx%d.png" % BEVEL))
    inherited_face(text, master, "PANEL_LOW", 0, *SCROLL_BOX).save(
        os.path.join(out_dir, "scroll_box_%dx%d.png" % SCROLL_BOX))
    for state in (0, 1):
        inherited_face(text, master, "SPLITTER", state, *SPLITTER).save(
            os.path.join(out_dir, "splitter_%d_%dx%d.png" % ((state,) + SPLITTER)))


# The combo box of the reference: 170 x 22; its button the "COMBOBTN" face in the button's
# state over BUTTON_RECT, and the frame of the "COMBOBOX" section's glyph mask for that state
# (magenta left out) centred across the button and on the control's height. Each look: the
# face's state and the button's (combo_box_<look>_170x22.png; the disabled one is the normal
# look in the disabled mix).
COMBO_BOX = (170, 22)
COMBO_BUTTON = (150, 2, 168, 20)
COMBO_BOX_LOOKS = [("normal", 0, 0), ("hot", 1, 1)]
# The extended combo box: 170 x 20 (its inner combo window's height), a button one pixel
# narrower (combo_box_ex_<look>_170x20.png, looks normal and disabled).
COMBO_BOX_EX = (170, 20)
COMBO_BOX_EX_BUTTON = (151, 2, 168, 18)


def combo_box(text, master, state, button_state, size=COMBO_BOX, button=COMBO_BUTTON):
    width, height = size
    out = inherited_face(text, master, "COMBOBOX", state, width, height)
    left, top, right, bottom = button
    out.paste(inherited_face(text, master, "COMBOBTN", button_state, right - left, bottom - top), (left, top))
    gl, gt, gr, gb, frames, _bands = [int(v) for v in inherited_key(text, "COMBOBOX", "GLYPHMASK").split("@")[1:]]
    frame_width, glyph_height = (gr - gl) // frames, gb - gt
    x0 = gl + frame_width * min(button_state, frames - 1)
    glyph = master.crop((x0, gt, x0 + frame_width, gb))
    at = (left + (right - left - frame_width) // 2, (height - glyph_height) // 2)
    return keyed_over(out, glyph, at)


def write_combo_box_refs(out_dir, text, master):
    size = "_%dx%d.png" % COMBO_BOX
    for look, state, button_state in COMBO_BOX_LOOKS:
        combo_box(text, master, state, button_state).save(os.path.join(out_dir, "combo_box_" + look + size))
    disabled_look(combo_box(text, master, 0, 0)).save(os.path.join(out_dir, "combo_box_disabled" + size))
    size = "_%dx%d.png" % COMBO_BOX_EX
    ex = combo_box(text, master, 0, 0, COMBO_BOX_EX, COMBO_BOX_EX_BUTTON)
    ex.save(os.path.join(out_dir, "combo_box_ex_normal" + size))
    disabled_look(ex).save(os.path.join(out_dir, "combo_box_ex_disabled" + size))


# The spin edit of the reference: 120 x 22, the "EDIT" face, its up and down buttons SPIN_BUTTON
# big one under the other at SPIN_BUTTONS, each the "SPEEDBUTTON_SMALL" face of the state
# (spin_edit_<look>_120x22.png; the arrows are drawn by the control and left to the test).
SPIN_EDIT = (120, 22)
SPIN_BUTTONS = (100, 2)
SPIN_BUTTON = (18, 9)


def spin_edit(text, master, up_state, down_state):
    out = edit_face(text, master, 0, False, *SPIN_EDIT)
    x, y = SPIN_BUTTONS
    out.paste(inherited_face(text, master, "SPEEDBUTTON_SMALL", up_state, *SPIN_BUTTON), (x, y))
    out.paste(inherited_face(text, master, "SPEEDBUTTON_SMALL", down_state, *SPIN_BUTTON), (x, y + SPIN_BUTTON[1]))
    return out


def write_spin_edit_refs(out_dir, text, master):
    size = "_%dx%d.png" % SPIN_EDIT
    spin_edit(text, master, 0, 0).save(os.path.join(out_dir, "spin_edit_normal" + size))
    disabled_look(spin_edit(text, master, 0, 0)).save(os.path.join(out_dir, "spin_edit_disabled" + size))


def write_disabled_refs(out_dir, text, master):
    """The edit and the push button disabled: their normal faces in the disabled mix."""
    disabled_look(edit_face(text, master, 0, False, *EDIT)).save(
        os.path.join(out_dir, "edit_disabled_%dx%d.png" % EDIT))
    disabled_look(section_face(text, master, "BUTTON", 0, *SIZES[0])).save(
        os.path.join(out_dir, "button_disabled_%dx%d.png" % SIZES[0]))


def main(argv):
    text, master, _ = skin_and_output_folder(argv, __doc__)
    for look, state, own_client in EDIT_LOOKS:
        edit_face(text, master, state, own_client, *EDIT).save(
            os.path.join(argv[1], "edit_%s_%dx%d.png" % ((look,) + EDIT)))
    section_face(text, master, "PANEL", 0, *PANEL).save(os.path.join(argv[1], "panel_0_%dx%d.png" % PANEL))
    frame = (GROUP_BOX[0], GROUP_BOX[1] - GROUP_BOX_FRAME_TOP)
    section_face(text, master, "GROUPBOX", 0, *frame).save(
        os.path.join(argv[1], "group_box_frame_%dx%d.png" % frame))
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "controls")
    glyphs = Image.open(os.path.join(resources, COMBO_GLYPH + ".png")).convert("RGBA")
    for look, face_state, own_client, frame, shift in COMBO_LOOKS:
        combo_edit(text, master, glyphs, face_state, own_client, frame, shift).save(
            os.path.join(argv[1], "combo_edit_%s_%dx%d.png" % (look, COMBO_EDIT[0], COMBO_EDIT[1])))
    keys = section_keys(text, "BUTTON")
    mask = [int(v) for v in keys["BORDERSMASK"].split("^")[1:]]
    for width, height in SIZES:
        faces = {}
        for state in STATES:
            colour = rgb_of(keys["COLOR"] if state == 0 else keys["HOTCOLOR"])
            faces[state] = face(master, mask, colour, state, width, height)
            faces[state].save(os.path.join(argv[1], "button_%d_%dx%d.png" % (state, width, height)))
        if keys.get("FADINGENABLED") == "1":
            for alpha in fade_weights(int(keys["FADINGITERATIONS"])):
                blended(faces[0], faces[1], alpha).save(
                    os.path.join(argv[1], "button_fade_%d_%dx%d.png" % (alpha, width, height)))
    write_list_row_refs(argv[1], text, master)
    write_tab_refs(argv[1], text, master)
    write_plain_tab_refs(argv[1])
    write_header_refs(argv[1], text, master)
    write_tree_selection_refs(argv[1], text, master)
    write_memo_refs(argv[1], text, master)
    write_panel_like_refs(argv[1], text, master)
    write_combo_box_refs(argv[1], text, master)
    write_spin_edit_refs(argv[1], text, master)
    write_disabled_refs(argv[1], text, master)


if __name__ == "__main__":
    main(sys.argv)
