/*
 * Declares the list-view control's numeric vocabulary and the records exchanged with it: window
 * and extended style bits, view numbers, message and notification codes, item, state, search,
 * rectangle, hit-test and column flags, and the structures for items, columns, hit tests and
 * notifications. Records that carry text are templates over the character type, so one layout
 * serves both the char (UTF-8) and char16_t (UTF-16) forms, and every unsuffixed alias resolves to
 * the UTF-8 one. Flags are combined with bitwise OR and tested through the matching masks.
 * RegisterListViewClass is the one function declared; the class has to be registered before
 * windows of it are created.
 */
#pragma once
// The "SysListView32" window class: items with sub-items shown as large icons, small icons, a
// list or a report with a "SysHeader32" header. Texts are UTF-8 in the plain messages and
// UTF-16 in the W ones; the parent hears of changes through WM_NOTIFY (LVN_ and NM_ codes) and
// may draw through NM_CUSTOMDRAW. An owner-data list (LVS_OWNERDATA) keeps only item states
// and asks its parent for everything else.

#include "platform/os/OsTypes.h"
#include "platform/win/CommonControls.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/ImageLists.h"

namespace parch {

// Styles.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The two low bits choose the view: style & LVS_TYPEMASK gives one of LVS_ICON, LVS_REPORT,
// LVS_SMALLICON or LVS_LIST; for example 0x0203 & 0x0003 is 0x0003, LVS_LIST, with LVS_EDITLABELS
// set beside it.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
// Icon views: cells fill rows from the top (and scroll down) or columns from the left (and
// scroll across).
constexpr DWORD LVS_ALIGNTOP = 0x0000;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;
// Alignment occupies bits 10 and 11; since LVS_ALIGNTOP is 0, a style whose masked alignment is 0
// means top alignment.
constexpr DWORD LVS_ALIGNMASK = 0x0C00;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles (LVM_SETEXTENDEDLISTVIEWSTYLE).
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
// These values reuse numbers of the LVS_ bits but live in a DWORD of their own, so
// LVS_EX_GRIDLINES and LVS_REPORT are both 1 without meaning the same thing.
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_TRACKSELECT = 0x0008;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x0040;
constexpr DWORD LVS_EX_TWOCLICKACTIVATE = 0x0080;
constexpr DWORD LVS_EX_FLATSB = 0x0100;          // scroll bars drawn flat
constexpr DWORD LVS_EX_UNDERLINEHOT = 0x0800;    // the caption under the mouse underlined
constexpr DWORD LVS_EX_UNDERLINECOLD = 0x1000;   // every other caption underlined
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;

// Views (LVM_SETVIEW).
constexpr DWORD LV_VIEW_ICON = 0;
// Numerically the same as the LVS_ view bits: LV_VIEW_DETAILS is 1 like LVS_REPORT,
// LV_VIEW_SMALLICON 2 and LV_VIEW_LIST 3.
constexpr DWORD LV_VIEW_DETAILS = 1;
constexpr DWORD LV_VIEW_SMALLICON = 2;
constexpr DWORD LV_VIEW_LIST = 3;

// Messages; the A forms take UTF-8.
constexpr UINT LVM_FIRST = 0x1000;
// Each list-view message is an offset from LVM_FIRST: LVM_GETITEMCOUNT, for example, is 0x1004.
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_GETSTRINGWIDTHA = LVM_FIRST + 17;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;
constexpr UINT LVM_EDITLABELA = LVM_FIRST + 23;
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
constexpr UINT LVM_SETWORKAREAS = LVM_FIRST + 65;
constexpr UINT LVM_GETWORKAREAS = LVM_FIRST + 70;
constexpr UINT LVM_GETNUMBEROFWORKAREAS = LVM_FIRST + 73;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
// The UTF-16 forms have codes of their own rather than a flag on the A code: LVM_GETITEMW is
// 0x104B while LVM_GETITEMA is 0x1005.
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_SORTITEMSEX = LVM_FIRST + 81;
constexpr UINT LVM_GETSTRINGWIDTHW = LVM_FIRST + 87;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_EDITLABELW = LVM_FIRST + 118;
constexpr UINT LVM_SETVIEW = LVM_FIRST + 142;
constexpr UINT LVM_GETVIEW = LVM_FIRST + 143;
// The unsuffixed names are the UTF-8 codes, so a caller using them passes LVITEMA and LVCOLUMNA
// with char text.
constexpr UINT LVM_GETITEM = LVM_GETITEMA;
constexpr UINT LVM_SETITEM = LVM_SETITEMA;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMA;
constexpr UINT LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHA;
constexpr UINT LVM_EDITLABEL = LVM_EDITLABELA;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNA;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNA;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNA;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTA;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTA;

// Notifications; texts in them are UTF-8.
constexpr UINT LVN_FIRST = 0U - 100U;
// 0U - 100U wraps around in unsigned arithmetic, and the codes count down from it: with a 32-bit
// UINT, LVN_FIRST is 4294967196, read as a signed value -100, and LVN_ITEMCHANGED is one less.
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_BEGINLABELEDIT = LVN_FIRST - 5;
constexpr UINT LVN_ENDLABELEDIT = LVN_FIRST - 6;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_GETDISPINFO = LVN_FIRST - 50;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// LVITEM fields.
constexpr UINT LVIF_TEXT = 0x0001;
// Bits of LVITEMT.mask naming the fields a get or set uses; LVIF_TEXT | LVIF_PARAM, 0x0005,
// touches pszText and lParam only.
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// Bits 8 to 11 of an item's state hold an overlay image index and bits 12 to 15 a state image
// index, beside the low flag bits.
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Shifts a state-image index into bits 12 to 15: index 2 gives 0x2000. Only indexes 0 to 15 stay
// inside LVIS_STATEIMAGEMASK; 16 would give 0x10000.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) {
    return index << 12;
}

