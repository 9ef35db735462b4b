// The "Edit" class. No other implementation runs here to compare with, so the expected
// behaviour is pinned as tables of message sequences and answers taken from Windows' public
// documentation of the edit control (EM_ messages, EN_ notifications and their order, the
// keyboard and mouse interface), recorded at the parent with MessageRecorder.

#include <limits>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Utf8Text.h"
#include "tests/platform/win/ScreenPixel.h"
#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// Gives the name of a notification code taken from WM_COMMAND's high word, so the expected tables
// hold names and a failed comparison prints names rather than numbers.
std::string NotificationName(WORD code) {
    switch (code) {
        case EN_SETFOCUS: return "EN_SETFOCUS";
        case EN_KILLFOCUS: return "EN_KILLFOCUS";
        case EN_CHANGE: return "EN_CHANGE";
        case EN_UPDATE: return "EN_UPDATE";
        case EN_MAXTEXT: return "EN_MAXTEXT";
        case EN_HSCROLL: return "EN_HSCROLL";
        case EN_VSCROLL: return "EN_VSCROLL";
        default: return "0x" + std::to_string(code);
    }
}

// Each test gets one popup parent and at most one tracked edit; the parent's handler appends to
// notes, in arrival order, every notification from that edit and, while watchColours is set, every
// colour query.
class EditClass : public test::RecorderTest {
public:
    // The control id is passed in CreateWindowEx's menu argument, and the handler only records
    // WM_COMMAND carrying this id.
    static constexpr int kId = 7;

    void SetUp() override {
        // The parent is a borderless popup at screen (100, 100), which is why an edit at client
        // (10, 10) lands at screen (110, 110).
        parent = rec.Create("parent", WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 700, 500});
        rec.SetHandler([this](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            // The member edit is read when each message arrives, so after Make replaces the edit
            // only the new one is recorded, and windows made without kId are never recorded.
            if (m == WM_COMMAND && reinterpret_cast<HWND>(lp) == edit && LOWORD(wp) == kId)
                notes.push_back(NotificationName(HIWORD(wp)));
            // Colour queries come with every paint, so they are recorded only inside the short
            // window a test opens with watchColours; otherwise they would flood every expected
            // sequence.
            if (watchColours && (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC))
                notes.push_back(m == WM_CTLCOLOREDIT ? "WM_CTLCOLOREDIT" : "WM_CTLCOLORSTATIC");
            // The handler only observes and gives no answer of its own.
            return std::nullopt;
        });
        // Processes the parent's creation and first paint before any test body runs.
        display.PumpMessages();
    }

    // An edit at client (10, 10) of the parent, screen (110, 110).
    HWND Make(DWORD style, const char* text = "", SIZE size = {200, 24}, DWORD exStyle = WS_EX_CLIENTEDGE,
              const char* cls = "Edit") {
        // Only one edit exists at a time; a test that wants to keep an edit sets edit to nullptr
        // so that this step leaves it alone.
        if (edit) DestroyWindow(edit);
        // A child window takes its control id through the menu argument, so kId is widened to a
        // pointer-sized integer and cast to HMENU.
        edit = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, size.cx, size.cy, parent,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kId)), nullptr, nullptr);
        display.PumpMessages();
        // Clearing after the pump drops the notifications and paints of creation, so every
        // expected sequence starts from the test's own action.
        notes.clear();
        return edit;
    }
    HWND MakeFocused(DWORD style, const char* text = "", SIZE size = {200, 24}) {
        Make(style, text, size);
        SetFocus(edit);
        display.PumpMessages();
        // Focusing sends EN_SETFOCUS; it is cleared so focused tests also start with empty notes.
        notes.clear();
        return edit;
    }

    LRESULT Send(UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessage(edit, m, wp, lp); }
    LRESULT SendText(UINT m, WPARAM wp, const char* text) { return Send(m, wp, reinterpret_cast<LPARAM>(text)); }
    // The zero-filled buffer yields an empty string if the call copies nothing; longer texts would
    // be cut at 4095 bytes, which no test here reaches.
    std::string Text() {
        char buffer[4096] = {};
        GetWindowText(edit, buffer, sizeof buffer);
        return buffer;
    }
    std::pair<DWORD, DWORD> Selection() {
        DWORD from = 0;
        DWORD to = 0;
        // EM_GETSEL writes the start and end through the two pointers, start first; the pair is
        // always ordered, so it never shows which end holds the caret.
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // The modifiers are released in the order they were pressed, and the final pump makes the edit
    // handle the keys before the test reads any state.
    void Chord(std::initializer_list<UINT> modifiers, UINT key) {
        for (UINT m : modifiers) display.KeyDown(m);
        display.PressKey(key);
        for (UINT m : modifiers) display.KeyUp(m);
        display.PumpMessages();
    }
    void Type(const char* utf8) {
        display.TypeText(utf8);
        display.PumpMessages();
    }
    // The client rectangle is moved by the screen position of the client origin, so pixel probes
    // and mouse moves can use it directly.
    RECT Client() {
        RECT r{};
        GetClientRect(edit, &r);
        POINT origin{0, 0};
        ClientToScreen(edit, &origin);
        OffsetRect(&r, origin.x, origin.y);
        return r;
    }
    // Screen point of a character position's top-left corner.
    POINT ScreenPosOf(std::size_t position) {
        // EM_POSFROMCHAR packs x in the low word and y in the high word; the short casts keep
        // coordinates left of or above the client negative instead of turning them into values
        // near 65535.
        LRESULT answer = Send(EM_POSFROMCHAR, position);
        POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(answer))),
                static_cast<short>(HIWORD(static_cast<DWORD>(answer)))};
        ClientToScreen(edit, &p);
        return p;
    }
    SCROLLINFO Bar(int bar) {
        // SIF_ALL asks for range, page, position and track position in one call.
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        GetScrollInfo(edit, bar, &info);
        return info;
    }

    HWND parent = nullptr;
    HWND edit = nullptr;
    Lines notes;
    bool watchColours = false;
};

