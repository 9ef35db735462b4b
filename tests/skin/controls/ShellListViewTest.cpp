// The shell list view on a folder the test builds: items in order, masks, report columns,
// navigation by keys, incremental search, refreshing that keeps the selection, renaming, and
// following changes of the folder with one refresh per burst.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "ShellPins.h"
#include "platform/os/Files.h"
#include "platform/win/ImageLists.h"
#include "platform/win/Input.h"
#include "platform/win/SystemValues.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Messages.h"
#include "skin/controls/acShellListView.h"
#include "skin/frames/acListViewAdapter.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kShellListBoundMs = 60000;
constexpr std::uint64_t kShellListStepMs = 2;

// Counts how often the folder is read, and lets the tests ask the incremental search.
class CountingShellList : public TacShellListView {
public:
    using TacShellListView::TacShellListView;
    int Enumerations = 0;
    int Find(const std::string& prefix, bool wrap, int start) {
        return OwnerDataFind(ifPartialString, prefix, wrap, start);
    }
    // Runs each time the list reads its folder.
    std::function<void()> WhileEnumerating;

protected:
    void EnumerateFolder() override {
        ++Enumerations;
        if (WhileEnumerating) WhileEnumerating();
        TacShellListView::EnumerateFolder();
    }
};

// Counts the item drawings its parent passes on to it.
class DrawnItemProbe : public TWinControl {
public:
    using TWinControl::TWinControl;
    int Drawings = 0;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == CN_BASE + WM_DRAWITEM) ++Drawings;
        TWinControl::WndProc(message);
    }
};

class ShellListView : public FormFixture {
protected:
    void SetUp() override {
        test::PinShellEnvironment();
        display.Clock().SetAutoAdvance(false);
        root = scratch.Path() + "listed";
        fs::create_directories(root + "/beta");
        fs::create_directories(root + "/alpha");
        std::ofstream(root + "/notes.txt") << "twelve bytes";
        std::ofstream(root + "/doc.pdf") << "%PDF-1.4\n";
        std::ofstream(root + "/image.png") << "png";
        std::ofstream(root + "/zeta.txt") << "z";
        form = MakeForm(500, 320);
        Show(form);
    }

    CountingShellList* NewList(const std::string& folder, TViewStyle style = vsList) {
        auto* list = Child<CountingShellList>(form, 10, 10, 460, 280);
        list->ReportError = [](const std::string& message) { ADD_FAILURE() << "unexpected error: " << message; };
        list->SetViewStyle(style);
        list->SetRoot(folder);
        list->HandleNeeded();
        display.PumpMessages();
        return list;
    }

    static std::vector<std::string> Captions(CountingShellList& list) {
        std::vector<std::string> captions;
        for (int i = 0; i < list.Items().Count(); ++i) captions.push_back(list.Items()[i]->Caption());
        return captions;
    }

    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    // Pumps messages and moves the clock until done() holds or the bound is reached.
    bool PumpUntil(const std::function<bool()>& done, std::uint64_t boundMs = kShellListBoundMs) {
        for (std::uint64_t waited = 0; waited < boundMs; waited += kShellListStepMs) {
            Pump();
            if (done()) return true;
            display.AdvanceTime(kShellListStepMs);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        Pump();
        return done();
    }
    // Selects a row through the window, as a click does.
    static void SelectRow(CountingShellList& list, int row) {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    void PressKeyOn(CountingShellList& list, UINT key) {
        list.SetFocus();
        display.PumpMessages();
        display.PressKey(key);
        display.PumpMessages();
    }

    test::ScratchDir scratch;
    std::string root;
    TForm* form = nullptr;
};

TEST_F(ShellListView, FoldersFirstThenFilesAndMasksLeaveFoldersAlone) {
    struct Case {
        std::string mask;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"alpha", "beta", "doc.pdf", "image.png", "notes.txt", "zeta.txt"}},
        {"*.pdf;*.txt", {"alpha", "beta", "doc.pdf", "notes.txt", "zeta.txt"}},
        {"?otes.txt", {"alpha", "beta", "notes.txt"}},
        {"*.PNG", {"alpha", "beta", "image.png"}},
        {"nothing", {"alpha", "beta"}},
    };
    CountingShellList* list = NewList(root);
    for (const Case& c : cases) {
        list->SetFileMask(c.mask);
        EXPECT_EQ(Captions(*list), c.expected) << "mask \"" << c.mask << "\"";
    }
    delete list;
}

