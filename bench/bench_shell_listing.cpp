// Listing a folder of 20,000 files as the shell list view does (names, attributes, content
// types and icon names through the shell folder interfaces) against GIO, the library behind
// `gio list`, enumerating the same folder in this process for the same (name, type, hidden,
// link and writable attributes, content type and icon names). In process against in process:
// each side's type database is read once per program, in the untimed first run, and kept, so
// neither pays for a process start or a cold database. The sides alternate within one run; the
// counter "vs_gio" is the median of the repetitions' ratios of our time over GIO's.

#include "PeerComparison.h"
#include "platform/os/FileTypes.h"
#include "platform/os/Process.h"
#include "platform/os/ShellNamespace.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20000;

const std::string& ListingFolder() {
    static const std::string folder = [] {
        std::string path = PARCH_BENCH_CACHE_DIR "shell-listing/";
        static constexpr const char* kExtensions[] = {".pdf", ".txt", ".png", ".jpg", ".html",
                                                      ".zip", ".odt", ".PDF", ""};
        if (!fs::exists(path + "done")) {
            fs::remove_all(path);
            fs::create_directories(path);
            for (int i = 0; i < kFiles; ++i) {
                std::string name = "file-" + std::to_string(i) + kExtensions[i % std::size(kExtensions)];
                std::ofstream(path + name) << "content " << i << "\n";
            }
            std::ofstream(path + "done");
        }
        return path;
    }();
    return folder;
}

std::size_t ListWithTheShell(const std::string& folderPath) {
    using namespace parch;
    std::shared_ptr<IShellFolder> desktop, folder;
    SHGetDesktopFolder(desktop);
    LPITEMIDLIST id = nullptr;
    if (FAILED(desktop->ParseDisplayName(folderPath, nullptr, &id, nullptr))) throw std::runtime_error("parse");
    HRESULT bound = desktop->BindToObject(id, folder);
    ILFree(id);
    if (FAILED(bound)) throw std::runtime_error("bind");
    std::shared_ptr<IEnumIDList> items;
    folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items);
    const FileTypes& types = FileTypes::System();
    std::size_t total = 0;
    LPITEMIDLIST item;
    while (items->Next(1, &item, nullptr) == S_OK) {
        STRRET name;
        folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HIDDEN | SFGAO_LINK | SFGAO_READONLY;
        LPCITEMIDLIST one = item;
        folder->GetAttributesOf(1, &one, &attributes);
        std::string type = types.ContentTypeOf(folderPath + name.pOleStr);
        total += types.Describe(type, false).iconNames.size() + (attributes & SFGAO_FOLDER ? 1 : 0);
        ILFree(item);
    }
    return total;
}

// GIO's listing of the folder: every child with the attributes ours reads, and the count of
// icon names, as ours adds them up.
std::size_t ListWithGio(const std::string& folderPath) {
    GFile* folder = g_file_new_for_path(folderPath.c_str());
    GError* error = nullptr;
    GFileEnumerator* children = g_file_enumerate_children(
        folder,
        "standard::name,standard::type,standard::is-hidden,standard::is-symlink,access::can-write,"
        "standard::content-type,standard::icon",
        G_FILE_QUERY_INFO_NONE, nullptr, &error);
    g_object_unref(folder);
    if (children == nullptr) {
        const std::string message = error ? error->message : "no enumerator";
        g_clear_error(&error);
        throw std::runtime_error("GIO cannot list the folder: " + message);
    }
    std::size_t total = 0;
    while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
        GIcon* icon = g_file_info_get_icon(info);
        if (icon != nullptr && G_IS_THEMED_ICON(icon))
            total += g_strv_length(const_cast<gchar**>(g_themed_icon_get_names(G_THEMED_ICON(icon))));
        total += g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY ? 1 : 0;
        g_object_unref(info);
    }
    g_object_unref(children);
    return total;
}

void BM_ListFolder(benchmark::State& state) {
    const std::string& folder = ListingFolder();
    std::size_t listed = 0, gioListed = 0;
    auto ours = [&] { listed = ListWithTheShell(folder); };
    auto gio = [&] { gioListed = ListWithGio(folder); };
    parch::bench::CompareWithPeers(state, ours, {{"gio", gio}});
    state.counters["files"] = kFiles;
    state.counters["icon_names_ours"] = static_cast<double>(listed);
    state.counters["icon_names_gio"] = static_cast<double>(gioListed);
    if (listed == 0 || gioListed == 0) state.SkipWithError("nothing listed");
}
BENCHMARK(BM_ListFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