TEST_F(EditClass, IsThereUnderAnyCaseOfItsName) {
    for (const char* name : {"Edit", "EDIT", "edit"}) {
        ASSERT_TRUE(Make(0, "x", {100, 24}, 0, name)) << name;
        // 32767 is the default limit of a new edit, so each spelling of the class name gives the
        // same control.
        EXPECT_EQ(Send(EM_GETLIMITTEXT), 32767) << name;
        char cls[32] = {};
        GetClassName(edit, cls, sizeof cls);
        // Whatever case it was created with, the class reports its name as "Edit".
        EXPECT_STREQ(cls, "Edit");
    }
}

TEST_F(EditClass, EachTypedCharacterNotifiesUpdateThenChange) {
    MakeFocused(ES_AUTOHSCROLL);
    // The two typed characters take three bytes, and each one yields its own EN_UPDATE then
    // EN_CHANGE pair.
    Type("h\xC3\xA9");
    EXPECT_EQ(notes, (Lines{"EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE"}));
    EXPECT_EQ(Text(), "h\xC3\xA9");
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 3);  // bytes, so that a buffer of that size holds it
    char16_t wide[8] = {};
    // The same text is two UTF-16 units, so the wide call counts characters while WM_GETTEXTLENGTH
    // counts bytes.
    EXPECT_EQ(GetWindowTextW(edit, wide, 8), 2);
    EXPECT_EQ(std::u16string(wide), u"h\u00E9");
    EXPECT_EQ(Send(EM_GETMODIFY), 1);
}

TEST_F(EditClass, SetTextNotifiesChangeOnSingleLineEditsOnly) {
    struct Case {
        DWORD style;
        Lines expected;
    };
    const Case cases[] = {{ES_AUTOHSCROLL, {"EN_UPDATE", "EN_CHANGE"}}, {ES_MULTILINE, {}}};
    for (const Case& c : cases) {
        Make(c.style);
        // The modify flag is set first so that its reset to 0 by SetWindowText can be seen.
        Send(EM_SETMODIFY, 1);
        SetWindowText(edit, "new text");
        EXPECT_EQ(notes, c.expected) << c.style;
        EXPECT_EQ(Text(), "new text");
        EXPECT_EQ(Send(EM_GETMODIFY), 0);
        // Setting the whole text also empties the undo buffer.
        EXPECT_EQ(Send(EM_CANUNDO), 0);
    }
}

TEST_F(EditClass, FocusNotificationsAndDialogCodes) {
    Make(0);
    SetFocus(edit);
    SetFocus(parent);
    display.PumpMessages();
    // One SetFocus to the edit and one away from it give exactly one pair, in that order.
    EXPECT_EQ(notes, (Lines{"EN_SETFOCUS", "EN_KILLFOCUS"}));

    EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    Make(ES_MULTILINE);
    // A multi-line edit adds DLGC_WANTALLKEYS, so keys such as Enter reach it inside a dialog
    // instead of pressing a button.
    EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(EditClass, KeyboardMovesAndExtendsTheSelection) {
    struct Step {
        std::initializer_list<UINT> modifiers;
        UINT key;
        DWORD from, to;
    };
    // "alpha beta\r\ngamma delta", caret starting at 0.
    const Step steps[] = {
        {{}, VK_END, 10, 10},
        {{VK_SHIFT}, VK_HOME, 0, 10},
        {{}, VK_RIGHT, 10, 10},            // a selection collapses to its end
        {{}, VK_RIGHT, 12, 12},            // over "\r\n" in one step
        {{VK_CONTROL}, VK_RIGHT, 18, 18},  // to the next word
        {{VK_CONTROL, VK_SHIFT}, VK_LEFT, 12, 18},
        {{VK_SHIFT}, VK_UP, 0, 18},  // the caret goes up, the anchor stays
        {{VK_CONTROL}, VK_END, 23, 23},
        {{VK_CONTROL}, VK_HOME, 0, 0},
        {{}, VK_DOWN, 12, 12},
    };
    // At 300 by 80 both lines fit without wrapping, so Up, Down and End follow the hard lines
    // only.
    MakeFocused(ES_MULTILINE, "alpha beta\r\ngamma delta", {300, 80});
    for (const Step& s : steps) {
        Chord(s.modifiers, s.key);
        EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{s.from, s.to})) << "key " << s.key;
    }
    // Ctrl+A covers all 23 characters, counting the two of the line break.
    Chord({VK_CONTROL}, 'A');
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 23}));
    // Not one step changed the text, so neither EN_UPDATE nor EN_CHANGE may appear.
    EXPECT_TRUE(notes.empty());  // moving is no change
}

TEST_F(EditClass, ClipboardByKeysAndMessages) {
    MakeFocused(ES_AUTOHSCROLL, "one two");
    // Emptying the clipboard first means a Ctrl+C that did nothing cannot pass by finding old
    // text.
    SetClipboardText("");
    Send(EM_SETSEL, 0, 3);
    Chord({VK_CONTROL}, 'C');
    EXPECT_EQ(GetClipboardText(), "one");
    Chord({VK_CONTROL}, 'X');
    EXPECT_EQ(Text(), " two");
    // Ctrl+End puts the caret after " two", so the paste appends "one".
    Chord({VK_CONTROL}, VK_END);
    Chord({VK_CONTROL}, 'V');
    EXPECT_EQ(Text(), " twoone");
    Send(EM_SETSEL, 0, 1);
    Chord({VK_SHIFT}, VK_DELETE);  // cut
    EXPECT_EQ(Text(), "twoone");
    EXPECT_EQ(GetClipboardText(), " ");
    Chord({VK_SHIFT}, VK_INSERT);  // paste
    EXPECT_EQ(Text(), " twoone");
    Send(EM_SETSEL, 1, 4);
    Chord({VK_CONTROL}, VK_INSERT);  // copy
    EXPECT_EQ(GetClipboardText(), "two");
    // WM_CLEAR deletes the selection "two" without touching the clipboard.
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), " one");
    // A start of 0 and an end of -1 select everything, so the cut sends " one" to the clipboard
    // and empties the edit.
    Send(EM_SETSEL, 0, -1);
    Send(WM_CUT);
    EXPECT_EQ(Text(), "");
    Send(WM_PASTE);
    // Each paste inserts at the caret left by the previous one, so two pastes of " one" give " one
    // one".
    Send(WM_PASTE);
    EXPECT_EQ(Text(), " one one");
    Send(EM_SETSEL, 1, 4);
    // Emptied again so that WM_COPY must itself put "one" there.
    SetClipboardText("");
    Send(WM_COPY);
    EXPECT_EQ(GetClipboardText(), "one");
}