// A list given its folder before it has a window reads the folder at once (only one being read
// from a form waits for its window); the window shows those items.
TEST_F(ShellListView, AListWithoutAWindowReadsItsFolderAtOnce) {
    auto* list = new CountingShellList(form);
    list->ReportError = [](const std::string& message) { ADD_FAILURE() << "unexpected error: " << message; };
    list->SetRoot(root);
    ASSERT_FALSE(list->HandleAllocated());
    EXPECT_EQ(list->Enumerations, 1);
    EXPECT_EQ(list->FolderCount(), 6);
    EXPECT_EQ(list->Items().Count(), 6);
    list->SetParent(form);
    list->SetBounds(10, 10, 460, 280);
    list->HandleNeeded();
    display.PumpMessages();
    EXPECT_EQ(Captions(*list), (std::vector<std::string>{"alpha", "beta", "doc.pdf", "image.png", "notes.txt", "zeta.txt"}));
    delete list;
}

// A view of large icons draws from the system's large icons, the other views from its small ones.
// While the list fills itself from its folder the pointer over it is the hourglass; afterwards
// its own cursor again.
TEST_F(ShellListView, FillingShowsTheHourglass) {
    CountingShellList* list = NewList(root);
    list->SetCursor(crHandPoint);
    std::vector<TCursor> seen;
    list->OnAddFolder = [&](TacShellFolder*, bool&) { seen.push_back(list->Cursor()); };
    list->Refresh();
    ASSERT_FALSE(seen.empty());
    for (TCursor cursor : seen) EXPECT_EQ(cursor, crHourGlass);
    EXPECT_EQ(list->Cursor(), crHandPoint);
}

// While the list rebuilds and drives its linked tree, item drawings sent to it are dropped;
// otherwise they reach the child that owns the item.
TEST_F(ShellListView, ItemDrawingsAreDroppedWhileTheListRebuilds) {
    CountingShellList* list = NewList(root);
    auto* probe = Child<DrawnItemProbe>(list, 0, 0, 10, 10);
    auto sendDrawing = [&] {
        DRAWITEMSTRUCT item;
        item.hwndItem = probe->Handle();
        SendMessage(list->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
    };
    sendDrawing();
    EXPECT_EQ(probe->Drawings, 1);

    int sentWhileRebuilding = 0;
    list->WhileEnumerating = [&] {
        sendDrawing();
        ++sentWhileRebuilding;
    };
    list->SetFileMask("*.txt");
    ASSERT_EQ(sentWhileRebuilding, 1);
    EXPECT_EQ(probe->Drawings, 1);

    list->WhileEnumerating = nullptr;
    sendDrawing();
    EXPECT_EQ(probe->Drawings, 2);
}

TEST_F(ShellListView, LargeIconsComeFromTheLargeSystemImages) {
    CountingShellList* list = NewList(root, vsIcon);
    auto iconWidth = [&](WPARAM which) {
        auto images = reinterpret_cast<HIMAGELIST>(SendMessage(list->Handle(), LVM_GETIMAGELIST, which, 0));
        int width = 0, height = 0;
        return images != nullptr && ImageList_GetIconSize(images, &width, &height) ? width : 0;
    };
    EXPECT_EQ(iconWidth(LVSIL_NORMAL), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(iconWidth(LVSIL_SMALL), GetSystemMetrics(SM_CXSMICON));
}

// Columns built anew reach the skinned scroll bars at once: a list turned to the report view,
// narrower than its columns, has its horizontal bar's range as the window gives it.
TEST_F(ShellListView, NewColumnsReachTheSkinnedScrollBarsAtOnce) {
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    CountingShellList* list = NewList(root, vsList);
    list->SetWidth(160);
    display.PumpMessages();
    ASSERT_TRUE(list->SkinData().IsSkinned());
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    list->SetViewStyle(vsReport);
    SCROLLINFO window{};
    window.cbSize = sizeof window;
    window.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list->Handle(), SB_HORZ, &window));
    ASSERT_GT(window.nMax - window.nMin + 1, static_cast<int>(window.nPage)) << "the columns are wider than the list";
    const SCROLLINFO& bar = list->ScrollAdapter()->HorzBar().info;
    EXPECT_EQ(bar.nMax, window.nMax);
    EXPECT_EQ(bar.nPage, window.nPage);
    delete list;
}

