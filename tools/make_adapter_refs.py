#!/usr/bin/python3
"""Draws, with Pillow, the faces the window adapters must show in the internal skin.

Usage: make_adapter_refs.py OUT_DIR

The faces are composed by make_skinned_control_refs.py's rules (imported from beside this
script): a section's colour for the state with the state's frame of its borders mask laid over
it by the nine-part rule. The adapted controls stand on a parent of the plain colour an
unskinned form shows; a disabled adapter fades its face towards that colour, each channel
round(under + (face - under) * 0.4), rounded half to even.

Writes, for a push button of BUTTON_SIZE, button_<look>.png: normal (the "BUTTON" face in
state 0), hot (state 1), pressed (state 2) and disabled (the normal face faded).

The edit of EDIT_SIZE with a 2-pixel client edge: its frame strips are the "EDIT" face, hot while
hovered or focused, and inside them the edit control paints its client in the section's colour
(edit_<look>.png: normal, hot and focused). Disabled, the frame keeps its normal look and the
edit control paints its client in the system's button face (edit_disabled.png).

The group box of GROUP_BOX_SIZE: the "GROUPBOX" face from half its caption band down (DejaVu
Sans 9 makes the band 17 pixels high, so 8 rows down), the parent's colour above it
(group_box_<look>.png: normal and disabled).

The drop-down list combo box of COMBO_BOX_SIZE: the "COMBOBOX" face, its button the "COMBOBTN"
face in the button's state with the section's glyph over it, and the field inside painted by the
combo box itself in the section's colour (combo_box_<look>.png: normal, hot and dropped, the
button pressed while the list shows). Disabled, the
face and button keep their normal look and the field is the system's button face
(combo_box_disabled.png).

The check box and radio button of CHECK_BOX_SIZE: what the "CHECKBOX" section shows in the state
(the parent through its transparent normal state, its colour while hovered), the skin's box or radio glyph at the left, centred on the height, in the
frame for the state (1 hot, 2 pressed), its magenta pixels left out (check_box_<look>.png, see
CHECK_BOX_LOOKS; disabled the whole face faded).

The editable combo box shows the drop-down list's faces; its field is its inner edit's
(combo_edit_<look>.png: normal, hot, focused and disabled).

The list box and tree view of the edit family: the "EDIT" frame strips round the control's own
client in the section's colour (list_box_<look>.png, tree_view_<look>.png); a list box with more
items than it shows has the skin's vertical scroll bar (list_box_bar_<look>.png, see
vertical_bar). The report list view adds its header of "COLHEADER" faces
(list_view_<look>.png).

Static text and links stand on what the "CHECKBOX" section shows, the parent's colour
(static_<look>.png, link_normal.png); tool bars show "TOOLBUTTON" faces on it (tool_bar_<look>.png); the track bar its channel, ticks and
thumb on the "TRACKBAR" colour (track_bar_<look>.png); the tab control its "TABTOP" tabs over the
parent's colour and the "PAGECONTROL" face below them (tab_control_<look>.png), or at the bottom,
left and right with their sides' sections (tab_<side>_<look>.png).

The size grip shows its parent with the "GRIPIMAGE" picture in its corner (size_grip_normal.png);
the transparent panel its parent round the button it holds (trans_panel_normal.png). Tree views
and report list views with more than they show carry the skin's scroll bars, both with their
corner in the list view (tree_view_bar_<look>.png, tree_view_left_bar_<look>.png,
list_view_bars_<look>.png); so does the combo box's dropped list inside its frame of the skin's
border colour (combo_list_dropped.png). The up-down control shows two "SPEEDBUTTON_SMALL" faces
with arrows (spin_<look>.png); picture statics their bitmap on the "CHECKBOX" colour, or under
the "EDIT" strips with a sunken edge (picture_static_normal.png, static_edge_normal.png); the status bar its parts' panel borders on
the "STATUSBAR" colour (status_bar_normal.png).

The adapters of framework and other libraries' controls: panels in the section their bevels
choose (panel_<look>.png), bit buttons with their glyph where the layout puts it
(bit_button_<look>.png), speed buttons (speed_button_<look>.png), the framework tool bar
(vcl_tool_bar_<look>.png), grids with both bars and their cells in the skin's colours
(grid_<look>.png, grid_look_<look>.png, grid_eh_<look>.png), the virtual tree with its skinned
header (virtual_tree_<look>.png), a popup menu's window (menu_window_normal.png) and the MDI
client of a skinned parent (mdi_client_normal.png); skinned system dialogs' frames and title bars
(dialog_<kind>_<look>.png).
The rectangles the controls give their parts are written out beside each writer; the test
checks them.
"""

import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_skinned_control_refs as controls  # noqa: E402

BUTTON_SIZE = (90, 30)
BUTTON_LOOKS = [("normal", 0), ("hot", 1), ("pressed", 2)]
DISABLED_FADE = 0.4
EDIT_SIZE = (150, 24)
EDIT_LOOKS = [("normal", 0), ("hot", 1), ("focused", 1)]
GROUP_BOX_SIZE = (160, 70)
GROUP_BOX_FRAME_TOP = 8
# The combo box sizes itself to its font: 24 pixels high for the system's message font. Its
# button is the system's scroll-bar width wide, 2 pixels in from the right, top and bottom.
COMBO_BOX_SIZE = (170, 24)
SCROLL_BAR_WIDTH = 17
COMBO_BOX_BUTTON = (COMBO_BOX_SIZE[0] - SCROLL_BAR_WIDTH - 2, 2, COMBO_BOX_SIZE[0] - 2, COMBO_BOX_SIZE[1] - 2)
# The combo box paints its field itself, 3 pixels in and up to its button: in the section's
# colour, the system's button face when disabled.
COMBO_BOX_FIELD = (3, 3, COMBO_BOX_BUTTON[0], COMBO_BOX_SIZE[1] - 3)
CHECK_BOX_SIZE = (150, 22)
# Each look: the glyph, the face's state, the glyph's frame and whether it is disabled.
CHECK_BOX_LOOKS = [("unchecked", "BOXUNCHECKED", 0, 0, False), ("unchecked_hot", "BOXUNCHECKED", 1, 1, False),
                   ("checked", "BOXCHECKED", 0, 0, False), ("checked_pressed", "BOXCHECKED", 0, 2, False),
                   ("checked_disabled", "BOXCHECKED", 0, 0, True), ("radio_checked", "RADIOCHECKED", 0, 0, False)]
# A disabled edit or combo box paints its client in the system's button face.
SYSTEM_BUTTON_FACE = (240, 240, 240)
COMBO_BOX_LOOKS = [("normal", 0, 0), ("hot", 1, 1), ("dropped", 0, 2)]


def faded(image, under=controls.UNSKINNED_FORM, factor=DISABLED_FADE):
    out = Image.new("RGB", image.size)
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            p = image.getpixel((x, y))
            out.putpixel((x, y), tuple(round(factor * (p[c] - under[c]) + under[c]) for c in range(3)))
    return out


def write_button_refs(out_dir, text, master):
    for look, state in BUTTON_LOOKS:
        controls.section_face(text, master, "BUTTON", state, *BUTTON_SIZE).save(
            os.path.join(out_dir, "button_%s.png" % look))
    normal = controls.section_face(text, master, "BUTTON", 0, *BUTTON_SIZE)
    faded(normal).save(os.path.join(out_dir, "button_disabled.png"))


