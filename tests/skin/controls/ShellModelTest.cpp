/*
 * Tests the shell object model on a tree that the fixture builds in a scratch folder: item ID
 * lists, including lists read from a buffer; root names resolved against xdg-user-dir and the
 * mount table; item captions, attributes and columns checked against stat and gio; renaming,
 * opening and icons; the folder combo; mask matching; incremental search; and folder enumeration.
 * The ShellModel fixture pins the shell environment, writes the tree, then resolves folder_ from
 * the desktop to the tree's root. Child parses one name inside a parent object and wraps it in a
 * new TacShellFolder. Tests that need only the list routines or the matchers use plain TEST and
 * build no tree.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ShellPins.h"
#include "platform/os/Files.h"
#include "platform/os/FolderWatch.h"
#include "platform/gdi/IconObjects.h"
#include "platform/win/Icons.h"
#include "platform/win/ImageLists.h"
#include "skin/controls/acShellCtrls.h"
#include "skin/engine/sControlServices.h"
#include "tests/platform/os/ShellFixture.h"

namespace parch {
namespace {

namespace fs = std::filesystem;
using test::AskGio;
using test::CommandOutput;
using test::ShellQuote;

// Strips every trailing newline and slash, so "/home/u/Documents/\n" becomes "/home/u/Documents";
// a lone "/" becomes the empty string.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '/')) text.pop_back();
    return text;
}

// Returns the file's bytes unchanged; a file that is missing or unreadable gives the empty string,
// which the opener polling below reads as "not written yet".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tree the tests build: nested folders, dot names, non-ASCII and "*" names, a link, a FIFO
// and a 5 GB sparse file.
class ShellModel : public ::testing::Test {
protected:
    // 5 << 30 is 5368709120 bytes, past what 32 bits can count, so the size column must carry a
    // 64-bit value.
    static constexpr std::uint64_t kSparseSize = 5ull << 30;

    // The environment is pinned before the tree is written, and folder_ is resolved only after the
    // whole tree exists.
    void SetUp() override {
        pins_ = &test::PinShellEnvironment();
        root_ = scratch_.Path() + "tree";
        fs::create_directories(root_ + "/a/b/c");
        fs::create_directories(root_ + "/.hidden.d");
        fs::create_directories(root_ + "/my.folder");
        std::ofstream(root_ + "/a/b/c/deep.txt") << "deep\n";
        std::ofstream(root_ + "/doc.pdf") << "%PDF-1.4\n%%EOF\n";
        std::ofstream(root_ + "/notes.txt") << "twelve bytes";
        std::ofstream(root_ + "/sample.parchsample") << "s\n";
        std::ofstream(root_ + "/Überblick.txt") << "u\n";
        std::ofstream(root_ + "/star*name.txt") << "*\n";
        std::ofstream(root_ + "/archive.zip") << "PK";
        fs::create_symlink("doc.pdf", root_ + "/link.pdf");
        // A FIFO is an item that is neither a regular file nor a folder; enumeration offers it to
        // the add handler, which refuses it in the fill test.
        ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0644), 0);
        // ftruncate extends the empty file to 5 GiB without writing any data, so the file is
        // sparse and costs almost no disk space.
        int fd = open((root_ + "/huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kSparseSize)), 0);
        close(fd);
        // ChangeRootFolder takes the root by reference and may rewrite it: it appends a delimiter
        // to a path or puts the old root back on failure, so it gets a copy.
        TacRoot root = root_;
        folder_ = ChangeRootFolder(nullptr, "rfDesktop", root, FailOnError);
    }

    // Each report becomes a non-fatal failure, so a test goes on and shows every unexpected
    // message.
    static void FailOnError(const std::string& message) { ADD_FAILURE() << "unexpected error: " << message; }

    // The child object of the root folder with this in-folder name.
    std::unique_ptr<TacShellFolder> Child(TacShellFolder& parent, const std::string& name) {
        // Parses the name relative to the parent's folder interface; if the parse fails the result
        // is null, which callers check with ASSERT_TRUE.
        LPITEMIDLIST id = nullptr;
        ULONG eaten = 0;
        if (FAILED(parent.ShellFolder()->ParseDisplayName(name, &eaten, &id, nullptr))) return nullptr;
        // owned holds the parsed list until Child returns, so the list is freed even when
        // construction throws.
        TIdList owned(id);
        std::shared_ptr<IShellFolder> folder;
        // Only containers are bound to a folder interface; for a file, folder stays empty.
        if (ItemIsContainer(parent.ShellFolder().get(), id))
            folder = BindShellFolder(parent.ShellFolder().get(), id, nullptr);
        return std::make_unique<TacShellFolder>(&parent, folder, id);
    }

    const test::ShellPins* pins_ = nullptr;
    test::ScratchDir scratch_;
    std::string root_;
    std::unique_ptr<TacShellFolder> folder_;
};

// ID list layout as these tests use it: each item is a little-endian two-byte count that includes
// the count itself, followed by its data bytes, and two zero bytes end the list. The desktop list
// is just that terminator.
TEST(ShellIdLists, RoutinesKeepTheLayoutAndOwnTheirCopies) {
    TIdList desktop = DesktopIdList();
    EXPECT_EQ(IdListSize(desktop.get()), 2u);
    EXPECT_EQ(IdItemCount(desktop.get()), 0u);
    EXPECT_EQ(IdListSize(nullptr), 0u);
    // A null list must be accepted without harm.
    DropLastIdItem(nullptr);
    // Going up from the desktop stays at the desktop.
    TIdList up = CopyIdList(desktop.get());
    DropLastIdItem(up.get());
    EXPECT_TRUE(ILIsEqual(up.get(), desktop.get()));

    // ILFromItemBytes builds a one-item list from the given data bytes.
    TIdList one(ILFromItemBytes("one")), two(ILFromItemBytes("two")), three(ILFromItemBytes("three"));
    TIdList firstTwo = JoinIdLists(one.get(), two.get());
    TIdList all = JoinIdLists(firstTwo.get(), three.get());
    EXPECT_EQ(IdItemCount(all.get()), 3u);
    // "one" and "two" take 2 + 3 = 5 bytes each, "three" takes 2 + 5 = 7, and the terminator adds
    // 2, for 19 in all.
    EXPECT_EQ(IdListSize(all.get()), 5u + 5u + 7u + 2u);
    // Joining with an empty or a null list on the left gives back the right-hand list unchanged.
    EXPECT_TRUE(ILIsEqual(JoinIdLists(desktop.get(), all.get()).get(), all.get()));
    EXPECT_TRUE(ILIsEqual(JoinIdLists(nullptr, all.get()).get(), all.get()));
    // NextIdItem steps past the first item, so the rest of the list begins with "two".
    EXPECT_EQ(ILFirstItemBytes(NextIdItem(all.get())), "two");
    EXPECT_TRUE(ILIsEqual(LastIdItemCopy(all.get()).get(), three.get()));

    // Every proper prefix, shortest first: for three items these are the empty list, then one
    // item, then two; an empty list has none.
    std::vector<TIdList> prefixes = IdListPrefixes(all.get());
    ASSERT_EQ(prefixes.size(), 3u);
    EXPECT_TRUE(ILIsEqual(prefixes[0].get(), desktop.get()));
    EXPECT_TRUE(ILIsEqual(prefixes[1].get(), one.get()));
    EXPECT_TRUE(ILIsEqual(prefixes[2].get(), firstTwo.get()));
    EXPECT_TRUE(IdListPrefixes(desktop.get()).empty());

    TIdList copy = CopyIdList(all.get());
    DropLastIdItem(copy.get());
    EXPECT_TRUE(ILIsEqual(copy.get(), firstTwo.get()));
    EXPECT_EQ(IdItemCount(all.get()), 3u);  // the copy is its own
}

// Lists read from outside, each in a buffer of exactly its bytes, so that a read past the end
// is a fault the address sanitizer reports. Whatever the counts say, the routines stay inside.
TEST(ShellIdLists, ListsInABufferAreWalkedOnlyWithinIt) {
    // fits means the whole list, terminator included, lies inside the buffer; items counts the
    // complete items the walk passes before it stops.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool fits;
        UINT items;  // whole items before the walk stops
    };
    // Examples: "two items" is 3,0,'a' (3 bytes), then 4,0,'b','c' (4 bytes), then the terminator
    // (2 bytes), 9 bytes in all. A count below 2 cannot cover its own bytes. 0xFFFF (65535) and
    // 0x7FFF (32767) reach far past buffers of four and seven bytes. "item up to the last byte"
    // fills the buffer exactly but leaves no room for the terminator.
    const Case cases[] = {
        {"no bytes", {}, false, 0},
        {"half a count", {0}, false, 0},
        {"the empty list", {0, 0}, true, 0},
        {"the empty list, bytes after it", {0, 0, 9, 9}, true, 0},
        {"one item", {5, 0, 'a', 'b', 'c', 0, 0}, true, 1},
        {"two items", {3, 0, 'a', 4, 0, 'b', 'c', 0, 0}, true, 2},
        {"no terminator", {5, 0, 'a', 'b', 'c'}, false, 1},
        {"half a terminator", {5, 0, 'a', 'b', 'c', 0}, false, 1},
        {"count 1 cannot hold itself", {1, 0, 0, 0}, false, 0},
        {"count 1 after an item", {3, 0, 'a', 1, 0, 0, 0}, false, 1},
        {"count past the end", {9, 0, 'a', 0, 0}, false, 0},
        {"largest count, small buffer", {0xFF, 0xFF, 0, 0}, false, 0},
        {"second item past the end", {3, 0, 'a', 0xFF, 0x7F, 0, 0}, false, 1},
        {"item up to the last byte", {4, 0, 'a', 'b'}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A heap block of exactly the case's bytes (a vector keeps no spare room once copied).
        auto held = std::make_unique<BYTE[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), held.get());
        // The view carries the buffer's length, and the routines must stay within it.
        TIdListBytes list(held.get(), c.bytes.size());

        EXPECT_EQ(IdListFits(list), c.fits);
        EXPECT_EQ(IdItemCount(list), c.items);
        UINT steps = 0;
        // NextIdItem yields an empty optional once no further item fits. The ASSERT_LE stops the
        // loop as soon as it takes more steps than the case allows, so a walk that never ends
        // cannot hang the test.
        for (std::optional<TIdListBytes> rest = list; (rest = NextIdItem(*rest)); ++steps) ASSERT_LE(steps, c.items);
        EXPECT_EQ(steps, c.items);

        TIdList copy = CopyIdList(list);
        TIdList last = LastIdItemCopy(list);
        TIdList doubled = JoinIdLists(list, list);
        std::vector<TIdList> prefixes = IdListPrefixes(list);
        std::vector<BYTE> shortened = c.bytes;
        // Drops the last item in place inside the span and reports whether it did so.
        const bool dropped = DropLastIdItem(std::span<BYTE>(shortened));
        // A list that does not fit is refused by every routine: size 0, null copies, no prefixes,
        // the buffer left untouched, and it is not even equal to itself.
        if (!c.fits) {
            EXPECT_EQ(IdListSize(list), 0u);
            EXPECT_FALSE(copy);
            EXPECT_FALSE(last);
            EXPECT_FALSE(doubled);
            EXPECT_TRUE(prefixes.empty());
            EXPECT_FALSE(dropped);
            EXPECT_EQ(shortened, c.bytes);
            EXPECT_FALSE(SameIdLists(list, list));
            continue;
        }
        // For "the empty list, bytes after it" the size is 2 while the buffer holds 4: bytes after
        // the terminator are not part of the list.
        const UINT size = IdListSize(list);
        ASSERT_GE(size, 2u);
        ASSERT_LE(size, c.bytes.size());
        ASSERT_TRUE(copy);
        EXPECT_EQ(IdListSize(copy.get()), size);
        EXPECT_EQ(std::memcmp(copy.get(), held.get(), size), 0);
        ASSERT_TRUE(last);
        // The last-item copy of an empty list is an empty list, not null.
        EXPECT_EQ(IdItemCount(last.get()), c.items ? 1u : 0u);
        ASSERT_TRUE(doubled);
        EXPECT_EQ(IdItemCount(doubled.get()), 2 * c.items);
        EXPECT_EQ(prefixes.size(), c.items);
        EXPECT_TRUE(dropped);
        // Dropping from an empty list still reports success and leaves zero items.
        EXPECT_EQ(IdItemCount(IdListBytes(shortened.data(), shortened.size())), c.items ? c.items - 1 : 0u);
    }
}

// Lists from outside that fit are the same lists as those made here.
TEST(ShellIdLists, FittingListsFromABufferAnswerAsTheListsMadeHere) {
    const std::string home = test::PinShellEnvironment().home;
    TIdList deep;
    {
        LPITEMIDLIST id = nullptr;
        ULONG eaten = 0;
        // The home folder is at least two levels below the desktop, so this gives a real list of
        // several items.
        ASSERT_TRUE(SUCCEEDED(ShellDesktop()->ParseDisplayName(home, &eaten, &id, nullptr)));
        deep.reset(id);
    }
    const UINT size = IdListSize(deep.get());
    ASSERT_GE(IdItemCount(deep.get()), 2u);
    // A byte-for-byte copy in a buffer of exactly the list's size, the way a list arrives from
    // outside.
    std::vector<BYTE> received(reinterpret_cast<const BYTE*>(deep.get()),
                               reinterpret_cast<const BYTE*>(deep.get()) + size);
    TIdListBytes list = IdListBytes(received.data(), received.size());
    EXPECT_EQ(IdListSize(list), size);
    EXPECT_EQ(IdItemCount(list), IdItemCount(deep.get()));
    EXPECT_TRUE(SameIdLists(list, IdListBytes(deep.get(), size)));
    EXPECT_TRUE(ILIsEqual(LastIdItemCopy(list).get(), LastIdItemCopy(deep.get()).get()));
    // Cut short by one byte, the same list is refused, not read on.
    EXPECT_FALSE(SameIdLists(list.first(size - 1), list));
    EXPECT_FALSE(CopyIdList(list.first(size - 1)));
}

// An item made without a parent belongs to the desktop object, also when it is the first shell
// object the process makes (the only case of its suite, it runs in a process of its own); the
// desktop object itself has none.
TEST(FirstShellObject, AnItemGivenNoParentBelongsToTheDesktopObject) {
    const std::string home = test::PinShellEnvironment().home;
    TIdList id;
    {
        LPITEMIDLIST parsed = nullptr;
        ULONG eaten = 0;
        ASSERT_TRUE(SUCCEEDED(ShellDesktop()->ParseDisplayName(home, &eaten, &parsed, nullptr)));
        id.reset(parsed);
    }
    // A null parent is given together with the desktop's folder interface.
    TacShellFolder item(nullptr, ShellDesktop(), id.get());
    TacShellFolder* desktop = ShellDesktopObject();
    // Level counts the steps below the desktop object: an item directly under it has level 0.
    EXPECT_EQ(item.Parent(), desktop);
    EXPECT_EQ(item.Level(), 0);
    EXPECT_EQ(desktop->Parent(), nullptr);
}

TEST(ShellIdLists, ReturnedNamesAndRootNames) {
    // The item holds 6 data bytes, "xname" and a NUL, behind its 2-byte count, so it is 8 bytes
    // long.
    TIdList item(ILFromItemBytes(std::string("xname\0", 6)));
    struct Case {
        STRRET name;
        std::string expected;
    } cases[] = {
        {{STRRET_WSTR, "?1?2 name", 0, {}}, "12 name"},  // the marks of untranslated names go
        {{STRRET_WSTR, "?x", 0, {}}, "?x"},
        {{STRRET_WSTR, "?", 0, {}}, "?"},
        {{STRRET_CSTR, {}, 0, std::string("cut\0here", 8)}, "cut"},
        {{STRRET_OFFSET, {}, 3, {}}, "name"},
        {{STRRET_OFFSET, {}, 400, {}}, ""},  // past the item: nothing read outside it
    };
    for (const auto& c : cases) EXPECT_EQ(StrRetText(item.get(), c.name), c.expected) << c.name.pOleStr;

    // The index of the name in the list of root names, compared without case; a path or an unknown
    // name gives -1.
    EXPECT_EQ(RootFolderIndex("rfDesktop"), 0);
    EXPECT_EQ(RootFolderIndex("rfDesktopDirectory"), 10);
    EXPECT_EQ(RootFolderIndex("rfFavorites"), 11);
    EXPECT_EQ(RootFolderIndex("rfTemplates"), 22);
    EXPECT_EQ(RootFolderIndex("rfNoSuchFolder"), -1);
    EXPECT_EQ(RootFolderIndex("RFDESKTOP"), 0) << "a name in any case";
    EXPECT_EQ(RootFolderIndex("/home"), -1);
    EXPECT_EQ(RootFolderCsidl(TacRootFolder::rfPersonal), CSIDL_PERSONAL);
    // A set of object types becomes the OR of the matching enumeration flags; notify filters map
    // to change flags in the same way.
    EXPECT_EQ(ObjectTypesToEnumFlags({TacShellObjectType::otFolders, TacShellObjectType::otHidden}),
              SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN);
    EXPECT_EQ(NotifyFiltersToFlags({TacNotifyFilter::nfDirNameChange, TacNotifyFilter::nfSecurityChange}),
              FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SECURITY);
}

TEST_F(ShellModel, RootsFollowTheUserDirsAndTheMountTable) {
    struct Case {
        const char* root;
        const char* xdgName;  // the oracle's name; nullptr: the expected path is given
        std::string path;
    } cases[] = {
        {"rfPersonal", "DOCUMENTS", {}},
        {"rfDesktopDirectory", "DESKTOP", {}},
        {"rfTemplates", "TEMPLATES", {}},
        {"rfDesktop", "DESKTOP", {}},
    };
    // Special roots are checked against what xdg-user-dir prints for the same name; the root text
    // itself comes back unchanged, with no delimiter added.
    for (auto& c : cases) {
        TacRoot root = c.root;
        auto object = ChangeRootFolder(nullptr, root_, root, FailOnError);
        std::string expected = Trimmed(CommandOutput(std::string("xdg-user-dir ") + c.xdgName));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(object->ParsingName(), expected) << c.root;
        EXPECT_EQ(root, c.root);
    }

    TacRoot computerName = "rfMyComputer";
    // The computer object lists the mount points: "/" first, then the fixture's mounts in their
    // table order.
    auto computer = ChangeRootFolder(nullptr, root_, computerName, FailOnError);
    std::shared_ptr<IEnumIDList> items;
    ASSERT_EQ(computer->ShellFolder()->EnumObjects(SHCONTF_FOLDERS, items), S_OK);
    std::vector<std::string> points;
    LPITEMIDLIST item = nullptr;
    while (items->Next(1, &item, nullptr) == S_OK) {
        TacShellFolder child(computer.get(), BindShellFolder(computer->ShellFolder().get(), item, nullptr), item);
        points.push_back(child.ParsingName());
        // The computer is at level 0 under the desktop object, so its drives are at level 1.
        EXPECT_EQ(child.Level(), 1);
        // Each list handed out by Next belongs to the caller and is freed once the child object
        // has been built.
        FreeIdList(item);
    }
    std::vector<std::string> expected = {"/"};
    for (const char* point : test::kFixtureMounts) expected.push_back(point);
    EXPECT_EQ(points, expected);
}

// When a new root does not resolve, the reporter gets one message, the root goes back to the old
// one, and the old root is resolved instead. Only when the old root fails as well is an exception
// raised, and then nothing reaches the reporter.
TEST_F(ShellModel, UnknownRootsFallBackOrRaise) {
    struct Case {
        const char* newRoot;
        const char* oldRoot;
        bool raises;
    } cases[] = {
        {"rfNetwork", "rfPersonal", false},        // a special folder this desktop does not have
        {"/no/such/folder", "rfPersonal", false},  // a path that does not resolve
        {"", "rfPersonal", false},                 // an empty path counts as failure
        {"rfRecycleBin", "/no/such/either", true},
    };
    for (const auto& c : cases) {
        TacRoot root = c.newRoot;
        std::vector<std::string> shown;
        auto report = [&](const std::string& message) { shown.push_back(message); };
        // A path is named as it was tried, with its delimiter.
        std::string tried = c.newRoot[0] == '/' ? std::string(c.newRoot) + "/" : c.newRoot;
        std::string expectedMessage = "Error Setting Path : " + tried;
        if (c.raises) {
            try {
                ChangeRootFolder(nullptr, c.oldRoot, root, report);
                ADD_FAILURE() << c.newRoot << " did not raise";
            } catch (const Exception& error) {
                EXPECT_EQ(error.Message(), expectedMessage);
            }
            EXPECT_TRUE(shown.empty());
            continue;
        }
        auto object = ChangeRootFolder(nullptr, c.oldRoot, root, report);
        EXPECT_EQ(shown, std::vector<std::string>{expectedMessage});
        EXPECT_EQ(root, c.oldRoot);
        // rfPersonal resolves to the Dokumente folder under the pinned home.
        EXPECT_EQ(object->ParsingName(), pins_->home + "/Dokumente");
    }
}

// Without a reporter of its own a failed root is shown in the registered (skinned) error box.
TEST_F(ShellModel, RootErrorsGoToTheRegisteredErrorBox) {
    // Stands in for the registered services, records every message box it is asked to show, and
    // answers OK.
    struct KeptErrors : TsControlServices {
        TModalResult MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
            Texts.push_back(text);
            Types.push_back(type);
            OkOnly = OkOnly && buttons == TMsgDlgButtons{mbOK};
            return mrOk;
        }
        std::vector<std::string> Texts;
        std::vector<TMsgDlgType> Types;
        bool OkOnly = true;
    } kept;
    // SetControlServices returns the services it replaces; they are put back before any check, so
    // later tests use them again.
    TsControlServices* previous = SetControlServices(&kept);
    TacRoot root = "/no/such/folder";
    // No reporter is passed here, so the error goes to the registered services.
    auto object = ChangeRootFolder(nullptr, "rfPersonal", root);
    SetControlServices(previous);
    EXPECT_EQ(kept.Texts, std::vector<std::string>{"Error Setting Path : /no/such/folder/"});
    EXPECT_EQ(kept.Types, std::vector<TMsgDlgType>{mtError});
    EXPECT_TRUE(kept.OkOnly);
    EXPECT_EQ(root, "rfPersonal");
}

// A path root gets a trailing "/", while the object's parsing name has none; the item's shown name
// is its last segment.
TEST_F(ShellModel, PathRootsGetTheirDelimiterAndResolveDeep) {
    TacRoot root = root_ + "/a/b/c";
    auto deep = ChangeRootFolder(std::move(folder_), "rfDesktop", root, FailOnError);
    EXPECT_EQ(root, root_ + "/a/b/c/");
    EXPECT_EQ(deep->ParsingName(), root_ + "/a/b/c");
    EXPECT_EQ(deep->ShownName(TacShowExtension::seSystem), "c");
    EXPECT_EQ(deep->Level(), 0);  // a child of the desktop object
    // c holds only deep.txt: it has files but no subfolders, and a null folder has neither.
    EXPECT_TRUE(FolderHasItems(deep->ShellFolder().get(), SHCONTF_NONFOLDERS));
    EXPECT_FALSE(FolderHasItems(deep->ShellFolder().get(), SHCONTF_FOLDERS));
    EXPECT_FALSE(FolderHasItems(nullptr, SHCONTF_NONFOLDERS));

    // The same folder reached again names the same item.
    TacRoot again = root_ + "/a/./b/c";
    auto same = ChangeRootFolder(nullptr, "rfDesktop", again, FailOnError);
    EXPECT_TRUE(SameIdLists(deep->AbsoluteID(), same->AbsoluteID()));
    auto leaf = Child(*same, "deep.txt");
    ASSERT_TRUE(leaf);
    EXPECT_FALSE(SameIdLists(deep->AbsoluteID(), leaf->AbsoluteID()));
    // The file is one step below c, which itself is at level 0.
    EXPECT_EQ(leaf->Level(), 1);
}

TEST_F(ShellModel, CaptionsAttributesAndColumnsAgainstStatAndGio) {
    auto pdf = Child(*folder_, "doc.pdf");
    auto sample = Child(*folder_, "sample.parchsample");
    auto umlaut = Child(*folder_, "Überblick.txt");
    auto star = Child(*folder_, "star*name.txt");
    auto link = Child(*folder_, "link.pdf");
    auto hidden = Child(*folder_, ".hidden.d");
    auto nested = Child(*folder_, "a");
    for (auto* item : {pdf.get(), sample.get(), umlaut.get(), star.get(), link.get(), hidden.get(), nested.get()})
        ASSERT_TRUE(item);

    EXPECT_EQ(umlaut->ShownName(TacShowExtension::seSystem), "Überblick.txt");
    EXPECT_EQ(star->ParsingName(), root_ + "/star*name.txt");
    EXPECT_TRUE(link->Attributes().Contains(TacItemAttribute::iaLink));
    EXPECT_TRUE(hidden->Attributes().Contains(TacItemAttribute::iaHidden));
    EXPECT_TRUE(pdf->Attributes().Contains(TacItemAttribute::iaFileSystem));
    EXPECT_FALSE(pdf->Attributes().Contains(TacItemAttribute::iaHidden));
    EXPECT_TRUE(pdf->Abilities().Contains(TacItemAbility::caRename));
    // The second argument is the flag that, in the zip test below, lets an archive count as a
    // container.
    EXPECT_TRUE(nested->IsContainer("a", false));
    EXPECT_TRUE(nested->HasSubFolders());
    EXPECT_FALSE(pdf->IsContainer("doc.pdf", true));

    // Type names: the comment of the type gio finds under the same data folders.
    struct TypeCase {
        TacShellFolder* item;
        std::string path;
        const char* comment;
    } types[] = {
        {pdf.get(), root_ + "/doc.pdf", "PDF document"},
        {sample.get(), root_ + "/sample.parchsample", "Parch sample file"},
        {umlaut.get(), root_ + "/Überblick.txt", "plain text document"},
        {nested.get(), root_ + "/a", "Folder"},
    };
    // In the same order as types: gio must see these content types for the comparison with the
    // type column to mean anything.
    const char* gioTypes[] = {"application/pdf", "application/x-parch-sample", "text/plain", "inode/directory"};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(AskGio(types[i].path).contentType, gioTypes[i]) << types[i].path;
        // Column texts exist only after LoadColumnDetails; here three columns are loaded, and
        // column 2 is the type.
        types[i].item->LoadColumnDetails(folder_.get(), nullptr, 3);
        EXPECT_EQ(types[i].item->ColumnText(2), types[i].comment) << types[i].path;
    }
    struct stat status {};
    ASSERT_EQ(stat((root_ + "/notes.txt").c_str(), &status), 0);
    auto notes = Child(*folder_, "notes.txt");
    notes->LoadColumnDetails(folder_.get(), nullptr, 3);
    EXPECT_EQ(notes->ColumnText(1), "1 KB");  // 12 bytes, shown in whole KB rounded up
    EXPECT_EQ(notes->ColumnText(4), "");      // beyond what was loaded
}

TEST_F(ShellModel, FindDataOfLargeFilesFoldersAndVanishedItems) {
    auto huge = Child(*folder_, "huge.bin");
    auto nested = Child(*folder_, "my.folder");
    WIN32_FIND_DATA data;
    // ReadFindData fills the find data from the file system; FindDataColumnText then formats one
    // field by its index.
    huge->ReadFindData(data);
    // The full 64-bit byte count, 5368709120, not a value cut to 32 bits; an index with no field
    // (9) gives "".
    EXPECT_EQ(FindDataColumnText(data, 1), std::to_string(kSparseSize));
    EXPECT_EQ(FindDataColumnText(data, 2), ".bin");
    EXPECT_EQ(FindDataColumnText(data, 9), "");
    struct stat status {};
    ASSERT_EQ(stat((root_ + "/huge.bin").c_str(), &status), 0);
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    // The expected time has its seconds rounded down to an even count, so 12:00:37 is expected as
    // 12:00:36.
    local.tm_sec -= local.tm_sec % 2;
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_EQ(FindDataColumnText(data, 3), when);

    nested->ReadFindData(data);
    // For a folder the size text is "-1", and its extension is whatever follows the last dot of
    // its name.
    EXPECT_EQ(FindDataColumnText(data, 1), "-1");
    EXPECT_EQ(FindDataColumnText(data, 2), ".folder");
    EXPECT_EQ(FindDataColumnText(data, 3), "1899-12-29 00:00:00");
    EXPECT_EQ(FindDataColumnText(data, 4), std::to_string(FILE_ATTRIBUTE_DIRECTORY));

    // Once the file is gone, reading its find data throws instead of returning stale fields.
    fs::remove(root_ + "/huge.bin");
    try {
        huge->ReadFindData(data);
        ADD_FAILURE() << "no error for a vanished item";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Unable to retrieve folder details for \"huge.bin\". Error code $2");
    }
    // huge's columns were never loaded, so asking for one throws.
    try {
        huge->ColumnText(1);
        ADD_FAILURE() << "no error before the columns were loaded";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "huge.bin: Missing call to LoadColumnDetails");
    }
}

TEST_F(ShellModel, ExtensionsShownOrHiddenOnlyForFiles) {
    struct Case {
        const char* name;
        TacShowExtension show;
        const char* expected;
    } cases[] = {
        {"doc.pdf", TacShowExtension::seSystem, "doc.pdf"},
        {"doc.pdf", TacShowExtension::seShow, "doc.pdf"},  // shown once, not twice
        {"doc.pdf", TacShowExtension::seHide, "doc"},
        {"my.folder", TacShowExtension::seHide, "my.folder"},
        {"my.folder", TacShowExtension::seShow, "my.folder"},
        {"star*name.txt", TacShowExtension::seHide, "star*name"},
    };
    // seHide cuts the extension only from files; a folder such as my.folder keeps its whole name.
    for (const auto& c : cases) {
        auto item = Child(*folder_, c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->ShownName(c.show), c.expected) << c.name << " " << static_cast<int>(c.show);
    }
    // A null parent folder gives a fixed text rather than a failure.
    EXPECT_EQ(ItemDisplayName(nullptr, folder_->RelativeID(), SHGDN_NORMAL, TacShowExtension::seSystem),
              "parentfolder = nil");
    // Computer's parsing name is a class-identifier form: its normal name stands instead.
    TacRoot computer = "rfMyComputer";
    auto drives = ChangeRootFolder(nullptr, "rfDesktop", computer, FailOnError);
    EXPECT_EQ(ItemDisplayName(ShellDesktop().get(), drives->AbsoluteID(), SHGDN_FORPARSING, TacShowExtension::seSystem),
              "Computer");
}

// Asked without archive support, even an upper-case zip name is not a container; with it, the
// answer matches the shell's own container check.
TEST_F(ShellModel, ZipFilesAreContainersOnlyWhenAsked) {
    auto zip = Child(*folder_, "archive.zip");
    EXPECT_FALSE(zip->IsContainer("ARCHIVE.ZIP", false));
    EXPECT_EQ(zip->IsContainer("archive.zip", true), ItemIsContainer(folder_->ShellFolder().get(), zip->RelativeID()));
}

TEST_F(ShellModel, RenameStaysInItsFolderAndReplacesNothing) {
    struct Refused {
        std::string name;
    } refused[] = {{"a/b"}, {"../escaped.pdf"}, {"."}, {".."}, {""}, {std::string("nul\0byte", 8)}, {"notes.txt"}};
    auto pdf = Child(*folder_, "doc.pdf");
    for (const auto& r : refused) {
        try {
            pdf->RenameTo(r.name);
            ADD_FAILURE() << "renamed to " << r.name;
        } catch (const Exception& error) {
            // A NUL in the name ends the message's text there.
            EXPECT_EQ(error.Message(), std::string(("Rename to " + r.name + " failed").c_str()));
        }
        // A refused rename leaves the original file in place.
        EXPECT_TRUE(fs::exists(root_ + "/doc.pdf")) << r.name;
    }
    EXPECT_EQ(ReadAll(root_ + "/notes.txt"), "twelve bytes");  // not replaced

    // Deep in the tree: the new absolute ID still starts with the parent's.
    auto a = Child(*folder_, "a");
    auto b = Child(*a, "b");
    auto c = Child(*b, "c");
    auto deep = Child(*c, "deep.txt");
    // Columns are loaded before the rename so the check below can see that they are dropped.
    deep->LoadColumnDetails(c.get(), nullptr, 1);
    ASSERT_TRUE(deep->RenameTo("renamed.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/a/b/c/renamed.txt"));
    EXPECT_EQ(deep->ParsingName(), root_ + "/a/b/c/renamed.txt");
    EXPECT_EQ(deep->ShownName(TacShowExtension::seSystem), "renamed.txt");
    // The last proper prefix of the new absolute ID is the parent's ID, so the renamed item is
    // still a child of c.
    std::vector<TIdList> prefixes = IdListPrefixes(deep->AbsoluteID());
    ASSERT_FALSE(prefixes.empty());
    EXPECT_TRUE(ILIsEqual(prefixes.back().get(), c->AbsoluteID()));
    EXPECT_THROW(deep->ColumnText(1), Exception);  // the old texts are gone with the old name

    // An item that cannot be renamed answers false and stays.
    fs::permissions(root_ + "/a/b/c", fs::perms::owner_write, fs::perm_options::remove);
    if (access((root_ + "/a/b/c").c_str(), W_OK) != 0) {
        EXPECT_FALSE(deep->RenameTo("again.txt"));
    }
    // Write permission is restored so the scratch folder can be removed afterwards.
    fs::permissions(root_ + "/a/b/c", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ShellModel, OpeningHandsTheAbsolutePathToTheOpener) {
    fs::remove(pins_->openerLog);
    auto star = Child(*folder_, "star*name.txt");
    std::string before = CurrentFolder();
    // The opener writes the path it received to the log; the test polls up to 30 seconds for it to
    // appear.
    star->OpenWithShell();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadAll(pins_->openerLog).empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The absolute path arrives with its "*" intact and ends in a newline.
    EXPECT_EQ(ReadAll(pins_->openerLog), root_ + "/star*name.txt\n");
    // Opening must not change the program's current folder.
    EXPECT_EQ(CurrentFolder(), before);
}

// Straight-alpha BGRA pixels of a picture, as image lists keep them.
struct IconPicture {
    int width = 0;
    int height = 0;
    // One 32-bit value per pixel: alpha in the top byte, then red, green and blue.
    std::vector<std::uint32_t> pixels;
    bool operator==(const IconPicture&) const = default;
};

// Runs python3 with Pillow to convert the PNG to RGBA and print width, height and the pixels as
// hex; stderr is discarded. If the run fails, the result has width 0 and no pixels.
IconPicture DecodedByPillow(const std::string& png) {
    std::istringstream answer(CommandOutput(
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\ni = Image.open(sys.argv[1]).convert('RGBA')\n"
        "print(i.width, i.height, i.tobytes().hex())\" " +
        ShellQuote(png) + " 2>/dev/null"));
    IconPicture picture;
    std::string hex;
    answer >> picture.width >> picture.height >> hex;
    // Each pixel is 8 hex digits RR GG BB AA. For example, "ff000080" (red at half alpha) packs to
    // 0x80FF0000. Any trailing partial group is ignored.
    for (std::size_t i = 0; i + 8 <= hex.size(); i += 8) {
        auto byte = [&](std::size_t at) {
            return static_cast<std::uint32_t>(std::stoul(hex.substr(i + at, 2), nullptr, 16));
        };
        picture.pixels.push_back(byte(4) | byte(2) << 8 | byte(0) << 16 | byte(6) << 24);
    }
    return picture;
}

IconPicture SmallListPicture(int index) {
    IconPicture picture;
    // ImageList_GetIcon hands out an icon the caller must destroy, which happens whether or not
    // the image could be read.
    HICON icon = ImageList_GetIcon(ShellSmallImages(), index, ILD_NORMAL);
    IconImage image;
    // If no icon or no image is obtained, the picture stays empty and cannot equal a found theme
    // picture.
    if (icon && GetIconImage(icon, image)) picture = {image.width, image.height, image.color};
    if (icon) DestroyIcon(icon);
    // Colour where nothing shows does not count.
    for (auto& pixel : picture.pixels)
        if ((pixel >> 24) == 0) pixel = 0;
    return picture;
}

TEST_F(ShellModel, IconsAreTheThemePicturesOfGiosIconNames) {
    // The fixture theme's 16-pixel pictures are under the pinned data folders.
    const std::string theme = pins_->dataDirs + "/icons/hicolor/16x16/";
    // The fixture theme's picture for the first of gio's icon names that it has.
    auto themePicture = [&](const std::string& path) {
        // gio's icon names are tried in their order, each first under mimetypes and then under
        // places.
        for (const auto& name : AskGio(path).icons)
            for (const char* context : {"mimetypes/", "places/"})
                if (fs::exists(theme + context + name + ".png"))
                    return DecodedByPillow(theme + context + name + ".png");
        return IconPicture{};
    };
    auto cleared = [](IconPicture picture) {
        for (auto& pixel : picture.pixels)
            if ((pixel >> 24) == 0) pixel = 0;
        return picture;
    };
    for (const char* name : {"doc.pdf", "sample.parchsample", "a"}) {
        auto item = Child(*folder_, name);
        IconPicture expected = cleared(themePicture(root_ + "/" + name));
        // An empty picture has width 0, so this fails whenever no theme picture was found for the
        // item.
        ASSERT_EQ(expected.width, 16) << name;
        EXPECT_EQ(SmallListPicture(item->IconIndex(false)), expected) << name;
    }
    auto folder = Child(*folder_, "a");
    // The index asked with these flags must show the theme's folder-open picture.
    EXPECT_EQ(SmallListPicture(ShellIconIndex(folder->AbsoluteID(), false, true)),
              cleared(DecodedByPillow(theme + "places/folder-open.png")));
}

TEST_F(ShellModel, ComboListsTheDesktopTheDrivesAndTheChainToASelection) {
    auto captions = [](const TacShellComboItems& combo) {
        std::vector<std::string> lines;
        // Two spaces per indent level in front of each caption, so the tree shape can be compared
        // as text.
        for (const auto& item : combo.Items()) lines.push_back(std::string(2 * item.indent, ' ') + item.caption);
        return lines;
    };
    TacShellComboItems combo;
    TacRoot root = "rfDesktop";
    combo.BuildRoot(root, "rfDesktop", {TacShellObjectType::otFolders}, FailOnError);
    std::vector<std::string> desktop = {"Desktop",    "  Home", "  Desktop",     "  Documents",
                                        "  Computer", "    /",  "    usb stick", "    share"};
    EXPECT_EQ(captions(combo), desktop);
    EXPECT_EQ(combo.ItemIndex(), 0);

    // Three folders below a drive: each one level deeper, right below its parent, the last selected.
    TacRoot deepRoot = root_ + "/a/b/c";
    auto deep = ChangeRootFolder(nullptr, "rfDesktop", deepRoot, FailOnError);
    combo.SelectIdList(deep->AbsoluteID());
    std::vector<std::string> lines = captions(combo);
    // The first six lines run from "Desktop" down to the "/" mount; the chain to the selection is
    // inserted right after "/".
    std::vector<std::string> expected(desktop.begin(), desktop.begin() + 6);
    std::string indent = "      ";
    std::string path;
    // Walks root_ one segment at a time, each two spaces deeper. For a root_ of /s/tree: at 1,
    // path is "/s" and gives "s"; at 3, find returns npos, so path is all of /s/tree, gives "tree"
    // and ends the loop.
    for (std::size_t at = 1; at < root_.size(); at = path.size() + 1) {
        path = root_.substr(0, root_.find('/', at));
        expected.push_back(indent + ExtractFileName(path));
        indent += "  ";
        if (path == root_) break;
    }
    for (const char* name : {"a", "b", "c"}) {
        expected.push_back(indent + name);
        indent += "  ";
    }
    // The remaining drives follow the chain.
    expected.insert(expected.end(), desktop.begin() + 6, desktop.end());
    EXPECT_EQ(lines, expected);
    ASSERT_GE(combo.ItemIndex(), 0);
    EXPECT_EQ(combo.Items()[static_cast<std::size_t>(combo.ItemIndex())].caption, "c");
    EXPECT_EQ(combo.IndexOfIdList(deep->AbsoluteID()), combo.ItemIndex());

    // A root that cannot be listed keeps no children instead of failing the whole list.
    TacRoot other = root_ + "/a";
    // Read permission on a is removed so BuildRoot cannot list it; it is restored right after the
    // build, before any check, so cleanup can still remove the tree.
    fs::permissions(root_ + "/a", fs::perms::owner_read, fs::perm_options::remove);
    const bool refused = access((root_ + "/a").c_str(), R_OK) != 0;  // root may read anything
    combo.BuildRoot(other, "rfDesktop", {TacShellObjectType::otFolders}, FailOnError);
    fs::permissions(root_ + "/a", fs::perms::owner_read, fs::perm_options::add);
    // An unreadable root keeps just its own line; a readable one shows its subfolder b below it.
    if (refused)
        EXPECT_EQ(captions(combo), std::vector<std::string>{"a"});
    else
        EXPECT_EQ(captions(combo), (std::vector<std::string>{"a", "  b"}));
}

TEST(ShellFolderFill, MasksMatchAsTheirCharactersSay) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"doc.pdf", "*.pdf", true},
        {"DOC.PDF", "*.pdf", true},
        {"doc.pdf.txt", "*.pdf", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"AxxBxxC", "A*B*C", true},
        {"ABC", "a*b*c", true},
        {"AxxCxxB", "A*B*C", false},
        {"ABCx", "A*B*C", false},
        {"x", "**", true},
        {"", "*", true},
        {"", "", false},
        {"abab", "*ab", true},
        {"aXbYb", "a*b", true},
        {"report-2024.pdf", "report-????.pdf", true},
        {"a", "a*", true},
        {"ba", "a*", false},
        {"abcabd", "*ab?", true},
        {"ab", "*a*b*", true},
        // Letters of other scripts: "?" is one character, Cyrillic compares without case.
        {"я.pdf", "?.pdf", true},
        {"ОТЧЁТ.PDF", "отчёт.*", true},
        {"отчёт.pdf", "ОТЧЁТ.PDF", true},
        {"Ґанок.txt", "ґ*", true},
        {"éa", "?a", true},
        {"éa", "Éa", false},  // only ASCII and Cyrillic letters fold
        {"яя", "?", false},
    };
    // "*" matches any run of characters, the empty run included, and "?" matches exactly one
    // character even when it is several bytes, as "я" is. An empty mask matches nothing, yet "*"
    // matches the empty name.
    for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(ShellFolderFill, IncrementalSearchVisitsEachItemOnce) {
    const std::vector<std::string> names = {"alpha", "beta",  "Gamma", "gamut", "zeta",   "élan",
                                            "яблоко", "ωμέγα", "Łódź", "șir",   "әліпби", "ệt", "աշխարհ", "ıb", "λόγος"};
    // FindNamePrefix asks for names through this callback, by index, from 0 to count - 1.
    auto nameAt = [&names](int index) { return names.at(static_cast<std::size_t>(index)); };
    const int count = static_cast<int>(names.size());
    struct Case {
        const char* prefix;
        bool wrap;
        int start;
        int found;
    } cases[] = {
        {"GA", false, 0, 2},  {"ga", false, 3, 3}, {"ze", false, 0, 4},    // the last item is found
        {"al", false, 3, -1}, {"al", true, 3, 0},  {"none", true, 2, -1},  // once round, then stop
        {"be", false, 99, 1}, {"be", true, -5, 1},                         // a start outside begins at 0
        {"", false, 2, 2},
        // Names are compared in capitals in every alphabet, not in ASCII alone.
        {"É", false, 0, 5},   {"ÉLA", false, 0, 5}, {"Я", false, 0, 6}, {"ЯБ", false, 0, 6},
        {"ΩΜΈ", false, 0, 7}, {"łó", false, 0, 8},  {"ÉLB", false, 0, -1},
        // Beyond the first blocks too: Romanian, Kazakh, Vietnamese, Armenian.
        {"ȘI", false, 0, 9},  {"Ә", false, 0, 10},  {"ỆT", false, 0, 11}, {"ԱՇ", false, 0, 12},
        {"IB", false, 0, 13}, {"ΛΌΓΟΣ", false, 0, 14},  // dotless i; final sigma
    };
    // The search starts at start and moves forward; a start outside the list begins at 0. With
    // wrap it goes round once and then stops. For example, "ga" from 3 finds "gamut" at 3, and
    // "al" from 3 without wrap finds nothing, since alpha lies behind the start. An empty prefix
    // matches the start item.
    for (const auto& c : cases)
        EXPECT_EQ(FindNamePrefix(nameAt, count, c.prefix, c.wrap, c.start), c.found)
            << c.prefix << " from " << c.start << (c.wrap ? " wrapping" : "");
    // With no items there is nothing to find, even with wrap.
    EXPECT_EQ(FindNamePrefix(nameAt, 0, "a", true, 0), -1);
}

TEST_F(ShellModel, FolderFillMasksSortsAndAsksTheHandler) {
    auto names = [](const std::vector<std::unique_ptr<TacShellFolder>>& folders) {
        std::vector<std::string> shown;
        for (const auto& folder : folders) shown.push_back(folder->ShownName(TacShowExtension::seSystem));
        return shown;
    };
    TacFolderFill fill;
    // Masks are separated by ";" and compared without case. Folders come first and are not masked;
    // .hidden.d is missing because hidden items are not asked for.
    fill.fileMask = "*.pdf;*.TXT";
    EXPECT_EQ(names(EnumerateShellFolder(*folder_, fill)),
              (std::vector<std::string>{"a", "my.folder", "doc.pdf", "link.pdf", "notes.txt", "star*name.txt",
                                        "Überblick.txt"}));
    fill.fileMask.clear();
    fill.objectTypes = {TacShellObjectType::otNonFolders, TacShellObjectType::otHidden};
    std::vector<std::string> asked;
    // The handler sees every item before it is added and can refuse one by clearing canAdd.
    fill.onAddFolder = [&asked](TacShellFolder* folder, bool& canAdd) {
        asked.push_back(folder->ShownName(TacShowExtension::seSystem));
        canAdd = asked.back() != "pipe";
    };
    std::vector<std::string> files = {"archive.zip",        "doc.pdf",       "huge.bin",     "link.pdf", "notes.txt",
                                      "sample.parchsample", "star*name.txt", "Überblick.txt"};
    EXPECT_EQ(names(EnumerateShellFolder(*folder_, fill)), files);
    // Every item was offered once, pipe included, but pipe was refused and is not listed.
    EXPECT_EQ(asked.size(), files.size() + 1);  // the FIFO was offered and refused
    // Each enumerated object has folder_ as its parent.
    for (const auto& folder : EnumerateShellFolder(*folder_, fill)) EXPECT_EQ(folder->Parent(), folder_.get());

    fs::remove_all(root_);
    // Once the tree is gone, enumeration gives an empty result instead of throwing.
    EXPECT_TRUE(EnumerateShellFolder(*folder_, TacFolderFill{}).empty());  // a folder that cannot be listed
}

}  // namespace
}  // namespace parch