TEST_F(ShellListView, ReportViewShowsTheFoldersColumns) {
    CountingShellList* list = NewList(root, vsReport);
    ASSERT_GE(list->Columns().Count(), 2);
    EXPECT_EQ(list->Columns()[0]->Caption(), "Name");
    std::vector<std::string> captions;
    for (int c = 0; c < list->Columns().Count(); ++c) captions.push_back(list->Columns()[c]->Caption());
    for (std::size_t i = 0; i < captions.size(); ++i)
        for (std::size_t j = i + 1; j < captions.size(); ++j) EXPECT_NE(captions[i], captions[j]) << "no duplicates";
    const std::vector<std::string> names = Captions(*list);
    const auto notes = std::find(names.begin(), names.end(), "notes.txt");
    ASSERT_NE(notes, names.end());
    TListItem* item = list->Items()[static_cast<int>(notes - names.begin())];
    ASSERT_EQ(item->SubItems().Count(), list->Columns().Count() - 1);
    struct stat status {};
    ASSERT_EQ(stat((root + "/notes.txt").c_str(), &status), 0);
    // Some column carries the size the file system gives, in one form or another.
    bool sizeShown = false;
    for (int c = 0; c < item->SubItems().Count(); ++c)
        sizeShown = sizeShown || item->SubItems().Strings(c).find(std::to_string(status.st_size)) != std::string::npos;
    EXPECT_TRUE(sizeShown);
    delete list;
}

// Every folder shown in the report view gets its own columns afresh, in the folder's order, each
// as wide as its characters in the list's font; none is left over from the folder before.
TEST_F(ShellListView, EachFolderBuildsItsOwnColumns) {
    struct Column {
        const char* caption;
        TAlignment alignment;
        int characters;
    };
    struct Case {
        std::string folder;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {root, {{"Name", taLeftJustify, 25}, {"Size", taRightJustify, 10}, {"Type", taLeftJustify, 10},
                {"Modified", taLeftJustify, 14}}},
        {"rfMyComputer", {{"Name", taLeftJustify, 25}, {"Type", taLeftJustify, 10}}},
        {root + "/alpha", {{"Name", taLeftJustify, 25}, {"Size", taRightJustify, 10}, {"Type", taLeftJustify, 10},
                           {"Modified", taLeftJustify, 14}}},
    };
    CountingShellList* list = NewList(root, vsReport);
    for (const Case& c : cases) {
        list->SetRoot(c.folder);
        display.PumpMessages();
        ASSERT_EQ(list->Columns().Count(), static_cast<int>(c.columns.size())) << c.folder;
        const int unit = list->Columns()[0]->Width() / c.columns[0].characters;
        EXPECT_GT(unit, 0) << c.folder;
        for (int i = 0; i < list->Columns().Count(); ++i) {
            const Column& expected = c.columns[static_cast<std::size_t>(i)];
            EXPECT_EQ(list->Columns()[i]->Caption(), expected.caption) << c.folder << " column " << i;
            EXPECT_EQ(list->Columns()[i]->Alignment(), expected.alignment) << c.folder << " column " << i;
            EXPECT_EQ(list->Columns()[i]->Width(), expected.characters * unit) << c.folder << " column " << i;
        }
    }
    delete list;
}

