// The open and save dialogs, driven headless as a user would: keys typed into the file-name
// box, clicks on the list and the tool bar, against Windows' public documentation of
// GetOpenFileName (no peer implementation runs here). Each dialog works on a folder made by
// the test: files of several types, subfolders, hidden items, a non-ASCII name and names with
// "*" and "?".

#include <cstring>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/win/FileDialogModel.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The literal is split so that a hex escape cannot take in the hex-digit letters c and d that
// follow it.
constexpr const char* kUnicodeName =
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB8"
    "d\xC3\xA9 \xC3\xB1"
    "ame.pdf";  // "Ünïcødé ñame.pdf"

// The folder every test works in, removed afterwards.
class FileDialogFolder {
public:
    FileDialogFolder() {
        // mkdtemp fills in the trailing XXXXXX in place, so it needs the string's writable buffer.
        std::string pattern = (fs::temp_directory_path() / "filedlg-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        // Sizes feed the size column: 100 bytes shows as 1 KB and 5000 as 5 KB, because SizeText
        // rounds up to whole KB.
        Write("alpha.pdf", 100);
        Write("Beta.PDF", 2000);
        Write("notes.txt", 5000);
        Write("list.lst", 10);
        // Dot-prefixed entries are the hidden items that the list must leave out.
        Write(".hidden.pdf", 10);
        Write(kUnicodeName, 10);
        Write("star*name.pdf", 10);
        Write("what?.pdf", 10);
        // sub later holds one file and zeta stays empty; the tests rely on both.
        fs::create_directory(root_ + "/.hiddendir");
        fs::create_directory(root_ + "/sub");
        fs::create_directory(root_ + "/zeta");
        Write("sub/inner.pdf", 10);
    }
    ~FileDialogFolder() {
        std::error_code ignored;
        // Owner permissions are added back before removal. Errors go into ignored instead of
        // throwing, so the destructor cannot throw.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    // A copy would remove the same folder a second time.
    FileDialogFolder(const FileDialogFolder&) = delete;
    FileDialogFolder& operator=(const FileDialogFolder&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    void Write(const std::string& name, std::size_t size) const { std::ofstream(Path(name)) << std::string(size, 'x'); }

private:
    std::string root_;
};

// The texts of the message boxes that came up, read when each is activated, and the keys that
// answer them: a key pressed before a box is up would go to the window that had the focus.
struct FileDialogBoxes {
    // Box texts in the order the boxes were activated.
    Lines seen;
    // Keys used front first, one for each box that comes up.
    std::vector<UINT> answers;
    HWND answerer = nullptr;  // gets kAnswerBox once a box is up
};
// A function-local static, so that the hook procedure, which has no context pointer, can reach the
// same state as the fixture.
FileDialogBoxes& Boxes() {
    static FileDialogBoxes boxes;
    return boxes;
}
Lines& SeenBoxes() {
    return Boxes().seen;
}
constexpr UINT kAnswerBox = WM_APP + 10;

LRESULT RecordFileDialogBoxes(int code, WPARAM wp, LPARAM lp) {
    // An activated window that has a child with ID 0xFFFF counts as a box: its text is recorded
    // and the helper is asked to answer it.
    if (code == HCBT_ACTIVATE)
        if (HWND text = GetDlgItem(reinterpret_cast<HWND>(wp), 0xFFFF)) {
            SeenBoxes().push_back(win::WindowText(text));
            PostMessage(Boxes().answerer, kAnswerBox, 0, 0);
        }
    // Every hook call is passed on, whether it was recorded or not.
    return CallNextHookEx(nullptr, code, wp, lp);
}

// The arguments of one call, with buffers of their own.
struct FileDialogCall {
    OPENFILENAME ofn;
    std::vector<char> file = std::vector<char>(4096, '\0');
    std::string filter;
    char title[64] = {};

    FileDialogCall(const std::string& folder, const Lines& filterPairs, DWORD flags) {
        // Description and pattern strings each end in a NUL, and one more NUL closes the list;
        // std::string keeps the embedded NULs.
        for (const std::string& part : filterPairs) filter += part + '\0';
        filter += '\0';
        // An empty list passes no filter at all rather than a bare double NUL.
        ofn.lpstrFilter = filterPairs.empty() ? nullptr : filter.c_str();
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = flags | OFN_EXPLORER;
        initialDir = folder;
        // The pointers in ofn point into this object's own members, so the object must stay where
        // it is while the dialog runs.
        ofn.lpstrInitialDir = initialDir.c_str();
    }
    // Reads up to the first NUL: the whole path in the plain layout, or just the folder in the
    // multi-select layout.
    std::string Result() const { return file.data(); }
    // The multi-select layout: strings up to the empty one.
    Lines Strings() const {
        Lines strings;
        // "dir\0a\0b\0\0" gives dir, a, b: each step jumps past a string and its NUL.
        for (const char* p = file.data(); *p; p += std::strlen(p) + 1) strings.emplace_back(p);
        return strings;
    }
    std::string initialDir;
};

class FileDialogsTest : public test::RecorderTest {
protected:
    // Posted to the helper before the modal call, so the script runs inside the dialog's own
    // message loop.
    static constexpr UINT kScript = WM_APP + 9;
    FileDialogFolder folder;
    HWND helper = nullptr;
    std::function<void(HWND)> script;
    HHOOK boxHook = nullptr;

    void SetUp() override {
        helper = rec.Create("helper", WS_POPUP);
        // Messages for other windows fall through to the recorder's default handling.
        rec.SetHandler([this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != helper) return std::nullopt;
            // When kScript arrives from the dialog's loop, the active window is the dialog.
            if (m == kScript && script) script(GetActiveWindow());
            // Each box activation posts kAnswerBox, and the oldest queued key is pressed only
            // then, while the box has the focus.
            if (m == kAnswerBox && !Boxes().answers.empty()) {
                display.PressKey(Boxes().answers.front());
                Boxes().answers.erase(Boxes().answers.begin());
            }
            return 0;
        });
        // Reset for each test, because the static state outlives a fixture.
        Boxes() = {};
        Boxes().answerer = helper;
        // A thread-local CBT hook: only windows on this test's thread are seen.
        boxHook = SetWindowsHookEx(WH_CBT, &RecordFileDialogBoxes, nullptr, GetCurrentThreadId());
    }
    void TearDown() override {
        // Unhooked first so that no box recorded during teardown reaches a fixture being
        // destroyed.
        UnhookWindowsHookEx(boxHook);
        rec.SetHandler(nullptr);
        RecorderTest::TearDown();
    }

    // Shows the dialog; run acts in it once it is on screen.
    BOOL Run(FileDialogCall& call, bool save, std::function<void(HWND)> run) {
        // The script is posted rather than called, because the Get...FileName call blocks until
        // the dialog closes.
        script = std::move(run);
        PostMessage(helper, kScript, 0, 0);
        return save ? GetSaveFileName(&call.ofn) : GetOpenFileName(&call.ofn);
    }

    // Handles the input given so far as the dialog's own loop does.
    static void Settle(HWND dialog) {
        MSG msg;
        // Drains the queue: IsDialogMessage handles Tab, Enter and Escape the way the dialog's
        // loop does, and everything else is dispatched normally.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    }

    // Types into the file-name box (focused at the start) and presses Enter; more keys may
    // follow for a message box that comes up.
    void TypeAndEnter(HWND dialog, const std::string& text, std::initializer_list<UINT> answers = {}) {
        HWND edit = GetDlgItem(dialog, edt1);
        SetFocus(edit);
        // Cleared, so the typed text replaces whatever the dialog put there.
        SetWindowText(edit, "");
        display.TypeText(text);
        display.PressKey(VK_RETURN);
        // Queued before Settle handles Enter, so the keys are ready when a box opens during that
        // processing.
        Boxes().answers.insert(Boxes().answers.end(), answers);
        Settle(dialog);
    }

    static Lines ListColumn(HWND dialog, int column) {
        HWND list = GetDlgItem(dialog, lst1);
        Lines texts;
        const auto count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            // Text longer than 255 bytes is cut short by this buffer.
            char text[256] = {};
            LVITEM item;
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            texts.emplace_back(text);
        }
        return texts;
    }
    static Lines ListNames(HWND dialog) { return ListColumn(dialog, 0); }
    static int Row(HWND dialog, const std::string& name) {
        Lines names = ListNames(dialog);
        auto at = std::find(names.begin(), names.end(), name);
        // -1 means the name is not in the list.
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    }

    static Lines LookInItems(HWND dialog) {
        HWND combo = GetDlgItem(dialog, cmb2);
        Lines texts;
        const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = {};
            COMBOBOXEXITEM item;
            item.mask = CBEIF_TEXT;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            // ComboBoxEx items are read through CBEM_GETITEM, with the text mask set.
            SendMessage(combo, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
            texts.emplace_back(text);
        }
        return texts;
    }

    static std::string LookIn(HWND dialog) {
        HWND combo = GetDlgItem(dialog, cmb2);
        char text[256] = {};
        COMBOBOXEXITEM item;
        item.mask = CBEIF_TEXT;
        // The current selection's index picks the item whose text is read.
        item.iItem = SendMessage(combo, CB_GETCURSEL, 0, 0);
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(combo, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        return text;
    }

    void ClickRow(HWND dialog, const std::string& name, bool control = false) {
        HWND list = GetDlgItem(dialog, lst1);
        RECT r{};
        // With left set to LVIR_LABEL, LVM_GETITEMRECT returns the label's rectangle; the click
        // lands 4 pixels inside it, centred vertically.
        r.left = LVIR_LABEL;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(Row(dialog, name)), reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + 4, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        // Holding Control makes the click add to the selection instead of replacing it.
        if (control) display.KeyDown(VK_CONTROL);
        display.Click(p.x, p.y);
        if (control) display.KeyUp(VK_CONTROL);
        Settle(dialog);
    }

    void ClickTool(HWND dialog, int command) {
        HWND bar = GetDlgItem(dialog, ctl1);
        RECT r{};
        // The command is turned into a button index to get the rectangle, and the click goes to
        // its centre.
        const auto index = SendMessage(bar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0);
        SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        display.Click(p.x, p.y);
        Settle(dialog);
    }

    static std::string EditText(HWND dialog) { return win::WindowText(GetDlgItem(dialog, edt1)); }
};

// ---- what the dialog decides without a window --------------------------------------------

TEST(FileDialogModel, FilterPairsAndPatterns) {
    // The second pair's patterns carry spaces and empty items between semicolons; parsing trims
    // them and drops the empties, leaving two.
    const char filter[] = "PDF files (*.pdf)\0*.pdf\0Lists\0 *.lst ; *.txt;;\0All\0*.*\0\0";
    auto pairs = win::ParseFilterPairs(filter);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].description, "PDF files (*.pdf)");
    EXPECT_EQ(pairs[1].patterns, (Lines{"*.lst", "*.txt"}));
    // A description without patterns ends the list; so does the byte bound when the final NUL is missing.
    EXPECT_EQ(win::ParseFilterPairs("Only\0\0").size(), 0u);
    const char unended[] = {'A', '\0', '*', '.', 'a', '\0', 'B', '\0', '*'};
    // The nine bytes hold one full pair; the second pair's pattern has no NUL and is not counted.
    EXPECT_EQ(win::ParseFilterPairs(unended, sizeof unended).size(), 1u);

    // Patterns ignore ASCII case, "*.*" accepts a name with no dot, and the whole name must match,
    // so "notes.txt.bak" fails "*.txt". "?" matches any one character, including a literal "?".
    struct Case {
        const char* name;
        Lines patterns;
        bool matches;
    } cases[] = {
        {"REPORT.PDF", {"*.pdf"}, true},
        {"report.pdf", {"*.PDF"}, true},
        {"README", {"*.*"}, true},
        {"notes.txt", {"*.pdf", "*.txt"}, true},
        {"notes.txt.bak", {"*.txt"}, false},
        // Only ASCII letters fold: UTF-8 bytes of other letters are compared as they are.
        {"\xC3\x89t\xC3\xA9.pdf", {"\xC3\xA9*"}, false},
        {"\xC3\xA9t\xC3\xA9.pdf", {"\xC3\xA9*"}, true},
        {"a?b.pdf", {"a?b.pdf"}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(win::MatchesAnyPattern(c.name, c.patterns), c.matches) << c.name;
}

TEST(FileDialogModel, TypedNamesSizesAndPaths) {
    // Single mode trims and unquotes but keeps inner spaces. Multi mode splits quoted items and
    // bare words, yet with nothing quoted, "a b.pdf" stays one name.
    EXPECT_EQ(win::SplitTypedNames("  report.pdf ", false), (Lines{"report.pdf"}));
    EXPECT_EQ(win::SplitTypedNames("\"my file.pdf\"", false), (Lines{"my file.pdf"}));
    EXPECT_EQ(win::SplitTypedNames("\"a b.pdf\" \"c.pdf\" d.pdf", true), (Lines{"a b.pdf", "c.pdf", "d.pdf"}));
    EXPECT_EQ(win::SplitTypedNames("a b.pdf", true), (Lines{"a b.pdf"}));
    EXPECT_EQ(win::SplitTypedNames("   ", true), Lines{});

    // Sizes round up to whole KB with separators: 1025 bytes is 2 KB, and 1234567890 / 1024 =
    // 1205632.7 gives 1,205,633 KB.
    EXPECT_EQ(win::SizeText(0), "0 KB");
    EXPECT_EQ(win::SizeText(1), "1 KB");
    EXPECT_EQ(win::SizeText(1024), "1 KB");
    EXPECT_EQ(win::SizeText(1025), "2 KB");
    EXPECT_EQ(win::SizeText(1234567890), "1,205,633 KB");

    // Dots are resolved and the trailing slash dropped, and ".." never goes above "/".
    EXPECT_EQ(win::NormalPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(win::NormalPath("/.."), "/");
    // A relative part is resolved against the base with "*" kept literally; an absolute part
    // replaces the base.
    EXPECT_EQ(win::JoinPath("/a/b", "../x*y"), "/a/x*y");
    EXPECT_EQ(win::JoinPath("/a/b", "/etc"), "/etc");
    EXPECT_EQ(win::FolderChain("/home/ann"), (Lines{"/", "/home", "/home/ann"}));
    EXPECT_EQ(win::FolderChain("/"), Lines{"/"});
}

TEST(FileDialogModel, TypedNamesResolveAgainstTheFolder) {
    FileDialogFolder folder;
    using Kind = win::TypedNameAction::Kind;
    // Open needs the file and its path to exist. Save adds the default extension "lst" to a name
    // that has none.
    win::TypedNameRules open;
    open.fileMustExist = open.pathMustExist = true;
    win::TypedNameRules save;
    save.save = true;
    save.defaultExtension = "lst";
    struct Case {
        const char* typed;
        const win::TypedNameRules& rules;
        Kind kind;
        std::string where;  // folder, or folder/name when accepted
    } cases[] = {
        {"alpha.pdf", open, Kind::Accept, folder.Path("alpha.pdf")},
        {"sub", open, Kind::EnterFolder, folder.Path("sub")},
        {"sub/..", open, Kind::EnterFolder, folder.Root()},
        {"sub/*.PDF", open, Kind::ApplyPattern, folder.Path("sub")},
        {"*.txt", open, Kind::ApplyPattern, folder.Root()},
        {"star*name.pdf", open, Kind::Accept, folder.Path("star*name.pdf")},  // it exists: not a pattern
        {"missing.pdf", open, Kind::Refuse, ""},
        {"nowhere/a.pdf", open, Kind::Refuse, ""},
        {"report", save, Kind::Accept, folder.Path("report.lst")},
        {"notes.txt", save, Kind::Accept, folder.Path("notes.txt")},
        {"nowhere/", save, Kind::Refuse, ""},
    };
    // Each typed string is split in single-name mode and then resolved against the root.
    for (const Case& c : cases) {
        win::TypedNameAction action =
            win::ResolveTypedNames(win::SplitTypedNames(c.typed, false), folder.Root(), c.rules);
        EXPECT_EQ(action.kind, c.kind) << c.typed;
        // An accepted result is checked as folder + "/" + name; a refusal has no folder to
        // compare.
        if (c.kind == Kind::Accept) {
            ASSERT_EQ(action.names.size(), 1u) << c.typed;
            EXPECT_EQ(action.folder + "/" + action.names[0], c.where) << c.typed;
        } else if (c.kind != Kind::Refuse) {
            EXPECT_EQ(action.folder, c.where) << c.typed;
        }
    }
    // The refusal carries the message that the box will show.
    EXPECT_EQ(win::ResolveTypedNames({"missing.pdf"}, folder.Root(), open).message,
              "missing.pdf\nFile not found.\nCheck the file name and try again.");
}

// ---- the dialog ---------------------------------------------------------------------------

TEST_F(FileDialogsTest, TheListShowsFoldersFirstWithoutHiddenItemsAndWithTheirDetails) {
    // A known modification time, read back as the local time it is.
    std::tm local{};
    // tm_isdst = -1 lets mktime decide daylight saving, so the time reads back as it was set.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_isdst = -1;
    // Access and modification times are both set to the same instant.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    utimensat(AT_FDCWD, folder.Path("alpha.pdf").c_str(), times, 0);

    // With no filter every visible file is listed.
    FileDialogCall call(folder.Root(), {}, 0);
    Lines names, sizes, types, dates;
    std::string lookIn;
    BOOL chosen = Run(call, false, [&](HWND dialog) {
        names = ListNames(dialog);
        sizes = ListColumn(dialog, 1);
        types = ListColumn(dialog, 2);
        dates = ListColumn(dialog, 3);
        lookIn = LookIn(dialog);
        display.PressKey(VK_ESCAPE);
    });
    // Escape cancels: FALSE with extended error 0, which is how a cancel differs from a failure.
    EXPECT_FALSE(chosen);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Folders come first, then files with case ignored (Beta.PDF after alpha.pdf); the multi-byte
    // name sorts last, and hidden items are absent.
    EXPECT_EQ(names, (Lines{"sub", "zeta", "alpha.pdf", "Beta.PDF", "list.lst", "notes.txt", "star*name.pdf",
                            "what?.pdf", kUnicodeName}));
    EXPECT_EQ(lookIn, fs::path(folder.Root()).filename().string());
    // Row 0 is the folder sub, with no size. Row 2 is alpha.pdf (100 bytes) and row 5 is notes.txt
    // (5000 bytes).
    EXPECT_EQ(sizes[0], "");
    EXPECT_EQ(types[0], "Folder");
    EXPECT_EQ(sizes[2], "1 KB");
    EXPECT_EQ(sizes[5], "5 KB");
    // The date column shows local time as year-month-day hour:minute.
    EXPECT_EQ(dates[2], "2024-03-05 14:07");
    SHFILEINFO pdf;
    // The expected type name comes from SHGetFileInfo rather than from a fixed string.
    SHGetFileInfo(folder.Path("alpha.pdf").c_str(), 0, &pdf, sizeof pdf, SHGFI_TYPENAME);
    EXPECT_EQ(types[2], pdf.szTypeName);
}

TEST_F(FileDialogsTest, TypingANameChoosesItWithItsOffsets) {
    // Recorded to show that choosing a file leaves the process's current folder alone.
    const std::string before = CurrentFolder();
    FileDialogCall call(folder.Root(), {"PDF files", "*.pdf", "All", "*.*"}, OFN_FILEMUSTEXIST);
    // nFilterIndex counts from 1, so 2 picks "All"; it comes back unchanged.
    call.ofn.nFilterIndex = 2;
    BOOL chosen = Run(call, false, [&](HWND dialog) { TypeAndEnter(dialog, "Beta.PDF"); });
    ASSERT_TRUE(chosen);
    const std::string path = folder.Path("Beta.PDF");
    EXPECT_EQ(call.Result(), path);
    // "Beta.PDF" is 8 characters, so the name starts at size - 8; the 3-letter extension after the
    // dot starts at size - 3.
    EXPECT_EQ(call.ofn.nFileOffset, path.size() - 8);
    EXPECT_EQ(call.ofn.nFileExtension, path.size() - 3);
    EXPECT_STREQ(call.title, "Beta.PDF");
    EXPECT_EQ(call.ofn.nFilterIndex, 2u);
    EXPECT_EQ(CurrentFolder(), before);
}

TEST_F(FileDialogsTest, NamesWithStarsQuestionMarksAndOtherLettersAreChosenAsThemselves) {
    // Each name is chosen twice, once typed and once clicked; because the file exists, a "*" or
    // "?" in it is not taken as a pattern.
    for (const std::string& name : Lines{"star*name.pdf", "what?.pdf", kUnicodeName}) {
        FileDialogCall typed(folder.Root(), {}, OFN_FILEMUSTEXIST);
        ASSERT_TRUE(Run(typed, false, [&](HWND dialog) { TypeAndEnter(dialog, name); })) << name;
        EXPECT_EQ(typed.Result(), folder.Path(name));
        FileDialogCall clicked(folder.Root(), {}, OFN_FILEMUSTEXIST);
        ASSERT_TRUE(Run(clicked, false, [&](HWND dialog) {
            ClickRow(dialog, name);
            EXPECT_EQ(EditText(dialog), name);
            display.PressKey(VK_RETURN);
        })) << name;
        EXPECT_EQ(clicked.Result(), folder.Path(name));
    }
}

TEST_F(FileDialogsTest, FoldersAreEnteredByNamePathOrListAndLeftByTheToolBar) {
    const std::string before = CurrentFolder();
    FileDialogCall call(folder.Root(), {}, OFN_FILEMUSTEXIST);
    BOOL chosen = Run(call, false, [&](HWND dialog) {
        // Typing a folder's name enters it and clears the name box.
        TypeAndEnter(dialog, "sub");
        EXPECT_EQ(ListNames(dialog), Lines{"inner.pdf"});
        EXPECT_EQ(LookIn(dialog), "sub");
        EXPECT_EQ(EditText(dialog), "");
        ClickTool(dialog, kFileDialogUpCommand);
        // Back in the root, 9 entries: 2 folders and 7 visible files.
        EXPECT_EQ(ListNames(dialog).size(), 9u);
        // The folder left is the one selected; Enter in the list goes back into it.
        SetFocus(GetDlgItem(dialog, lst1));
        display.PressKey(VK_RETURN);
        Settle(dialog);
        EXPECT_EQ(LookIn(dialog), "sub");
        // A full path enters a folder as well.
        TypeAndEnter(dialog, folder.Path("zeta"));
        EXPECT_EQ(LookIn(dialog), "zeta");
        EXPECT_EQ(ListNames(dialog), Lines{});
        // "Look in" holds the places, then the folder chain; the arrow goes one up the chain.
        Lines items = LookInItems(dialog);
        ASSERT_GE(items.size(), 5u);
        EXPECT_EQ(items.front(), "Home");
        const std::string rootName = fs::path(folder.Root()).filename().string();
        Lines chain{"/"};
        // The expected chain is "/", then each part of the root's path, then zeta; it must be the
        // tail of the combo's items.
        for (const fs::path& part : fs::path(folder.Root()).relative_path()) chain.push_back(part.string());
        chain.push_back("zeta");
        ASSERT_GT(items.size(), chain.size());
        EXPECT_EQ(Lines(items.end() - static_cast<std::ptrdiff_t>(chain.size()), items.end()), chain);
        SetFocus(GetDlgItem(dialog, cmb2));
        // Up in "Look in" selects the next item up the chain, the root.
        display.PressKey(VK_UP);
        Settle(dialog);
        EXPECT_EQ(LookIn(dialog), rootName);
        EXPECT_EQ(ListNames(dialog).size(), 9u);
        // The relative path with ".." is resolved from the folder shown, the root, down to
        // sub/inner.pdf.
        TypeAndEnter(dialog, "zeta/../sub/inner.pdf");
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(call.Result(), folder.Path("sub/inner.pdf"));
    EXPECT_EQ(CurrentFolder(), before);
}

TEST_F(FileDialogsTest, APatternOrTheTypeComboFiltersTheFiles) {
    FileDialogCall call(folder.Root(), {"PDF files (*.pdf)", "*.pdf", "Lists and texts", "*.lst;*.TXT", "All", "*.*"},
                        0);
    BOOL chosen = Run(call, false, [&](HWND dialog) {
        // The first filter, PDF files, applies at the start.
        EXPECT_EQ(ListNames(dialog),
                  (Lines{"sub", "zeta", "alpha.pdf", "Beta.PDF", "star*name.pdf", "what?.pdf", kUnicodeName}));
        // A typed pattern filters the list and stays in the box.
        TypeAndEnter(dialog, "*.TXT");
        EXPECT_EQ(ListNames(dialog), (Lines{"sub", "zeta", "notes.txt"}));
        EXPECT_EQ(EditText(dialog), "*.TXT");
        // The arrow in the type combo picks the next type.
        SetFocus(GetDlgItem(dialog, cmb1));
        // Down moves to "Lists and texts", whose patterns match list.lst and notes.txt; folders
        // stay listed under every filter.
        display.PressKey(VK_DOWN);
        Settle(dialog);
        EXPECT_EQ(ListNames(dialog), (Lines{"sub", "zeta", "list.lst", "notes.txt"}));
        display.PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(chosen);
}

TEST_F(FileDialogsTest, SeveralFilesComeBackInTheMultiSelectLayout) {
    FileDialogCall clicked(folder.Root(), {}, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(Run(clicked, false, [&](HWND dialog) {
        ClickRow(dialog, "alpha.pdf");
        // The Control-click adds the second name; the box then shows both names quoted.
        ClickRow(dialog, "star*name.pdf", true);
        EXPECT_EQ(EditText(dialog), "\"alpha.pdf\" \"star*name.pdf\"");
        display.PressKey(VK_RETURN);
    }));
    // Folder first, then the names. nFileOffset is the folder's length + 1, pointing past its NUL
    // to the first name, and nFileExtension is 0 in this layout.
    EXPECT_EQ(clicked.Strings(), (Lines{folder.Root(), "alpha.pdf", "star*name.pdf"}));
    EXPECT_EQ(clicked.ofn.nFileOffset, folder.Root().size() + 1);
    EXPECT_EQ(clicked.ofn.nFileExtension, 0u);

    // Names in two folders are refused, and the dialog stays open.
    FileDialogCall typed(folder.Root(), {}, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    bool stillOpen = false;
    EXPECT_FALSE(Run(typed, false, [&](HWND dialog) {
        // Enter dismisses the box that refuses names in two folders.
        TypeAndEnter(dialog, "\"notes.txt\" \"sub/inner.pdf\"", {VK_RETURN});
        stillOpen = IsWindowVisible(dialog) != 0;
        display.PressKey(VK_ESCAPE);
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(SeenBoxes(), Lines{"The chosen files must all be in one folder."});
    // One name gives one path.
    FileDialogCall single(folder.Root(), {}, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(Run(single, false, [&](HWND dialog) { TypeAndEnter(dialog, "\"list.lst\""); }));
    // A single name comes back as one full path, not as a folder plus a name.
    EXPECT_EQ(single.Strings(), Lines{folder.Path("list.lst")});
}

TEST_F(FileDialogsTest, FileMustExistRefusesAMissingFileAndKeepsTheDialogOpen) {
    FileDialogCall call(folder.Root(), {}, OFN_FILEMUSTEXIST);
    bool stillOpen = false;
    BOOL chosen = Run(call, false, [&](HWND dialog) {
        // Enter dismisses the "File not found" box.
        TypeAndEnter(dialog, "missing.pdf", {VK_RETURN});
        stillOpen = IsWindowVisible(dialog) != 0;
        display.PressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(SeenBoxes(), Lines{"missing.pdf\nFile not found.\nCheck the file name and try again."});
}

TEST_F(FileDialogsTest, OverwritePromptAsksAndNoKeepsTheDialogOpen) {
    FileDialogCall call(folder.Root(), {"Lists", "*.lst"}, OFN_OVERWRITEPROMPT);
    // The default extension turns the typed "list" into list.lst, which exists and so brings up
    // the question.
    call.ofn.lpstrDefExt = "lst";
    bool stillOpen = false;
    BOOL chosen = Run(call, true, [&](HWND dialog) {
        // 'N' answers no and leaves the dialog open; the second attempt answers 'Y'.
        TypeAndEnter(dialog, "list", {'N'});
        stillOpen = IsWindowVisible(dialog) != 0;
        TypeAndEnter(dialog, "list", {'Y'});
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(call.Result(), folder.Path("list.lst"));
    EXPECT_EQ(SeenBoxes(), (Lines{"list.lst already exists.\nDo you want to replace it?",
                                  "list.lst already exists.\nDo you want to replace it?"}));
    // Not set, because the chosen extension equals lpstrDefExt.
    EXPECT_FALSE(call.ofn.Flags & OFN_EXTENSIONDIFFERENT);

    // A new name is taken without a question, with the default extension added.
    FileDialogCall fresh(folder.Root(), {"Lists", "*.lst"}, OFN_OVERWRITEPROMPT);
    fresh.ofn.lpstrDefExt = "lst";
    ASSERT_TRUE(Run(fresh, true, [&](HWND dialog) { TypeAndEnter(dialog, "new list"); }));
    EXPECT_EQ(fresh.Result(), folder.Path("new list.lst"));
    // Still two boxes: a new name raises no question.
    EXPECT_EQ(SeenBoxes().size(), 2u);
}

TEST_F(FileDialogsTest, ATooSmallBufferTellsTheSizeNeeded) {
    FileDialogCall call(folder.Root(), {}, 0);
    // Too small for the root path plus "/alpha.pdf".
    call.ofn.nMaxFile = 10;
    BOOL chosen = Run(call, false, [&](HWND dialog) { TypeAndEnter(dialog, "alpha.pdf"); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    const std::size_t needed = folder.Path("alpha.pdf").size() + 1;
    // The first two bytes hold the size needed, low byte first, counting the terminating NUL.
    EXPECT_EQ(static_cast<unsigned char>(call.file[0]) | (static_cast<unsigned char>(call.file[1]) << 8), needed);
}

TEST_F(FileDialogsTest, UnusableArgumentsFailWithTheirErrors) {
    struct Case {
        DWORD size;
        DWORD flags;
        bool withFile;
        DWORD error;
    } cases[] = {
        {12, 0, true, CDERR_STRUCTSIZE},
        {sizeof(OPENFILENAME), OFN_ENABLEHOOK, true, CDERR_INITIALIZATION},
        {sizeof(OPENFILENAME), 0, false, CDERR_INITIALIZATION},
    };
    for (const Case& c : cases) {
        FileDialogCall call(folder.Root(), {}, c.flags);
        call.ofn.lStructSize = c.size;
        if (!c.withFile) call.ofn.lpstrFile = nullptr;
        EXPECT_FALSE(GetOpenFileName(&call.ofn));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    // A null pointer reports the structure-size error.
    EXPECT_FALSE(GetOpenFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(FileDialogsTest, AMissingFolderIsToldAndTheDialogStaysUsable) {
    // A start folder that is gone gives way to the next one quietly.
    FileDialogCall call(folder.Path("gone"), {}, OFN_FILEMUSTEXIST);
    BOOL chosen = Run(call, false, [&](HWND dialog) {
        EXPECT_EQ(LookIn(dialog), fs::path(CurrentFolder()).parent_path().filename().string());
        TypeAndEnter(dialog, folder.Path("sub"));
        // The folder shown is removed; entering it again tells so and keeps it shown.
        fs::remove_all(folder.Path("sub"));
        // Enter dismisses the "Path does not exist" box, and "Look in" keeps showing sub.
        TypeAndEnter(dialog, ".", {VK_RETURN});
        EXPECT_EQ(LookIn(dialog), "sub");
        // A full path to an existing file is still accepted afterwards.
        TypeAndEnter(dialog, folder.Path("alpha.pdf"));
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(call.Result(), folder.Path("alpha.pdf"));
    EXPECT_EQ(SeenBoxes(), Lines{folder.Path("sub") + "\nPath does not exist.\nCheck the path and try again."});
}

// Run by the next test in a program of its own, as a user other than the superuser (who reads
// every folder).
TEST_F(FileDialogsTest, DISABLED_AnUnreadableFolderIsToldAndNotEnteredByAUser) {
    // The superuser bypasses folder permissions, so the refusal would never happen.
    ASSERT_NE(geteuid(), 0u) << "the superuser reads every folder";
    fs::permissions(folder.Path("zeta"), fs::perms::none);
    FileDialogCall call(folder.Root(), {}, 0);
    Run(call, false, [&](HWND dialog) {
        TypeAndEnter(dialog, "zeta", {VK_RETURN});
        EXPECT_EQ(LookIn(dialog), fs::path(folder.Root()).filename().string());
        display.PressKey(VK_ESCAPE);
    });
    // Owner permissions are restored so that the folder can be removed at the end.
    fs::permissions(folder.Path("zeta"), fs::perms::owner_all);
    EXPECT_EQ(SeenBoxes(), Lines{folder.Path("zeta") + " is not accessible.\n\nAccess is denied."});
}

// The superuser runs the case before as the unprivileged user "nobody"; another user runs it
// as itself, in a program of its own as well.
TEST_F(FileDialogsTest, AnUnreadableFolderIsToldAndNotEntered) {
    // Runs this same test binary, filtered to the disabled case and with disabled tests allowed.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {self, "--gtest_filter=FileDialogsTest.DISABLED_AnUnreadableFolderIsToldAndNotEnteredByAUser",
                                          "--gtest_also_run_disabled_tests"};
    // As superuser, the child is started through setpriv with the given IDs and no groups, and
    // TMPDIR points to a folder it can create in.
    if (geteuid() == 0) {
        // The unprivileged user makes its folder where anyone may, as in the system's own.
        const fs::path shared = fs::temp_directory_path() / "for-anyone";
        fs::create_directories(shared);
        // Anyone may create entries in it, and the sticky bit keeps each user to their own
        // entries.
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        arguments.insert(arguments.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                                             "TMPDIR=" + shared.string()});
    }
    const ProcessResult run = RunProcessCaptured(arguments, "/");
    ASSERT_TRUE(run.Started) << run.StartError;
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // Checked as well as the exit code, since a filter that matched nothing would also exit 0.
    EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

TEST_F(FileDialogsTest, TheNewFolderButtonMakesAFolderThatCanBeNamed) {
    FileDialogCall call(folder.Root(), {}, 0);
    Run(call, false, [&](HWND dialog) {
        // The button creates "New folder" at once; the typed text then renames it when Enter is
        // pressed.
        ClickTool(dialog, kFileDialogNewFolderCommand);
        EXPECT_TRUE(DirectoryExists(folder.Path("New folder")));
        display.TypeText("Made here");
        display.PressKey(VK_RETURN);
        Settle(dialog);
        EXPECT_NE(Row(dialog, "Made here"), -1);
        display.PressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(DirectoryExists(folder.Path("Made here")));
    // After the rename, the first name is gone.
    EXPECT_FALSE(PathExists(folder.Path("New folder")));
}

// The skinning hook finds a "#32770" dialog holding the system's control classes, a tool bar among them.
TEST_F(FileDialogsTest, TheDialogIsMadeOfTheSystemsControlsAndIsDrawnAsItIsOnScreen) {
    FileDialogCall call(folder.Root(), {"PDF files (*.pdf)", "*.pdf", "All files", "*.*"}, 0);
    call.ofn.nFilterIndex = 2;
    Lines classes;
    DWORD style = 0;
    Run(call, false, [&](HWND dialog) {
        char name[32];
        GetClassName(dialog, name, sizeof name);
        classes.emplace_back(name);
        style = static_cast<DWORD>(GetWindowLongPtr(dialog, GWL_STYLE));
        // Children are collected in z-order, the same order as the expected list.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            GetClassName(child, name, sizeof name);
            classes.emplace_back(name);
        }
        ClickRow(dialog, "alpha.pdf");
        // Where the private X screen shows it.
        SetWindowPos(dialog, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Settle(dialog);
        HBITMAP picture = CaptureWindow(dialog);
        // When the variable names a folder, the capture is also saved there as a PNG.
        if (const char* keep = std::getenv("PARCH_SAVE_PICTURES")) {
            EXPECT_TRUE(SavePng(picture, (fs::path(keep) / "open-dialog.png").string()));
        }
        if (onscreen::Xvfb::Installed()) {
            // Compared only when that screen is installed; an empty result means the capture
            // matches the screen.
            EXPECT_EQ(onscreen::CompareWithScreen(dialog, picture, "open-dialog"), "");
        }
        DeleteObject(picture);
        display.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(classes, (Lines{"#32770", "Static", "ComboBoxEx32", "ToolbarWindow32", "SysListView32", "Static", "Edit",
                              "Static", "ComboBox", "Button", "Button", "ScrollBar"}));
    // The dialog has a sizing frame.
    EXPECT_TRUE(style & WS_THICKFRAME);
}

}  // namespace
}  // namespace parch