TEST_F(EditClass, PasswordMasksEachCodePointAndKeepsTheTextOffTheClipboard) {
    // The five characters take 1, 3, 4, 1 and 1 bytes, yet each occupies one character position
    // here.
    Make(ES_PASSWORD | ES_AUTOHSCROLL, "a\xE2\x82\xAC\xF0\x9F\x98\x80W!");  // a € 😀 W !
    EXPECT_EQ(Send(EM_GETPASSWORDCHAR), '*');
    std::vector<LONG> xs;
    for (std::size_t i = 0; i < 5; ++i) xs.push_back(ScreenPosOf(i).x);
    // With every character drawn as the same mask, the starts of positions 0 to 4 must be evenly
    // spaced whatever bytes lie behind them.
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], xs[1] - xs[0]) << i;

    // The clipboard is filled first; copy and cut of a masked edit must leave it unchanged, and
    // the cut must not remove the text either.
    SetClipboardText("before");
    Send(EM_SETSEL, 0, -1);
    Send(WM_COPY);
    Send(WM_CUT);
    EXPECT_EQ(GetClipboardText(), "before");
    EXPECT_EQ(Text(), "a\xE2\x82\xAC\xF0\x9F\x98\x80W!");

    // A password character of 0 turns masking off: real glyphs of differing widths are drawn and
    // copying works again.
    Send(EM_SETPASSWORDCHAR, 0);
    EXPECT_EQ(Send(EM_GETPASSWORDCHAR), 0);
    EXPECT_NE(ScreenPosOf(4).x - ScreenPosOf(3).x, ScreenPosOf(1).x - ScreenPosOf(0).x);  // "W" is wider than "a"
    Send(WM_COPY);
    // The selection still covers everything, so the copy must give the whole text.
    EXPECT_EQ(GetClipboardText(), Text());
}

// Whatever path a line break takes, it never gets into a single-line edit.
TEST_F(EditClass, SingleLineRefusesLineBreaksFromEveryPath) {
    struct Path {
        const char* name;
        // Each path gets the fixture by reference so it can press keys or send messages to the
        // current edit.
        std::function<void(EditClass&)> act;
        const char* expected;
    };
    const Path paths[] = {
        {"Enter", [](EditClass& t) { t.Chord({}, VK_RETURN); }, "ab"},
        {"Ctrl+Enter", [](EditClass& t) { t.Chord({VK_CONTROL}, VK_RETURN); }, "ab"},
        {"WM_CHAR CR", [](EditClass& t) { t.Send(WM_CHAR, '\r'); }, "ab"},
        {"WM_CHAR LF", [](EditClass& t) { t.Send(WM_CHAR, '\n'); }, "ab"},
        {"paste",
         [](EditClass& t) {
             // A pasted text keeps only what comes before its first line break, so "one\r\ntwo"
             // adds "one" and the rest is dropped.
             SetClipboardText("one\r\ntwo");
             t.Chord({VK_CONTROL}, 'V');
         },
         "abone"},
        {"paste LF",
         [](EditClass& t) {
             SetClipboardText("x\ny");
             t.Send(WM_PASTE);
         },
         "abx"},
        {"replace", [](EditClass& t) { t.SendText(EM_REPLACESEL, 1, "p\rq"); }, "abp"},
    };
    for (const Path& p : paths) {
        // Every path gets a fresh focused edit holding "ab" with the caret at its end, so no path
        // sees another's text.
        MakeFocused(ES_AUTOHSCROLL, "ab");
        Send(EM_SETSEL, 2, 2);
        p.act(*this);
        EXPECT_EQ(Text(), p.expected) << p.name;
        // Even when text was inserted, the edit must still hold exactly one line.
        EXPECT_EQ(Send(EM_GETLINECOUNT), 1) << p.name;
    }
    // A multi-line edit takes Enter as "\r\n".
    MakeFocused(ES_MULTILINE, "ab", {200, 80});
    Send(EM_SETSEL, 1, 1);
    Chord({}, VK_RETURN);
    // Enter inserts two characters, so the text grows from two to four and a second line starts.
    EXPECT_EQ(Text(), "a\r\nb");
    EXPECT_EQ(Send(EM_GETLINECOUNT), 2);
}