TEST_F(ShellListView, KeysNavigateIntoFoldersAndBackUp) {
    fs::create_directories(root + "/alpha/inner");
    std::ofstream(root + "/alpha/inside.txt") << "i";
    CountingShellList* list = NewList(root);
    SelectRow(*list, 0);  // "alpha"
    PressKeyOn(*list, VK_RETURN);
    EXPECT_EQ(Captions(*list), (std::vector<std::string>{"inner", "inside.txt"}));
    EXPECT_EQ(list->RootFolder()->ParsingName(), root + "/alpha");
    PressKeyOn(*list, VK_BACK);
    EXPECT_EQ(list->RootFolder()->ParsingName(), root);

    list->SetRoot("rfDesktop");
    const std::vector<std::string> desktop = Captions(*list);
    EXPECT_FALSE(desktop.empty());
    PressKeyOn(*list, VK_BACK);
    EXPECT_EQ(Captions(*list), desktop) << "the desktop has nothing above it";
    delete list;
}

TEST_F(ShellListView, IncrementalSearchFindsEveryItemOnceAndWrapsOnlyWhenAsked) {
    CountingShellList* list = NewList(root);
    // alpha, beta, doc.pdf, image.png, notes.txt, zeta.txt
    struct Case {
        std::string prefix;
        bool wrap;
        int start;
        int expected;
    };
    const Case cases[] = {
        {"ZE", false, 0, 5},  // the last item
        {"al", false, 1, -1}, {"al", true, 1, 0},
        {"no", true, 5, 4},   {"be", true, 99, 1},  // a start past the end begins at the top
        {"be", false, -3, 1}, {"missing", true, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list->Find(c.prefix, c.wrap, c.start), c.expected) << c.prefix << " from " << c.start;
    delete list;
}

TEST_F(ShellListView, RefreshKeepsTheSelectionOfEveryRowTheLastToo) {
    CountingShellList* list = NewList(root);
    for (int row : {0, 3, list->Items().Count() - 1}) {
        SelectRow(*list, row);
        ASSERT_EQ(list->ItemIndex(), row);
        list->Refresh();
        EXPECT_EQ(list->ItemIndex(), row);
    }
    delete list;
}

TEST_F(ShellListView, RenamingInPlaceStaysInTheFolder) {
    CountingShellList* list = NewList(root);
    const std::vector<std::string> names = Captions(*list);
    const int row = static_cast<int>(std::find(names.begin(), names.end(), "zeta.txt") - names.begin());
    TacShellFolder* folder = list->FolderAt(row);
    ASSERT_NE(folder, nullptr);
    for (const char* refused : {"../escaped.txt", "notes.txt", ".."}) {
        EXPECT_THROW(folder->RenameTo(refused), Exception) << refused;
    }
    EXPECT_TRUE(fs::exists(root + "/zeta.txt"));
    EXPECT_TRUE(fs::exists(root + "/notes.txt"));
    EXPECT_FALSE(fs::exists(scratch.Path() + "escaped.txt"));
    delete list;
}

// A file opened from the list (Enter, a double click) starts the opener in the file's own
// folder, not in the program's; the program's own folder stays as it was.
TEST_F(ShellListView, OpeningAFileStartsTheOpenerInItsFolder) {
    const test::ShellPins& pins = test::PinShellEnvironment();
    fs::create_directories(root + "/beta/deeper");
    std::ofstream(root + "/beta/deeper/inner.txt") << "i";
    CountingShellList* list = NewList(root + "/beta/deeper");
    ASSERT_EQ(Captions(*list), (std::vector<std::string>{"inner.txt"}));
    const std::string before = CurrentFolder();
    const struct {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"Enter", [&] { PressKeyOn(*list, VK_RETURN); }},
        {"double click",
         [&] {
             RECT r = list->Items()[0]->DisplayRect(LVIR_LABEL);
             const POINT p = list->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
             display.DoubleClick(p.x, p.y);
             display.PumpMessages();
         }},
    };
    for (const auto& c : cases) {
        fs::remove(pins.openerFolderLog);
        SelectRow(*list, 0);
        c.open();
        EXPECT_EQ(test::AwaitOpenerFolder(pins), root + "/beta/deeper") << c.how;
        EXPECT_EQ(CurrentFolder(), before) << c.how;
    }
    delete list;
}

