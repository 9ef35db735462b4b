// Hostile message sequences to the common controls on the headless display: a list view in
// each of its four views (a header in report view, owner data or stored items), its
// "SysHeader32", a tree view and a tab control. Indexes, counts, sizes, texts and text lengths
// come from the input; text buffers are always memory this harness owns and sizes. The parent
// answers notifications as the input scripts: vetoes, custom-draw answers, display texts, and
// hostile reactions from inside a notification (deleting items or columns, destroying the
// control that notifies). After every step the controls must agree with themselves: counts
// match what GETITEM answers, texts come back valid UTF-8 and terminated inside the buffer,
// rectangles are ordered (a tab's never empty), selections and carets lie inside the items,
// and an empty list or tree scrolls nowhere.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/WinApi.h"

namespace parch::fuzzcommon {
namespace {

// Steps per session. Run stops sooner when the input is used up, and each step is followed by
// Revive and the full set of checks.
constexpr std::size_t kMaxSteps = 250;
// Input::Text cuts its result to this many bytes, which can split a multi-byte character at the
// cut.
constexpr std::size_t kMaxTextBytes = 400;
// The list insert stops adding once the model count reaches this. LVM_SETITEMCOUNT on an
// owner-data list sets the count directly and can go past it.
constexpr int kMaxListItems = 120;
// Column inserts stop at this many, which also bounds the loop in CheckColumns.
constexpr int kMaxColumns = 12;
// The tree insert compares TVM_GETCOUNT against this, since the tree has no model count.
constexpr int kMaxTreeItems = 120;
// Tab inserts stop once the model holds this many.
constexpr int kMaxTabs = 60;
// Only gates the loop in CheckList that reads every item's selected state; the text checks work
// from both ends whatever the count.
constexpr int kMaxOwnerDataChecked = 2000;  // larger owner-data lists are checked at their ends only
// Text checks per control per step: this many list items taken from both ends, this many header
// items plus one past the end, the first this many walked tree items, and this many tabs plus one
// past the end.
constexpr int kTextChecksPerControl = 24;

using fuzzing::Fail;

// FuzzInput with two text generators added; every other draw comes from the base class.
class Input : public fuzzing::FuzzInput {
public:
    using FuzzInput::FuzzInput;
    // UTF-8 made of pieces that cut badly (several-byte characters, broken sequences, NULs).
    std::string Text() {
        static const char* const kPieces[] = {"a",
                                              "Wq",
                                              " ",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9D\x84\x9E",
                                              "\xC3",
                                              "\xE2\x82",
                                              "\xF0\x9F\x98",
                                              "\xFF",
                                              "\xED\xA0\x80",
                                              "\x80",
                                              "&x",
                                              "\t"};
        std::string text;
        // 0..63 pieces. One text in eight is raw bytes instead, up to four per piece, e.g. 10
        // pieces give up to 40 raw bytes. Both loops stop when the input runs out, so a text can
        // come out short.
        const std::size_t pieces = Byte() % 64;
        if (Byte() % 8 == 0) {  // raw bytes now and then
            for (std::size_t i = 0; i < pieces * 4 && !Empty(); ++i) text.push_back(static_cast<char>(Byte()));
        } else {
            for (std::size_t i = 0; i < pieces && !Empty(); ++i) {
                const std::uint8_t pick = Byte();
                // A pick of 0xF0 or more repeats its piece forty times, making long texts from few
                // bytes. E.g. pick 0xF3 is 243 and selects piece 243 % 14 = 5, forty times over.
                const std::size_t repeat = pick >= 0xF0 ? 40 : 1;
                for (std::size_t r = 0; r < repeat; ++r) text += kPieces[pick % std::size(kPieces)];
            }
        }
        // The cut counts bytes, so a long text may end partway through a character.
        if (text.size() > kMaxTextBytes) text.resize(kMaxTextBytes);
        return text;
    }
    std::u16string WideText() {
        std::u16string text;
        // 0..47 UTF-16 units, stopping early when the input runs out.
        const std::size_t units = Byte() % 48;
        for (std::size_t i = 0; i < units && !Empty(); ++i) {
            switch (Byte() % 5) {
                case 0:
                    // 0xD800 plus 0..0x7FF spans both the high and the low surrogate range, so
                    // neighbouring units pair up only by chance.
                    text.push_back(static_cast<char16_t>(0xD800 + Byte() % 0x800));
                    break;  // surrogates, paired or not
                // Any unit at all: the low 16 bits of a 32-bit draw.
                case 1: text.push_back(static_cast<char16_t>(Word32())); break;
                // The other three of the five choices give A..Z.
                default: text.push_back(static_cast<char16_t>('A' + Byte() % 26)); break;
            }
        }
        return text;
    }
};

// The cast keeps the two's-complement bits, so -1 becomes a WPARAM with every bit set, and
// handlers see the raw bits.
WPARAM AsW(std::int64_t n) {
    return static_cast<WPARAM>(n);
}
LPARAM AsL(std::int64_t n) {
    return static_cast<LPARAM>(n);
}
// Sent messages are handled before SendMessage returns, so pointers to stack objects passed this
// way stay valid for the whole call.
template <typename T>
LPARAM Ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

// ---- checks of what the controls hand out -------------------------------------------------

// A text buffer the harness owns: exactly `size` units on the heap (the sanitizer guards its
// end); the control is told `claimed` units, never more than there are.
template <typename Char>
struct OutText {
    // At least one unit, so Data() is a real heap pointer even for a zero or negative size. Every
    // unit starts as kFill so any write shows.
    std::vector<Char> units;
    // The size the control is told. With the default argument it equals the requested size, so
    // CheckSize's 0 and -3 reach the control unchanged.
    int claimed = 0;
    // Units still equal to this were never written by the control.
    static constexpr Char kFill = static_cast<Char>(0x5A);

    // -2 marks "use size"; any other claim is capped at size, so the control is never told of more
    // units than exist.
    explicit OutText(int size, int claim = -2) : units(static_cast<std::size_t>(std::max(size, 1)), kFill) {
        claimed = claim == -2 ? size : std::min(claim, size);
    }
    Char* Data() { return units.data(); }