TEST_F(EditClass, TheLimitStopsTypingAndPastingWithMaxText) {
    MakeFocused(ES_AUTOHSCROLL);
    // The limit counts characters: "ab" leaves room for exactly one more.
    Send(EM_LIMITTEXT, 3);
    EXPECT_EQ(Send(EM_GETLIMITTEXT), 3);
    Type("ab");
    // Clearing after typing leaves only the paste's notifications to compare.
    notes.clear();
    SetClipboardText("\xE2\x82\xAC\xE2\x82\xAC");
    Send(WM_PASTE);
    // Of the two three-byte characters on the clipboard only the first fits, so the text becomes
    // "ab" plus three bytes.
    EXPECT_EQ(Text(), "ab\xE2\x82\xAC");
    // EN_MAXTEXT follows the change, because part of the paste did go in.
    EXPECT_EQ(notes, (Lines{"EN_UPDATE", "EN_CHANGE", "EN_MAXTEXT"}));
    notes.clear();
    Type("z");
    EXPECT_EQ(Text(), "ab\xE2\x82\xAC");
    // At the limit a typed key changes nothing, so only EN_MAXTEXT arrives and no EN_UPDATE or
    // EN_CHANGE.
    EXPECT_EQ(notes, (Lines{"EN_MAXTEXT"}));
    Send(EM_SETLIMITTEXT, 0);
    // A limit of 0 lifts the limit past the default 32767.
    EXPECT_GT(Send(EM_GETLIMITTEXT), 32767);
}

TEST_F(EditClass, StylesFilterWhatIsTyped) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {ES_NUMBER, "1a2-3", "123"},
        {ES_UPPERCASE, "abc \xC3\xA9", "ABC \xC3\x89"},
        {ES_LOWERCASE, "ABC", "abc"},
        {ES_READONLY, "abc", ""},
    };
    for (const Case& c : cases) {
        MakeFocused(ES_AUTOHSCROLL | c.style);
        Type(c.typed);
        EXPECT_EQ(Text(), c.expected) << c.style;
    }
    // The last edit made in the loop is the read-only one, so clearing the flag must let typing
    // through.
    Send(EM_SETREADONLY, 0);
    Type("x");
    EXPECT_EQ(Text(), "x");
    Send(EM_SETREADONLY, 1);
    // EM_SETREADONLY sets the ES_READONLY bit of the window style, so both ways of asking agree.
    EXPECT_TRUE(GetWindowLongPtr(edit, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditClass, UndoIsOneLevelAndRedoesWhenRepeated) {
    MakeFocused(ES_AUTOHSCROLL, "base");
    Send(EM_SETSEL, 4, 4);
    // Three typed characters form one undo step, so a single undo removes all of them.
    Type("123");
    EXPECT_EQ(Send(EM_CANUNDO), 1);
    notes.clear();
    Chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(Text(), "base");
    EXPECT_EQ(notes, (Lines{"EN_UPDATE", "EN_CHANGE"}));
    // There is only one level of undo: undoing again redoes the typing.
    EXPECT_EQ(Send(EM_UNDO), 1);
    EXPECT_EQ(Text(), "base123");
    // WM_UNDO acts the same as EM_UNDO and toggles back.
    Send(WM_UNDO);
    EXPECT_EQ(Text(), "base");
    Send(EM_EMPTYUNDOBUFFER);
    EXPECT_EQ(Send(EM_CANUNDO), 0);

    // A replacement with wParam 1 can be undone; one with wParam 0 clears the undo buffer, so
    // EM_CANUNDO drops to 0.
    SendText(EM_REPLACESEL, 1, "!");
    EXPECT_EQ(Send(EM_CANUNDO), 1);
    SendText(EM_REPLACESEL, 0, "?");
    EXPECT_EQ(Send(EM_CANUNDO), 0);
}

TEST_F(EditClass, SetSelFollowsTheMinusOneConventions) {
    struct Case {
        WPARAM start;
        LPARAM end;
        DWORD from, to;
        LRESULT packed;
    };
    // The cases run in order on "hello world", 11 characters: -1 as end means the end, a reversed
    // pair is stored in order, -1 as start drops the selection and keeps the caret where the
    // previous case left it at 2, and an end past 11 is cut to 11.
    const Case cases[] = {
        {0, -1, 0, 11, MAKELONG(0, 11)},
        {2, 5, 2, 5, MAKELONG(2, 5)},
        {5, 2, 2, 5, MAKELONG(2, 5)},                        // the caret at 2, the selection the same
        {static_cast<WPARAM>(-1), 0, 2, 2, MAKELONG(2, 2)},  // deselects, caret stays
        {3, 99, 3, 11, MAKELONG(3, 11)},
    };
    Make(ES_AUTOHSCROLL, "hello world");
    for (const Case& c : cases) {
        Send(EM_SETSEL, c.start, c.end);
        EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{c.from, c.to})) << c.start << "," << c.end;
        // EM_GETSEL without pointers packs start and end into the result's low and high words.
        EXPECT_EQ(Send(EM_GETSEL), c.packed);
    }
}