TEST_F(ShellListView, AutoRefreshFollowsTheFolderWithOneReadPerBurst) {
    CountingShellList* list = NewList(root);
    list->SetAutoRefresh(true);
    ASSERT_NE(list->Notifier(), nullptr);
    ASSERT_TRUE(list->Notifier()->Watching());
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<bool(const std::vector<std::string>&)> seen;
    };
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const std::string where = root;
    const Step steps[] = {
        {"many files created",
         [&] {
             for (int i = 0; i < 200; ++i) std::ofstream(where + "/new" + std::to_string(i) + ".txt") << i;
         },
         [&](const std::vector<std::string>& names) { return has(names, "new199.txt") && has(names, "new0.txt"); }},
        {"a folder created", [&] { fs::create_directories(where + "/gamma"); },
         [&](const std::vector<std::string>& names) { return has(names, "gamma"); }},
        {"a file renamed", [&] { fs::rename(where + "/zeta.txt", where + "/omega.txt"); },
         [&](const std::vector<std::string>& names) { return has(names, "omega.txt") && !has(names, "zeta.txt"); }},
        {"a file removed", [&] { fs::remove(where + "/doc.pdf"); },
         [&](const std::vector<std::string>& names) { return !has(names, "doc.pdf"); }},
    };
    for (const Step& step : steps) {
        const int before = list->Enumerations;
        step.change();
        EXPECT_TRUE(PumpUntil([&] { return step.seen(Captions(*list)); })) << step.what;
        // Quiet for a while: nothing more arrives for the same burst.
        PumpUntil([] { return false; }, 1000);
        EXPECT_EQ(list->Enumerations - before, 1) << step.what;
        EXPECT_TRUE(list->Notifier() != nullptr && list->Notifier()->Watching()) << step.what;
    }
    list->SetAutoRefresh(false);
    EXPECT_EQ(list->Notifier(), nullptr);
    delete list;
}

// A new root is watched from the moment it stands.
TEST_F(ShellListView, AutoRefreshWatchesANewRoot) {
    CountingShellList* list = NewList(root);
    list->SetAutoRefresh(true);
    list->SetRoot(root + "/alpha");
    Pump();
    ASSERT_TRUE(list->Notifier() != nullptr && list->Notifier()->Watching());
    EXPECT_EQ(list->Notifier()->Root(), root + "/alpha");
    std::ofstream(root + "/alpha/fresh.txt") << "f";
    EXPECT_TRUE(PumpUntil([&] { return Captions(*list) == std::vector<std::string>{"fresh.txt"}; }));
    delete list;
}

TEST_F(ShellListView, ARemovedWatchedFolderAndAListFreedWhileWatchingEndCleanly) {
    fs::create_directories(root + "/alpha/inner");
    CountingShellList* list = NewList(root + "/alpha");
    list->SetAutoRefresh(true);
    fs::remove_all(root + "/alpha");
    EXPECT_TRUE(PumpUntil([&] { return list->Items().Count() == 0; }));
    EXPECT_EQ(list->Items().Count(), 0) << "a removed folder lists nothing, not the desktop";
    delete list;  // its watcher goes with it while it waits
    CountingShellList* second = NewList(root);
    second->SetAutoRefresh(true);
    std::ofstream(root + "/late.txt") << "l";
    delete second;
    PumpUntil([] { return false; }, 500);
}

}  // namespace
}  // namespace parch