    // Terminated inside the claimed size, valid text before the terminator, nothing touched
    // beyond the claimed size. A refused call leaves the buffer alone.
    void Check(const char* what, bool answered = true) const {
        // A zero or negative claim, or a call that reported failure, must leave every unit as
        // filled, including the single unit behind an empty buffer.
        if (claimed <= 0 || !answered) {
            for (Char c : units)
                if (c != kFill) Fail(what, answered ? "wrote into a buffer of no size" : "a refused call wrote text");
            return;
        }
        const auto end = units.begin() + claimed;
        // The terminator must lie within the claimed units. E.g. with a claim of 3, "ab" plus NUL
        // passes, while "abc" with no NUL fails here.
        const auto nul = std::find(units.begin(), end, Char(0));
        if (nul == end) Fail(what, "text not terminated within the buffer");
        // Units between the claim and the vector's end exist only for a claim below size, and each
        // must still be the fill.
        for (auto it = end; it != units.end(); ++it)
            if (*it != kFill) Fail(what, "wrote past the buffer's size");
        if constexpr (sizeof(Char) == 1) {
            const std::string text(units.begin(), nul);
            // The text counts as valid only if ValidUtf8 returns it unchanged.
            if (ValidUtf8(text) != text) Fail(what, "text is not valid UTF-8");
        } else {
            for (auto it = units.begin(); it != nul; ++it) {
                const char16_t u = static_cast<char16_t>(*it);
                // A low surrogate reached here has no high one before it, because a well-formed
                // high one skips its partner below. A high one needs a low one next, before the
                // terminator.
                const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
                if (low) Fail(what, "UTF-16 text with an unpaired low surrogate");
                if (high && (it + 1 == nul || *(it + 1) < 0xDC00 || *(it + 1) > 0xDFFF))
                    Fail(what, "half a surrogate pair");
                if (high) ++it;
            }
        }
    }
};

// Buffer sizes the checks use in turn: around the sizes where a character is cut.
int CheckSize(std::size_t turn) {
    // Sizes 1..8 land inside and just after characters of one to four bytes, while 0 and -3 give
    // no room at all. Callers add turn_ and an item index, so each item meets a different size
    // from step to step; e.g. turn 15 picks index 1, size 2.
    static constexpr int kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 64, 129, 260, 0, -3};
    return kSizes[turn % std::size(kSizes)];
}

void CheckOrdered(const RECT& r, const char* what) {
    // Only reversed edges fail; a rectangle with equal edges is empty but ordered.
    if (r.right < r.left || r.bottom < r.top)
        Fail(what, std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                       std::to_string(r.bottom));
}

void CheckPermutation(const std::vector<int>& order, const char* what) {
    // Sorting and comparing with 0..n-1 catches both duplicates and out-of-range entries. E.g.
    // {2,0,2} sorts to {0,2,2} and fails at the second entry.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i)) Fail(what, "order is not a permutation");
}

// ---- what the parent does when notified ---------------------------------------------------

enum class Strike : std::uint8_t {
    // Destroys whichever window sent the notification, which may be the header alone.
    DestroySender,
    // Destroys the notifying control, or its list when the header notified.
    DestroyControl,
    ClearItems,
    DeleteOne,
    InsertOne,
    DeleteColumn,
    Resize,
    Restyle,
    // Not a strike but the number of strikes, used as the modulus when a script picks one.
    kCount
};

struct ParentScript {
    // One-shot: Notified clears it when it strikes, and Revive and the destructor clear it too.
    bool armed = false;
    Strike strike = Strike::ClearItems;
    // Decremented before the test, so countdown 2 lets two notifications pass and strikes during
    // the third.
    int countdown = 0;     // notifications to let pass before striking
    // Given as the answer to every code Vetoable lists.
    bool veto = false;     // answer to ITEMCHANGING, SELCHANGING, BEGINLABELEDIT...
    LRESULT prepaint = 0;  // custom-draw answers
    LRESULT itemPrepaint = 0;
    // The answer to both label-edit end notifications; 1 keeps the typed text.
    bool acceptEdit = true;
    std::string displayText;  // what LVN_/TVN_GETDISPINFO answer
    // When set, or when the control passed no buffer, pszText is pointed at displayText itself
    // instead of copied into.
    bool displayByPointer = false;
    // Given as the image index, and for the tree also as the selected image. An odd value also
    // makes the tree keep the answer.
    int displayImage = 0;
    // The tree's answer for child count: any number the script drew, negative included.
    int displayChildren = 1;
};

// ---- the session ----------------------------------------------------------------------------

class Session {
public:
    // The parent's class routes to ParentProc. The session's address goes into GWLP_USERDATA only
    // after the parent exists, so messages during the parent's own creation find no session, while
    // every child created afterwards notifies a parent that can answer.
    explicit Session(Input& in) : in_(in) {
        WNDCLASSEX wc;
        wc.lpfnWndProc = &Session::ParentProc;
        wc.lpszClassName = "FuzzCommonControlsParent";
        RegisterClassEx(&wc);
        parent_ = CreateWindowEx(0, "FuzzCommonControlsParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 800, 560, nullptr,
                                 nullptr, nullptr, nullptr);
        SetWindowLongPtr(parent_, GWLP_USERDATA,
                         reinterpret_cast<LONG_PTR>(this));  // the parent answers for the session
        // The image lists are made before the controls, which receive them later by message.
        smallImages_ = MakeImages(16, 4);
        largeImages_ = MakeImages(32, 3);
        // Owner data and view are drawn once per session and kept when Revive recreates the list,
        // so they must be read before CreateList uses them.
        listOwnerData_ = in_.Byte() % 4 == 0;
        listView_ = static_cast<DWORD>(in_.Byte() % 4);
        CreateList();
        CreateTree();
        CreateTabs();
        // Pumping here answers the notifications and paints the new controls cause before the
        // first step.
        display_.PumpMessages();
    }
    ~Session() {
        script_.armed = false;  // the controls' last notifications are answered plainly
        // Destroying the parent takes the three controls with it. The pump drains what the
        // destruction posted, and only once the controls are gone are the harness's image lists
        // freed, so none is freed while a control still holds it.
        DestroyWindow(parent_);
        display_.PumpMessages();
        ImageList_Destroy(smallImages_);
        ImageList_Destroy(largeImages_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each step is followed by Revive and then CheckAll, so the checks run on controls Revive has
    // just made whole, and damage from a script is judged after the step that caused it.
    void Run() {
        for (std::size_t n = 0; n < kMaxSteps && !in_.Empty(); ++n) {
            Step();
            Revive();
            CheckAll();
        }
    }

private:
    // ---- controls and their models ----

    struct ListModel {
        // The harness's own account of the list, changed only as the list acknowledges inserts and
        // deletes; CheckList fails when the control's count differs.
        HWND hwnd = nullptr;
        int count = 0;
        int columns = 0;
    };
    struct TreeModel {
        HWND hwnd = nullptr;
        std::vector<HTREEITEM> handles;  // every handle handed out, stale ones included
    };
    struct TabModel {
        HWND hwnd = nullptr;
        // The tab count the harness expects, checked against TCM_GETITEMCOUNT.
        int count = 0;
    };

    // Setting the image count makes indexes 0..count-1 exist, whatever pixels the new images hold.
    // The small list has four 16-pixel images and the large one three 32-pixel images.
    static HIMAGELIST MakeImages(int size, int count) {
        HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 1);
        ImageList_SetImageCount(list, static_cast<UINT>(count));
        return list;
    }

    // The id travels in the HMENU argument, as it does for child windows, and parent_ is the
    // parent, so every notification reaches ParentProc.
    HWND Child(const char* cls, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }

    // Indexed by listView_ (0..3): icon, report, small icon and list.
    static constexpr DWORD kViews[] = {LVS_ICON, LVS_REPORT, LVS_SMALLICON, LVS_LIST};

    // A fresh list starts empty, so its model is reset to zero items and zero columns. Each call
    // reads one byte for LVS_SINGLESEL, so a revived list may differ from the one it replaces in
    // that bit.
    void CreateList() {
        // Shared image lists: the harness owns them and hands the same ones to every control.
        DWORD style =
            kViews[listView_] | LVS_SHAREIMAGELISTS | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_VSCROLL | WS_HSCROLL;
        if (listOwnerData_) style |= LVS_OWNERDATA;
        if (in_.Byte() % 3 == 0) style |= LVS_SINGLESEL;
        list_ = ListModel{Child("SysListView32", style, 10, 10, 420, 300, 1), 0, 0};
    }
    // Recreating the tree drops every recorded handle, stale ones included, along with the old
    // tree. One bit adds track-select and full-row select.
    void CreateTree() {
        const DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS |
                            (in_.Bit() ? TVS_TRACKSELECT | TVS_FULLROWSELECT : 0) | WS_VSCROLL | WS_HSCROLL;
        tree_ = TreeModel{Child("SysTreeView32", style, 440, 10, 300, 300, 2), {}};
    }
    // One of eight tab styles per creation, chosen by a byte. The fixed-width owner-drawn style
    // paints through ParentProc's answer to WM_DRAWITEM.
    void CreateTabs() {
        static constexpr DWORD kTabStyles[] = {0,
                                               TCS_MULTILINE,
                                               TCS_BUTTONS,
                                               TCS_VERTICAL,
                                               TCS_VERTICAL | TCS_RIGHT,
                                               TCS_BOTTOM,
                                               TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH,
                                               TCS_HOTTRACK | TCS_FOCUSONBUTTONDOWN};
        tabs_ =
            TabModel{Child("SysTabControl32", kTabStyles[in_.Byte() % std::size(kTabStyles)], 10, 320, 500, 200, 3), 0};
    }

    // A control destroyed by the parent comes back empty, so the run goes on.
    // Pumping paints, and a paint's notifications may destroy a control again.
    void Revive() {
        // Each round recreates what is missing and pumps, and the pump may let an armed script
        // destroy a control again. After four rounds the missing controls are made once more with
        // no pump in between.
        display_.PumpMessages();
        for (int round = 0; round < 4; ++round) {
            // Returns as soon as all three exist, leaving any armed script armed.
            if (IsWindow(list_.hwnd) && IsWindow(tree_.hwnd) && IsWindow(tabs_.hwnd)) return;
            if (!IsWindow(list_.hwnd)) CreateList();
            if (!IsWindow(tree_.hwnd)) CreateTree();
            if (!IsWindow(tabs_.hwnd)) CreateTabs();
            display_.PumpMessages();
        }
        script_.armed = false;  // a script that keeps destroying gives up here
        if (!IsWindow(list_.hwnd)) CreateList();
        if (!IsWindow(tree_.hwnd)) CreateTree();
        if (!IsWindow(tabs_.hwnd)) CreateTabs();
    }

    // Asked afresh each time, since Revive may have replaced the list. A null answer means there
    // is no header to work on.
    HWND Header() const { return reinterpret_cast<HWND>(SendMessage(list_.hwnd, LVM_GETHEADER, 0, 0)); }

    // ---- the parent's answers ----

    static LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
        // A static window procedure that finds the session through GWLP_USERDATA. That is null
        // until the constructor stores it, so early notifications fall through to DefWindowProc.
        auto* s = reinterpret_cast<Session*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (s && m == WM_NOTIFY && lp) return s->Notified(*reinterpret_cast<NMHDR*>(lp));
        // Each owner-drawn item is painted as one highlight-coloured rectangle and reported drawn;
        // no item state is consulted.
        if (m == WM_DRAWITEM && lp) {
            const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
            return 1;
        }
        if (m == WM_MEASUREITEM && lp) {
            // Every owner-drawn item is measured 18 pixels high.
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 18;
            return 1;
        }
        return DefWindowProc(h, m, wp, lp);
    }

    // The codes whose nonzero answer the controls take as a refusal, or, for the two NM_ codes, as
    // handled, so script_.veto blocks the action that would follow.
    static bool Vetoable(UINT code) {
        switch (code) {
            case LVN_ITEMCHANGING:
            case LVN_BEGINLABELEDIT:
            case LVN_DELETEALLITEMS:
            case HDN_ITEMCHANGING:
            case HDN_BEGINTRACK:
            case HDN_BEGINDRAG:
            case HDN_ENDDRAG:
            case TVN_SELCHANGING:
            case TVN_ITEMEXPANDING:
            case TVN_BEGINLABELEDIT:
            case TCN_SELCHANGING:
            case NM_RCLICK:
            case NM_DBLCLK: return true;
            default: return false;
        }
    }

    LRESULT Notified(NMHDR& hdr) {
        // The answer is settled first and any strike comes after, so a strike that destroys or
        // empties the sender still returns the script's answer. Display requests are answered
        // during the checks too, since the texts the checks read can come from them.
        LRESULT answer = 0;
        if (hdr.code == LVN_GETDISPINFO)
            AnswerListDisplay(reinterpret_cast<NMLVDISPINFO&>(hdr));
        else if (hdr.code == TVN_GETDISPINFO)
            AnswerTreeDisplay(reinterpret_cast<NMTVDISPINFO&>(hdr));
        else if (hdr.code == NM_CUSTOMDRAW)
            answer = CustomDraw(reinterpret_cast<NMCUSTOMDRAW&>(hdr));
        else if (hdr.code == LVN_ENDLABELEDIT || hdr.code == TVN_ENDLABELEDIT)
            answer = script_.acceptEdit ? 1 : 0;
        else if (Vetoable(hdr.code))
            answer = script_.veto ? 1 : 0;
        // While checking_ is set, no strike fires and no countdown is spent, because the checks'
        // own messages notify too. The short-circuit also means the countdown moves only while
        // armed.
        if (!checking_ && script_.armed && --script_.countdown < 0) {
            script_.armed = false;
            StrikeFrom(hdr.hwndFrom);
        }
        return answer;
    }