TEST_F(EditClass, LineMessagesOfAMultiLineEdit) {
    Make(ES_MULTILINE | ES_AUTOHSCROLL, "first\r\nsecond line\r\n\xC3\xA9t\xC3\xA9", {300, 100});
    EXPECT_EQ(Send(EM_GETLINECOUNT), 3);
    struct Case {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    };
    const Case cases[] = {
        {EM_LINEINDEX, 0, 0},    {EM_LINEINDEX, 1, 7},    {EM_LINEINDEX, 2, 20},
        {EM_LINEINDEX, 3, -1},   {EM_LINELENGTH, 9, 11},  {EM_LINELENGTH, 21, 3},
        {EM_LINEFROMCHAR, 6, 0}, {EM_LINEFROMCHAR, 7, 1}, {EM_LINEFROMCHAR, 22, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.message, c.wParam), c.answer) << c.message << " " << c.wParam;
    Send(EM_SETSEL, 9, 9);
    EXPECT_EQ(Send(EM_LINEINDEX, static_cast<WPARAM>(-1)), 7);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 1);

    // The buffer's first word gives its size; the copy stops at a character and is not terminated.
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    buffer[0] = 4;
    buffer[1] = 0;
    EXPECT_EQ(Send(EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 3);
    // The fourth byte keeps its '#' because nothing was copied into it and no terminator is
    // written.
    EXPECT_EQ(std::string(buffer, 4), "\xC3\xA9t#");
    buffer[0] = 40;
    buffer[1] = 0;
    EXPECT_EQ(Send(EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 11);
    EXPECT_EQ(std::string(buffer, 11), "second line");
}

TEST_F(EditClass, GetTextStopsAtACharacterBoundary) {
    Make(ES_AUTOHSCROLL,
         "a\xE2\x82\xAC"
         "b");
    char buffer[8] = {};
    // The size given includes the terminator: 3 leaves room for two bytes, too few for the
    // three-byte character after "a", so only one byte is copied.
    EXPECT_EQ(Send(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_STREQ(buffer, "a");
    // 5 leaves four bytes, exactly "a" and the three-byte character; "b" would need a fifth.
    EXPECT_EQ(Send(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "a\xE2\x82\xAC");
}

TEST_F(EditClass, MouseClicksDragsAndDoubleClicks) {
    Make(ES_AUTOHSCROLL, "hello brave world", {300, 24});
    POINT at6 = ScreenPosOf(6);
    POINT at11 = ScreenPosOf(11);
    // One pixel right of the cell's left edge and five down from its top lands on position 6
    // rather than the boundary before it.
    display.Click(at6.x + 1, at6.y + 5);
    display.PumpMessages();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{6, 6}));
    display.KeyDown(VK_SHIFT);
    // Shift+click moves the caret and keeps the anchor at 6, selecting "brave".
    display.Click(at11.x + 1, at11.y + 5);
    display.KeyUp(VK_SHIFT);
    display.PumpMessages();
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{6, 11}));

    POINT at1 = ScreenPosOf(1);
    POINT at5 = ScreenPosOf(5);
    display.Drag({at1.x + 1, at1.y + 5}, {at5.x + 1, at5.y + 5});
    display.PumpMessages();
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{1, 5}));
    // The edit captures the mouse during a drag and must release it on button up.
    EXPECT_EQ(GetCapture(), nullptr);

    POINT at14 = ScreenPosOf(14);
    // The time step keeps the earlier clicks from pairing with this one as a double-click.
    display.AdvanceTime(1000);
    // Position 14 lies inside "world", which spans 12 to 16, so the whole word up to the end at 17
    // is selected.
    display.DoubleClick(at14.x, at14.y + 5);
    display.PumpMessages();
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{12, 17}));
}

TEST_F(EditClass, ADragBelowTheTextScrollsOnTheClock) {
    std::string text;
    // 50 lines of "line n" with breaks, plus an empty last line, far more than 100 pixels show.
    for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\r\n";
    Make(ES_MULTILINE | WS_VSCROLL, text.c_str(), {200, 100});
    RECT client = Client();
    display.MoveMouse(client.left, client.top + 5);
    display.MouseDown();
    display.PumpMessages();
    // The mouse then stays still 20 pixels below the client, so any further scrolling can only
    // come from a timer.
    display.MoveMouse(client.left + 5, client.bottom + 20);
    display.PumpMessages();
    // Read after the move, so that scrolling caused by the move itself is not counted.
    const LRESULT before = Send(EM_GETFIRSTVISIBLELINE);
    for (int i = 0; i < 10; ++i) {
        display.AdvanceTime(100);
        display.PumpMessages();
    }
    // Ten 100 ms steps must scroll at least five lines with no mouse movement at all.
    EXPECT_GE(Send(EM_GETFIRSTVISIBLELINE), before + 5);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(Selection().first, 0u);
    // The drag's anchor stays at 0 while the selection grows with the scrolling past character 30.
    EXPECT_GT(Selection().second, 30u);
}

TEST_F(EditClass, ItsOwnScrollBarsTellTheTruthAfterTyping) {
    MakeFocused(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "", {200, 100});
    // Thirty typed lines each ending in Enter leave 31 lines, the last of them empty.
    for (int i = 0; i < 30; ++i) Type("line\r");
    const LRESULT lines = Send(EM_GETLINECOUNT);
    EXPECT_EQ(lines, 31);
    SCROLLINFO info = Bar(SB_VERT);
    EXPECT_EQ(info.nMin, 0);
    // The range has one unit per line, from 0 to the last line.
    EXPECT_EQ(info.nMax, lines - 1);
    EXPECT_GT(info.nPage, 2u);
    // The caret's line is in view, at the bottom, and the bar says where the view is.
    EXPECT_EQ(info.nPos, static_cast<int>(lines - info.nPage));
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), info.nPos);

    notes.clear();
    Send(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
    EXPECT_EQ(Bar(SB_VERT).nPos, 0);
    Send(WM_VSCROLL, SB_LINEDOWN);
    Send(WM_VSCROLL, SB_PAGEDOWN);
    // SB_LINEDOWN moves the top to 1 and SB_PAGEDOWN moves it by a whole page, nPage lines.
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 1 + static_cast<int>(info.nPage));
    // Each WM_VSCROLL gives exactly one EN_VSCROLL: one for SB_TOP and one for each step down.
    EXPECT_EQ(notes, (Lines{"EN_VSCROLL", "EN_VSCROLL", "EN_VSCROLL"}));
    // EM_LINESCROLL answers TRUE in a multi-line edit.
    EXPECT_EQ(Send(EM_LINESCROLL, 0, -1), 1);
    // EM_SCROLL packs the number of lines moved in its low word and TRUE in its high word.
    EXPECT_EQ(Send(EM_SCROLL, SB_LINEDOWN), MAKELONG(1, 1));
}