def write_edit_refs(out_dir, text, master):
    for look, state in EDIT_LOOKS:
        controls.edit_face(text, master, state, True, *EDIT_SIZE).save(os.path.join(out_dir, "edit_%s.png" % look))
    # Disabled, the frame stays as it is and the edit control paints its client itself.
    disabled = controls.edit_face(text, master, 0, False, *EDIT_SIZE)
    strips = controls.FRAME_STRIPS
    disabled.paste(SYSTEM_BUTTON_FACE, (strips, strips, EDIT_SIZE[0] - strips, EDIT_SIZE[1] - strips))
    disabled.save(os.path.join(out_dir, "edit_disabled.png"))


def write_group_box_refs(out_dir, text, master):
    width, height = GROUP_BOX_SIZE
    normal = Image.new("RGB", GROUP_BOX_SIZE, controls.UNSKINNED_FORM)
    frame = controls.section_face(text, master, "GROUPBOX", 0, width, height - GROUP_BOX_FRAME_TOP)
    normal.paste(frame, (0, GROUP_BOX_FRAME_TOP))
    normal.save(os.path.join(out_dir, "group_box_normal.png"))
    faded(normal).save(os.path.join(out_dir, "group_box_disabled.png"))


def write_combo_box_refs(out_dir, text, master):
    field = controls.rgb_of(controls.section_keys(text, "COMBOBOX")["COLOR"])
    for look, state, button_state in COMBO_BOX_LOOKS:
        image = controls.combo_box(text, master, state, button_state, COMBO_BOX_SIZE, COMBO_BOX_BUTTON)
        image.paste(field, COMBO_BOX_FIELD)
        image.save(os.path.join(out_dir, "combo_box_%s.png" % look))
    # Disabled, the face and the button keep their normal look.
    disabled = controls.combo_box(text, master, 0, 0, COMBO_BOX_SIZE, COMBO_BOX_BUTTON)
    disabled.paste(SYSTEM_BUTTON_FACE, COMBO_BOX_FIELD)
    disabled.save(os.path.join(out_dir, "combo_box_disabled.png"))


# The editable combo box shows the drop-down list's face and button; its field is the inner edit's.
COMBO_EDIT_LOOKS = [("normal", 0, 0), ("hot", 1, 1), ("focused", 1, 1)]


def write_combo_edit_refs(out_dir, text, master):
    field = controls.rgb_of(controls.section_keys(text, "COMBOBOX")["COLOR"])
    for look, state, button_state in COMBO_EDIT_LOOKS:
        image = controls.combo_box(text, master, state, button_state, COMBO_BOX_SIZE, COMBO_BOX_BUTTON)
        image.paste(field, COMBO_BOX_FIELD)
        image.save(os.path.join(out_dir, "combo_edit_%s.png" % look))
    disabled = controls.combo_box(text, master, 0, 0, COMBO_BOX_SIZE, COMBO_BOX_BUTTON)
    disabled.paste(SYSTEM_BUTTON_FACE, COMBO_BOX_FIELD)
    disabled.save(os.path.join(out_dir, "combo_edit_disabled.png"))


def glyph_frame(text, master, name, frame):
    left, top, right, bottom, frames, bands = [int(v) for v in controls.section_keys(text, "GLOBALINFO")[name].split("@")[1:]]
    width, height = (right - left) // frames, (bottom - top) // (bands + 1)
    x0 = left + width * min(frame, frames - 1)
    return master.crop((x0, top, x0 + width, top + height))


def check_box_colour(text, hot=False):
    """What the "CHECKBOX" section shows in a state: its colour, or the parent's (the unskinned
    form's) where the state is fully transparent."""
    keys = controls.section_keys(text, "CHECKBOX")
    if int(keys.get("HOTTRANSPARENCY" if hot else "TRANSPARENCY", 0)) == 100:
        return controls.UNSKINNED_FORM
    return controls.rgb_of(keys["HOTCOLOR" if hot else "COLOR"])