    // Answers either by pointer or by copy. A copy stops at cchTextMax - 1 bytes and adds the
    // terminator, e.g. cchTextMax 4 with "abcdef" writes "abc" and a NUL; that byte count can
    // split a multi-byte character. A buffer of no size is left alone.
    void AnswerListDisplay(NMLVDISPINFO& info) {
        if (info.item.mask & LVIF_TEXT) {
            if (script_.displayByPointer || !info.item.pszText) {
                // The pointer points into the script's own string and stays good until ScriptStep
                // draws a new displayText.
                info.item.pszText = script_.displayText.data();
            } else if (info.item.cchTextMax > 0) {
                const std::size_t n =
                    std::min(script_.displayText.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
                std::memcpy(info.item.pszText, script_.displayText.data(), n);
                info.item.pszText[n] = 0;
            }
        }
        if (info.item.mask & LVIF_IMAGE) info.item.iImage = script_.displayImage;
    }

    // The same text handling as for the list, plus the image, selected image and child count from
    // the script.
    void AnswerTreeDisplay(NMTVDISPINFO& info) {
        if (info.item.mask & TVIF_TEXT) {
            if (script_.displayByPointer || !info.item.pszText) {
                info.item.pszText = script_.displayText.data();
            } else if (info.item.cchTextMax > 0) {
                const std::size_t n =
                    std::min(script_.displayText.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
                std::memcpy(info.item.pszText, script_.displayText.data(), n);
                info.item.pszText[n] = 0;
            }
        }
        if (info.item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
            info.item.iImage = info.item.iSelectedImage = script_.displayImage;
        if (info.item.mask & TVIF_CHILDREN) info.item.cChildren = script_.displayChildren;
        // An odd image number adds TVIF_DI_SETITEM, asking the tree to store the answer rather
        // than ask again.
        if (script_.displayImage & 1) info.item.mask |= TVIF_DI_SETITEM;
    }

    // The whole-control prepaint stage gets the script's first answer. Any stage with the item bit
    // gets the second, including subitem and post-paint item stages, and every other stage gets
    // the default.
    LRESULT CustomDraw(const NMCUSTOMDRAW& cd) {
        if (cd.dwDrawStage == CDDS_PREPAINT) return script_.prepaint;
        if (cd.dwDrawStage & CDDS_ITEM) return script_.itemPrepaint;
        return CDRF_DODEFAULT;
    }

    // The parent's hostile reaction, from inside a notification of `from`.
    void StrikeFrom(HWND from) {
        // The header is asked for only while the list lives; otherwise no notification counts as
        // the header's.
        HWND header = IsWindow(list_.hwnd) ? Header() : nullptr;
        const bool fromHeader = from && from == header;
        // Inserts and single deletes change the models only by the control's answer. Clearing sets
        // the list and tab counts to zero outright.
        switch (script_.strike) {
            case Strike::DestroySender: DestroyWindow(from); break;
            case Strike::DestroyControl: DestroyWindow(fromHeader ? list_.hwnd : from); break;
            case Strike::ClearItems:
                if (from == list_.hwnd || fromHeader) {
                    SendMessage(list_.hwnd, LVM_DELETEALLITEMS, 0, 0);
                    list_.count = 0;
                } else if (from == tree_.hwnd) {
                    // Deleting TVI_ROOT removes every item; tree_.handles keeps them as stale
                    // handles for later steps.
                    SendMessage(tree_.hwnd, TVM_DELETEITEM, 0, Ptr(TVI_ROOT));
                } else if (from == tabs_.hwnd) {
                    SendMessage(tabs_.hwnd, TCM_DELETEALLITEMS, 0, 0);
                    tabs_.count = 0;
                }
                break;
            case Strike::DeleteOne:
                if (from == list_.hwnd || fromHeader) {
                    // Deletes the first item; the count drops only when the list answers 1.
                    if (SendMessage(list_.hwnd, LVM_DELETEITEM, 0, 0) == 1) --list_.count;
                } else if (from == tree_.hwnd) {
                    // Deletes whatever item the tree reports as the caret.
                    SendMessage(tree_.hwnd, TVM_DELETEITEM, 0, SendMessage(tree_.hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
                } else if (from == tabs_.hwnd) {
                    // Deletes the current tab. With no current tab, the -1 becomes a huge WPARAM
                    // index.
                    if (SendMessage(tabs_.hwnd, TCM_DELETEITEM,
                                    static_cast<WPARAM>(SendMessage(tabs_.hwnd, TCM_GETCURSEL, 0, 0)), 0))
                        --tabs_.count;
                }
                break;
            case Strike::InsertOne:
                if (from == list_.hwnd || fromHeader) {
                    LVITEMA item;
                    item.mask = LVIF_TEXT;
                    item.pszText = const_cast<char*>("\xE2\x82\xAC");
                    ++list_.count;  // counted first: the parent may change the items again while told
                    if (SendMessage(list_.hwnd, LVM_INSERTITEMA, 0, Ptr(&item)) < 0) --list_.count;
                } else if (from == tree_.hwnd) {
                    TVINSERTSTRUCTA insert;
                    insert.hParent = TVI_ROOT;
                    insert.hInsertAfter = TVI_FIRST;
                    insert.item.mask = TVIF_TEXT;
                    insert.item.pszText = const_cast<char*>("x");
                    const auto item =
                        reinterpret_cast<HTREEITEM>(SendMessage(tree_.hwnd, TVM_INSERTITEMA, 0, Ptr(&insert)));
                    // Recorded so later steps can reach items the parent made.
                    if (item) tree_.handles.push_back(item);
                } else if (from == tabs_.hwnd) {
                    TCITEMA item;
                    item.mask = TCIF_TEXT;
                    item.pszText = const_cast<char*>("t");
                    ++tabs_.count;
                    if (SendMessage(tabs_.hwnd, TCM_INSERTITEMA, 0, Ptr(&item)) < 0) --tabs_.count;
                }
                break;
            case Strike::DeleteColumn:
                // Deletes list column 0. When that is refused and the header notified, the
                // header's first item goes instead, and the list's column count is left alone.
                if ((from == list_.hwnd || fromHeader) && SendMessage(list_.hwnd, LVM_DELETECOLUMN, 0, 0) == 1)
                    --list_.columns;
                else if (fromHeader)
                    SendMessage(header, HDM_DELETEITEM, 0, 0);
                break;
            case Strike::Resize:
                // Shrinks the sender to 60×40 in the middle of its own notification.
                SetWindowPos(from, nullptr, 0, 0, 60, 40, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
                break;
            case Strike::Restyle:
                // The list changes view, the tabs flip to or from vertical, and the tree gets an
                // item height of 1.
                if (from == list_.hwnd)
                    SendMessage(list_.hwnd, LVM_SETVIEW, LV_VIEW_LIST, 0);
                else if (from == tabs_.hwnd)
                    SetWindowLongPtr(from, GWL_STYLE, GetWindowLongPtr(from, GWL_STYLE) ^ TCS_VERTICAL);
                else if (from == tree_.hwnd)
                    SendMessage(tree_.hwnd, TVM_SETITEMHEIGHT, 1, 0);
                break;
            case Strike::kCount: break;
        }
    }

    void ScriptStep() {
        // One script edit per step: arm a strike with a countdown of 0..11, set both custom-draw
        // answers, set the display answers, or set the veto and edit acceptance.
        switch (in_.Byte() % 4) {
            case 0:
                script_.armed = true;
                // kCount bounds the pick to the real strikes.
                script_.strike = static_cast<Strike>(in_.Byte() % static_cast<int>(Strike::kCount));
                script_.countdown = in_.Byte() % 12;
                break;
            case 1: {
                static constexpr LRESULT kAnswers[] = {CDRF_DODEFAULT,
                                                       CDRF_NOTIFYITEMDRAW,
                                                       CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
                                                       CDRF_SKIPDEFAULT,
                                                       CDRF_NOTIFYSUBITEMDRAW | CDRF_NEWFONT,
                                                       CDRF_NOTIFYPOSTPAINT | CDRF_SKIPDEFAULT};
                script_.prepaint = kAnswers[in_.Byte() % std::size(kAnswers)];
                script_.itemPrepaint = kAnswers[in_.Byte() % std::size(kAnswers)];
                break;
            }
            case 2:
                script_.displayText = in_.Text();
                script_.displayByPointer = in_.Bit();
                // Image and child numbers are any value the input gives, negative included.
                script_.displayImage = static_cast<int>(in_.Number());
                script_.displayChildren = static_cast<int>(in_.Number());
                break;
            default:
                script_.veto = in_.Bit();
                script_.acceptEdit = in_.Bit();
                break;
        }
    }

    // ---- steps ----

    void Step() {
        // The list gets two of the eight choices, and each other kind of step one.
        switch (in_.Byte() % 8) {
            case 0:
            case 1: return ListStep();
            case 2: return HeaderStep();
            case 3: return TreeStep();
            case 4: return TabStep();
            case 5: return ScriptStep();
            case 6: return MouseAndKeys();
            default: return WindowStep();
        }
    }

    // The header choice returns null when the list has no header; MouseAndKeys skips a null
    // handle.
    HWND AnyControl() {
        switch (in_.Byte() % 4) {
            case 0: return list_.hwnd;
            case 1: return tree_.hwnd;
            case 2: return tabs_.hwnd;
            default: return Header();
        }
    }

    // Text in: a harness-owned copy, a callback marker or no pointer at all.
    struct InText {
        std::string narrow;
        std::u16string wide;
        int kind = 0;  // 0 text, 1 callback, 2 null
    };
    // One byte in ten asks for the callback marker and one for a null pointer. The narrow text is
    // drawn either way, but the wide text only one time in four; otherwise the wide string is
    // empty and Wide points at its terminator.
    InText TextIn() {
        InText t;
        const std::uint8_t pick = in_.Byte() % 10;
        t.kind = pick == 0 ? 1 : pick == 1 ? 2 : 0;
        t.narrow = in_.Text();
        if (in_.Byte() % 4 == 0) t.wide = in_.WideText();
        return t;
    }
    // Null for kind 2, the callback marker for kind 1, otherwise the harness's own string, which
    // lives as long as the InText.
    char* Narrow(InText& t) { return t.kind == 1 ? LPSTR_TEXTCALLBACKA : t.kind == 2 ? nullptr : t.narrow.data(); }
    char16_t* Wide(InText& t) { return t.kind == 1 ? LPSTR_TEXTCALLBACKW : t.kind == 2 ? nullptr : t.wide.data(); }

    // index is any number, negative and huge values included, and serves as an item, column or
    // count depending on the message.
    void ListStep() {
        HWND lv = list_.hwnd;
        const int index = static_cast<int>(in_.Number());
        switch (in_.Byte() % 24) {
            case 0: {
                // At the cap the step ends without reading more input.
                if (list_.count >= kMaxListItems) break;
                InText t = TextIn();
                const bool wide = in_.Bit();
                ++list_.count;  // counted first: the parent may change the items again while told
                LRESULT got;
                if (wide) {
                    LVITEMW item;
                    item.mask = in_.Byte();
                    item.iItem = index;
                    // A nonzero subitem one time in eight, and then any number.
                    item.iSubItem = in_.Byte() % 8 == 0 ? static_cast<int>(in_.Number()) : 0;
                    item.pszText = Wide(t);
                    item.state = in_.Word32();
                    item.stateMask = in_.Word32();
                    item.iImage = static_cast<int>(in_.Number());
                    item.iIndent = static_cast<int>(in_.Number());
                    got = SendMessage(lv, LVM_INSERTITEMW, 0, Ptr(&item));
                } else {
                    LVITEMA item;
                    item.mask = in_.Byte();
                    item.iItem = index;
                    item.iSubItem = in_.Byte() % 8 == 0 ? static_cast<int>(in_.Number()) : 0;
                    item.pszText = Narrow(t);
                    item.state = in_.Word32();
                    item.stateMask = in_.Word32();
                    item.iImage = static_cast<int>(in_.Number());
                    item.iIndent = static_cast<int>(in_.Number());
                    got = SendMessage(lv, LVM_INSERTITEMA, 0, Ptr(&item));
                }
                if (got < 0) --list_.count;
                break;
            }
            case 1: {
                InText t = TextIn();
                LVITEMA item;
                item.mask = in_.Byte();
                item.iItem = index;
                // Mostly subitem 0..5; one time in eight any number.
                item.iSubItem = static_cast<int>(in_.Byte() % 8 == 0 ? in_.Number() : in_.Byte() % 6);
                item.pszText = Narrow(t);
                item.state = in_.Word32();
                item.stateMask = in_.Word32();
                item.iImage = static_cast<int>(in_.Number());
                item.lParam = AsL(in_.Number());
                item.iIndent = static_cast<int>(in_.Number());
                // LVITEMA and LVITEMW differ only in the character type behind pszText, so a byte
                // copy carries every field across and only the text pointer is swapped.
                if (in_.Bit()) {
                    LVITEMW wide;
                    std::memcpy(&wide, &item, sizeof wide);
                    wide.pszText = Wide(t);
                    SendMessage(lv, LVM_SETITEMW, 0, Ptr(&wide));
                } else {
                    SendMessage(lv, LVM_SETITEMA, 0, Ptr(&item));
                }
                break;
            }
            case 2: {
                const LRESULT left = SendMessage(lv, LVM_DELETEITEM, AsW(index), 0);
                // Decremented only on success and only while the list still exists. If a strike
                // destroyed the list, Revive's new list resets the model to zero anyway.
                if (left == 1 && IsWindow(lv)) --list_.count;
                break;
            }
            case 3:
                // Clearing is tried only one time in four, so lists build up over a session.
                if (in_.Byte() % 4 == 0) {
                    SendMessage(lv, LVM_DELETEALLITEMS, 0, 0);
                    list_.count = 0;
                }
                break;
            case 4: {
                LVITEMA state;
                state.state = in_.Word32();
                state.stateMask = in_.Word32();
                // With the bit set the state goes to item -1, which the message applies to every
                // item.
                SendMessage(lv, LVM_SETITEMSTATE, AsW(in_.Bit() ? -1 : index), Ptr(&state));
                break;
            }
            case 5: SendMessage(lv, LVM_GETNEXTITEM, AsW(index), AsL(in_.Number())); break;
            case 6: {
                // LVM_GETITEMRECT reads its code from left and LVM_GETSUBITEMRECT its subitem from
                // top; both come from the input.
                RECT r{static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number()), 0, 0};
                SendMessage(lv, in_.Bit() ? LVM_GETITEMRECT : LVM_GETSUBITEMRECT, AsW(index), Ptr(&r));
                break;
            }
            case 7: {
                LVHITTESTINFO hit;
                // Points reduced modulo 1000, inside or beyond the client area.
                hit.pt = {static_cast<LONG>(in_.Number() % 1000), static_cast<LONG>(in_.Number() % 1000)};
                SendMessage(lv, in_.Bit() ? LVM_HITTEST : LVM_SUBITEMHITTEST, 0, Ptr(&hit));
                break;
            }
            case 8: SendMessage(lv, LVM_ENSUREVISIBLE, AsW(index), in_.Bit()); break;
            case 9: SendMessage(lv, LVM_SCROLL, AsW(index), AsL(in_.Number())); break;
            case 10: SendMessage(lv, in_.Bit() ? LVM_REDRAWITEMS : LVM_UPDATE, AsW(index), AsL(in_.Number())); break;
            case 11:
                // Either character set; if an editor opens, it is found with LVM_GETEDITCONTROL.
                EditLabel(lv, static_cast<UINT>(in_.Bit() ? LVM_EDITLABELA : LVM_EDITLABELW), AsW(index), 0,
                          LVM_GETEDITCONTROL);
                break;
            case 12: {
                // At the cap the step ends before reading more input.
                if (list_.columns >= kMaxColumns) break;
                InText t = TextIn();
                LVCOLUMNA column;
                column.mask = in_.Byte();
                column.fmt = static_cast<int>(in_.Number());
                column.cx = static_cast<int>(in_.Number() % 2000);
                column.pszText = Narrow(t);
                column.iSubItem = static_cast<int>(in_.Number());
                column.iImage = static_cast<int>(in_.Number());
                column.iOrder = static_cast<int>(in_.Number());
                ++list_.columns;
                // The column is counted before sending, like items, and uncounted if the insert
                // fails.
                if (SendMessage(lv, LVM_INSERTCOLUMNA, AsW(index), Ptr(&column)) < 0) --list_.columns;
                break;
            }
            case 13: {
                InText t = TextIn();
                LVCOLUMNW column;
                column.mask = in_.Byte();
                column.fmt = static_cast<int>(in_.Number());
                column.cx = static_cast<int>(in_.Number() % 2000);
                column.pszText = Wide(t);
                column.iSubItem = static_cast<int>(in_.Number());
                SendMessage(lv, LVM_SETCOLUMNW, AsW(index), Ptr(&column));
                break;
            }
            case 14:
                // The column count drops only on success while the list lives.
                if (SendMessage(lv, LVM_DELETECOLUMN, AsW(index), 0) == 1 && IsWindow(lv)) --list_.columns;
                break;
            case 15:
                // One time in four the width is -1 or -2, the two automatic sizes; otherwise it is
                // any number.
                SendMessage(lv, LVM_SETCOLUMNWIDTH, AsW(index),
                            AsL(in_.Number() % 4 == 0 ? -1 - in_.Byte() % 2 : in_.Number()));
                break;
            case 16: {
                InText t = TextIn();
                LVITEMA item;
                item.iSubItem = static_cast<int>(in_.Number());
                item.pszText = Narrow(t);
                SendMessage(lv, LVM_SETITEMTEXTA, AsW(index), Ptr(&item));
                break;
            }
            case 17: {
                const LRESULT result = SendMessage(lv, LVM_SETITEMCOUNT, AsW(index), AsL(in_.Number()));
                // Only an owner-data list takes this as its item count, so only then does the
                // model follow; a stored list keeps its items. E.g. index 500 on an owner-data
                // list makes the model 500, and CheckList then reads 500 selected states.
                if (result && listOwnerData_ && IsWindow(lv)) list_.count = index;
                break;
            }
            case 18: {
                const LPARAM descending = in_.Bit();
                // A captureless lambda, so unary + turns it into the plain function pointer the
                // message needs. The third argument carries the descending flag, e.g. (3, 5) gives
                // -1 ascending and 1 descending. LVM_SORTITEMS compares item lParams;
                // LVM_SORTITEMSEX compares item indexes.
                auto compare = [](LPARAM a, LPARAM b, LPARAM down) {
                    return down ? (a < b) - (a > b) : (a > b) - (a < b);
                };
                SendMessage(lv, in_.Bit() ? LVM_SORTITEMS : LVM_SORTITEMSEX, AsW(descending), Ptr(+compare));
                break;
            }
            case 19: SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, AsW(in_.Number()), AsL(in_.Word32())); break;
            case 20: {
                // Up to 15 entries of any value, so duplicates, negatives and lengths that differ
                // from the column count all occur.
                std::vector<int> order(in_.Byte() % 16);
                for (int& o : order) o = static_cast<int>(in_.Number());
                SendMessage(lv, LVM_SETCOLUMNORDERARRAY, order.size(), Ptr(order.data()));
                break;
            }
            case 21: {
                const int which = static_cast<int>(in_.Number());
                // The small list, the large list or none, in falling likelihood; the list slot is
                // any number.
                HIMAGELIST images = in_.Bit() ? smallImages_ : in_.Bit() ? largeImages_ : nullptr;
                SendMessage(lv, LVM_SETIMAGELIST, AsW(which), Ptr(images));
                break;
            }
            case 22: {
                // Any view number, valid or not.
                const DWORD view = static_cast<DWORD>(in_.Number());
                SendMessage(lv, LVM_SETVIEW, AsW(view), 0);
                break;
            }
            default: {
                // Queries and setters with any wParam and lParam. LVM_ARRANGE and the two colour
                // setters change the list; the rest only read.
                static constexpr UINT kQuestions[] = {LVM_GETTOPINDEX,    LVM_GETCOUNTPERPAGE, LVM_GETCOLUMNWIDTH,
                                                      LVM_GETITEMSTATE,   LVM_ARRANGE,         LVM_SETBKCOLOR,
                                                      LVM_SETTEXTBKCOLOR, LVM_GETVIEW};
                SendMessage(lv, kQuestions[in_.Byte() % std::size(kQuestions)], AsW(index), AsL(in_.Number()));
                break;
            }
        }
    }

    // Starts label editing, types into the editor and ends it one way or another.
    void EditLabel(HWND control, UINT begin, WPARAM wp, LPARAM lp, UINT getEdit) {
        // The editor is sought only if the control survived the begin message, whose notifications
        // can strike. After whichever ending, the pump lets the control finish, or leaves the
        // editor open for later steps.
        SendMessage(control, begin, wp, lp);
        HWND edit = IsWindow(control) ? reinterpret_cast<HWND>(SendMessage(control, getEdit, 0, 0)) : nullptr;
        if (!edit || !IsWindow(edit)) return;
        const std::string typed = in_.Text();
        // The typed text is the raw generated string, valid UTF-8 or not.
        SendMessage(edit, WM_SETTEXT, 0, Ptr(typed.c_str()));
        switch (in_.Byte() % 4) {
            case 0: SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0); break;
            case 1: SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0); break;
            // Moving focus to the parent is the third way to end editing.
            case 2: SetFocus(parent_); break;
            default: break;  // left open
        }
        display_.PumpMessages();
    }

    void HeaderStep() {
        HWND header = Header();
        // Without a header, the list is switched to report view so that a later header step finds
        // one; this step then ends.
        if (!header) {
            SendMessage(list_.hwnd, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
            return;
        }
        const int index = static_cast<int>(in_.Number());
        switch (in_.Byte() % 12) {
            case 0: {
                InText t = TextIn();
                if (in_.Bit()) {
                    HDITEMW item;
                    item.mask = in_.Byte();
                    // Widths 0..2999 by modulo; every other field is any number.
                    item.cxy = static_cast<int>(in_.Number() % 3000);
                    item.pszText = Wide(t);
                    item.fmt = static_cast<int>(in_.Number());
                    item.iImage = static_cast<int>(in_.Number());
                    item.iOrder = static_cast<int>(in_.Number());
                    SendMessage(header, HDM_INSERTITEMW, AsW(index), Ptr(&item));
                } else {
                    HDITEMA item;
                    item.mask = in_.Byte();
                    item.cxy = static_cast<int>(in_.Number() % 3000);
                    item.pszText = Narrow(t);
                    item.fmt = static_cast<int>(in_.Number());
                    item.iImage = static_cast<int>(in_.Number());
                    item.iOrder = static_cast<int>(in_.Number());
                    SendMessage(header, HDM_INSERTITEMA, AsW(index), Ptr(&item));
                }
                break;
            }
            case 1: SendMessage(header, HDM_DELETEITEM, AsW(index), 0); break;
            case 2: {
                InText t = TextIn();
                HDITEMA item;
                item.mask = in_.Byte();
                item.cxy = static_cast<int>(in_.Number() % 3000);
                item.pszText = Narrow(t);
                item.fmt = static_cast<int>(in_.Number());
                item.iImage = static_cast<int>(in_.Number());
                item.iOrder = static_cast<int>(in_.Number());
                SendMessage(header, HDM_SETITEMA, AsW(index), Ptr(&item));
                break;
            }
            case 3: {
                RECT area{static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number()),
                          static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number())};
                WINDOWPOS pos;
                HDLAYOUT layout;
                // Half the time the layout carries no rectangle, only a place for the resulting
                // position.
                layout.prc = in_.Bit() ? &area : nullptr;
                layout.pwpos = &pos;
                SendMessage(header, HDM_LAYOUT, 0, Ptr(&layout));
                break;
            }
            case 4: {
                HDHITTESTINFO hit;
                hit.pt = {static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number())};
                SendMessage(header, HDM_HITTEST, 0, Ptr(&hit));
                break;
            }
            case 5: {
                RECT r;
                SendMessage(header, HDM_GETITEMRECT, AsW(index), Ptr(&r));
                break;
            }
            case 6: SendMessage(header, HDM_ORDERTOINDEX, AsW(index), 0); break;
            case 7: {
                std::vector<int> order(in_.Byte() % 16);
                // For byte values 0..255 the entries run -1..16, so some name no item and some
                // repeat.
                for (int& o : order) o = static_cast<int>(in_.Byte() % 18) - 1;
                SendMessage(header, HDM_SETORDERARRAY, order.size(), Ptr(order.data()));
                break;
            }
            case 8: SendMessage(header, HDM_SETIMAGELIST, 0, Ptr(in_.Bit() ? smallImages_ : nullptr)); break;
            case 9:
                // Replaces the header's style wholesale with the low style byte, keeping it a
                // visible child.
                SetWindowLongPtr(header, GWL_STYLE, static_cast<LONG_PTR>(WS_CHILD | WS_VISIBLE | (in_.Byte() & 0xFF)));
                break;
            // Three drags in four end with a release.
            default: DragOn(header, in_.Byte() % 4 != 0); break;
        }
    }