// Positions past 65,535 come from the bar's 32-bit values, never from the 16 bits of WParam.
TEST_F(EditClass, ThumbPositionsBeyondSixteenBitsComeFromTheBar) {
    std::string text;
    // About 210,000 bytes are built, so the space is reserved once instead of growing with each
    // append.
    text.reserve(70000 * 3);
    for (int i = 0; i < 70000; ++i) text += "x\r\n";
    Make(ES_MULTILINE | WS_VSCROLL, text.c_str(), {200, 100});
    ASSERT_EQ(Send(EM_GETLINECOUNT), 70001);
    // As a skin drives the bar: position set first, then the request.
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = 68000;
    SetScrollInfo(edit, SB_VERT, &info, 0);
    // 68000 does not fit in 16 bits: the wParam carries 68000 - 65536 = 2464, so a top line of
    // exactly 68000 proves the bar's position was used.
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(68000 & 0xFFFF)));
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 68000);
    info.nPos = 69990;
    SetScrollInfo(edit, SB_VERT, &info, 0);
    // Here the wParam carries 69990 - 65536 = 4454.
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(69990 & 0xFFFF)));
    // 69990 may lie past the last possible top line, so the top is compared with the bar's
    // position after the edit set it, not with 69990.
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), Bar(SB_VERT).nPos);
    EXPECT_GT(Send(EM_GETFIRSTVISIBLELINE), 69000);
}

// Counts far beyond the text scroll to its edges, however large (no sum may overflow).
TEST_F(EditClass, HugeLineScrollCountsGoToTheEdges) {
    // The 300-character first line is far wider than the 200-pixel edit, and 40 short lines
    // follow, so it scrolls both ways.
    std::string text(300, 'w');
    for (int i = 0; i < 40; ++i) text += "\r\nline";
    Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, text.c_str(), {200, 100});
    // The last top line that still fills the page: line count minus page size.
    const LRESULT lastTop = Send(EM_GETLINECOUNT) - Bar(SB_VERT).nPage;
    for (LPARAM lines : {LPARAM{0x7FFFFFFF}, LPARAM{0x40000000}, std::numeric_limits<LPARAM>::max()}) {
        Send(EM_LINESCROLL, 0, 3 - Send(EM_GETFIRSTVISIBLELINE));
        Send(EM_LINESCROLL, 0, lines);
        EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), lastTop) << lines;
        Send(EM_LINESCROLL, 0,
             lines == std::numeric_limits<LPARAM>::max() ? std::numeric_limits<LPARAM>::min() : -lines);
        EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0) << -lines;
    }
    RECT client{};
    GetClientRect(edit, &client);
    for (WPARAM columns : {WPARAM{0x7FFFFFFF}, WPARAM{0x40000000}, WPARAM{0x20000001}, WPARAM{0x12345678}}) {
        // Two columns to the right, so the view starts away from the left edge.
        Send(EM_LINESCROLL, 2, 0);  // off the left edge first
        Send(EM_LINESCROLL, columns, 0);
        const LRESULT end = Send(EM_POSFROMCHAR, 299);
        EXPECT_LT(static_cast<short>(LOWORD(static_cast<DWORD>(end))), client.right)
            << columns;  // the line's end shows
        // The count is negated as a signed pointer-sized integer and then stored back into WPARAM.
        Send(EM_LINESCROLL, static_cast<WPARAM>(-static_cast<std::intptr_t>(columns)), 0);
        EXPECT_GE(static_cast<short>(LOWORD(static_cast<DWORD>(Send(EM_POSFROMCHAR, 0)))), 0)
            << columns;  // and its start again
    }
}

TEST_F(EditClass, TheWheelScrollsByWholeStepsKeepingTheRemainder) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "row\r\n";
    Make(ES_MULTILINE | WS_VSCROLL, text.c_str(), {200, 100});
    // Starting at the bottom, positive deltas scroll up, toward the start of the text.
    Send(WM_VSCROLL, SB_BOTTOM);
    const LRESULT bottom = Send(EM_GETFIRSTVISIBLELINE);
    struct Turn {
        short delta;
        LRESULT moved;  // lines up since the bottom
    };
    // 40 and 40 sum to 80, under the 120 of one notch, so nothing moves; the third 40 makes 120
    // and moves 3 lines; 100 waits, and 20 completes another 120, reaching 6; -60 waits, and the
    // second -60 reaches -120 and moves back down to 3.
    const Turn turns[] = {{40, 0}, {40, 0}, {40, 3}, {100, 3}, {20, 6}, {-60, 6}, {-60, 3}};
    for (const Turn& t : turns) {
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(t.delta)));
        EXPECT_EQ(bottom - Send(EM_GETFIRSTVISIBLELINE), t.moved) << t.delta;
    }
}

TEST_F(EditClass, FormattingRectAndMargins) {
    Make(ES_AUTOHSCROLL, "x", {200, 24});
    RECT before{};
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&before));
    RECT asked{20, 2, 100, 20};
    // The formatting rect is read before and after, so an ignored request shows as an unchanged
    // rect.
    Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&asked));  // single-line: ignored
    RECT after{};
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_TRUE(EqualRect(&before, &after));
    // Left margin in the low word, right margin in the high word.
    Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(5, 7));
    EXPECT_EQ(Send(EM_GETMARGINS), MAKELONG(5, 7));
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.left, 5);
    // The expression takes the default margins as equal on both sides: before.right + before.left
    // is then the full width, and the new right margin of 7 is taken off it.
    EXPECT_EQ(after.right, before.right + before.left - 7);

    Make(ES_MULTILINE, "x", {200, 80});
    // EM_SETRECTNP sets the rect of a multi-line edit exactly as asked, without redrawing.
    Send(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&asked));
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_TRUE(EqualRect(&asked, &after));
    // The first character is then drawn at the asked left edge of 20.
    EXPECT_EQ(ScreenPosOf(0).x - Client().left, 20);
}

TEST_F(EditClass, PositionsAndCharactersAtPoints) {
    // "ab\r\ncd": position 4 starts the second line and the text ends at 6.
    Make(ES_MULTILINE | ES_AUTOHSCROLL, "ab\r\ncd", {200, 80});
    const LRESULT first = Send(EM_POSFROMCHAR, 0);
    const LRESULT second = Send(EM_POSFROMCHAR, 4);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(first)), LOWORD(static_cast<DWORD>(second)));
    EXPECT_GT(HIWORD(static_cast<DWORD>(second)), HIWORD(static_cast<DWORD>(first)));
    EXPECT_EQ(Send(EM_POSFROMCHAR, 6), -1);  // past the last character
    const LRESULT at = Send(EM_CHARFROMPOS, 0,
                            MAKELPARAM(LOWORD(static_cast<DWORD>(second)) + 1, HIWORD(static_cast<DWORD>(second)) + 2));
    EXPECT_EQ(at, MAKELONG(4, 1));
}

