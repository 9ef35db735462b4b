/*
 * Implements the extended combo box window class. The outer window owns an owner-drawn inner
 * ComboBox and, for the dropdown and simple styles, an Edit child placed over the combo's field.
 * Item text, pictures, indent and data live in a vector in ExData, and the inner combo holds an
 * empty placeholder entry at each matching index. WM_DRAWITEM draws each entry from the vector and
 * asks the parent for callback fields through CBEN_GETDISPINFOA. Focus and keys in the edit
 * produce CBEN_BEGINEDIT and CBEN_ENDEDITA, and the inner combo's notifications are forwarded to
 * the parent under this control's identity. ExData is created at WM_NCCREATE, kept in extra-bytes
 * slot 0 and deleted at WM_NCDESTROY.
 */
#include "platform/win/ComboBoxExClass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/NonClient.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Painting.h"

namespace parch::win {

namespace comboex {

// Pixels per indent level in the list; indent 2 moves a row's picture and text 20 pixels right of
// the 2-pixel margin.
constexpr int kIndentStep = 10;
// Pixels between a picture and the text or edit after it.
constexpr int kImageGap = 3;

// One entry's stored state; element i matches the inner combo's entry i, so insertions and
// deletions must touch both at the same index.
struct Item {
    std::string text;
    // True when the text was given as the -1 pointer; the text is then asked from the parent each
    // time the entry is drawn or selected.
    bool textCallback = false;
    // Any of the picture and indent fields may hold I_IMAGECALLBACK, which Resolved treats as a
    // field to ask the parent for.
    int image = 0;
    int selectedImage = 0;
    int overlay = 0;
    int indent = 0;
    LPARAM data = 0;
    std::uint64_t id = 0;  // finds the item again after the parent was asked about it
};

// Per-window state reached through Data; every handler must allow it to be null before WM_NCCREATE
// and after WM_NCDESTROY.
struct ExData {
    std::vector<Item> items;
    // Starts at 1 and grows by one per insert, so each item gets its own identifier for Resolved
    // to match on.
    std::uint64_t nextId = 1;
    HWND combo = nullptr;
    // Null for the drop-list style, so every edit path checks it first.
    HWND edit = nullptr;
    HIMAGELIST images = nullptr;
    DWORD extendedStyle = 0;
    // Not owned; null means DEFAULT_GUI_FONT through FontOf.
    HFONT font = nullptr;
    // Set only by user typing (EN_CHANGE outside SetEditText) and cleared by every SetEditText;
    // reported in CBEN_ENDEDITA and CBEM_HASEDITCHANGED.
    bool editChanged = false;
    bool editing = false;  // CBEN_BEGINEDIT told, CBEN_ENDEDIT not yet
    // True only while SetEditText writes the edit, so the EN_CHANGE this causes is not counted as
    // a user change.
    bool settingEdit = false;
};

ExData* Data(HWND hwnd) {
    return reinterpret_cast<ExData*>(GetWindowLongPtr(hwnd, 0));
}
DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

int Id(HWND hwnd) {
    return GetDlgCtrlID(hwnd);
}

HGDIOBJ FontOf(const ExData& data) {
    return data.font ? static_cast<HGDIOBJ>(data.font) : GetStockObject(DEFAULT_GUI_FONT);
}

SIZE ImageSize(const ExData& data) {
    int cx = 0;
    int cy = 0;
    // No image list, or a failed size query, gives 0 by 0, so ItemHeight and drawing reserve no
    // picture height.
    if (!data.images || !ImageList_GetIconSize(data.images, &cx, &cy)) return SIZE{0, 0};
    return SIZE{cx, cy};
}

// ---- items in and out ----

COMBOBOXEXITEMA Record(const Item& item, INT_PTR index, UINT mask) {
    // Copies the stored fields into a notification record; pszText and cchTextMax are left for the
    // caller to fill when the mask includes CBEIF_TEXT.
    COMBOBOXEXITEMA record;
    record.mask = mask;
    record.iItem = index;
    record.iImage = item.image;
    record.iSelectedImage = item.selectedImage;
    record.iOverlay = item.overlay;
    record.iIndent = item.indent;
    record.lParam = item.data;
    return record;
}

void NotifyItem(HWND hwnd, UINT code, const Item& item, INT_PTR index) {
    NMCOMBOBOXEX note;
    note.ceItem = Record(item, index, CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM);
    // A local copy gives the notification a writable buffer without exposing the stored string.
    std::string text = item.text;
    // Callback text has no value to send, so CBEIF_TEXT stays out of the mask.
    if (!item.textCallback) {
        note.ceItem.mask |= CBEIF_TEXT;
        note.ceItem.pszText = text.data();
        note.ceItem.cchTextMax = static_cast<int>(text.size() + 1);
    }
    SendNotify(hwnd, code, &note.hdr);
}

template <typename Char>
void ApplyRecord(Item& item, const COMBOBOXEXITEMT<Char>& record) {
    if (record.mask & CBEIF_TEXT) {
        // The -1 pointer marks callback text and leaves the stored string empty; a null pointer
        // also clears it.
        item.textCallback = reinterpret_cast<INT_PTR>(record.pszText) == -1;
        if (item.textCallback || !record.pszText)
            item.text.clear();
        else if constexpr (sizeof(Char) == 1)
            item.text = record.pszText;
        else
            item.text = Utf8FromUtf16(record.pszText);
    }
    if (record.mask & CBEIF_IMAGE) item.image = record.iImage;
    if (record.mask & CBEIF_SELECTEDIMAGE) item.selectedImage = record.iSelectedImage;
    if (record.mask & CBEIF_OVERLAY) item.overlay = record.iOverlay;
    if (record.mask & CBEIF_INDENT) item.indent = record.iIndent;
    if (record.mask & CBEIF_LPARAM) item.data = record.lParam;
}

// Asks the parent for the fields left to it; with CBEIF_DI_SETITEM the answer is kept. The
// parent may change the items, or destroy the control, while it answers: the item is found
// again by its identifier before the answer is kept.
Item Resolved(HWND hwnd, const ExData& data, std::size_t index) {
    // A copy, because the parent may change data.items during SendNotify; no reference into the
    // vector is held across the call.
    const Item item = data.items[index];
    UINT mask = 0;
    if (item.textCallback) mask |= CBEIF_TEXT;
    // For example, callback text plus a callback image gives mask CBEIF_TEXT | CBEIF_IMAGE, and
    // only those fields are asked.
    if (item.image == I_IMAGECALLBACK) mask |= CBEIF_IMAGE;
    if (item.selectedImage == I_IMAGECALLBACK) mask |= CBEIF_SELECTEDIMAGE;
    if (item.overlay == I_IMAGECALLBACK) mask |= CBEIF_OVERLAY;
    if (item.indent == I_IMAGECALLBACK) mask |= CBEIF_INDENT;
    if (!mask) return item;
    NMCOMBOBOXEX note;
    note.ceItem = Record(item, static_cast<INT_PTR>(index), mask);
    // Zeroed so an unanswered text reads as empty; the last byte is forced to 0 after the answer
    // to cut an unterminated reply at CBEMAXSTRLEN - 1 chars.
    char buffer[CBEMAXSTRLEN] = {};
    note.ceItem.pszText = buffer;
    note.ceItem.cchTextMax = CBEMAXSTRLEN;
    SendNotify(hwnd, CBEN_GETDISPINFOA, &note.hdr);
    buffer[CBEMAXSTRLEN - 1] = 0;
    Item shown = item;
    COMBOBOXEXITEMA answer = note.ceItem;
    // The mask is reset to the asked fields, so only those are taken from the answer, whatever
    // bits the parent set.
    answer.mask = mask;
    // A parent that clears pszText still yields a string, the buffer's (possibly empty) contents.
    if (answer.pszText == nullptr) answer.pszText = buffer;
    // Cleared before applying the answer; ApplyRecord sets it again only if the parent answered
    // with the -1 pointer.
    shown.textCallback = false;
    ApplyRecord(shown, answer);
    // CBEIF_DI_SETITEM is read from the mask the parent returned; the answer is stored by
    // identifier, so a shifted index still finds the item and a deleted one is left alone.
    ExData* still = (note.ceItem.mask & CBEIF_DI_SETITEM) && IsWindow(hwnd) ? Data(hwnd) : nullptr;
    if (still)
        for (Item& kept : still->items)
            if (kept.id == item.id) kept = shown;
    return shown;
}

template <typename Char>
LRESULT InsertItem(HWND hwnd, LPARAM lParam) {
    ExData* data = Data(hwnd);
    const auto* record = reinterpret_cast<const COMBOBOXEXITEMT<Char>*>(lParam);
    if (!data || !record) return -1;
    INT_PTR at = record->iItem;
    // Negative or too-large indices append; with 5 items, iItem -1 or 9 both insert at 5, and that
    // index is returned.
    if (at < 0 || at > static_cast<INT_PTR>(data->items.size())) at = static_cast<INT_PTR>(data->items.size());
    Item item;
    ApplyRecord(item, *record);
    // Take the next identifier for the new item.
    item.id = data->nextId++;
    data->items.insert(data->items.begin() + at, item);
    // The placeholder keeps the inner combo's count and indices equal to the vector's.
    SendMessage(data->combo, CB_INSERTSTRING, static_cast<WPARAM>(at), 0);
    NotifyItem(hwnd, CBEN_INSERTITEM, item, at);
    return at;
}

LRESULT DeleteItem(HWND hwnd, WPARAM index) {
    ExData* data = Data(hwnd);
    if (!data || index >= data->items.size()) return CB_ERR;
    // Copied before erasing so the delete notification still has the item's fields.
    const Item item = data->items[index];
    data->items.erase(data->items.begin() + static_cast<std::ptrdiff_t>(index));
    SendMessage(data->combo, CB_DELETESTRING, index, 0);
    NotifyItem(hwnd, CBEN_DELETEITEM, item, static_cast<INT_PTR>(index));
    // Returns how many items remain; an out-of-range index gives CB_ERR.
    return static_cast<LRESULT>(data->items.size());
}

void DeleteAll(HWND hwnd) {
    ExData* data = Data(hwnd);
    while (data && !data->items.empty()) DeleteItem(hwnd, data->items.size() - 1);
}

std::string EditText(const ExData& data) {
    return data.edit ? WindowText(data.edit) : std::string{};
}

template <typename Char>
void CopyText(const std::string& text, Char* out, int size) {
    // Copies at most size - 1 units and terminates; with size 4, "hello" becomes "hel". For UTF-16
    // the limit counts char16_t units.
    if (!out || size <= 0) return;
    std::basic_string<Char> converted;
    if constexpr (sizeof(Char) == 1)
        converted = text;
    else
        converted = Utf16FromUtf8(text);
    const std::size_t n = std::min<std::size_t>(converted.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(converted.begin(), n, out);
    out[n] = 0;
}

// Item -1 is the field: the edit's text, or the selected item's.
template <typename Char>
LRESULT GetItem(HWND hwnd, LPARAM lParam) {
    ExData* data = Data(hwnd);
    auto* record = reinterpret_cast<COMBOBOXEXITEMT<Char>*>(lParam);
    if (!data || !record) return 0;
    INT_PTR index = record->iItem;
    // With an edit, the text comes from the edit and the other fields from the selected item; with
    // no selection, 1 is returned with only the text filled.
    if (index == -1 && data->edit) {
        if (record->mask & CBEIF_TEXT) CopyText(EditText(*data), record->pszText, record->cchTextMax);
        index = SendMessage(data->combo, CB_GETCURSEL, 0, 0);
        if (index < 0) return 1;
        // Cleared in the caller's record so the selected item's text does not overwrite the edit
        // text copied above.
        record->mask &= ~CBEIF_TEXT;
    }
    // Without an edit, -1 simply means the selected item.
    if (index == -1) index = SendMessage(data->combo, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= static_cast<INT_PTR>(data->items.size())) return 0;
    const Item& item = data->items[static_cast<std::size_t>(index)];
    if (record->mask & CBEIF_TEXT) {
        // Callback text is reported as the -1 pointer instead of a copy.
        if (item.textCallback)
            record->pszText = reinterpret_cast<Char*>(static_cast<INT_PTR>(-1));
        else
            CopyText(item.text, record->pszText, record->cchTextMax);
    }
    if (record->mask & CBEIF_IMAGE) record->iImage = item.image;
    if (record->mask & CBEIF_SELECTEDIMAGE) record->iSelectedImage = item.selectedImage;
    if (record->mask & CBEIF_OVERLAY) record->iOverlay = item.overlay;
    if (record->mask & CBEIF_INDENT) record->iIndent = item.indent;
    if (record->mask & CBEIF_LPARAM) record->lParam = item.data;
    return 1;
}

void SetEditText(ExData& data, const std::string& text) {
    if (!data.edit) return;
    data.settingEdit = true;
    SetWindowText(data.edit, text.c_str());
    data.settingEdit = false;
    data.editChanged = false;
}

template <typename Char>
LRESULT SetItem(HWND hwnd, LPARAM lParam) {
    ExData* data = Data(hwnd);
    const auto* record = reinterpret_cast<const COMBOBOXEXITEMT<Char>*>(lParam);
    if (!data || !record) return 0;
    // Item -1 writes only the edit and stores nothing in the items; it fails without an edit or
    // without CBEIF_TEXT.
    if (record->iItem == -1) {
        if (!(record->mask & CBEIF_TEXT) || !data->edit) return 0;
        Item field;
        ApplyRecord(field, *record);
        SetEditText(*data, field.text);
        return 1;
    }
    if (record->iItem < 0 || record->iItem >= static_cast<INT_PTR>(data->items.size())) return 0;
    ApplyRecord(data->items[static_cast<std::size_t>(record->iItem)], *record);
    // If the changed item is the selection, the edit shows its stored text; callback text shows as
    // empty.
    if (SendMessage(data->combo, CB_GETCURSEL, 0, 0) == record->iItem)
        SetEditText(*data, data->items[static_cast<std::size_t>(record->iItem)].text);
    InvalidateRect(data->combo, nullptr, 1);
    return 1;
}

// ---- drawing ----

int ItemHeight(HWND hwnd, const ExData& data) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(data));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // For example, a 13-pixel font with 16-pixel pictures gives max(13, 16) + 2 = 18.
    return std::max<int>(tm.tmHeight, ImageSize(data).cy) + 2;
}

void DrawItem(HWND hwnd, const DRAWITEMSTRUCT& draw) {
    ExData* data = Data(hwnd);
    if (!data) return;
    HDC dc = draw.hDC;
    // Every exit goes through RestoreDC, which also undoes the font and colour choices below.
    const int saved = SaveDC(dc);
    const bool field = (draw.itemState & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    // With an edit the field shows only the picture; the edit shows its own selection.
    const bool highlighted = selected && !(field && data->edit);
    FillWithSysColor(dc, draw.rcItem, highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    // No-item draws arrive as itemID -1, which becomes negative here and draws only the
    // background.
    const int index = static_cast<int>(draw.itemID);
    if (index < 0 || index >= static_cast<int>(data->items.size())) {
        RestoreDC(dc, saved);
        return;
    }
    // Resolved may send to the parent, which can change or destroy the control, so data is read
    // again afterwards.
    const Item item = Resolved(hwnd, *data, static_cast<std::size_t>(index));
    data = IsWindow(hwnd) ? Data(hwnd) : nullptr;
    if (!data) {
        RestoreDC(dc, saved);
        return;  // destroyed by the parent while it answered
    }
    // The field shows no indent; CBES_EX_NOEDITIMAGE leaves its picture out too, and
    // CBES_EX_NOEDITIMAGEINDENT every picture.
    const bool noImage =
        (data->extendedStyle & CBES_EX_NOEDITIMAGEINDENT) || (field && (data->extendedStyle & CBES_EX_NOEDITIMAGE));
    // The list row for indent 2 starts at left + 2 + 20.
    int x = draw.rcItem.left + 2 + (field ? 0 : item.indent * kIndentStep);
    const SIZE image = ImageSize(*data);
    if (data->images && !noImage) {
        const int which = highlighted ? item.selectedImage : item.image;
        // A positive overlay index becomes draw flags through INDEXTOOVERLAYMASK; 0 or less draws
        // none.
        const UINT overlay = item.overlay > 0 ? INDEXTOOVERLAYMASK(static_cast<UINT>(item.overlay)) : 0;
        // Centres the picture: with top 0, bottom 18 and 16-pixel pictures, y is 1.
        const int y = (draw.rcItem.top + draw.rcItem.bottom - image.cy) / 2;
        if (which >= 0) ImageList_Draw(data->images, which, dc, x, y, ILD_TRANSPARENT | overlay);
    }
    // The picture's width is reserved even when a negative index drew nothing, so text stays
    // aligned across rows.
    if (data->images && !noImage) x += image.cx + kImageGap;
    if (field && data->edit) {
        RestoreDC(dc, saved);
        return;  // the edit shows the text
    }
    SelectObject(dc, FontOf(*data));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{x, draw.rcItem.top, draw.rcItem.right, draw.rcItem.bottom};
    UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (data->extendedStyle & CBES_EX_TEXTENDELLIPSIS) format |= DT_END_ELLIPSIS;
    DrawText(dc, item.text.c_str(), -1, &text, format);
    // The focus rectangle is drawn only on list rows, never on the field.
    if ((draw.itemState & ODS_FOCUS) && !field) DrawFocusRect(dc, &draw.rcItem);
    RestoreDC(dc, saved);
}

// ---- the edit ----

// Where the edit sits: the combo's field less the picture and indent.
void PlaceEdit(HWND hwnd) {
    ExData* data = Data(hwnd);
    if (!data || !data->edit) return;
    COMBOBOXINFO info;
    if (!GetComboBoxInfo(data->combo, &info)) return;
    RECT field = info.rcItem;
    // Maps the field from combo to outer-window coordinates, since the edit is a child of the
    // outer window.
    MapWindowPoints(data->combo, hwnd, reinterpret_cast<POINT*>(&field), 2);
    int left = field.left + 2;
    if (data->images && !(data->extendedStyle & (CBES_EX_NOEDITIMAGE | CBES_EX_NOEDITIMAGEINDENT)))
        left += ImageSize(*data).cx + kImageGap;
    // For example, a field from 2 to 100 with 16-pixel pictures gives left 2 + 2 + 16 + 3 = 23 and
    // width 77, inset one pixel top and bottom.
    SetWindowPos(data->edit, HWND_TOP, left, field.top + 1, std::max(0, static_cast<int>(field.right) - left),
                 std::max(0, static_cast<int>(field.bottom - field.top) - 2), SWP_NOACTIVATE);
}

void EndEdit(HWND hwnd, int why) {
    ExData* data = Data(hwnd);
    // Editing is cleared first, so each begin produces at most one end, whether by key, focus loss
    // or drop-down.
    if (!data || !data->editing) return;
    data->editing = false;
    NMCBEENDEDITA note;
    note.fChanged = data->editChanged;
    note.iNewSelection = static_cast<int>(SendMessage(data->combo, CB_GETCURSEL, 0, 0));
    CopyText(EditText(*data), note.szText, CBEMAXSTRLEN);
    note.iWhy = why;
    SendNotify(hwnd, CBEN_ENDEDITA, &note.hdr);
}

// Edit subclass with the outer window as reference data; Return and Escape end editing and return
// 0, so the edit never receives them.
LRESULT EditKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR owner) {
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        HWND hwnd = reinterpret_cast<HWND>(owner);
        EndEdit(hwnd, wParam == VK_RETURN ? CBENF_RETURN : CBENF_ESCAPE);
        if (ExData* data = Data(hwnd); data && wParam == VK_ESCAPE) {
            const LRESULT selected = SendMessage(data->combo, CB_GETCURSEL, 0, 0);
            // Escape also puts the selected item's text back, which clears editChanged.
            if (selected >= 0) SetEditText(*data, data->items[static_cast<std::size_t>(selected)].text);
        }
        return 0;
    }
    // Asks for all keys so a dialog does not take Return and Escape before the edit sees them.
    if (message == WM_GETDLGCODE) return DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    return DefSubclassProc(edit, message, wParam, lParam);
}

void FromEdit(HWND hwnd, WORD code) {
    ExData* data = Data(hwnd);
    if (!data) return;
    // Gaining focus begins editing only once; CBN_EDITCHANGE goes out only for changes not made by
    // SetEditText.
    if (code == EN_SETFOCUS && !data->editing) {
        data->editing = true;
        NMHDR note;
        SendNotify(hwnd, CBEN_BEGINEDIT, &note);
    } else if (code == EN_KILLFOCUS) {
        EndEdit(hwnd, CBENF_KILLFOCUS);
    } else if (code == EN_CHANGE && !data->settingEdit) {
        data->editChanged = true;
        NotifyParent(hwnd, CBN_EDITCHANGE);
    }
}

// The inner combo's notifications go to the parent as ours; a new selection fills the edit.
void FromCombo(HWND hwnd, WORD code) {
    ExData* data = Data(hwnd);
    if (!data) return;
    // The text is resolved first, which may ask the parent, and the edit is written only if the
    // control still exists.
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
        const LRESULT selected = SendMessage(data->combo, CB_GETCURSEL, 0, 0);
        if (selected >= 0 && static_cast<std::size_t>(selected) < data->items.size()) {
            const std::string text = Resolved(hwnd, *data, static_cast<std::size_t>(selected)).text;
            data = IsWindow(hwnd) ? Data(hwnd) : nullptr;
            if (!data) return;
            SetEditText(*data, text);
        }
    }
    // Opening the list ends any edit with CBENF_DROPDOWN before the code is forwarded.
    if (code == CBN_DROPDOWN) EndEdit(hwnd, CBENF_DROPDOWN);
    // Every code is forwarded, including those handled above.
    NotifyParent(hwnd, code);
}