def write_check_box_refs(out_dir, text, master):
    for look, name, state, frame, disabled in CHECK_BOX_LOOKS:
        colour = check_box_colour(text, state != 0)
        glyph = glyph_frame(text, master, name, frame)
        at = (0, (CHECK_BOX_SIZE[1] - glyph.size[1]) // 2)
        image = controls.keyed_over(Image.new("RGB", CHECK_BOX_SIZE, colour), glyph, at)
        (faded(image) if disabled else image).save(os.path.join(out_dir, "check_box_%s.png" % look))


LIST_BOX_SIZE = (150, 70)
TREE_VIEW_SIZE = (150, 70)
EDIT_FAMILY_LOOKS = [("normal", 0), ("hot", 1), ("focused", 1)]


def write_list_box_refs(out_dir, text, master):
    for look, state in EDIT_FAMILY_LOOKS:
        controls.edit_face(text, master, state, True, *LIST_BOX_SIZE).save(
            os.path.join(out_dir, "list_box_%s.png" % look))
    controls.edit_face(text, master, 0, True, *LIST_BOX_SIZE).save(os.path.join(out_dir, "list_box_disabled.png"))


def write_tree_view_refs(out_dir, text, master):
    for look, state in [("normal", 0), ("focused", 1), ("disabled", 0)]:
        controls.edit_face(text, master, state, True, *TREE_VIEW_SIZE).save(
            os.path.join(out_dir, "tree_view_%s.png" % look))


STATIC_SIZE = (120, 20)


def write_static_refs(out_dir, text, master):
    plain = Image.new("RGB", STATIC_SIZE, check_box_colour(text))
    plain.save(os.path.join(out_dir, "static_normal.png"))
    plain.save(os.path.join(out_dir, "static_disabled.png"))
    plain.save(os.path.join(out_dir, "link_normal.png"))


# The tool bar of TOOL_BAR_SIZE holds buttons at the rectangles the tool-bar class gives them
# (TOOL_BAR_ITEMS, the third a separator, the last disabled). Each look: the state of each button.
TOOL_BAR_SIZE = (220, 40)
TOOL_BAR_ITEMS = [(0, 0, 33, 35), (33, 0, 66, 35), (66, 0, 74, 35), (74, 0, 107, 35)]
TOOL_BAR_LOOKS = [("normal", [0, 0, None, "disabled"]), ("hot", [1, 0, None, "disabled"]),
                  ("pressed", [0, 2, None, "disabled"])]


def write_tool_bar_refs(out_dir, text, master):
    """The "TOOLBUTTON" face of each button's state over the bar's "CHECKBOX" colour; a disabled
    button is its normal face faded towards the bar; a separator draws nothing."""
    bar = check_box_colour(text)
    for look, states in TOOL_BAR_LOOKS:
        image = Image.new("RGB", TOOL_BAR_SIZE, bar)
        for (left, top, right, bottom), state in zip(TOOL_BAR_ITEMS, states):
            if state is None:
                continue
            button = controls.inherited_face(text, master, "TOOLBUTTON", 0 if state == "disabled" else state,
                                             right - left, bottom - top)
            image.paste(faded(button, bar) if state == "disabled" else button, (left, top))
        image.save(os.path.join(out_dir, "tool_bar_%s.png" % look))


# The tool bar with an image list of 16-pixel images (image 1 a flat TOOL_BAR_IMAGE square) and
# two buttons showing image 1 at TOOL_BAR_IMAGE_ITEMS, the second with a whole drop-down arrow.
# Each look: the state of each button.
TOOL_BAR_IMAGES_SIZE = (220, 50)
TOOL_BAR_IMAGE_ITEMS = [(0, 0, 33, 36), (33, 0, 80, 36)]
TOOL_BAR_IMAGE = (192, 48, 32)
TOOL_BAR_IMAGE_SIZE = 16
TOOL_BAR_IMAGE_LOOKS = [("normal", [0, 0]), ("menu_hot", [0, 1]), ("menu_pressed", [0, 2])]


def write_tool_bar_image_refs(out_dir, text, master):
    """Each button's "TOOLBUTTON" face with its image 4 pixels down (and one pixel further right
    and down when pressed), centred across the button, or, on the drop-down button, across what
    the "SCROLLBTNBOTTOM" glyph leaves: that glyph, in the button's state, 2 pixels in from the
    right edge and centred on the height."""
    bar = check_box_colour(text)
    keys = controls.section_keys(text, "SCROLLBTNBOTTOM")["GLYPHMASK"].split("@")[1:]
    arrow_width, arrow_height = (int(keys[2]) - int(keys[0])) // int(keys[4]), int(keys[3]) - int(keys[1])
    for look, states in TOOL_BAR_IMAGE_LOOKS:
        image = Image.new("RGB", TOOL_BAR_IMAGES_SIZE, bar)
        for index, ((left, top, right, bottom), state) in enumerate(zip(TOOL_BAR_IMAGE_ITEMS, states)):
            width, height = right - left, bottom - top
            shift = 1 if state == 2 else 0
            image.paste(controls.inherited_face(text, master, "TOOLBUTTON", state, width, height), (left, top))
            room = width
            if index == 1:
                at = (left + width + shift - arrow_width - 2, top + (height - arrow_height) // 2 + shift)
                image = keyed_glyph(text, master, "SCROLLBTNBOTTOM", state, image, at)
                room = width - arrow_width - 2
            x = left + (room - TOOL_BAR_IMAGE_SIZE) // 2 + shift
            y = top + 4 + shift
            image.paste(TOOL_BAR_IMAGE, (x, y, x + TOOL_BAR_IMAGE_SIZE, y + TOOL_BAR_IMAGE_SIZE))
        image.save(os.path.join(out_dir, "tool_bar_images_%s.png" % look))


def keyed_nine_part(image, picture, widths, rect):
    """The picture laid over the rectangle of the image by the nine-part rule (corners copied,
    edges stretched by the nearest source pixel, the centre left as it is), key pixels left out."""
    wl, wt, wr, wb = widths
    fw, fh = picture.size
    W, H = rect[2] - rect[0], rect[3] - rect[1]
    mw, mh = fw - wl - wr, fh - wt - wb
    pieces = [((0, 0, wl, wt), (0, 0, wl, wt)), ((0, wt, wl, H - wb), (0, wt, wl, wt + mh)),
              ((wl, 0, W - wr, wt), (wl, 0, wl + mw, wt)), ((0, H - wb, wl, H), (0, fh - wb, wl, fh)),
              ((wl, H - wb, W - wr, H), (wl, fh - wb, wl + mw, fh)), ((W - wr, H - wb, W, H), (fw - wr, fh - wb, fw, fh)),
              ((W - wr, 0, W, wt), (fw - wr, 0, fw, wt)), ((W - wr, wt, W, H - wb), (fw - wr, wt, fw, wt + mh))]
    for to, frm in pieces:
        tw, th, sw, sh = to[2] - to[0], to[3] - to[1], frm[2] - frm[0], frm[3] - frm[1]
        if tw <= 0 or th <= 0 or sw <= 0 or sh <= 0:
            continue
        for y in range(th):
            for x in range(tw):
                pixel = picture.getpixel((frm[0] + x * sw // tw, frm[1] + y * sh // th))
                if pixel != controls.SKIN_KEY:
                    image.putpixel((rect[0] + to[0] + x, rect[1] + to[1] + y), pixel)


# The track bars of TRACK_BAR_SIZE, horizontal and vertical (the same turned), with
# TRACK_BAR_TICKS ticks (range 0 to 4, every step) and the thumb at position 1, at the rectangles
# the track-bar class gives them: (left, top, right, bottom) of the horizontal bar.
TRACK_BAR_SIZE = (160, 34)
TRACK_BAR_CHANNEL = (7, 11, 153, 17)
TRACK_BAR_THUMB = (40, 4, 51, 24)
TRACK_BAR_TICKS = 5


def turned(rect):
    return rect[1], rect[0], rect[3], rect[2]


def track_bar_face(text, master, vertical):
    """The "TRACKBAR" colour; the "SLIDERCHANNEL" picture over the channel narrowed across the
    track to the picture's size there less one pixel, centred; the "TICKHORZ" ("TICKVERT")
    picture one frame before each tick position along the track (i * step + channel start + half
    the thumb, step the channel less the thumb over the gaps, rounded half to even), gap = (thumb
    less channel across the track) // 2 + 2 past the channel. The thumb is the test's glyph box."""
    keys = controls.section_keys(text, "TRACKBAR")
    along = (lambda r: turned(r)) if vertical else (lambda r: r)
    size = TRACK_BAR_SIZE[::-1] if vertical else TRACK_BAR_SIZE
    image = Image.new("RGB", size, controls.rgb_of(keys["COLOR"]))
    left, top, right, bottom, wl, wt, wr, wb = [int(v) for v in keys["SLIDERCHANNEL"].split("^")[1:9]]
    channel = master.crop((left, top, right, bottom))
    # Across the track: rows of a horizontal bar, columns of a vertical one.
    cl, ct, cr, cb = TRACK_BAR_CHANNEL
    across = channel.size[0] if vertical else channel.size[1]
    start = ct + int((cb - ct - across + 1) / 2)  # halved toward zero: a wider picture stays put
    keyed_nine_part(image, channel, (wl, wt, wr, wb), along((cl, start, cr, start + across - 1)))
    tl, tt, tr, tb = [int(v) for v in keys["TICKVERT" if vertical else "TICKHORZ"].split("@")[1:5]]
    tick = master.crop((tl, tt, tr, tb))
    thumb_along, thumb_across = TRACK_BAR_THUMB[2] - TRACK_BAR_THUMB[0], TRACK_BAR_THUMB[3] - TRACK_BAR_THUMB[1]
    step = (cr - cl - thumb_along) / (TRACK_BAR_TICKS - 1)
    beside = cb + (thumb_across - (cb - ct)) // 2 + 2
    for i in range(TRACK_BAR_TICKS):
        at = round(i * step + cl + thumb_along // 2) - (tick.size[1] if vertical else tick.size[0])
        image = controls.keyed_over(image, tick, (beside, at) if vertical else (at, beside))
    return image


def write_track_bar_refs(out_dir, text, master):
    normal = track_bar_face(text, master, False)
    normal.save(os.path.join(out_dir, "track_bar_normal.png"))
    faded(normal).save(os.path.join(out_dir, "track_bar_disabled.png"))
    track_bar_face(text, master, True).save(os.path.join(out_dir, "track_bar_vertical_normal.png"))


# The tab controls with three tabs, at the rectangles the tab control gives them: each kind with
# its size, its tabs' section, its frame's section and rectangle, its tabs not selected and
# selected (a tab grows when selected, a button does not) and its looks by the selected tab.
# Tabs at the bottom, left and right take their own sections, which in this skin inherit the
# top tabs' look; the vertical kinds are tall enough for one column of tabs.
TAB_CONTROL_KINDS = [
    ("tab_control", (240, 100), "TABTOP", "PAGECONTROL", (0, 25, 240, 100),
     [(2, 2, 66, 29), (67, 2, 126, 29), (127, 2, 173, 29)],
     [(0, 0, 69, 27), (65, 0, 129, 27), (125, 0, 176, 27)], [("first", 0), ("second", 1)]),
    ("tab_buttons", (240, 100), "BUTTON", "PAGECONTROL", (0, 26, 240, 100),
     [(2, 2, 67, 25), (70, 2, 130, 25), (133, 2, 180, 25)],
     [(2, 2, 67, 25), (70, 2, 130, 25), (133, 2, 180, 25)], [("second", 1)]),
    ("tab_bottom", (240, 100), "TABBOTTOM", "PAGECONTROLBOTTOM", (0, 0, 240, 75),
     [(2, 73, 66, 98), (67, 73, 126, 98), (127, 73, 173, 98)],
     [(0, 72, 69, 99), (65, 72, 129, 99), (125, 72, 176, 99)], [("second", 1)]),
    ("tab_left", (240, 178), "TABLEFT", "PAGECONTROLLEFT", (26, 0, 240, 178),
     [(2, 1, 28, 67), (2, 66, 28, 127), (2, 126, 28, 174)],
     [(1, 0, 28, 68), (1, 65, 28, 128), (1, 125, 28, 175)], [("second", 1)]),
    ("tab_right", (240, 178), "TABRIGHT", "PAGECONTROLRIGHT", (0, 0, 214, 178),
     [(213, 1, 237, 67), (213, 66, 237, 127), (213, 126, 237, 174)],
     [(212, 0, 239, 69), (212, 65, 239, 129), (212, 125, 239, 176)], [("second", 1)]),
]


def write_tab_control_refs(out_dir, text, master):
    """The parent's colour; every tab but the selected one its section's face in state 0; the
    frame's face over the frame; the selected tab's active face (state 2) last."""
    def paste_face(image, name, state, rect):
        face = controls.inherited_face(text, master, name, state, rect[2] - rect[0], rect[3] - rect[1])
        image.paste(face, rect[:2])

    for prefix, size, section, frame_section, frame, tabs, selected_tabs, looks in TAB_CONTROL_KINDS:
        for look, selected in looks:
            image = Image.new("RGB", size, controls.UNSKINNED_FORM)
            for index, rect in enumerate(tabs):
                if index != selected:
                    paste_face(image, section, 0, rect)
            paste_face(image, frame_section, 0, frame)
            paste_face(image, section, 2, selected_tabs[selected])
            image.save(os.path.join(out_dir, "%s_%s.png" % (prefix, look)))


# The report list view of LIST_VIEW_SIZE with a 2-pixel client edge: its header LIST_VIEW_HEADER
# high at the client's top-left, two columns LIST_VIEW_COLUMN wide and the rest of the header an
# item of its own. Each look: the frame's state and the first column's.
LIST_VIEW_SIZE = (240, 90)
LIST_VIEW_HEADER = 18
LIST_VIEW_COLUMN = 80
# The mouse over the header is over the header's window, not over the list: the frame stays normal.
LIST_VIEW_LOOKS = [("normal", 0, 0), ("hot", 1, 0), ("header_hot", 0, 1), ("header_pressed", 0, 2)]


def write_list_view_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    header_width = LIST_VIEW_SIZE[0] - 2 * strips
    for look, frame_state, column_state in LIST_VIEW_LOOKS:
        image = controls.edit_face(text, master, frame_state, True, *LIST_VIEW_SIZE)
        items = [(0, LIST_VIEW_COLUMN, column_state), (LIST_VIEW_COLUMN, 2 * LIST_VIEW_COLUMN, 0),
                 (2 * LIST_VIEW_COLUMN, header_width, 0)]
        for left, right, state in items:
            face = controls.inherited_face(text, master, "COLHEADER", state, right - left, LIST_VIEW_HEADER)
            image.paste(face, (strips + left, strips))
        image.save(os.path.join(out_dir, "list_view_%s.png" % look))


# The list box of LIST_BOX_SIZE with LIST_BOX_ITEMS items, LIST_BOX_PAGE of them shown: its vertical
# bar SCROLL_BAR_WIDTH wide inside the right frame strip, arrows SCROLL_ARROW long (the system's
# arrow size, the skin's arrow pictures being no larger; their glyphs centred in a band as deep),
# the thumb at least 10 long. Each look:
# the top item shown.
LIST_BOX_ITEMS = 12
LIST_BOX_PAGE = 4
SCROLL_ARROW = 17
MIN_THUMB = 10
# Each look: the top item shown and the states of the up arrow, the down arrow and the thumb.
LIST_BOX_BAR_LOOKS = [("top", 0, (0, 0, 0)), ("scrolled", 4, (0, 0, 0)), ("thumb_hot", 0, (0, 0, 1)),
                      ("down_pressed", 1, (0, 2, 0))]


def mul_div(a, b, c):
    """a * b / c rounded half away from zero."""
    q, r = divmod(abs(a * b), abs(c))
    q += 2 * r >= abs(c)
    return q if (a * b >= 0) == (c > 0) else -q


def thumb_span(length, position, count=LIST_BOX_ITEMS, page=LIST_BOX_PAGE):
    """Start and length of the thumb along a bar of the length: as long as the page is of the
    range along the track between the arrows, placed by the position over the positions left."""
    track = length - 2 * SCROLL_ARROW
    thumb = max(mul_div(page, track, count), MIN_THUMB)
    offset = min(max(mul_div(position, track - thumb, count - page), 0), track - thumb)
    return SCROLL_ARROW + offset, thumb


def keyed_glyph(text, master, section, state, image, at):
    left, top, right, bottom, frames, bands = [int(v) for v in controls.section_keys(text, section)["GLYPHMASK"].split("@")[1:]]
    width, height = (right - left) // frames, (bottom - top) // (bands + 1)
    x0 = left + width * min(state, frames - 1)
    return controls.keyed_over(image, master.crop((x0, top, x0 + width, top + height)), at)


# The sections of a bar's parts, vertical and horizontal: the track before and after the
# thumb's middle, the first and second arrow and the thumb.
BAR_SECTIONS = {True: ("SCROLLBAR1V", "SCROLLBAR2V", "SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLSLIDERV"),
                False: ("SCROLLBAR1H", "SCROLLBAR2H", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERH")}


def scroll_bar(text, master, length, thumb, states, vertical=True):
    """The bar of the length with the thumb (start, length): the track's first section up to the
    thumb's middle, its second after it (both in state 0), the arrows' faces with their glyphs
    centred in the arrow's band and the thumb's face with its glyph centred on it, each part in
    its own state of the three (first arrow, second arrow, thumb). A horizontal bar is laid out
    along x as a vertical one is along y."""
    width = SCROLL_BAR_WIDTH
    start, thumb_length = thumb
    split = start + thumb_length // 2
    before, after, first, second, slider = BAR_SECTIONS[vertical]

    def box(along, band):
        return (0, along, width, along + band) if vertical else (along, 0, along + band, width)

    bar = Image.new("RGB", box(0, length)[2:])

    def paste(section, state, along, band):
        left, top, right, bottom = box(along, band)
        bar.paste(controls.inherited_face(text, master, section, state, right - left, bottom - top), (left, top))

    paste(before, 0, 0, split)
    paste(after, 0, split, length - split)
    for section, along, band, state in [(first, 0, SCROLL_ARROW, states[0]),
                                        (second, length - SCROLL_ARROW, SCROLL_ARROW, states[1]),
                                        (slider, start, thumb_length, states[2])]:
        paste(section, state, along, band)
        keys = controls.section_keys(text, section)["GLYPHMASK"].split("@")[1:]
        glyph_width = (int(keys[2]) - int(keys[0])) // int(keys[4])
        glyph_height = int(keys[3]) - int(keys[1])
        if vertical:
            at = ((width - glyph_width) // 2, along + (band - glyph_height) // 2)
        else:
            at = (along + (band - glyph_width) // 2, (width - glyph_height) // 2)
        bar = keyed_glyph(text, master, section, state, bar, at)
    return bar


def vertical_bar(text, master, length, position, states):
    return scroll_bar(text, master, length, thumb_span(length, position), states)


def write_list_box_bar_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    width, height = LIST_BOX_SIZE
    for look, position, states in LIST_BOX_BAR_LOOKS:
        image = controls.edit_face(text, master, 0, True, *LIST_BOX_SIZE)
        bar = vertical_bar(text, master, height - 2 * strips, position, states)
        image.paste(bar, (width - strips - SCROLL_BAR_WIDTH, strips))
        image.save(os.path.join(out_dir, "list_box_bar_%s.png" % look))



# The size grip of SIZE_GRIP_SIZE over the parent's colour: the "GRIPIMAGE" picture in its
# bottom-right corner, its magenta pixels left out.
SIZE_GRIP_SIZE = (20, 20)


def write_size_grip_refs(out_dir, text, master):
    grip = glyph_frame(text, master, "GRIPIMAGE", 0)
    at = (SIZE_GRIP_SIZE[0] - grip.size[0], SIZE_GRIP_SIZE[1] - grip.size[1])
    image = controls.keyed_over(Image.new("RGB", SIZE_GRIP_SIZE, controls.UNSKINNED_FORM), grip, at)
    image.save(os.path.join(out_dir, "size_grip_normal.png"))


# The transparent panel of TRANS_PANEL_SIZE shows the parent's colour; the push button it holds
# at TRANS_PANEL_BUTTON is the "BUTTON" face.
TRANS_PANEL_SIZE = (130, 60)
TRANS_PANEL_BUTTON = (20, 15)


def write_trans_panel_refs(out_dir, text, master):
    image = Image.new("RGB", TRANS_PANEL_SIZE, controls.UNSKINNED_FORM)
    image.paste(controls.section_face(text, master, "BUTTON", 0, *BUTTON_SIZE), TRANS_PANEL_BUTTON)
    image.save(os.path.join(out_dir, "trans_panel_normal.png"))


# The tree view of TREE_VIEW_SIZE with TREE_VIEW_ITEMS items, TREE_VIEW_PAGE of them shown: the
# list box's bar inside the right frame strip, or inside the left one for a window that keeps
# its bar on the left. Each look: the top item shown.
TREE_VIEW_ITEMS = 12
TREE_VIEW_PAGE = 4
TREE_VIEW_BAR_LOOKS = [("top", 0), ("scrolled", 5)]


def write_tree_view_bar_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    width, height = TREE_VIEW_SIZE
    length = height - 2 * strips
    for prefix, left in [("tree_view_bar", width - strips - SCROLL_BAR_WIDTH), ("tree_view_left_bar", strips)]:
        for look, position in TREE_VIEW_BAR_LOOKS:
            image = controls.edit_face(text, master, 0, True, *TREE_VIEW_SIZE)
            thumb = thumb_span(length, position, TREE_VIEW_ITEMS, TREE_VIEW_PAGE)
            image.paste(scroll_bar(text, master, length, thumb, (0, 0, 0)), (left, strips))
            image.save(os.path.join(out_dir, "%s_%s.png" % (prefix, look)))


# The report list view of LIST_VIEW_SIZE with LIST_VIEW_BARS_COLUMNS columns LIST_VIEW_BARS_COLUMN
# wide and LIST_VIEW_BARS_ROWS rows, LIST_VIEW_BARS_PAGE of them shown under the header: the
# vertical bar beside the header and the rows, the horizontal one below them (its range the
# columns' width, its page the client's), the corner between them what lies behind it there: the
# list's own face. Each look: the top row shown.
LIST_VIEW_BARS_COLUMNS = 3
LIST_VIEW_BARS_COLUMN = 100
LIST_VIEW_BARS_ROWS = 10
LIST_VIEW_BARS_PAGE = 3
LIST_VIEW_BARS_LOOKS = [("top", 0), ("scrolled", 3)]


def write_list_view_bar_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    width, height = LIST_VIEW_SIZE
    client = (width - 2 * strips - SCROLL_BAR_WIDTH, height - 2 * strips - SCROLL_BAR_WIDTH)
    columns = LIST_VIEW_BARS_COLUMNS * LIST_VIEW_BARS_COLUMN
    across = thumb_span(client[0], 0, columns, client[0])
    for look, position in LIST_VIEW_BARS_LOOKS:
        image = controls.edit_face(text, master, 0, True, *LIST_VIEW_SIZE)
        header = Image.new("RGB", (client[0], LIST_VIEW_HEADER))
        for index in range(LIST_VIEW_BARS_COLUMNS):
            left = index * LIST_VIEW_BARS_COLUMN
            header.paste(controls.inherited_face(text, master, "COLHEADER", 0, LIST_VIEW_BARS_COLUMN, LIST_VIEW_HEADER),
                         (left, 0))
        image.paste(header, (strips, strips))
        down = thumb_span(client[1], position, LIST_VIEW_BARS_ROWS, LIST_VIEW_BARS_PAGE)
        image.paste(scroll_bar(text, master, client[1], down, (0, 0, 0)), (strips + client[0], strips))
        image.paste(scroll_bar(text, master, client[0], across, (0, 0, 0), vertical=False), (strips, strips + client[1]))
        image.save(os.path.join(out_dir, "list_view_bars_%s.png" % look))


# The up-down control of SPIN_SIZE (and turned, SPIN_SIZE across): its halves, the first the
# rounded-up one, are "SPEEDBUTTON_SMALL" faces with the scroll arrows' glyphs (up and down, or
# left and right) in the half's state centred on them. Each look: the state of each half.
SPIN_SIZE = (18, 32)
SPIN_LOOKS = [("normal", (0, 0), True), ("up_hot", (1, 0), True), ("down_pressed", (0, 2), True),
              ("horizontal", (0, 0), False)]


def write_spin_refs(out_dir, text, master):
    for look, states, vertical in SPIN_LOOKS:
        width, height = SPIN_SIZE if vertical else SPIN_SIZE[::-1]
        if vertical:
            halves = [(0, 0, width, (height + 1) // 2), (0, height // 2, width, height)]
            arrows = ["SCROLLBTNTOP", "SCROLLBTNBOTTOM"]
        else:
            halves = [(0, 0, (width + 1) // 2, height), (width // 2, 0, width, height)]
            arrows = ["SCROLLBTNLEFT", "SCROLLBTNRIGHT"]
        image = Image.new("RGB", (width, height))
        for (left, top, right, bottom), arrow, state in zip(halves, arrows, states):
            image.paste(controls.inherited_face(text, master, "SPEEDBUTTON_SMALL", state, right - left, bottom - top),
                        (left, top))
            keys = controls.section_keys(text, arrow)["GLYPHMASK"].split("@")[1:]
            glyph_width = (int(keys[2]) - int(keys[0])) // int(keys[4])
            glyph_height = int(keys[3]) - int(keys[1])
            at = (left + (right - left - glyph_width) // 2, top + (bottom - top - glyph_height) // 2)
            image = keyed_glyph(text, master, arrow, state, image, at)
        image.save(os.path.join(out_dir, "spin_%s.png" % look))


# Picture statics of PICTURE_STATIC_SIZE showing a flat PICTURE of PICTURE_SIZE. The picture
# static: the "CHECKBOX" colour with the picture at its top left. The static with a sunken
# edge paints itself, its background the system's button face and the picture one pixel in,
# and the "EDIT" face's frame strips lie over that.
PICTURE_STATIC_SIZE = (60, 40)
PICTURE = (192, 48, 32)
PICTURE_SIZE = (32, 24)


def write_picture_static_refs(out_dir, text, master):
    plain = Image.new("RGB", PICTURE_STATIC_SIZE, check_box_colour(text))
    plain.paste(PICTURE, (0, 0) + PICTURE_SIZE)
    plain.save(os.path.join(out_dir, "picture_static_normal.png"))
    edged = Image.new("RGB", PICTURE_STATIC_SIZE, SYSTEM_BUTTON_FACE)
    edged.paste(PICTURE, (1, 1, 1 + PICTURE_SIZE[0], 1 + PICTURE_SIZE[1]))
    frame = controls.edit_face(text, master, 0, True, *PICTURE_STATIC_SIZE)
    strips = controls.FRAME_STRIPS
    width, height = PICTURE_STATIC_SIZE
    for box in [(0, 0, width, strips), (0, height - strips, width, height), (0, 0, strips, height),
                (width - strips, 0, width, height)]:
        edged.paste(frame.crop(box), box[:2])
    edged.save(os.path.join(out_dir, "static_edge_normal.png"))


# The dropped list of a drop-down list combo box, COMBO_LIST_SIZE with COMBO_LIST_ITEMS items,
# COMBO_LIST_PAGE of them shown: a 1-pixel frame of the skin's border colour round the
# "COMBOBOX" colour and the list box's vertical bar inside the frame.
COMBO_LIST_SIZE = (170, 82)
COMBO_LIST_ITEMS = 12
COMBO_LIST_PAGE = 5


def write_combo_list_refs(out_dir, text, master):
    width, height = COMBO_LIST_SIZE
    edge = controls.rgb_of(controls.section_keys(text, "GLOBALINFO")["BORDERCOLOR"])
    image = Image.new("RGB", COMBO_LIST_SIZE, edge)
    image.paste(controls.rgb_of(controls.section_keys(text, "COMBOBOX")["COLOR"]), (1, 1, width - 1, height - 1))
    length = height - 2
    thumb = thumb_span(length, 0, COMBO_LIST_ITEMS, COMBO_LIST_PAGE)
    image.paste(scroll_bar(text, master, length, thumb, (0, 0, 0)), (width - 1 - SCROLL_BAR_WIDTH, 1))
    image.save(os.path.join(out_dir, "combo_list_dropped.png"))


# The status bar of STATUS_BAR_SIZE with its parts at STATUS_BAR_PARTS, the rectangles the bar
# gives them: the "STATUSBAR" colour, and over each part less a pixel all round the section's
# "STATUSPANELMASK" borders in state 0, the centre left as it is.
STATUS_BAR_SIZE = (360, 24)
STATUS_BAR_PARTS = [(0, 2, 120, 22), (122, 2, 260, 22), (262, 2, 360, 22)]


def write_status_bar_refs(out_dir, text, master):
    keys = controls.section_keys(text, "STATUSBAR")
    colour = controls.rgb_of(keys["COLOR"])
    mask = [int(v) for v in keys["STATUSPANELMASK"].split("^")[1:]]
    image = Image.new("RGB", STATUS_BAR_SIZE, colour)
    for left, top, right, bottom in STATUS_BAR_PARTS:
        image.paste(controls.face(master, mask, colour, 0, right - left - 2, bottom - top - 2), (left + 1, top + 1))
    image.save(os.path.join(out_dir, "status_bar_normal.png"))


# Framework panels of FRAMEWORK_PANEL_SIZE without a border: the face of the section their bevels
# choose (outer raised "PANEL", lowered "PANEL_LOW", an inner bevel cut the other way
# "GROUPBOX", no outer bevel "CHECKBOX") in state 0 (panel_<look>.png).
FRAMEWORK_PANEL_SIZE = (120, 50)
FRAMEWORK_PANEL_LOOKS = [("raised", "PANEL"), ("lowered", "PANEL_LOW"), ("raised_lowered", "GROUPBOX"),
                         ("lowered_raised", "GROUPBOX"), ("flat", "CHECKBOX")]


def write_framework_panel_refs(out_dir, text, master):
    for look, section in FRAMEWORK_PANEL_LOOKS:
        # "CHECKBOX" has no borders mask: its face is what it shows in state 0.
        face = (Image.new("RGB", FRAMEWORK_PANEL_SIZE, check_box_colour(text)) if section == "CHECKBOX"
                else controls.section_face(text, master, section, 0, *FRAMEWORK_PANEL_SIZE))
        face.save(os.path.join(out_dir, "panel_%s.png" % look))


# The bit button of BIT_BUTTON_SIZE with a 16-pixel opaque 32-bit glyph of BIT_BUTTON_GLYPH: the
# push button's faces, the glyph copied at the rectangle its layout gives (one pixel further right
# and down while pressed); disabled, the whole normal face with its glyph faded towards the parent
# (bit_button_<look>.png). Each look: the face's state, the layout and the glyph's top-left.
BIT_BUTTON_SIZE = (100, 44)
BIT_BUTTON_GLYPH = (40, 120, 200)
BIT_BUTTON_GLYPH_SIZE = 16
# The caption "Apply" is 27 pixels wide and 12 high in the button's font, the spacing 4.
BIT_BUTTON_LOOKS = [("left_normal", 0, (26, 14)), ("left_hot", 1, (26, 14)), ("left_pressed", 2, (27, 15)),
                    ("right_normal", 0, (57, 14)), ("top_normal", 0, (43, 6)), ("bottom_normal", 0, (43, 22))]


def bit_button_face(text, master, state, at):
    image = controls.section_face(text, master, "BUTTON", state, *BIT_BUTTON_SIZE)
    image.paste(BIT_BUTTON_GLYPH, at + (at[0] + BIT_BUTTON_GLYPH_SIZE, at[1] + BIT_BUTTON_GLYPH_SIZE))
    return image


def write_bit_button_refs(out_dir, text, master):
    for look, state, at in BIT_BUTTON_LOOKS:
        bit_button_face(text, master, state, at).save(os.path.join(out_dir, "bit_button_%s.png" % look))
    faded(bit_button_face(text, master, 0, BIT_BUTTON_LOOKS[0][2])).save(
        os.path.join(out_dir, "bit_button_left_disabled.png"))


# The speed button of SPEED_BUTTON_SIZE: the "SPEEDBUTTON" face (its borders the "BUTTON"
# section's) in the button's state: 0 normal, 1 under the mouse, 2 down; disabled the normal face
# half way towards the parent's colour, which is all it learns of what lies behind it
# (speed_button_<look>.png).
SPEED_BUTTON_SIZE = (80, 26)
SPEED_BUTTON_LOOKS = [("normal", 0), ("hot", 1), ("down", 2)]


def write_speed_button_refs(out_dir, text, master):
    for look, state in SPEED_BUTTON_LOOKS:
        controls.inherited_face(text, master, "SPEEDBUTTON", state, *SPEED_BUTTON_SIZE).save(
            os.path.join(out_dir, "speed_button_%s.png" % look))
    normal = controls.inherited_face(text, master, "SPEEDBUTTON", 0, *SPEED_BUTTON_SIZE)
    controls.disabled_look(normal).save(os.path.join(out_dir, "speed_button_disabled.png"))


# The framework tool bar of VCL_TOOL_BAR_SIZE: the "TOOLBAR" colour and a "TOOLBUTTON" face at
# each button's rectangle (VCL_TOOL_BAR_ITEMS, as the bar places them: a button, a check button
# and a disabled button), the disabled one its normal face faded towards the bar. Each look: the
# state of each button (vcl_tool_bar_<look>.png).
VCL_TOOL_BAR_SIZE = (220, 30)
VCL_TOOL_BAR_ITEMS = [(0, 0, 23, 22), (23, 0, 46, 22), (46, 0, 69, 22)]
VCL_TOOL_BAR_LOOKS = [("normal", [0, 0, "disabled"]), ("hot", [1, 0, "disabled"]), ("checked", [0, 2, "disabled"])]


def write_vcl_tool_bar_refs(out_dir, text, master):
    bar = controls.rgb_of(controls.section_keys(text, "TOOLBAR")["COLOR"])
    for look, states in VCL_TOOL_BAR_LOOKS:
        image = Image.new("RGB", VCL_TOOL_BAR_SIZE, bar)
        for (left, top, right, bottom), state in zip(VCL_TOOL_BAR_ITEMS, states):
            button = controls.inherited_face(text, master, "TOOLBUTTON", 0 if state == "disabled" else state,
                                             right - left, bottom - top)
            image.paste(faded(button, bar) if state == "disabled" else button, (left, top))
        image.save(os.path.join(out_dir, "vcl_tool_bar_%s.png" % look))


def mix_by_factor(a, b, k):
    """Each channel round(k * a + (1 - k) * b), half to even."""
    return tuple(min(255, max(0, round(k * a[c] + (1 - k) * b[c]))) for c in range(3))


# The grids of GRID_SIZE with a 2-pixel client edge and both bars: the "EDIT" frame strips, the
# vertical bar inside the right strip beside the rows, the horizontal one along the bottom, the
# corner the grid's own face behind it. The grid paints its client itself in the colours
# the skin gave it: the window colour, its fixed row GRID_ROW high in the skin's global colour,
# the line under each later row in its own GRID_LINE, or, for a grid with a "ControlLook"
# object (GRID_KINDS), in the global hot colour mixed 0.7 with the edit font's colour. Each look:
# the vertical bar's position (<kind>_<look>.png); the bars' ranges are GRID_BARS.
GRID_SIZE = (200, 150)
GRID_ROW = 16
GRID_LINE = (192, 192, 192)
# Each kind: its prefix and whether its lines take the skin's colour.
GRID_KINDS = [("grid", False), ("grid_look", True), ("grid_eh", True)]
# (count, page) of the vertical and horizontal bar.
GRID_BARS = [(50, 10), (400, 179)]
GRID_LOOKS = [("top", 0), ("scrolled", 20)]


def write_grid_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    width, height = GRID_SIZE
    client = (width - 2 * strips - SCROLL_BAR_WIDTH, height - 2 * strips - SCROLL_BAR_WIDTH)
    info = controls.section_keys(text, "GLOBALINFO")
    fixed = controls.rgb_of(info["COLOR"])
    skinned_line = mix_by_factor(controls.rgb_of(info["HOTCOLOR"]),
                                 controls.rgb_of(controls.section_keys(text, "EDIT")["FONTCOLOR"]), 0.7)
    (rows, row_page), (columns, column_page) = GRID_BARS
    for prefix, skinned_lines in GRID_KINDS:
        line = skinned_line if skinned_lines else GRID_LINE
        for look, position in GRID_LOOKS:
            image = controls.edit_face(text, master, 0, True, *GRID_SIZE)
            image.paste(fixed, (strips, strips, strips + client[0], strips + GRID_ROW))
            for y in range(2 * GRID_ROW - 1, client[1], GRID_ROW):
                image.paste(line, (strips, strips + y, strips + client[0], strips + y + 1))
            down = thumb_span(client[1], position, rows, row_page)
            image.paste(scroll_bar(text, master, client[1], down, (0, 0, 0)), (strips + client[0], strips))
            across = thumb_span(client[0], 0, columns, column_page)
            image.paste(scroll_bar(text, master, client[0], across, (0, 0, 0), vertical=False),
                        (strips, strips + client[1]))
            image.save(os.path.join(out_dir, "%s_%s.png" % (prefix, look)))


# The virtual tree of VIRTUAL_TREE_SIZE with a 2-pixel client edge, its column header
# VIRTUAL_TREE_HEADER high inside the top strip and across the whole width inside the strips,
# and both bars below the header: the "EDIT" frame strips; the header's two columns
# VIRTUAL_TREE_COLUMN wide "COLHEADER" faces, each in its column's state (1 under the mouse, 2
# held down), the first with the sort glyph ("SCROLLBTNBOTTOM", descending) in that column's state
# VIRTUAL_TREE_SORT_GLYPH pixels in and centred on the header's height, the rest of the header the
# "EDIT" colour; the client the tree's window colour. Each look: the vertical bar's position and
# the two columns' states (virtual_tree_<look>.png); the bars' ranges are VIRTUAL_TREE_BARS.
VIRTUAL_TREE_SIZE = (200, 150)
VIRTUAL_TREE_HEADER = 20
VIRTUAL_TREE_COLUMN = 80
VIRTUAL_TREE_SORT_GLYPH = 66
VIRTUAL_TREE_BARS = [(40, 8), (300, 179)]
VIRTUAL_TREE_LOOKS = [("top", 0, (0, 0)), ("scrolled", 16, (0, 0)), ("first_hot", 0, (1, 0)),
                      ("first_pressed", 0, (2, 0)), ("second_pressed", 0, (0, 2))]


def write_virtual_tree_refs(out_dir, text, master):
    strips = controls.FRAME_STRIPS
    width, height = VIRTUAL_TREE_SIZE
    header = VIRTUAL_TREE_HEADER
    client = (width - 2 * strips - SCROLL_BAR_WIDTH, height - 2 * strips - SCROLL_BAR_WIDTH - header)
    (rows, row_page), (columns, column_page) = VIRTUAL_TREE_BARS
    keys = controls.section_keys(text, "SCROLLBTNBOTTOM")["GLYPHMASK"].split("@")[1:]
    glyph_height = int(keys[3]) - int(keys[1])
    for look, position, column_states in VIRTUAL_TREE_LOOKS:
        image = controls.edit_face(text, master, 0, True, *VIRTUAL_TREE_SIZE)
        for index, state in enumerate(column_states):
            left = strips + index * VIRTUAL_TREE_COLUMN
            face = controls.inherited_face(text, master, "COLHEADER", state, VIRTUAL_TREE_COLUMN, header)
            image.paste(face, (left, strips))
        at = (strips + VIRTUAL_TREE_SORT_GLYPH, strips + (header - glyph_height) // 2)
        image = keyed_glyph(text, master, "SCROLLBTNBOTTOM", column_states[0], image, at)
        top = strips + header
        down = thumb_span(client[1], position, rows, row_page)
        image.paste(scroll_bar(text, master, client[1], down, (0, 0, 0)), (strips + client[0], top))
        across = thumb_span(client[0], 0, columns, column_page)
        image.paste(scroll_bar(text, master, client[0], across, (0, 0, 0), vertical=False), (strips, top + client[1]))
        image.save(os.path.join(out_dir, "virtual_tree_%s.png" % look))


# A popup menu's window of MENU_WINDOW_SIZE: its MENU_WINDOW_BORDER-pixel border strips the
# "MAINMENU" face in state 0; inside them the popup class paints its client in the system's menu
# colour, which the skinned items cover (menu_window_normal.png).
MENU_WINDOW_SIZE = (160, 120)
MENU_WINDOW_BORDER = 3
SYSTEM_MENU = (240, 240, 240)


def write_menu_window_refs(out_dir, text, master):
    image = controls.inherited_face(text, master, "MAINMENU", 0, *MENU_WINDOW_SIZE)
    width, height = MENU_WINDOW_SIZE
    border = MENU_WINDOW_BORDER
    image.paste(SYSTEM_MENU, (border, border, width - border, height - border))
    image.save(os.path.join(out_dir, "menu_window_normal.png"))


# The MDI client of a skinned parent, MDI_CLIENT_SIZE with its 2-pixel client edge: the parent's
# picture where the client lies, the "MDIAREA" face in state 0, edge included
# (mdi_client_normal.png).
MDI_CLIENT_SIZE = (412, 269)


def write_mdi_client_refs(out_dir, text, master):
    controls.inherited_face(text, master, "MDIAREA", 0, *MDI_CLIENT_SIZE).save(
        os.path.join(out_dir, "mdi_client_normal.png"))


# Skinned system dialogs: the "DIALOG" face (its borders the "FORM" section's) over the whole
# window in state 1 while active, 0 when not (the client shows the same picture); over its top
# frame + caption rows the title section's gradient, as the form frames' (make_frame_refs.py);
# the title buttons right to left from W - frame - BIRIGHT, BISPACE apart on a sizeable dialog,
# each centred on those rows ((rows - height) div 2) in the frame of its state (1 hot, 2
# pressed), dimmed by half towards what lies under it while the dialog is inactive. Each kind:
# its prefix, size, frame width, caption height and buttons; each look: whether active and the
# state of the first (close) button (<prefix>_<look>.png).
DIALOG_KINDS = [
    ("dialog_message_box", (306, 179), 3, 23, ["SICONCLOSE"],
     [("active", True, 0), ("inactive", False, 0), ("close_hot", True, 1), ("close_pressed", True, 2)]),
    ("dialog_sizeable", (308, 181), 4, 23, ["BICONCLOSE", "BICONMAX", "BICONMIN"],
     [("active", True, 0), ("inactive", False, 0)]),
]


def write_dialog_refs(out_dir, text, master):
    import make_frame_refs as frames  # the title band and the inactive dimming of the form frames

    info = controls.section_keys(text, "GLOBALINFO")
    for prefix, size, frame, caption, buttons, looks in DIALOG_KINDS:
        width, height = size
        rows = frame + caption
        for look, active, close_state in looks:
            image = controls.inherited_face(text, master, "DIALOG", 1 if active else 0, width, height)
            image.paste(frames.gradient_band(controls.section_keys(text, "FORMTITLE"), width, rows), (0, 0))
            right = width - frame - int(info["BIRIGHT"])
            for index, name in enumerate(buttons):
                glyph = glyph_frame(text, master, name, close_state if index == 0 else 0)
                at = (right - glyph.size[0], (rows - glyph.size[1]) // 2)
                image = controls.keyed_over(image, glyph, at) if active else frames.dimmed_over(image, glyph, at)
                right = at[0] - (int(info["BISPACE"]) if len(buttons) > 1 else 0)
            image.save(os.path.join(out_dir, "%s_%s.png" % (prefix, look)))


def main(argv):
    text, master, _ = controls.skin_and_output_folder(argv, __doc__)
    write_button_refs(argv[1], text, master)
    write_edit_refs(argv[1], text, master)
    write_group_box_refs(argv[1], text, master)
    write_combo_box_refs(argv[1], text, master)
    write_combo_edit_refs(argv[1], text, master)
    write_check_box_refs(argv[1], text, master)
    write_list_box_refs(argv[1], text, master)
    write_list_box_bar_refs(argv[1], text, master)
    write_tree_view_refs(argv[1], text, master)
    write_static_refs(argv[1], text, master)
    write_tool_bar_refs(argv[1], text, master)
    write_tool_bar_image_refs(argv[1], text, master)
    write_track_bar_refs(argv[1], text, master)
    write_tab_control_refs(argv[1], text, master)
    write_list_view_refs(argv[1], text, master)
    write_size_grip_refs(argv[1], text, master)
    write_trans_panel_refs(argv[1], text, master)
    write_tree_view_bar_refs(argv[1], text, master)
    write_list_view_bar_refs(argv[1], text, master)
    write_spin_refs(argv[1], text, master)
    write_picture_static_refs(argv[1], text, master)
    write_combo_list_refs(argv[1], text, master)
    write_status_bar_refs(argv[1], text, master)
    write_framework_panel_refs(argv[1], text, master)
    write_bit_button_refs(argv[1], text, master)
    write_speed_button_refs(argv[1], text, master)
    write_vcl_tool_bar_refs(argv[1], text, master)
    write_grid_refs(argv[1], text, master)
    write_virtual_tree_refs(argv[1], text, master)
    write_menu_window_refs(argv[1], text, master)
    write_mdi_client_refs(argv[1], text, master)
    write_dialog_refs(argv[1], text, master)


if __name__ == "__main__":
    main(sys.argv)