// LVM_GETNEXTITEM.
constexpr UINT LVNI_ALL = 0x0000;
// LVNI_ALL is zero, so with no flags the search takes any next item; the state flags narrow it to
// items in those states and the direction flags pick a spatial neighbour instead of the next
// index.
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVNI_TOLEFT = 0x0400;
constexpr UINT LVNI_TORIGHT = 0x0800;

// LVM_GETITEMRECT.
constexpr int LVIR_BOUNDS = 0;
// Which part of an item LVM_GETITEMRECT measures: the whole item, its icon, its label, or the
// bounds used for selection.
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

// Hit tests.
constexpr UINT LVHT_NOWHERE = 0x0001;
// Bits reported in LVHITTESTINFO.flags; LVHT_ONITEM is the union of the icon, label and state-icon
// bits, 0x000E, so flags & LVHT_ONITEM is non-zero for a hit on any part of an item.
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

// Columns.
constexpr UINT LVCF_FMT = 0x0001;
// Bits of LVCOLUMNT.mask naming the fields that are read or written.
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
// fmt's low two bits hold the text alignment; the other bits are independent flags such as
// LVCFMT_IMAGE.
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr int LVCFMT_IMAGE = 0x0800;
constexpr int LVCFMT_BITMAP_ON_RIGHT = 0x1000;
constexpr int LVCFMT_COL_HAS_IMAGES = 0x8000;
// Special widths for LVM_SETCOLUMNWIDTH in place of a pixel count: LVSCW_AUTOSIZE fits the column
// to its contents, LVSCW_AUTOSIZE_USEHEADER to its header text as well.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// Work areas (LVM_SETWORKAREAS: WParam rectangles at LParam, client coordinates): in the icon
// views the items fill them in order, arranged within each, and the view does not scroll.
constexpr int LV_MAX_WORKAREAS = 16;

// Image lists.
constexpr int LVSIL_NORMAL = 0;
// Which list LVM_SETIMAGELIST and LVM_GETIMAGELIST address through WParam: large icons, small
// icons, or the state images picked by LVIS_STATEIMAGEMASK.
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// One item or sub-item as read or written by the item messages; only the fields named in mask
// count, and every field starts at zero or null.
template <typename Char>
struct LVITEMT {
    UINT mask = 0;
    // iSubItem 0 is the item itself; 1 and up address the sub-items shown in the report columns.
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    // stateMask selects which bits of state are read or changed; bits outside it are left as they
    // are.
    UINT stateMask = 0;
    Char* pszText = nullptr;
    int cchTextMax = 0;  // characters of pszText's buffer (bytes for UTF-8)
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};
using LVITEMA = LVITEMT<char>;
using LVITEMW = LVITEMT<char16_t>;
using LVITEM = LVITEMA;

// A report-view column, read or written by the column messages under the LVCF_ bits in mask;
// iSubItem ties it to the sub-item whose texts it shows.
template <typename Char>
struct LVCOLUMNT {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    Char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
    int iImage = 0;
    // Position among the columns in display order, which can differ from the column index once
    // LVS_EX_HEADERDRAGDROP lets columns be dragged.
    int iOrder = 0;
};
using LVCOLUMNA = LVCOLUMNT<char>;
using LVCOLUMNW = LVCOLUMNT<char16_t>;
using LVCOLUMN = LVCOLUMNA;

// Sent with most LVN_ codes; iItem stays -1 when the change concerns no single item, and uChanged
// names the LVIF_ fields that changed.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

// Shares NMLISTVIEW's leading fields, then adds the modifier keys (LVKF_ bits) held when the item
// was activated.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
// NMITEMACTIVATE's key flags.
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

// Begins with NMCUSTOMDRAW, so a handler can read the common part first and reach the list's
// colours and sub-item through the same pointer.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};

// pt goes in, in client coordinates; flags (LVHT_ bits), iItem and iSubItem come back, iItem
// staying -1 when no item was hit.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

// The item's mask names what the list asks for; the parent writes those fields into item, copying
// text into pszText within cchTextMax bytes.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEMA item;
};

// wVKey is the virtual-key code of the key pressed while the list had focus.
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

// LVM_SORTITEMS: lParams of the two items (LVM_SORTITEMSEX: their indexes) and the caller's
// value; negative, zero or positive.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

}  // namespace parch

namespace parch::win {

// Registers the "SysListView32" class; windows of the class can be created only after this has
// run.
void RegisterListViewClass();

}  // namespace parch::win