TEST_F(EditClass, WordWrapUnlessAutoHScroll) {
    const char* text = "the quick brown fox jumps over the lazy dog again and again";
    Make(ES_MULTILINE, text, {120, 200});
    const LRESULT wrapped = Send(EM_GETLINECOUNT);
    EXPECT_GT(wrapped, 3);
    // Soft breaks: the lines cover the text without gaps and without line break characters.
    EXPECT_EQ(Send(EM_LINEINDEX, 1), Send(EM_LINELENGTH, 0));
    Make(ES_MULTILINE | ES_AUTOHSCROLL, text, {120, 200});
    // With ES_AUTOHSCROLL a multi-line edit scrolls sideways instead of wrapping, leaving one
    // line.
    EXPECT_EQ(Send(EM_GETLINECOUNT), 1);
}

TEST_F(EditClass, AsksTheParentForColoursAsWindowsDoes) {
    struct Case {
        DWORD style;
        bool disabled;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, "WM_CTLCOLOREDIT"}, {ES_READONLY, false, "WM_CTLCOLORSTATIC"}, {0, true, "WM_CTLCOLORSTATIC"}};
    for (const Case& c : cases) {
        Make(c.style | (c.disabled ? WS_DISABLED : 0), "text");
        watchColours = true;
        notes.clear();
        // Invalidating with erase and then UpdateWindow forces one paint before the flag is
        // cleared, and that paint must ask exactly once.
        InvalidateRect(edit, nullptr, 1);
        UpdateWindow(edit);
        watchColours = false;
        EXPECT_EQ(notes, (Lines{c.expected})) << c.style << c.disabled;
    }
}

TEST_F(EditClass, SelectionColoursWhileFocusedOrWithNoHideSel) {
    struct Case {
        DWORD style;
        bool focused;
        bool highlighted;
    };
    // Without focus the selection is hidden unless ES_NOHIDESEL keeps it painted.
    const Case cases[] = {{0, true, true}, {0, false, false}, {ES_NOHIDESEL, false, true}};
    for (const Case& c : cases) {
        Make(c.style | ES_AUTOHSCROLL, "MMMM MMMM");
        if (c.focused) SetFocus(edit);
        // "MMMM" is selected; position 6 is inside the second, unselected word.
        Send(EM_SETSEL, 0, 4);
        display.PumpMessages();
        POINT p = ScreenPosOf(1);
        const COLORREF inside = ScreenPixel(p.x, p.y + 1);  // above the glyphs, in the cell
        EXPECT_EQ(inside == GetSysColor(COLOR_HIGHLIGHT), c.highlighted) << c.style << c.focused;
        POINT q = ScreenPosOf(6);
        EXPECT_EQ(ScreenPixel(q.x, q.y + 1), GetSysColor(COLOR_WINDOW));
        // Focus is moved away so that the next case starts unfocused.
        SetFocus(parent);
    }
}

TEST_F(EditClass, DisabledTextIsGray) {
    Make(WS_DISABLED | ES_AUTOHSCROLL, "MMMMMMMM", {200, 30});
    display.PumpMessages();
    RECT r = Client();
    bool gray = false;
    // Scans the first 60 pixels of each row, stopping at the first pixel in the gray text colour.
    for (int y = r.top; y < r.bottom && !gray; ++y)
        for (int x = r.left; x < r.left + 60 && !gray; ++x) gray = ScreenPixel(x, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(gray);
}

TEST_F(EditClass, PrintGivesThePaintedPixels) {
    Make(ES_MULTILINE, "printed\r\ntext", {120, 60});
    // Selection and focus are set so that the comparison includes the highlight.
    Send(EM_SETSEL, 0, 4);
    SetFocus(edit);
    display.PumpMessages();
    // Hidden so that a blinking caret cannot make the screen differ from the printed image.
    HideCaret(edit);
    RECT window = test::WindowRect(edit);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The nonclient edge and the client are printed together into a bitmap of the whole window's
    // size.
    Send(WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT | PRF_CLIENT);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += GetPixel(memory, x, y) != GetPixel(screen, window.left + x, window.top + y);
    EXPECT_EQ(differing, 0);
    // The old bitmap is selected back before the new one is deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_F(EditClass, WithoutAutoScrollingOnlyWhatFitsGoesIn) {
    MakeFocused(0, "", {60, 24});  // single-line without ES_AUTOHSCROLL
    // Twenty wide letters cannot fit in 60 pixels, so typing must stop once the next one would not
    // fit.
    Type("MMMMMMMMMMMMMMMMMMMM");
    const std::size_t kept = Text().size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 20u);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "EN_MAXTEXT");
    // The last kept character must start inside the client.
    EXPECT_LE(ScreenPosOf(kept - 1).x, Client().right);

    MakeFocused(ES_MULTILINE, "", {100, 40});  // room for two lines, no ES_AUTOVSCROLL
    // Five lines are tried in a box with room for two; without ES_AUTOVSCROLL nothing past the
    // visible lines is accepted.
    for (int i = 0; i < 5; ++i) Type("x\r");
    ASSERT_GE(Send(EM_GETLINECOUNT), 2);
    const int lineHeight = HIWORD(static_cast<DWORD>(Send(EM_POSFROMCHAR, Send(EM_LINEINDEX, 1))));
    ASSERT_GT(lineHeight, 0);
    // The line count must equal the whole lines that fit: client height divided by line height,
    // rounded down.
    EXPECT_EQ(Send(EM_GETLINECOUNT), (Client().bottom - Client().top) / lineHeight);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditClass, AParentMayDestroyTheEditFromANotification) {
    MakeFocused(ES_AUTOHSCROLL);
    // The handler is replaced so that the edit is destroyed from inside its own EN_UPDATE.
    rec.SetHandler([this](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_COMMAND && reinterpret_cast<HWND>(lp) == edit && HIWORD(wp) == EN_UPDATE) DestroyWindow(edit);
        return std::nullopt;
    });
    Send(EM_LIMITTEXT, 1);
    SetClipboardText("too long");
    // With a limit of 1 the paste of "too long" is cut short, so the edit is still inside its
    // paste handling when the parent destroys it.
    Send(WM_PASTE);  // EN_UPDATE destroys it; EN_MAXTEXT would follow
    EXPECT_FALSE(IsWindow(edit));
    // Cleared so that the next Make does not call DestroyWindow on a handle that is gone.
    edit = nullptr;
}

