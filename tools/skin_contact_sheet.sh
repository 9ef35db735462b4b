#!/usr/bin/env bash
# One picture of the internal skin for a person to look at: its forms (title bars and frames in
# every state), dialogs, menus, hints and the controls it adapts, each drawn by the tests that
# check them on the headless screen, laid out with a caption under each.
#
#   tools/skin_contact_sheet.sh [build-dir]      (default: build/default)
#
# Builds nothing: run after building test_skin_engine and test_skin_frames. Writes
# <build-dir>/../internal_skin_contact_sheet.png and prints its path.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/default}"
pictures="$(cd "$build/.." && pwd)"
out="$pictures/internal_skin_contact_sheet.png"

command -v montage >/dev/null || { echo "montage (imagemagick) is not installed" >&2; exit 1; }
for binary in test_skin_engine test_skin_frames; do
    [[ -x "$build/bin/$binary" ]] || { echo "$build/bin/$binary is missing: build it first" >&2; exit 1; }
done

# The tests that draw the internal skin's windows and save what they drew, and the pictures
# they leave (caption: file under the pictures folder).
engine_tests='ContactSheet.*'
frames_tests='AdapterSheet.*:FormLookSheetTest.*:FrameRefsTest.FramesMatchThePillowComposition'
frames_tests+=':FrameRefsTest.PopupItemsMatchThePillowComposition:FormControlAdapter.ContactSheet'
frames_tests+=':DialogFaces.GroupBoxShowsTheSkinsFrameAroundTheDialogsFace'
frames_tests+=':DialogBorderWindowTest.ExtendedBordersShowTheShadowBesideTheDialog'
frames_tests+=':MdiSkinTest.ContactSheetOfMaximizedAndNormalChild:HintLookTest.ContactSheetOfEveryStyleCornerAndLook'
cells=(
    "skin pictures:skin_contact_sheet.png"
    "form frames, shown | reference:frame_sheet.png"
    "form looks, shown | reference:form_look_sheet.png"
    "popup menu items:popup_sheet.png"
    "adapted standard controls:adapter_families-headless.png"
    "framework controls, skinned | plain:form_control_adapters.png"
    "dialog with a group box:dialog_group_box-headless.png"
    "dialog with extended borders:dialog_border_window.png"
    "MDI parent and children:mdi_parent_sheet.png"
    "hints:hint_contact_sheet.png"
)

for cell in "${cells[@]}"; do rm -f "$pictures/${cell#*:}"; done
"$build/bin/test_skin_engine" --gtest_filter="$engine_tests" >/dev/null
"$build/bin/test_skin_frames" --gtest_filter="$frames_tests" >/dev/null

args=()
for cell in "${cells[@]}"; do
    file="$pictures/${cell#*:}"
    [[ -f "$file" ]] || { echo "no picture $file: its test did not draw it" >&2; exit 1; }
    args+=(-label "${cell%%:*}" "$file")
done
montage "${args[@]}" -tile 2x -geometry '1000x900>+12+12' -background white -pointsize 13 "$out"
echo "$out"
