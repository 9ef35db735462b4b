/*
 * Turns Parchcli's option words into RunParameters and the parameters into engine work.
 * CheckParameters reads the options, ResolvePaths makes the paths absolute, and the
 * page-information engine is run through StartPageInfo, with one retry as owner when
 * MayBeOwnerPassword says so. PagesCountOf then yields a count or, through PagesCountFailureCause,
 * a plain reason. With PageCount set, CompleteParameters derives the page range and output paths,
 * and the command-line builders and ImageOutputName read those fields. EngineCommandLine keeps two
 * parallel vectors that must grow in step.
 */
#include "cli/ParamWrapper.h"

#include "cli/EngineVerdict.h"
#include "cli/ExecuteCMD.h"
#include "base/SysUtils.h"
#include "platform/os/Files.h"

#include <sys/stat.h>

#include <cerrno>

#include <array>
#include <optional>

namespace parch {

namespace {

// Matching looks only at the three characters after the "-", so "-input" and "-inpx" both count as
// "inp".
constexpr std::array<std::string_view, 15> kOptionNames = {"inp", "etx", "eim", "pas", "out", "sub", "pre", "spa",
                                                           "rng", "lay", "raw", "nbr", "imf", "fil", "dpi"};

// Compared after lower-casing; "tif" and "tiff" are both accepted.
constexpr std::array<std::string_view, 6> kImageFormats = {"bmp", "jpg", "jp2", "png", "tif", "tiff"};

// The option name of an argument whose first four characters are "-" and an option name, in
// any case ("-Input" is "inp"), and that holds no blank; empty for any other argument.
std::string OptionNameOf(std::string_view word) {
    // Anything shorter cannot hold a "-" and a three-letter name.
    if (word.size() < 4 || word.front() != '-') return {};
    // A quoted option with its value ("-inp a.pdf") is therefore no option word.
    if (word.find_first_of(" \t") != std::string_view::npos) return {};
    const std::string name = LowerCase(word.substr(1, 3));
    for (const std::string_view option : kOptionNames)
        if (name == option) return name;
    return {};
}

bool IsImageFormat(std::string_view format) {
    for (const std::string_view known : kImageFormats)
        if (format == known) return true;
    return false;
}

// A leading dot is no extension: ".hidden" stays whole, and "a.b.pdf" becomes "a.b".
std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsUtf8Continuation(char c) {
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool IsOptionWord(std::string_view word) {
    return !OptionNameOf(word).empty();
}

EngineCommandLine& EngineCommandLine::Add(std::string word) {
    words_.push_back(std::move(word));
    // The flag is pushed with its word so that index i of both vectors describes the same word.
    quoted_.push_back(false);
    return *this;
}

EngineCommandLine& EngineCommandLine::AddQuoted(std::string path) {
    words_.push_back(std::move(path));
    quoted_.push_back(true);
    return *this;
}

EngineCommandLine& EngineCommandLine::Append(const EngineCommandLine& other) {
    words_.insert(words_.end(), other.words_.begin(), other.words_.end());
    quoted_.insert(quoted_.end(), other.quoted_.begin(), other.quoted_.end());
    return *this;
}

EngineCommandLine& EngineCommandLine::InsertPageIntoTextPath(std::int32_t page) {
    if (!words_.empty() && words_.back().size() >= 4) {
        std::string& path = words_.back();
        // Inserts before the last four characters without checking them: "/out/doc.txt" with page
        // 3 becomes "/out/doc-p3.txt".
        path.insert(path.size() - 4, "-p" + IntToStr(page));
    }
    return *this;
}

std::string EngineCommandLine::Text() const {
    std::string text;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (i > 0) text += ' ';
        // Display only: the quotes go into the shown text, never into Arguments().
        text += quoted_[i] ? "\"" + words_[i] + "\"" : words_[i];
    }
    return text;
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        // Example: "1--5" splits into "1", "" and "5", and the empty piece is dropped, giving
        // {"1", "5"}.
        if (c == separator || c == '\r' || c == '\n') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::string GetParamValue(const Arguments& arguments, std::string_view name) {
    const std::string wanted = LowerCase(name);
    std::string value;
    // first tells whether a blank is needed before the next word; collecting is true only between
    // the wanted option and the next option word.
    bool collecting = false, first = true;
    for (const std::string& argument : arguments) {
        const std::string option = OptionNameOf(argument);
        if (!option.empty()) {
            collecting = option == wanted;
            if (collecting) {
                // A later occurrence of the option replaces what an earlier one gathered, so the
                // last one wins.
                value.clear();
                first = true;
            }
        } else if (collecting) {
            if (!first) value += ' ';  // where the shell split the words
            // Example: {"-inp", "my", "file.pdf", "-etx"} gives "my file.pdf" for "inp".
            value += argument;
            first = false;
        }
    }
    return value;
}

bool CheckParameters(const Arguments& arguments, RunParameters& params) {
    // Fewer than two words cannot hold both "-inp" and a path.
    if (arguments.size() < 2) return false;
    for (const std::string& argument : arguments) {
        // Words without a leading "-" are values; GetParamValue collects them for their option.
        if (argument.empty() || argument.front() != '-') continue;
        const std::string option = OptionNameOf(argument);
        // Any other word starting with "-" refuses the whole line, including a value such as a
        // file named "-x.pdf".
        if (option.empty()) return false;
        // Flags are applied in argument order, so of "-etx" and "-eim", or "-lay" and "-raw", the
        // later one wins.
        if (option == "inp")
            params.InputPath = GetParamValue(arguments, option);
        else if (option == "etx")
            params.TextMode = true;
        else if (option == "eim")
            params.TextMode = false;
        else if (option == "pas")
            params.Password = GetParamValue(arguments, option);
        else if (option == "out")
            params.OutputFolder = GetParamValue(arguments, option);
        else if (option == "sub")
            params.Subfolder = true;
        else if (option == "pre")
            params.Prefix = GetParamValue(arguments, option);
        else if (option == "spa")
            params.SeparatePages = true;
        else if (option == "rng")
            params.RangeText = GetParamValue(arguments, option);
        else if (option == "lay")
            params.Layout = true;
        else if (option == "raw")
            params.Layout = false;
        else if (option == "nbr")
            params.NoPageBreaks = true;
        else if (option == "imf")
            params.ImageFormat = LowerCase(GetParamValue(arguments, option));
        else if (option == "fil")
            params.SizeFilter = LowerCase(GetParamValue(arguments, option));
        else if (option == "dpi")
            params.Dpi = GetParamValue(arguments, option);
        // A value that cannot be honoured is refused, not left for the conversion to ignore: a
        // format outside the table would name files after arbitrary text, and a prefix is part
        // of a file name (holding a "/", it would write outside the output folder). No format
        // at all means the default one.
        if ((option == "imf" && !params.ImageFormat.empty() && !IsImageFormat(params.ImageFormat)) ||
            (option == "pre" && params.Prefix.find('/') != std::string::npos) ||
            (option == "fil" && !IsSizeFilter(params.SizeFilter)) || (option == "dpi" && !IsResolution(params.Dpi)))
            return false;
    }
    // Every argument has been applied and passed the checks.
    return true;
}

bool IsSizeFilter(std::string_view filter) {
    // Needs "st " or "lt " and more; the rest is trimmed, so "lt  16 " passes, while an empty
    // filter from a bare "-fil" fails.
    if (filter.size() <= 3 || (filter.substr(0, 3) != "st " && filter.substr(0, 3) != "lt ")) return false;
    return TryStrToInt(Trim(filter.substr(3))).has_value();
}

bool IsResolution(std::string_view dpi) {
    const std::optional<std::int32_t> value = TryStrToInt(dpi);
    // An empty or non-numeric text fails the parse; "0" and "65536" are out of range.
    return value && *value >= 1 && *value <= kMaxDpi;
}

void ParsePageRange(RunParameters& params) {
    // No range leaves FirstPage at 0, which makes RangeArguments add nothing, so the whole
    // document is processed.
    if (params.RangeText.empty()) return;
    std::int32_t first = 0, last = 0;
    const std::vector<std::string> pieces = SplitText(params.RangeText, '-');
    if (pieces.size() == 1) {
        if (const auto n = TryStrToInt(pieces[0])) {
            first = *n;
            // Examples with 10 pages: "5" gives 5 to 5, and "5-" (its single piece followed by a
            // trailing "-") gives 5 to 10.
            last = params.RangeText.back() == '-' ? params.PageCount : *n;
        }
    } else if (pieces.size() >= 2) {
        if (const auto a = TryStrToInt(pieces[0])) {
            first = *a;
            // "2-4" gives 2 to 4; beyond two pieces, only the first two count; a non-numeric end
            // becomes 0 and falls back below.
            last = TryStrToInt(pieces[1]).value_or(0);
        }
    }
    // Any unusable range means the whole document, and FirstPage is then set to 1: "7-3" with 10
    // pages gives 1 to 10.
    if (first <= 0 || last <= 0 || first > params.PageCount || last > params.PageCount || first > last) {
        first = 1;
        last = params.PageCount;
    }
    params.FirstPage = first;
    params.LastPage = last;
}

std::int32_t PagesCountFromOutput(std::string_view output) {
    const std::vector<std::string> lines = SplitText(Trim(output), '\n');
    // The engine's usage text starts with its name; metadata lines start with their key.
    if (lines.empty() || StartsText("pdfinfo", Trim(lines.front()))) return 0;
    std::string count;
    for (const std::string& line : lines) {
        const std::string trimmed = Trim(line);
        // The text after "Pages:" is kept; if several such lines appear, the last one counts.
        if (trimmed.starts_with("Pages:")) count = Trim(trimmed.substr(6));
    }
    return count.empty() ? 0 : StrToInt(count);
}

PagesCount GetPagesCount(const RunParameters& params, const std::string& programFolder) {
    const ProcessResult run = StartPageInfo(params, programFolder).Wait();
    // A second run happens only when the first refused the password as a user's; the copy leaves
    // the caller's parameters unchanged.
    if (!MayBeOwnerPassword(params, run)) return PagesCountOf(params, run);
    RunParameters asOwner = params;
    asOwner.OwnerPassword = true;
    return PagesCountOf(asOwner, StartPageInfo(asOwner, programFolder).Wait());
}

bool MayBeOwnerPassword(const RunParameters& params, const ProcessResult& pageInfo) {
    // OwnerPassword being false bounds the retry to one; the nonzero exit and the engine's
    // "Incorrect password" message must both be present.
    return !params.Password.empty() && !params.OwnerPassword && pageInfo.ExitCode != 0 &&
           pageInfo.Output.find("Incorrect password") != std::string::npos;
}

StartedProcess StartPageInfo(const RunParameters& params, const std::string& programFolder) {
    // The program folder is passed to StartCommandCaptured with the page-information command line.
    return StartCommandCaptured(PageInfoCommandLine(params).Arguments(), programFolder);
}

PagesCount PagesCountOf(const RunParameters& params, const ProcessResult& run) {
    PagesCount result;
    // The output is read only when the run ended well; otherwise the count stays 0.
    if (EndedWell(run)) result.Count = PagesCountFromOutput(run.Output);
    if (result.Count <= 0) {
        // A negative count is also normalised to 0, so Cause is set whenever Count is 0.
        result.Count = 0;
        result.Cause = PagesCountFailureCause(params, run);
    }
    return result;
}

namespace {

constexpr std::size_t kPdfHeaderWindow = 1024;  // where readers look for "%PDF-"

// The engine's own words: its last error line, else its last line.
std::string EngineWords(const std::string& output) {
    const std::vector<std::string> lines = OutputLines(output);
    // Searched from the last line backwards, so the latest error line wins.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->find("Error") != std::string::npos) return Trim(*line);
    return lines.empty() ? std::string() : Trim(lines.back());
}

// The path, or one of its names, is longer than the system takes.
bool NameTooLong(const std::string& path) {
    struct stat info;
    // Only a failed stat with ENAMETOOLONG counts; a path that merely does not exist gives false.
    return ::stat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG;
}

std::string WithWords(const std::string& cause, const std::string& words) {
    // Example: ("The password is wrong", "Error: Incorrect password") gives "The password is wrong
    // (Error: Incorrect password)."; with no words, just "The password is wrong.".
    return words.empty() ? cause + "." : cause + " (" + words + ").";
}

}  // namespace

std::string PagesCountFailureCause(const RunParameters& params, const ProcessResult& pageInfo) {
    const std::string& path = params.InputPath;
    const std::string words = EngineWords(pageInfo.Output);
    // Checked before PathExists, since an over-long path would otherwise be reported as missing.
    if (NameTooLong(path)) return "The file name is too long.";
    if (!PathExists(path)) return "No such file.";
    if (DirectoryExists(path)) return "It is a folder, not a file.";
    const std::optional<std::string> head = ReadFileHead(path, kPdfHeaderWindow);
    if (!head) return WithWords("The file cannot be read", words);
    // The read succeeded but returned nothing, so the file has no bytes.
    if (head->empty()) return "The file is empty.";
    // "%PDF-" may sit anywhere in the first 1024 bytes.
    if (head->find("%PDF-") == std::string::npos) return "The file is not a PDF document.";
    if (words.find("Incorrect password") != std::string::npos)
        return WithWords(params.Password.empty() ? "The document needs a password (-pas)" : "The password is wrong",
                         words);
    // The engine never ran or was killed, so its output says nothing about the document.
    if (!pageInfo.Started || pageInfo.Signal != 0) return EndingText("pdfi.bin", pageInfo) + ".";
    // A clean exit with no usable count: the engine ran but printed no page count above 0.
    if (pageInfo.ExitCode == 0) return WithWords("The page-information engine found no pages", words);
    // The engine reads the document, finds a page count of 0 and refuses the page range 1 to 0.
    if (pageInfo.Output.find("last page (0)") != std::string::npos) return "The document has no pages.";
    return WithWords("The document is damaged beyond repair", words);
}

std::string SpecialInputCause(const std::string& inputPath) {
    struct stat info;
    // A failed stat yields no cause here, and PagesCountFailureCause names it later; regular files
    // and folders are left to the other checks.
    if (::stat(inputPath.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return {};
    return "It is not an ordinary file (a pipe or a device).";
}

void ResolvePaths(RunParameters& params, const std::string& base) {
    // The user means paths relative to where Parchcli was called, not to the engines' folder.
    params.InputPath = ExpandFileName(params.InputPath, base);
    // An empty output folder stays empty, so BuildOutputPath takes the input's own folder.
    if (!params.OutputFolder.empty()) params.OutputFolder = ExpandFileName(params.OutputFolder, base);
}

bool ParseParameters(const Arguments& arguments, RunParameters& params) {
    return CheckParameters(arguments, params) && !params.InputPath.empty();
}

void CompleteParameters(RunParameters& params) {
    // Needs PageCount already set, both for the range checks and for open ranges such as "5-".
    ParsePageRange(params);
    // A per-page run without a range still needs page bounds for its loop: 1 to PageCount.
    if (params.SeparatePages && params.FirstPage == 0) {
        params.FirstPage = 1;
        params.LastPage = params.PageCount;
    }
    params.OutputPath = BuildOutputPath(params);
    // In image mode OutputPath is the image folder, so OutputFolder becomes that folder; in text
    // mode BuildOutputPath has already set it.
    if (!params.TextMode) params.OutputFolder = params.OutputPath;
}

std::string BaseName(std::string_view inputPath) {
    const std::string name = ExtractFileName(inputPath);
    // Where each of the last five characters begins, the last one first.
    std::size_t starts[5];
    std::size_t found = 0;
    for (std::size_t at = name.size(); at > 0 && found < 5;) {
        --at;
        // Position 0 always counts as a start, even if it is a stray continuation byte, so the
        // scan ends there.
        if (at == 0 || !IsUtf8Continuation(name[at])) starts[found++] = at;
    }
    // Example: "report.pdf" keeps "report"; ".pdf" has only four characters and stays whole; in
    // "x.tar.gz" the fourth-last character is "r", not a dot, so the name stays whole.
    if (found < 5 || name[starts[3]] != '.') return name;
    for (std::size_t i = 0; i < 3; ++i)
        if (name[starts[i]] == '.') return name;
    // Counting characters, not bytes, means a multi-byte character such as "Ö" before the dot is
    // never split.
    return name.substr(0, starts[3]);
}

std::string BuildOutputPath(RunParameters& params) {
    const std::string name = ExtractFileName(params.InputPath);
    // "img" becomes "img-"; a prefix already ending in "-" is left alone, so a second call changes
    // nothing.
    if (!params.Prefix.empty() && params.Prefix.back() != '-') params.Prefix += '-';
    // The folder as given, blanks included: it may begin or end with them.
    std::string folder =
        params.OutputFolder.empty() ? ExtractFilePath(params.InputPath) : IncludeTrailingSlash(params.OutputFolder);
    if (params.Subfolder) {
        // Beside the document itself a folder cannot take the document's own name.
        const bool nameTaken = FileExists(folder + name);
        // Example: with no output folder, "doc.pdf" exists beside itself, so the subfolder is
        // "doc/"; in another folder it would be "doc.pdf/".
        folder += IncludeTrailingSlash(nameTaken ? WithoutExtension(name) : name);
    }
    if (!params.TextMode) return folder;
    // Example: folder "/out/", prefix "p-", input "doc.pdf" gives "/out/p-doc.txt".
    const std::string textPath = folder + params.Prefix + BaseName(params.InputPath) + ".txt";
    params.OutputFolder = ExtractFilePath(textPath);
    return textPath;
}

std::string IncludeBackslash(std::string_view folder) {
    // Trims the text, then adds the trailing "/" through IncludeTrailingSlash.
    return IncludeTrailingSlash(Trim(folder));
}

bool CreateFolderChain(std::string_view folder) {
    bool result = true;
    // An absolute folder keeps its root, because SplitText drops the empty piece before the first
    // "/".
    std::string path = !folder.empty() && folder.front() == '/' ? "/" : "";
    for (const std::string& piece : SplitText(folder, '/')) {
        path += piece;
        // A failed level does not stop the loop; the result just becomes false. Example: "/a/b"
        // tries "/a" and then "/a/b"; an empty folder has no pieces and gives true.
        if (!DirectoryExists(path) && !EnsureDir(path)) result = false;
        path += '/';
    }
    return result;
}

EngineCommandLine PackageCommandLine(std::string_view engine) {
    // The engine's package file name, followed by one fixed option word.
    return EngineCommandLine().Add(std::string(engine) + ".dat").Add("-ptelmova");
}

namespace {

EngineCommandLine PasswordArguments(const RunParameters& params) {
    EngineCommandLine command;
    // "-opw" once the password is known to be the owner's; otherwise "-upw". No password adds
    // nothing.
    if (!params.Password.empty()) command.Add(params.OwnerPassword ? "-opw" : "-upw").Add(params.Password);
    return command;
}

}  // namespace

EngineCommandLine PageInfoCommandLine(const RunParameters& params) {
    EngineCommandLine command;
    command.Add("pdfi.bin").Append(PasswordArguments(params));
    // The result is "pdfi.bin", any password words, then the quoted input path.
    return command.AddQuoted(params.InputPath);
}

EngineCommandLine EngineHead(const RunParameters& params) {
    EngineCommandLine command;
    // The text engine is told to write UTF-8 with DOS line ends; the image engine takes no options
    // here.
    if (params.TextMode) return command.Add("textract.bin").Add("-enc").Add("UTF-8").Add("-eol").Add("dos");
    return command.Add("iextract.bin");
}

EngineCommandLine RangeArguments(std::int32_t firstPage, std::int32_t lastPage) {
    EngineCommandLine command;
    // Example: (3, 5) gives "-f 3 -l 5"; a first page of 0 or less adds nothing.
    if (firstPage > 0) command.Add("-f").Add(IntToStr(firstPage)).Add("-l").Add(IntToStr(lastPage));
    return command;
}

EngineCommandLine EngineTail(const RunParameters& params, const std::string& imageRoot) {
    EngineCommandLine command;
    if (params.TextMode) {
        command.Add(params.Layout ? "-layout" : "-raw");
        // Layout options go only to the text engine.
        if (params.NoPageBreaks) command.Add("-nopgbrk");
    }
    command.Append(PasswordArguments(params)).AddQuoted(params.InputPath);
    // The output must stay the last word, because InsertPageIntoTextPath edits the last word.
    return command.AddQuoted(params.TextMode ? params.OutputPath : imageRoot);
}

std::string ImageOutputName(const RunParameters& params, std::int32_t page, int k, std::string_view extension) {
    // A prefix of exactly "-" survives BuildOutputPath unchanged and is dropped here.
    const std::string prefix = params.Prefix == "-" ? std::string() : params.Prefix;
    std::string name = IncludeTrailingSlash(params.OutputFolder) + prefix + BaseName(params.InputPath);
    if (page > 0) name += "-p" + IntToStr(page);
    // Example: folder "/out", prefix "img-", input "doc.pdf", page 3, k 2, extension "PNG" gives
    // "/out/img-doc-p3-2.png".
    return name + "-" + IntToStr(k) + "." + LowerCase(extension);
}

}  // namespace parch