void Create(HWND hwnd) {
    ExData* data = Data(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The low two style bits pick the combo type; anything but simple gets a drop-list, since
    // typing goes to the separate edit.
    const DWORD type = Style(hwnd) & 0x3;
    const DWORD comboType = type == CBS_SIMPLE ? CBS_SIMPLE : CBS_DROPDOWNLIST;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CBS_OWNERDRAWFIXED | comboType |
                        (Style(hwnd) & (CBS_NOINTEGRALHEIGHT | CBS_DISABLENOSCROLL));
    // The inner combo takes this control's ID so the notifications forwarded from it carry it.
    data->combo = CreateWindowEx(0, "ComboBox", "", style, 0, 0, client.right, client.bottom, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(Id(hwnd))), nullptr, nullptr);
    if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
        // Created at a placeholder size; PlaceEdit moves it over the field at once.
        data->edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd,
                                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(1001)), nullptr, nullptr);
        // Subclass id 1 with the outer window as reference data lets EditKeys find the owning
        // control.
        SetWindowSubclass(data->edit, &EditKeys, 1, reinterpret_cast<DWORD_PTR>(hwnd));
        SendMessage(data->edit, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*data)), 0);
        PlaceEdit(hwnd);
    }
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ExData* data = Data(hwnd);
    switch (message) {
        // Allocated before WM_CREATE needs it; break lets default processing continue creation.
        case WM_NCCREATE: SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new ExData)); break;
        case WM_CREATE: Create(hwnd); return 0;
        // Items are deleted while the children still exist, so the parent gets a CBEN_DELETEITEM
        // for each.
        case WM_DESTROY: DeleteAll(hwnd); return 0;
        case WM_NCDESTROY:
            delete data;
            // Zeroed so any later message sees null data.
            SetWindowLongPtr(hwnd, 0, 0);
            break;
        case WM_SIZE:
            if (data && data->combo)
                SetWindowPos(data->combo, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
            PlaceEdit(hwnd);
            return 0;
        // Nothing is erased because the inner combo covers the client area.
        case WM_ERASEBKGND: return 1;
        case WM_SETFOCUS:
            // Focus goes to the edit when there is one, else to the inner combo.
            if (data) SetFocus(data->edit ? data->edit : data->combo);
            return 0;
        case WM_ENABLE:
            if (data && data->combo) EnableWindow(data->combo, static_cast<BOOL>(wParam));
            if (data && data->edit) EnableWindow(data->edit, static_cast<BOOL>(wParam));
            return 0;
        case WM_SETFONT:
            if (!data) return 0;
            // The handle is stored, not owned, and passed on to both children; the edit is placed
            // again because the field may move.
            data->font = reinterpret_cast<HFONT>(wParam);
            SendMessage(data->combo, WM_SETFONT, wParam, lParam);
            if (data->edit) SendMessage(data->edit, WM_SETFONT, wParam, lParam);
            PlaceEdit(hwnd);
            return 0;
        case WM_GETFONT: return data ? reinterpret_cast<LRESULT>(data->font) : 0;
        // The inner combo's owner-draw messages come here because this window is its parent.
        case WM_MEASUREITEM:
            if (auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam); measure && data) {
                measure->itemHeight = static_cast<UINT>(ItemHeight(hwnd, *data));
                return 1;
            }
            return 0;
        case WM_DRAWITEM:
            if (const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) DrawItem(hwnd, *draw);
            return 1;
        case WM_COMMAND:
            // Child notifications are routed by the sending window's handle.
            if (data && reinterpret_cast<HWND>(lParam) == data->combo)
                FromCombo(hwnd, HIWORD(wParam));
            else if (data && data->edit && reinterpret_cast<HWND>(lParam) == data->edit)
                FromEdit(hwnd, HIWORD(wParam));
            return 0;
        case WM_SETTEXT:
            // A null text clears the edit; the default handler then stores the window text.
            if (data && data->edit)
                SetEditText(*data, reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "");
            return DefWindowProc(hwnd, message, wParam, lParam);
        case CBEM_INSERTITEMA: return InsertItem<char>(hwnd, lParam);
        case CBEM_INSERTITEMW: return InsertItem<char16_t>(hwnd, lParam);
        case CBEM_DELETEITEM: return DeleteItem(hwnd, wParam);
        case CBEM_GETITEMA: return GetItem<char>(hwnd, lParam);
        case CBEM_GETITEMW: return GetItem<char16_t>(hwnd, lParam);
        case CBEM_SETITEMA: return SetItem<char>(hwnd, lParam);
        case CBEM_SETITEMW: return SetItem<char16_t>(hwnd, lParam);
        case CBEM_SETIMAGELIST: {
            if (!data) return 0;
            // The previous list is returned, not destroyed; -1 sets the field's height and 0 the
            // list rows' height, which is the same for every row with CBS_OWNERDRAWFIXED.
            HIMAGELIST previous = std::exchange(data->images, reinterpret_cast<HIMAGELIST>(lParam));
            SendMessage(data->combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ItemHeight(hwnd, *data));
            SendMessage(data->combo, CB_SETITEMHEIGHT, 0, ItemHeight(hwnd, *data));
            PlaceEdit(hwnd);
            InvalidateRect(data->combo, nullptr, 1);
            return reinterpret_cast<LRESULT>(previous);
        }
        case CBEM_GETIMAGELIST: return data ? reinterpret_cast<LRESULT>(data->images) : 0;
        case CBEM_GETCOMBOCONTROL: return data ? reinterpret_cast<LRESULT>(data->combo) : 0;
        case CBEM_GETEDITCONTROL: return data ? reinterpret_cast<LRESULT>(data->edit) : 0;
        case CBEM_SETEXSTYLE:
        case CBEM_SETEXTENDEDSTYLE: {
            if (!data) return 0;
            const DWORD previous = data->extendedStyle;
            // CBEM_SETEXSTYLE or a zero mask replaces all bits; otherwise only masked bits change,
            // so previous 0x3, mask 0x2 and lParam 0 give 0x1.
            const DWORD mask = (message == CBEM_SETEXTENDEDSTYLE && wParam) ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
            data->extendedStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
            PlaceEdit(hwnd);
            InvalidateRect(data->combo, nullptr, 1);
            return previous;
        }
        case CBEM_GETEXTENDEDSTYLE: return data ? data->extendedStyle : 0;
        case CBEM_HASEDITCHANGED: return data && data->editChanged;
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            COMBOBOXEXITEMA record;
            record.mask = CBEIF_TEXT;
            // CB_ADDSTRING passes -1, which InsertItem turns into an append.
            record.iItem = message == CB_ADDSTRING ? -1 : static_cast<INT_PTR>(wParam);
            record.pszText = const_cast<char*>(reinterpret_cast<const char*>(lParam));
            return InsertItem<char>(hwnd, reinterpret_cast<LPARAM>(&record));
        }
        case CB_RESETCONTENT: DeleteAll(hwnd); return CB_OKAY;
        case CB_GETLBTEXTLEN:
            if (!data || wParam >= data->items.size()) return CB_ERR;
            // Length in bytes of the stored UTF-8 text, without the terminator.
            return static_cast<LRESULT>(data->items[wParam].text.size());
        case CB_GETLBTEXT:
            if (!data || wParam >= data->items.size()) return CB_ERR;
            if (auto* out = reinterpret_cast<char*>(lParam)) std::strcpy(out, data->items[wParam].text.c_str());
            return static_cast<LRESULT>(data->items[wParam].text.size());
        case CB_SETCURSEL: {
            if (!data) return CB_ERR;
            // The combo's own result is returned, and the edit then follows the new selection or
            // clears for none.
            const LRESULT result = SendMessage(data->combo, message, wParam, lParam);
            const LRESULT selected = SendMessage(data->combo, CB_GETCURSEL, 0, 0);
            SetEditText(*data, selected >= 0 ? data->items[static_cast<std::size_t>(selected)].text : std::string{});
            return result;
        }
        default:
            // Other CB_ messages below WM_USER, and the minimum-visible pair, go to the inner
            // combo; values between them fall through to the default handler.
            if (data && data->combo && message >= CB_GETEDITSEL && message <= CB_GETMINVISIBLE &&
                (message < 0x0400 || message >= CB_SETMINVISIBLE))
                return SendMessage(data->combo, message, wParam, lParam);
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace comboex

void RegisterComboBoxExClass() {
    WNDCLASSEX wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &comboex::Procedure;
    // Room for the one ExData pointer kept at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_COMBOBOXEX;
    RegisterClassEx(&wc);
}

}  // namespace parch::win