TEST_F(EditClass, TabStops) {
    Make(ES_MULTILINE, "a\tb", {300, 40});
    const int a = ScreenPosOf(0).x;
    // With the default stops, "b" starts at the first tab stop after "a".
    const int every8 = ScreenPosOf(2).x - a;
    // Tab stops are in dialog units, four to an average character, so 16 means every four
    // characters against the default eight.
    int stops[] = {16};
    EXPECT_EQ(Send(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)), 1);
    const int every4 = ScreenPosOf(2).x - a;
    EXPECT_EQ(every8, 2 * every4);
    // EM_SETTABSTOPS with no stops returns to the default spacing.
    EXPECT_EQ(Send(EM_SETTABSTOPS, 0, 0), 1);
    EXPECT_EQ(ScreenPosOf(2).x - a, every8);
}

TEST_F(EditClass, TheCaretBlinksAtTheInsertionPointWhileFocused) {
    MakeFocused(ES_AUTOHSCROLL, "x  y", {200, 24});
    // Position 2 lies between the two spaces, so no glyph ink is there and only the caret can
    // colour that pixel.
    Send(EM_SETSEL, 2, 2);
    display.PumpMessages();
    POINT p = ScreenPosOf(2);
    auto caretShown = [&] { return ScreenPixel(p.x, p.y + 2) != GetSysColor(COLOR_WINDOW); };
    // Between the glyphs the background shows unless the caret is there.
    ASSERT_EQ(ScreenPixel(p.x, p.y + 2) == GetSysColor(COLOR_WINDOW), false);
    // With auto-advance off only AdvanceTime moves the clock, so each step is exactly one blink
    // period.
    display.Clock().SetAutoAdvance(false);
    std::vector<bool> seen;
    for (int i = 0; i < 4; ++i) {
        display.AdvanceTime(GetCaretBlinkTime());
        display.PumpMessages();
        seen.push_back(caretShown());
    }
    // Shown at the start, the caret then alternates hidden and shown once per blink time.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
    SetFocus(parent);
    display.PumpMessages();
    // Losing focus removes the caret, so the background shows again.
    EXPECT_FALSE(caretShown());
}

// The second row of text exists only where the text wraps.
TEST_F(EditClass, SingleAndMultiLineLayOutDifferently) {
    const char* text = "wrapping words wrapping words wrapping words";
    // 150 by 60 fits two rows, and the text is wider than 150 pixels.
    Make(ES_MULTILINE, text, {150, 60});
    ASSERT_GT(Send(EM_GETLINECOUNT), 1);
    const int lineHeight = HIWORD(static_cast<DWORD>(Send(EM_POSFROMCHAR, Send(EM_LINEINDEX, 1))));
    auto inkInSecondRow = [&] {
        RECT r = Client();
        HDC screen = GetDC(nullptr);
        int ink = 0;
        // The second row is measured with the multi-line edit's line height, and any pixel not in
        // the window colour counts as ink.
        for (int y = r.top + lineHeight; y < r.top + 2 * lineHeight; ++y)
            for (int x = r.left; x < r.right; ++x) ink += GetPixel(screen, x, y) != GetSysColor(COLOR_WINDOW);
        ReleaseDC(nullptr, screen);
        return ink;
    };
    EXPECT_GT(inkInSecondRow(), 20);
    // The single-line edit gets the same size and text; it must leave that row blank.
    Make(ES_AUTOHSCROLL, text, {150, 60});
    EXPECT_EQ(inkInSecondRow(), 0);
}

TEST_F(EditClass, PictureOfTheThreeKinds) {
    HWND single = Make(ES_AUTOHSCROLL, "Single line \xE2\x82\xAC", {220, 24});
    // Clearing edit keeps this window alive and stops the parent from recording its notifications.
    edit = nullptr;  // kept
    HWND password =
        CreateWindowEx(WS_EX_CLIENTEDGE, "Edit", "secret\xF0\x9F\x98\x80", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 44,
                       220, 24, parent, nullptr, nullptr, nullptr);
    HWND memo = CreateWindowEx(WS_EX_CLIENTEDGE, "Edit",
                               "A multi-line edit wraps its words at the right edge.\r\nSecond paragraph.",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | ES_NOHIDESEL, 10, 78, 220, 90,
                               parent, nullptr, nullptr, nullptr);
    // ES_NOHIDESEL keeps this selection painted while the single-line edit has focus.
    SendMessage(memo, EM_SETSEL, 2, 20);
    SetFocus(single);
    display.PumpMessages();
    ASSERT_TRUE(single && password && memo);
    const std::string path = (std::filesystem::temp_directory_path() / "parch-edit-classes.png").string();
    ASSERT_TRUE(SaveWindowPng(parent, path));
    // More than 100 bytes only shows that an image was written, not what it shows.
    EXPECT_GT(std::filesystem::file_size(path), 100u);
}

}  // namespace
}  // namespace parch