    // A press, a few moves and (mostly) a release, straight to the window, near its dividers.
    void DragOn(HWND h, bool release) {
        // x runs from -20 to 59 pixels past the right edge and y to 9 past the bottom, so presses
        // land on and beyond the dividers; e.g. width 400 and number 455 give 455 % 480 - 20 =
        // 435. The WORD casts keep a negative x as 16 bits, e.g. -20 as 0xFFEC.
        RECT client{};
        GetClientRect(h, &client);
        auto point = [&] {
            const int x = static_cast<int>(in_.Number() % (client.right + 80)) - 20;
            const int y = static_cast<int>(in_.Byte() % (client.bottom + 10));
            return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
        };
        // Half the time a double click stands in for the press.
        SendMessage(h, in_.Bit() ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, point());
        // Zero to four moves, stopping once the window is gone.
        for (int moves = in_.Byte() % 5; moves > 0 && IsWindow(h); --moves)
            SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, point());
        // Without a release, capture is dropped half the time and otherwise left with the control
        // for later steps.
        if (release && IsWindow(h))
            SendMessage(h, WM_LBUTTONUP, 0, point());
        else if (IsWindow(h) && in_.Bit())
            ReleaseCapture();
    }

    // Half the picks are recorded handles, stale ones included. The rest are the root or last
    // marker, null, or any number used as a handle.
    HTREEITEM AnyTreeItem() {
        switch (in_.Byte() % 8) {
            case 0: return TVI_ROOT;
            case 1: return nullptr;
            case 2: return reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(in_.Number()));
            case 3: return TVI_LAST;
            default:
                if (tree_.handles.empty()) return nullptr;
                return tree_.handles[in_.Byte() % tree_.handles.size()];
        }
    }

    void TreeStep() {
        HWND tv = tree_.hwnd;
        switch (in_.Byte() % 16) {
            case 0: {
                // The cap reads the tree's own count, since tree_ records handles but no count.
                if (SendMessage(tv, TVM_GETCOUNT, 0, 0) >= kMaxTreeItems) break;
                InText t = TextIn();
                HTREEITEM parentItem = AnyTreeItem();
                static const HTREEITEM kAfter[] = {TVI_FIRST, TVI_LAST, TVI_SORT, nullptr};
                // One time in five, the insert-after item is any tree item, stale or bogus handles
                // included; otherwise it is one of the markers or null.
                HTREEITEM after = in_.Byte() % 5 == 0 ? AnyTreeItem() : kAfter[in_.Byte() % std::size(kAfter)];
                LRESULT got;
                if (in_.Bit()) {
                    TVINSERTSTRUCTW insert;
                    insert.hParent = parentItem;
                    insert.hInsertAfter = after;
                    insert.item.mask = in_.Byte();
                    insert.item.pszText = Wide(t);
                    insert.item.state = in_.Word32();
                    insert.item.stateMask = in_.Word32();
                    insert.item.iImage = static_cast<int>(in_.Number());
                    insert.item.cChildren = static_cast<int>(in_.Number());
                    got = SendMessage(tv, TVM_INSERTITEMW, 0, Ptr(&insert));
                } else {
                    TVINSERTSTRUCTA insert;
                    insert.hParent = parentItem;
                    insert.hInsertAfter = after;
                    insert.item.mask = in_.Byte();
                    insert.item.pszText = Narrow(t);
                    insert.item.state = in_.Word32();
                    insert.item.stateMask = in_.Word32();
                    insert.item.iImage = static_cast<int>(in_.Number());
                    insert.item.cChildren = static_cast<int>(in_.Number());
                    got = SendMessage(tv, TVM_INSERTITEMA, 0, Ptr(&insert));
                }
                // Each non-null answer is recorded, so the handle list only grows until the tree
                // is recreated.
                if (got) tree_.handles.push_back(reinterpret_cast<HTREEITEM>(got));
                break;
            }
            case 1: SendMessage(tv, TVM_DELETEITEM, 0, Ptr(AnyTreeItem())); break;
            case 2: {
                // The expand codes include 0 and a value that names no defined code.
                static constexpr UINT kCodes[] = {
                    TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE, TVE_COLLAPSE | TVE_COLLAPSERESET, 0, 0x1234};
                SendMessage(tv, TVM_EXPAND, kCodes[in_.Byte() % std::size(kCodes)], Ptr(AnyTreeItem()));
                break;
            }
            // Select and next-item codes 0..11, reaching past the defined ones.
            case 3: SendMessage(tv, TVM_SELECTITEM, in_.Byte() % 12, Ptr(AnyTreeItem())); break;
            case 4: SendMessage(tv, TVM_GETNEXTITEM, in_.Byte() % 12, Ptr(AnyTreeItem())); break;
            case 5: {
                // TVM_GETITEMRECT reads the item handle from the start of the buffer and writes
                // the rectangle over it, hence one union. The bit asks for the text part only.
                union {
                    RECT rect;
                    HTREEITEM item;
                } probe{};
                probe.item = AnyTreeItem();
                SendMessage(tv, TVM_GETITEMRECT, in_.Bit(), Ptr(&probe));
                break;
            }
            case 6: {
                TVHITTESTINFO hit;
                hit.pt = {static_cast<LONG>(in_.Number() % 1000), static_cast<LONG>(in_.Number() % 1000)};
                SendMessage(tv, TVM_HITTEST, 0, Ptr(&hit));
                break;
            }
            case 7:
                if (in_.Bit()) {
                    SendMessage(tv, TVM_SORTCHILDREN, in_.Bit(), Ptr(AnyTreeItem()));
                } else {
                    TVSORTCB sort;
                    sort.hParent = AnyTreeItem();
                    // Orders items by their lParams, which the set-item step fills with any
                    // number.
                    sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return (a > b) - (a < b); };
                    SendMessage(tv, TVM_SORTCHILDRENCB, in_.Bit(), Ptr(&sort));
                }
                break;
            case 8: SendMessage(tv, TVM_ENSUREVISIBLE, 0, Ptr(AnyTreeItem())); break;
            case 9:
                // Image-list slot 0..2, given one of the two harness lists.
                SendMessage(tv, TVM_SETIMAGELIST, in_.Byte() % 3, Ptr(in_.Bit() ? smallImages_ : largeImages_));
                break;
            // An indent or item height of any value, negative and huge included.
            case 10: SendMessage(tv, in_.Bit() ? TVM_SETINDENT : TVM_SETITEMHEIGHT, AsW(in_.Number()), 0); break;
            case 11: SendMessage(tv, TVM_SETBKCOLOR, 0, AsL(in_.Number())); break;
            case 12: {
                InText t = TextIn();
                TVITEMA item;
                item.mask = in_.Byte();
                item.hItem = AnyTreeItem();
                item.pszText = Narrow(t);
                item.state = in_.Word32();
                item.stateMask = in_.Word32();
                item.iImage = static_cast<int>(in_.Number());
                item.cChildren = static_cast<int>(in_.Number());
                item.lParam = AsL(in_.Number());
                if (in_.Bit()) {
                    TVITEMW wide;
                    std::memcpy(&wide, &item, sizeof wide);
                    wide.pszText = Wide(t);
                    SendMessage(tv, TVM_SETITEMW, 0, Ptr(&wide));
                } else {
                    SendMessage(tv, TVM_SETITEMA, 0, Ptr(&item));
                }
                break;
            }
            case 13:
                EditLabel(tv, in_.Bit() ? TVM_EDITLABELA : TVM_EDITLABELW, 0, Ptr(AnyTreeItem()), TVM_GETEDITCONTROL);
                break;
            // Ends any open editor, saving or discarding by the bit.
            case 14: SendMessage(tv, TVM_ENDEDITLABELNOW, in_.Bit(), 0); break;
            // Scroll codes 0..8 with any 16-bit thumb position.
            default: SendMessage(tv, WM_VSCROLL, MAKEWPARAM(in_.Byte() % 9, static_cast<WORD>(in_.Number())), 0); break;
        }
    }

    void TabStep() {
        HWND tc = tabs_.hwnd;
        const int index = static_cast<int>(in_.Number());
        switch (in_.Byte() % 14) {
            case 0: {
                if (tabs_.count >= kMaxTabs) break;
                InText t = TextIn();
                // Counted before sending and uncounted if the insert returns a negative index.
                ++tabs_.count;
                LRESULT got;
                if (in_.Bit()) {
                    TCITEMW item;
                    item.mask = in_.Byte();
                    item.pszText = Wide(t);
                    item.iImage = static_cast<int>(in_.Number());
                    item.dwState = in_.Word32();
                    item.dwStateMask = in_.Word32();
                    got = SendMessage(tc, TCM_INSERTITEMW, AsW(index), Ptr(&item));
                } else {
                    TCITEMA item;
                    item.mask = in_.Byte();
                    item.pszText = Narrow(t);
                    item.iImage = static_cast<int>(in_.Number());
                    item.dwState = in_.Word32();
                    item.dwStateMask = in_.Word32();
                    got = SendMessage(tc, TCM_INSERTITEMA, AsW(index), Ptr(&item));
                }
                if (got < 0) --tabs_.count;
                break;
            }
            case 1: {
                InText t = TextIn();
                TCITEMA item;
                item.mask = in_.Byte();
                item.pszText = Narrow(t);
                item.iImage = static_cast<int>(in_.Number());
                SendMessage(tc, TCM_SETITEMA, AsW(index), Ptr(&item));
                break;
            }
            case 2:
                // The count drops only on success while the tab control lives.
                if (SendMessage(tc, TCM_DELETEITEM, AsW(index), 0) == 1 && IsWindow(tc)) --tabs_.count;
                break;
            case 3:
                if (in_.Byte() % 4 == 0) {
                    SendMessage(tc, TCM_DELETEALLITEMS, 0, 0);
                    tabs_.count = 0;
                }
                break;
            case 4: SendMessage(tc, TCM_SETCURSEL, AsW(index), 0); break;
            case 5: SendMessage(tc, TCM_SETCURFOCUS, AsW(index), 0); break;
            case 6: {
                RECT r{static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number()),
                       static_cast<LONG>(in_.Number()), static_cast<LONG>(in_.Number())};
                // The bit picks the direction of adjustment; the rectangle may be reversed or
                // huge.
                SendMessage(tc, TCM_ADJUSTRECT, in_.Bit(), Ptr(&r));
                break;
            }
            case 7: SendMessage(tc, TCM_SETPADDING, 0, AsL(in_.Number())); break;
            // Padding, item size and minimum width each take any packed value.
            case 8: SendMessage(tc, TCM_SETITEMSIZE, 0, AsL(in_.Number())); break;
            case 9: SendMessage(tc, TCM_SETMINTABWIDTH, 0, AsL(in_.Number())); break;
            case 10: {
                TCHITTESTINFO hit;
                hit.pt = {static_cast<LONG>(in_.Number() % 1000), static_cast<LONG>(in_.Number() % 1000)};
                SendMessage(tc, TCM_HITTEST, 0, Ptr(&hit));
                break;
            }
            case 11: SendMessage(tc, TCM_SETIMAGELIST, 0, Ptr(in_.Bit() ? smallImages_ : nullptr)); break;
            case 12: SendMessage(tc, TCM_HIGHLIGHTITEM, AsW(index), AsL(in_.Number())); break;
            default:
                // A thumb position of any 16 bits in the high word.
                SendMessage(tc, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(in_.Number())), 0);
                break;
        }
    }

    void MouseAndKeys() {
        // The target is drawn first, and a missing header ends the step without reading more.
        HWND h = AnyControl();
        if (!h) return;
        static constexpr UINT kKeys[] = {VK_UP,       VK_DOWN,     VK_LEFT,  VK_RIGHT,  VK_HOME,       VK_END,
                                         VK_PRIOR,    VK_NEXT,     VK_SPACE, VK_RETURN, 0x71 /* F2 */, VK_ADD,
                                         VK_SUBTRACT, VK_MULTIPLY, VK_BACK,  VK_TAB};
        switch (in_.Byte() % 7) {
            case 0: DragOn(h, in_.Byte() % 6 != 0); break;
            case 1: {
                RECT client{};
                GetClientRect(h, &client);
                // A point inside the client area, reduced modulo its width and height plus one.
                const LPARAM at = MAKELPARAM(static_cast<WORD>(in_.Number() % (client.right + 1)),
                                             static_cast<WORD>(in_.Number() % (client.bottom + 1)));
                SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, at);
                if (IsWindow(h)) SendMessage(h, WM_RBUTTONUP, 0, at);
                break;
            }
            case 2: SendMessage(h, WM_KEYDOWN, kKeys[in_.Byte() % std::size(kKeys)], 0); break;
            // Character codes run up to 0x11000F, just past the last Unicode code point, 0x10FFFF.
            case 3: SendMessage(h, WM_CHAR, AsW(in_.Word32() % 0x110010), 0); break;
            // A wheel delta of any 16 bits in the high word.
            case 4: SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(in_.Number())), 0); break;
            case 5: {
                const WORD code = static_cast<WORD>(in_.Byte() % 9);
                SendMessage(h, in_.Bit() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(in_.Number())),
                            0);
                break;
            }
            default: SetFocus(h); break;
        }
        // Time moves by a byte times eight before pumping, so timers the step started can fire.
        display_.AdvanceTime(in_.Byte() * 8);
        display_.PumpMessages();
    }

    void WindowStep() {
        HWND h = AnyControl();
        switch (in_.Byte() % 6) {
            case 0: {
                // Width 0..1199 and height 0..899, by modulo.
                const int w = static_cast<int>(in_.Number() % 1200), ht = static_cast<int>(in_.Number() % 900);
                SetWindowPos(h, nullptr, 0, 0, w, ht, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
                break;
            }
            case 1: {
                HDC dc = CreateCompatibleDC(nullptr);
                // A 600×400 bitmap compatible with the memory DC. The old object is selected back
                // before anything is deleted.
                HBITMAP bitmap = CreateCompatibleBitmap(dc, 600, 400);
                HGDIOBJ old = SelectObject(dc, bitmap);
                SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
                SelectObject(dc, old);
                DeleteObject(bitmap);
                DeleteDC(dc);
                break;
            }
            case 2: {
                static constexpr int kFonts[] = {DEFAULT_GUI_FONT, SYSTEM_FONT, ANSI_FIXED_FONT};
                // Half the time a null font, which returns the control to its default; otherwise
                // one of three stock fonts, which are not deleted.
                HGDIOBJ font = in_.Bit() ? nullptr : GetStockObject(kFonts[in_.Byte() % std::size(kFonts)]);
                SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
                break;
            }
            // Redraw switched off stays off until a later step turns it back on.
            case 3: SendMessage(h, WM_SETREDRAW, in_.Bit(), 0); break;
            case 4: {
                // Style bits: list views keep their shared image lists (the harness owns them).
                LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE) ^ static_cast<LONG_PTR>(in_.Word32() & 0xFFFF);
                if (h == list_.hwnd) {
                    // A list made single-selection keeps what was selected: the bit stays as made.
                    style = (style & ~static_cast<LONG_PTR>(LVS_SINGLESEL)) |
                            (GetWindowLongPtr(h, GWL_STYLE) & LVS_SINGLESEL);
                    // Without this bit the list would take the harness's image lists as its own
                    // and free them when destroyed, ahead of the destructor's own
                    // ImageList_Destroy calls.
                    style |= LVS_SHAREIMAGELISTS;
                }
                SetWindowLongPtr(h, GWL_STYLE, style);
                break;
            }
            // Invalidates the parent, to be repainted at the next pump.
            default: InvalidateRect(parent_, nullptr, 1); break;
        }
        display_.PumpMessages();
    }

    // ---- invariants ----

    void CheckAll() {
        // checking_ keeps the script from striking while the checks' own messages notify the
        // parent. turn_ moves on so every buffer size rotates between steps.
        checking_ = true;
        ++turn_;
        CheckList();
        CheckHeader();
        CheckTree();
        CheckTabs();
        checking_ = false;
    }

    template <typename Item>
    void CheckListText(int index, int subItem, UINT message, bool viaGetItem) {
        using Char = std::remove_pointer_t<decltype(Item::pszText)>;
        // Char follows from the item type, so one body checks both character sets.
        OutText<Char> out(CheckSize(turn_ + static_cast<std::size_t>(index)));
        Item item;
        item.mask = LVIF_TEXT | LVIF_STATE | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT;
        item.iItem = index;
        item.iSubItem = subItem;
        item.stateMask = ~0u;
        item.pszText = out.Data();
        item.cchTextMax = out.claimed;
        // LVM_GETITEM takes the index inside the structure; LVM_GETITEMTEXT takes it in wParam.
        const LRESULT got = SendMessage(list_.hwnd, message, viaGetItem ? 0 : AsW(index), Ptr(&item));
        if (viaGetItem && got != 1) Fail("LVM_GETITEM refused an item inside the count", std::to_string(index));
        out.Check("list item text");
    }

    void CheckList() {
        HWND lv = list_.hwnd;
        // The control's count must equal the model, and asking for the item just past it must be
        // refused.
        const LRESULT count = SendMessage(lv, LVM_GETITEMCOUNT, 0, 0);
        if (count != list_.count)
            Fail("list count", std::to_string(count) + " expected " + std::to_string(list_.count));
        LVITEMA probe;
        probe.mask = LVIF_STATE;
        probe.iItem = list_.count;
        if (SendMessage(lv, LVM_GETITEMA, 0, Ptr(&probe))) Fail("LVM_GETITEM answered past the count");
        const int n = list_.count;
        for (int k = 0; k < std::min(n, kTextChecksPerControl); ++k) {
            // Items are taken alternately from both ends; for 5 items, k = 0..4 visits 0, 4, 1, 3,
            // 2. Subitems rotate 0..3 with the turn, and the three message forms take turns by k.
            const int index = k % 2 ? n - 1 - k / 2 : k / 2;
            const int subItem = static_cast<int>((turn_ + static_cast<std::size_t>(k)) % 4);
            if (k % 3 == 0)
                CheckListText<LVITEMW>(index, subItem, LVM_GETITEMW, true);
            else if (k % 3 == 1)
                CheckListText<LVITEMA>(index, subItem, LVM_GETITEMA, true);
            else
                CheckListText<LVITEMW>(index, subItem, LVM_GETITEMTEXTW, false);
        }
        // Selection and focus inside the items, the selected count what the states say.
        const LRESULT selected = SendMessage(lv, LVM_GETSELECTEDCOUNT, 0, 0);
        if (selected < 0 || selected > n) Fail("selected count out of range", std::to_string(selected));
        if ((GetWindowLongPtr(lv, GWL_STYLE) & LVS_SINGLESEL) && selected > 1) Fail("single selection holds several");
        if (n <= kMaxOwnerDataChecked) {
            int counted = 0;
            // Counts the selected states one by one and compares them with the count the list
            // reports.
            for (int i = 0; i < n; ++i) counted += SendMessage(lv, LVM_GETITEMSTATE, AsW(i), LVIS_SELECTED) ? 1 : 0;
            if (counted != selected)
                Fail("selected count", std::to_string(selected) + " but states say " + std::to_string(counted));
        }
        const LRESULT focused = SendMessage(lv, LVM_GETNEXTITEM, AsW(-1), LVNI_FOCUSED);
        if (focused != -1 &&
            (focused < 0 || focused >= n || !SendMessage(lv, LVM_GETITEMSTATE, AsW(focused), LVIS_FOCUSED)))
            Fail("focused item", std::to_string(focused));
        const LRESULT next = SendMessage(lv, LVM_GETNEXTITEM, AsW(-1), LVNI_SELECTED);
        if (next != -1 && (next < 0 || next >= n)) Fail("next selected item out of range", std::to_string(next));
        const LRESULT top = SendMessage(lv, LVM_GETTOPINDEX, 0, 0);
        // The top index must lie in 0..n-1, or be 0 for an empty list.
        if (top < 0 || top > std::max(0, n - 1)) Fail("top index out of range", std::to_string(top));
        // Item rectangles: ordered for items; none for an item that is not there (nothing to
        // scroll by on an empty list).
        for (int code = LVIR_BOUNDS; code <= LVIR_SELECTBOUNDS; ++code) {
            // Indexes 0, n-1 and n: the first two must answer with ordered rectangles, and n must
            // be refused. For an empty list all three (0, -1, 0) must be refused.
            for (int index : {0, n - 1, n}) {
                RECT r{code, 0, 0, 0};
                const LRESULT got = SendMessage(lv, LVM_GETITEMRECT, AsW(index), Ptr(&r));
                if (index >= 0 && index < n) {
                    if (got != 1) Fail("LVM_GETITEMRECT refused an item");
                    CheckOrdered(r, "list item rectangle");
                } else if (got != 0) {
                    Fail("LVM_GETITEMRECT answered for no item", std::to_string(index));
                }
            }
        }
        if (n == 0) CheckEmptyListScrollsNowhere(lv);
        CheckColumns(lv);
    }

    void CheckEmptyListScrollsNowhere(HWND lv) {
        // Tries four ways to scroll, then requires the top index to be 0.
        SendMessage(lv, LVM_SCROLL, 0, 500);
        SendMessage(lv, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 0);
        SendMessage(lv, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 0);
        SendMessage(lv, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        if (SendMessage(lv, LVM_GETTOPINDEX, 0, 0) != 0) Fail("an empty list scrolled");
    }

    void CheckColumns(HWND lv) {
        // Also asks one column past the count, which must be refused and leave its buffer
        // untouched. Each answered column needs a nonnegative width and an order within the count.
        for (int c = 0; c <= list_.columns; ++c) {
            OutText<char> out(CheckSize(turn_ + static_cast<std::size_t>(c) * 3));
            LVCOLUMNA column;
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_ORDER | LVCF_SUBITEM;
            column.pszText = out.Data();
            column.cchTextMax = out.claimed;
            const LRESULT got = SendMessage(lv, LVM_GETCOLUMNA, AsW(c), Ptr(&column));
            if ((got == 1) != (c < list_.columns))
                Fail("column count", std::to_string(c) + " of " + std::to_string(list_.columns));
            out.Check("column text", got == 1);
            if (got && (column.cx < 0 || column.iOrder < 0 || column.iOrder >= list_.columns))
                Fail("column width or order");
        }
        std::vector<int> order(static_cast<std::size_t>(list_.columns));
        // A refusal is a failure only when columns exist, and the answer must be a permutation of
        // 0..columns-1.
        if (!SendMessage(lv, LVM_GETCOLUMNORDERARRAY, order.size(), Ptr(order.data())) && list_.columns > 0)
            Fail("column order refused");
        CheckPermutation(order, "column order");
    }

    void CheckHeader() {
        // A header the parent destroyed stays named by the list, as handles are never reused.
        HWND header = Header();
        if (!header || !IsWindow(header)) return;
        const LRESULT count = SendMessage(header, HDM_GETITEMCOUNT, 0, 0);
        if (count < 0) Fail("negative header count");
        // At most 25 rounds: items 0..23 in turn, then index count, one past the end. E.g. with 30
        // items the last round asks for item 30; with 3 items, round 3 asks for item 3 and the
        // loop ends.
        for (int i = 0; i <= count && i < kTextChecksPerControl + 1; ++i) {
            const int index = i == kTextChecksPerControl || i == count ? static_cast<int>(count) : i;
            // Wide and narrow alternate by turn and round. Both buffers exist every round, and the
            // one not sent must stay untouched.
            const bool wide = (turn_ + static_cast<std::size_t>(i)) % 2 == 0;
            OutText<char> narrow(CheckSize(turn_ + static_cast<std::size_t>(i)));
            OutText<char16_t> wideOut(CheckSize(turn_ + static_cast<std::size_t>(i)));
            LRESULT got;
            if (wide) {
                HDITEMW item;
                item.mask = HDI_TEXT | HDI_WIDTH | HDI_ORDER | HDI_FORMAT;
                item.pszText = wideOut.Data();
                item.cchTextMax = wideOut.claimed;
                got = SendMessage(header, HDM_GETITEMW, AsW(index), Ptr(&item));
                if (got && (item.cxy < 0 || item.iOrder < 0 || item.iOrder >= count)) Fail("header width or order");
            } else {
                HDITEMA item;
                item.mask = HDI_TEXT | HDI_WIDTH | HDI_ORDER;
                item.pszText = narrow.Data();
                item.cchTextMax = narrow.claimed;
                got = SendMessage(header, HDM_GETITEMA, AsW(index), Ptr(&item));
                if (got && (item.cxy < 0 || item.iOrder < 0 || item.iOrder >= count)) Fail("header width or order");
            }
            if ((got == 1) != (index < count))
                Fail("header item count", std::to_string(index) + " of " + std::to_string(count));
            narrow.Check("header text", got == 1 && !wide);
            wideOut.Check("header text (UTF-16)", got == 1 && wide);
            RECT r{};
            // A rectangle must come back exactly for items inside the count. A refused one stays
            // zeroed and passes the order check.
            if (SendMessage(header, HDM_GETITEMRECT, AsW(index), Ptr(&r)) != (index < count ? 1 : 0))
                Fail("header item rectangle");
            CheckOrdered(r, "header item rectangle");
            const LRESULT at = SendMessage(header, HDM_ORDERTOINDEX, AsW(index), 0);
            if (index < count && (at < 0 || at >= count)) Fail("HDM_ORDERTOINDEX out of range");
        }
        std::vector<int> order(static_cast<std::size_t>(count));
        // As for columns: a refusal passes only when the header is empty, and otherwise the order
        // must be a permutation.
        if (!SendMessage(header, HDM_GETORDERARRAY, order.size(), Ptr(order.data())) && count > 0)
            Fail("header order refused");
        CheckPermutation(order, "header order");
    }

    void CheckTree() {
        HWND tv = tree_.hwnd;
        const LRESULT count = SendMessage(tv, TVM_GETCOUNT, 0, 0);
        // Every item reached by walking the tree, each once; the caret among them.
        std::vector<HTREEITEM> pending;
        // A depth-first walk with a stack of next siblings and first children.
        if (auto root = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
            pending.push_back(root);
        const auto caret = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_CARET, 0));
        bool caretSeen = caret == nullptr;
        LRESULT walked = 0;
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            // Walking more items than the count fails at once, which also stops a walk that would
            // loop.
            if (++walked > count) Fail("tree walk finds more items than TVM_GETCOUNT", std::to_string(count));
            if (item == caret) caretSeen = true;
            CheckTreeItem(tv, item, static_cast<std::size_t>(walked));
            if (auto next = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_NEXT, Ptr(item))))
                pending.push_back(next);
            if (auto child = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_CHILD, Ptr(item))))
                pending.push_back(child);
        }
        if (walked != count)
            Fail("tree count", std::to_string(count) + " but the walk found " + std::to_string(walked));
        // A caret that names no walked item fails, and so does one without the selected state.
        if (!caretSeen) Fail("tree caret is no item of the tree");
        if (caret &&
            !(SendMessage(tv, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(caret), TVIS_SELECTED) & TVIS_SELECTED))
            Fail("tree caret not selected");
        LRESULT visible = 0;
        // Visible rows are bounded by the count, so a loop in the visible chain fails instead of
        // spinning.
        for (auto row = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); row;
             row = reinterpret_cast<HTREEITEM>(SendMessage(tv, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, Ptr(row))))
            if (++visible > count) Fail("visible rows loop");
        // An empty tree, asked to scroll, must still show no first visible row.
        if (count == 0) {
            SendMessage(tv, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), 0);
            SendMessage(tv, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
            if (SendMessage(tv, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0) != 0) Fail("an empty tree shows a row");
        }
    }

    void CheckTreeItem(HWND tv, HTREEITEM item, std::size_t k) {
        union {
            RECT rect;
            HTREEITEM item;
        } probe{};
        probe.item = item;
        // Every walked item gets a rectangle check, of its text or of its whole row by the parity
        // of k.
        if (SendMessage(tv, TVM_GETITEMRECT, k % 2, Ptr(&probe))) CheckOrdered(probe.rect, "tree item rectangle");
        // Text is checked only for the first 24 walked items; k starts at 1.
        if (k > static_cast<std::size_t>(kTextChecksPerControl)) return;
        // Odd k reads narrow text with state and child count, even k wide text alone; both reads
        // must be answered.
        if (k % 2) {
            OutText<char> out(CheckSize(turn_ + k));
            TVITEMA got;
            got.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE;
            got.hItem = item;
            got.stateMask = ~0u;
            got.pszText = out.Data();
            got.cchTextMax = out.claimed;
            if (SendMessage(tv, TVM_GETITEMA, 0, Ptr(&got)) != 1) Fail("TVM_GETITEM refused an item of the tree");
            out.Check("tree item text");
        } else {
            OutText<char16_t> out(CheckSize(turn_ + k));
            TVITEMW got;
            got.mask = TVIF_TEXT | TVIF_HANDLE;
            got.hItem = item;
            got.pszText = out.Data();
            got.cchTextMax = out.claimed;
            if (SendMessage(tv, TVM_GETITEMW, 0, Ptr(&got)) != 1) Fail("TVM_GETITEM refused an item of the tree");
            out.Check("tree item text (UTF-16)");
        }
    }

    void CheckTabs() {
        HWND tc = tabs_.hwnd;
        const LRESULT count = SendMessage(tc, TCM_GETITEMCOUNT, 0, 0);
        if (count != tabs_.count) Fail("tab count", std::to_string(count) + " expected " + std::to_string(tabs_.count));
        const LRESULT current = SendMessage(tc, TCM_GETCURSEL, 0, 0);
        // The current and focused tabs lie in -1..count-1, where -1 means none.
        if (current < -1 || current >= count) Fail("current tab out of range", std::to_string(current));
        const LRESULT focus = SendMessage(tc, TCM_GETCURFOCUS, 0, 0);
        if (focus < -1 || focus >= count) Fail("focused tab out of range", std::to_string(focus));
        if (SendMessage(tc, TCM_GETROWCOUNT, 0, 0) < 1) Fail("no tab row");
        // Rectangles for every tab and one past. Text for the first 24 and for the index past the
        // end, e.g. with 30 tabs texts 0..23 and 30.
        for (int i = 0; i <= count; ++i) {
            RECT r{};
            const LRESULT got = SendMessage(tc, TCM_GETITEMRECT, AsW(i), Ptr(&r));
            if ((got == 1) != (i < count)) Fail("TCM_GETITEMRECT and the count disagree");
            // A tab's rectangle must have area, not merely be ordered.
            if (got && (r.right <= r.left || r.bottom <= r.top)) Fail("empty tab rectangle", std::to_string(i));
            if (i >= kTextChecksPerControl && i < count) continue;
            OutText<char> out(CheckSize(turn_ + static_cast<std::size_t>(i)));
            TCITEMA item;
            item.mask = TCIF_TEXT | TCIF_STATE | TCIF_IMAGE;
            item.dwStateMask = ~0u;
            item.pszText = out.Data();
            item.cchTextMax = out.claimed;
            const LRESULT answered = SendMessage(tc, TCM_GETITEMA, AsW(i), Ptr(&item));
            if ((answered == 1) != (i < count)) Fail("TCM_GETITEM and the count disagree");
            out.Check("tab text", answered == 1);
        }
    }

    // Declared before in_, so it is initialised first; the session only drives the shared display.
    HeadlessDisplay& display_ = fuzzing::SharedDisplay();

    Input& in_;
    HWND parent_ = nullptr;
    HIMAGELIST smallImages_ = nullptr;
    HIMAGELIST largeImages_ = nullptr;
    bool listOwnerData_ = false;
    DWORD listView_ = 0;
    ListModel list_;
    TreeModel tree_;
    TabModel tabs_;
    ParentScript script_;
    bool checking_ = false;  // the parent plays no tricks while the invariants are read
    // Added to each buffer-size choice and to the list's subitem choice, so sizes and subitems
    // shift every step.
    std::size_t turn_ = 0;
};

}  // namespace
}  // namespace parch::fuzzcommon

// The first session loads the fonts and the display once, before any input is judged for leaks;
// the fonts are those the tests pin, so runs do not depend on the machine's font setup.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    parch::fuzzing::PinTestFonts(PARCH_SOURCE_DIR);
    // A fixed input, run through the same session type as real inputs.
    static const std::uint8_t kWarmUp[] = {1, 1, 0, 0, 0, 0, 1, 0, 3, 'a', 'b', 'c', 4, 0, 0, 0, 0, 0, 1, 0, 0};
    parch::fuzzing::RunOneSession<parch::fuzzcommon::Input, parch::fuzzcommon::Session>(kWarmUp, sizeof kWarmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 8192 bytes return -1, which libFuzzer takes as a sign not to add them to its
    // corpus.
    if (size > 8192) return -1;
    parch::fuzzing::RunOneSession<parch::fuzzcommon::Input, parch::fuzzcommon::Session>(data, size);
    return 0;
}
