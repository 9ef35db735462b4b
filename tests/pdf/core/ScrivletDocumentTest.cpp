// Document loading: cross references, objects loaded on demand, the page tree and the page
// content writer.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletFont.h"
#include "pdf/core/ScrivletPageTree.h"
#include "pdf/core/ScrivletPainter.h"
#include "pdf/core/ScrivletXRef.h"
#include "tests/pdf/core/PdfBuilder.h"

namespace parch {
namespace {

using testpdf::BuildPdf;
using testpdf::DateAnHourAhead;
using testpdf::Page;
using testpdf::PagesParts;
using testpdf::PdfParts;
using testpdf::Read;
using testpdf::RewriteInPlace;
using testpdf::TempFile;
using testpdf::WaitUntilWrittenBefore;

TEST(XRefReader, FindsTheOffsetAfterTheLastStartxref) {
    const struct {
        const char* Tail;
        std::int64_t Offset;
    } cases[] = {
        {"startxref\n123\n%%EOF\n", 123},
        {"startxref\n123 % note\n%%EOF", 123},
        {"startxref\n17\n123\n%%EOF\n", 123},
        {"startxref\n99\n%%EOF\nstartxref\n123\n%%EO", 123},  // a cut end marker
        {"startxref\n123\n", 123},                            // no end marker at all
        {"no marker here %%EOF", 0},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(2000, ' ') + c.Tail;
        EXPECT_EQ(TPDFXRefReader(file).FindXRefOffset(), c.Offset) << c.Tail;
    }
}

struct Reported {
    std::vector<std::string> Entries;
    std::vector<std::string> Trailers;
};

Reported ReadChain(const std::string& file, std::int64_t offset, bool* result = nullptr) {
    Reported reported;
    TPDFXRefReader reader(file);
    reader.OnEntry = [&](std::int32_t n, std::int32_t a, std::int32_t b, char kind) {
        reported.Entries.push_back(std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b) + " " + kind);
    };
    reader.OnTrailer = [&](const std::string& text) { reported.Trailers.push_back(text); };
    const bool read = reader.ReadXRefAt(offset);
    if (result) *result = read;
    return reported;
}

TEST(XRefReader, ReadsEntriesWithAnyLineEnd) {
    const std::string entries = "xref\n0 3\n0000000000 65535 f\n0000000017 00000 n \r0000000081 00002 n\r\n";
    // The table ends at the trailer also when it lies beyond a subsection header's 20 bytes:
    // its numbers make no entries.
    for (const std::string& gap : {std::string(), std::string(30, '\n')}) {
        bool result = false;
        const Reported reported = ReadChain(entries + gap + "trailer\n<< /Size 3 /Root 1 0 R >>\n", 0, &result);
        EXPECT_TRUE(result);
        EXPECT_EQ(reported.Entries, (std::vector<std::string>{"0 0 65535 f", "1 17 0 n", "2 81 2 n"})) << gap.size();
        EXPECT_EQ(reported.Trailers.size(), 1u);
    }
}

TEST(XRefReader, ReadsStreamEntriesByTheirWidths) {
    // /W [0 3 0]: every entry is in use with generation 0; no /Index means 0 to Size - 1.
    const std::string data("\x00\x00\x10\x00\x00\x20", 6);
    const std::string file =
        "1 0 obj\n<< /Type /XRef /Size 2 /W [0 3 0] /Length 6 >>\nstream\n" + data + "\nendstream\nendobj\n";
    const Reported reported = ReadChain(file, 0);
    EXPECT_EQ(reported.Entries, (std::vector<std::string>{"0 16 0 n", "1 32 0 n"}));
}

// A hybrid file: the classic table is newer than the stream its /XRefStm names, so its entries
// win for the numbers both define, the stream's other entries still count, and the classic
// trailer is the document's.
TEST(XRefReader, AHybridFilesClassicTableAndTrailerWin) {
    const std::string data("\x01\x00\x64\x00"   // 5: offset 100
                           "\x00\x00\x00\x00"   // 6: free
                           "\x01\x02\xbc\x00",  // 7: offset 700
                           12);
    std::string file = "1 0 obj\n<< /Type /XRef /Size 8 /Index [5 3] /W [1 2 1] /Marker 2 /Length 12 >>\nstream\n" +
                       data + "\nendstream\nendobj\n";
    file.resize(800, ' ');
    const std::size_t classic = file.size();
    file += "xref\n5 1\n0000000300 00000 n \ntrailer\n<< /Size 8 /XRefStm 0 /Marker 1 >>\nstartxref\n" +
            std::to_string(classic) + "\n%%EOF\n";
    TPDFDocument document;
    TStringStream source(file);
    ASSERT_TRUE(document.ReadSource(source));
    ASSERT_TRUE(document.ReadXRef());
    ASSERT_NE(document.FindIndObj(5), nullptr);
    EXPECT_EQ(document.FindIndObj(5)->Offset, 300);
    EXPECT_EQ(document.FindIndObj(6), nullptr);
    ASSERT_NE(document.FindIndObj(7), nullptr);
    EXPECT_EQ(document.FindIndObj(7)->Offset, 700);
    EXPECT_EQ(document.Trailer()->GetInteger("Marker", 0), 1);
}

TEST(XRefReader, ChainsThatLoopOrPointOutsideTheFileEnd) {
    const std::string table = "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev 0 /XRefStm 0 >>\n";
    bool result = false;
    ReadChain(table, 0, &result);
    EXPECT_TRUE(result);  // the loop ends where it began

    ReadChain("xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev 99999 >>\n", 0, &result);
    EXPECT_FALSE(result);

    // A subsection that announces more entries than the file holds reads what is there.
    const Reported reported = ReadChain("xref\n0 1000000\n0000000000 65535 f \n", 0, &result);
    EXPECT_FALSE(result);
    EXPECT_LE(reported.Entries.size(), 1u);

    // A cross-reference stream whose /Length is negative has no entries, and no crash.
    ReadChain("1 0 obj\n<< /Type /XRef /Size 5 /W [1 2 1] /Length -40 >>\nstream\nxx\nendstream\n", 0, &result);
    EXPECT_TRUE(result);
}

TEST(XRefReader, NewestDefinitionWinsAndNewerFreeEntriesHideNothing) {
    // Two sections: the newer defines 5 and frees 6; the older defines 5 and 6.
    const std::string older = "xref\n5 2\n0000000100 00000 n \n0000000200 00000 n \ntrailer\n<< /Size 7 >>\n";
    const std::string newer = "xref\n5 2\n0000000300 00000 n \n0000000000 00001 f \ntrailer\n<< /Size 7 /Prev 0 >>\n";
    const std::string file = older + newer;
    TPDFDocument document;
    TStringStream source(file + "startxref\n" + std::to_string(older.size()) + "\n%%EOF\n");
    ASSERT_TRUE(document.ReadSource(source));
    ASSERT_TRUE(document.ReadXRef());
    ASSERT_NE(document.FindIndObj(5), nullptr);
    EXPECT_EQ(document.FindIndObj(5)->Offset, 300);
    ASSERT_NE(document.FindIndObj(6), nullptr);
    EXPECT_EQ(document.FindIndObj(6)->Offset, 200);
}

// A table whose first subsection says 1 where it means 0 lists every object one too high; it
// is told by its first in-use entry (2) pointing at "1 0 obj" and a /Size one above the
// entries it records. Any other /Size leaves the numbers as written.
TEST(XRefReader, ATableNumberedFromOneIsNumberedDownOnlyWhenItsSizeSaysSo) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    parts.Objects[3] = Page(2);
    parts.Objects[4] = "(four)";
    const std::string good = BuildPdf(parts);
    const std::size_t header = good.find("xref\n0 5\n");
    ASSERT_NE(header, std::string::npos);
    const std::size_t catalog = good.find("1 0 obj");
    const struct {
        const char* Size;
        std::int32_t FirstNumber;  // the number the catalog's entry ends up with
    } cases[] = {{"/Size 5", 1}, {"/Size 6", 2}, {"/Size 4", 2}};
    for (const auto& c : cases) {
        std::string file = good;
        file.replace(header, 8, "xref\n1 5");
        file.replace(file.find("/Size 5"), 7, c.Size);
        TPDFDocument document;
        TStringStream source(file);
        ASSERT_TRUE(document.ReadSource(source));
        ASSERT_TRUE(document.ReadXRef()) << c.Size;
        const TPDFIndObj* entry = document.FindIndObj(c.FirstNumber);
        ASSERT_NE(entry, nullptr) << c.Size;
        EXPECT_EQ(entry->Offset, static_cast<std::int32_t>(catalog)) << c.Size;
        EXPECT_EQ(document.FindIndObj(c.FirstNumber + 4), nullptr) << c.Size;  // one entry is the free head
    }
}

TEST(Document, HeaderVersions) {
    const struct {
        std::string Start;
        bool Accepted;
        const char* Version;
    } cases[] = {
        {"%PDF-1.7\n", true, "1.7"},
        {"%PDF-\n", true, ""},
        {"%PDF-1.4.1\n", false, ""},
        {"%!PS-Adobe-3.0 PDF-1.3\n", true, "1.3"},
        {std::string(1100, ' ') + "%PDF-1.4\n", false, ""},
    };
    for (const auto& c : cases) {
        TPDFDocument document;
        TStringStream source(c.Start);
        ASSERT_TRUE(document.ReadSource(source));
        EXPECT_EQ(document.ReadHeader(), c.Accepted) << c.Start;
        if (c.Accepted) {
            EXPECT_EQ(document.Version(), c.Version);
        }
    }
}

TEST(Document, OpensAfterJunkAndFailsWithoutPages) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    parts.Objects[3] = Page(2);
    const std::string file = BuildPdf(parts);
    TPDFDocument document;
    EXPECT_EQ(Read(document, std::string(2000, 'j') + file), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageCount(), 1);

    parts.Objects[1] = "<< /Type /Catalog >>";
    EXPECT_EQ(Read(document, BuildPdf(parts)), kOpenUnreadable);
    EXPECT_EQ(Read(document, std::string()), kOpenUnreadable);
    EXPECT_EQ(document.FileData(), "");  // a failed open leaves the document reset
}

// A source that never ends, as a device or a pipe can be.
class EndlessStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override {
        std::memset(buffer, '%', static_cast<std::size_t>(count));
        return count;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}
};

TEST(Document, InputBeyondTheSizeLimitIsUnreadable) {
    TPDFDocument document;
    document.SetMaxFileSize(1 << 20);
    EndlessStream endless;
    EXPECT_EQ(document.ReadDocument(endless, u""), kOpenUnreadable);
    EXPECT_EQ(document.FileData(), "");
}

// A source whose reads fail with what the test gives.
class FailingStream : public TStream {
public:
    explicit FailingStream(std::function<void()> raise) : raise_(std::move(raise)) {}
    std::int64_t Read(void*, std::int64_t) override {
        raise_();
        return 0;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}

private:
    std::function<void()> raise_;
};

// A failure of the input makes the file unreadable; a fault of the program is no answer about
// the file and reaches the caller (and ends a fuzz run) instead of passing as a damaged file.
TEST(Document, FailedReadsAreUnreadableButFaultsReachTheCaller) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool reachesCaller;
    };
    const Case cases[] = {
        {"failed read", [] { throw EReadError("Stream read error"); }, false},
        {"failed system call", [] { throw EOSError::FromErrno(5); }, false},
        {"broken precondition", [] { throw std::logic_error("table is full"); }, true},
        {"index out of range", [] { throw std::out_of_range("no such entry"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument document;
        FailingStream stream(c.raise);
        if (c.reachesCaller) {
            EXPECT_THROW(document.ReadDocument(stream, u""), std::logic_error);
        } else {
            EXPECT_EQ(document.ReadDocument(stream, u""), kOpenUnreadable);
            EXPECT_EQ(document.FileData(), "");
        }
    }
}

PdfParts TwoPagesWithContents() {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>";
    parts.Objects[4] = "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>";
    parts.Objects[5] = "<< /Length 5 >>\nstream\nBT ET\nendstream";
    parts.Objects[6] = "<< /Length 3 >>\nstream\nq Q\nendstream";
    return parts;
}

// A subsection of no entries is empty, not the table's end: the objects listed after it are
// the document's (qpdf --check finds no error in such a file; both peers draw it). Here the
// pages' contents come after it.
TEST(XRefReader, AnEmptySubsectionEndsNothing) {
    const std::string good = BuildPdf(TwoPagesWithContents());
    const std::size_t table = good.find("xref\n0 7\n");
    ASSERT_NE(table, std::string::npos);
    const std::size_t contentsEntries = table + 9 + 5 * 20;  // after the free head and objects 1 to 4
    for (const std::string empty : {"9 0\n", "0 0\n", "5 0\r\n"}) {
        std::string file = good;
        file.insert(contentsEntries, empty + "5 2\n");
        file.replace(table, 9, "xref\n0 5\n");
        TPDFDocument document;
        ASSERT_EQ(Read(document, file), kOpenOk) << empty;
        EXPECT_EQ(document.PageTree()->GetPageCount(), 2) << empty;
        for (const std::int32_t number : {1, 4, 5, 6}) EXPECT_NE(document.FindIndObj(number), nullptr) << empty << number;
    }
}

// A regular file is mapped, a pipe and a memory stream are read once; all give the same
// document, junk in front of the header included, from the stream's position on.
TEST(Document, OpensFromFilesPipesAndMemoryAlike) {
    const std::string file = std::string(300, 'j') + BuildPdf(TwoPagesWithContents());
    const TempFile onDisk("same.pdf", "skip" + file);
    {
        TPDFDocument document;
        THandleStream stream(::open(onDisk.Path().c_str(), O_RDONLY));
        stream.Seek(4, TSeekOrigin::soBeginning);
        ASSERT_EQ(document.ReadDocument(stream, u""), kOpenOk);
        EXPECT_EQ(document.PageTree()->GetPageCount(), 2);
        EXPECT_EQ(document.LookupObject(6)->ToText().find("q Q") != std::string::npos, true);
    }
    {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&] {
            std::size_t written = 0;
            while (written < file.size()) {
                const ssize_t count = ::write(ends[1], file.data() + written, file.size() - written);
                if (count <= 0) break;
                written += static_cast<std::size_t>(count);
            }
            ::close(ends[1]);
        });
        TPDFDocument document;
        THandleStream stream(ends[0]);
        const std::uint8_t result = document.ReadDocument(stream, u"");
        writer.join();
        ASSERT_EQ(result, kOpenOk);
        EXPECT_EQ(document.PageTree()->GetPageCount(), 2);
        EXPECT_EQ(document.FileData().size(), file.size() - 300);
    }
    TPDFDocument document;
    ASSERT_EQ(Read(document, file), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageCount(), 2);
}

// The file shrinks under the open document: objects loaded afterwards read what is left (here
// nothing, so null), and nothing faults.
// Three pages whose contents fill blue, the last beyond the first 100 KB of the file.
PdfParts ThreeBluePages() {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>");
    const int contents[] = {6, 8, 9};
    for (int page = 0; page < 3; ++page) {
        parts.Objects[3 + page] =
            "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents[page]) + " 0 R >>";
        parts.Objects[contents[page]] = "<< /Length 23 >>\nstream\n0 0 1 rg 0 0 10 10 re f\nendstream";
    }
    parts.Objects[7] = "(" + std::string(100000, 'p') + ")";
    return parts;
}

std::string StreamText(TPDFObject* object) {
    return object && object->Kind == kPDFKindStream ? static_cast<TPDFStream*>(object)->Data : "(no stream)";
}

// Another program saves over the open document, or cuts it: what is read later comes from the
// bytes that were opened, or the read fails; never from the new bytes at the old offsets.
TEST(Document, AFileChangedAfterOpeningGivesNoneOfItsNewBytes) {
    const std::string file = BuildPdf(ThreeBluePages());
    const std::size_t lastContent = file.rfind("0 0 1 rg");
    const struct {
        const char* Name;
        std::function<void(const std::string& path)> Change;
    } changes[] = {
        {"the last page turned red", [&](const std::string& path) { RewriteInPlace(path, lastContent, "1 0 0"); }},
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 10), 0); }},
    };
    std::vector<std::unique_ptr<TempFile>> files;
    for (const auto& change : changes) files.push_back(std::make_unique<TempFile>(std::string(change.Name) + ".pdf", file));
    for (const auto& onDisk : files) WaitUntilWrittenBefore(onDisk->Path());  // once for all
    for (const auto& change : changes) {
        SCOPED_TRACE(change.Name);
        const TempFile& onDisk = *files[static_cast<std::size_t>(&change - changes)];
        TPDFDocument document;
        {
            TScrivletWideFileStream stream(onDisk.Path(), fmOpenRead);
            ASSERT_EQ(document.ReadDocument(stream, u""), kOpenOk);
        }
        EXPECT_EQ(StreamText(document.LookupObject(6)), "0 0 1 rg 0 0 10 10 re f");
        change.Change(onDisk.Path());
        EXPECT_THROW(document.LookupObject(9), EPDFFileChanged);
        EXPECT_EQ(document.GetMetadata(), "");
    }
    // Times that cannot tell a change: the file is held as it was opened.
    const TempFile onDisk("dated-ahead.pdf", file);
    ASSERT_TRUE(DateAnHourAhead(onDisk.Path()));
    TPDFDocument document;
    {
        TScrivletWideFileStream stream(onDisk.Path(), fmOpenRead);
        ASSERT_EQ(document.ReadDocument(stream, u""), kOpenOk);
    }
    RewriteInPlace(onDisk.Path(), lastContent, "1 0 0");
    EXPECT_EQ(StreamText(document.LookupObject(9)), "0 0 1 rg 0 0 10 10 re f");
}

// A startxref a few bytes off its table, into the end of the last object before it or past the
// keyword: the table is read, and the object keeps its text up to where the table starts.
TEST(Document, AStartxrefNearItsTableLeavesTheLastObjectWhole) {
    const std::string file = BuildPdf(TwoPagesWithContents());
    const std::size_t table = file.rfind("xref\n0 ");
    const std::size_t named = file.rfind("startxref");
    for (const int off : {-16, -11, -3, 2}) {
        SCOPED_TRACE(off);
        const std::string moved =
            file.substr(0, named) + "startxref\n" + std::to_string(static_cast<std::int64_t>(table) + off) + "\n%%EOF\n";
        TPDFDocument document;
        ASSERT_EQ(Read(document, moved), kOpenOk);
        EXPECT_TRUE(document.Store().XRefChainComplete());
        EXPECT_EQ(StreamText(document.LookupObject(6)), "q Q");
    }
}

// The stream's data as the document loads them, from memory and from a file on disk.
std::vector<std::string> LoadedStreamData(const std::string& file, int number) {
    std::vector<std::string> loaded;
    const TempFile onDisk("stream.pdf", file);
    for (const bool fromDisk : {false, true}) {
        TPDFDocument document;
        std::uint8_t result = kOpenUnreadable;
        if (fromDisk) {
            TScrivletWideFileStream stream(onDisk.Path(), fmOpenRead);
            result = document.ReadDocument(stream, u"");
        } else {
            result = Read(document, file);
        }
        TPDFObject* object = result == kOpenOk ? document.LookupObject(number) : nullptr;
        loaded.push_back(object && object->Kind == kPDFKindStream ? static_cast<TPDFStream*>(object)->Data
                                                                  : "(no stream)");
    }
    return loaded;
}

// Lengths right, short, long, past the object or indirect; data short and data too long to be
// read with the first bytes of their object, which are then read apart from it.
TEST(LazyObjects, StreamDataToleratesWrongLengths) {
    const struct {
        std::int64_t Extra;  // the length beyond the long data's first part; -1: half of all
        bool Indirect;
        std::string Expected;
    } cases[] = {
        {10, false, "0123456789"},   {8, false, "0123456789\n"},  // short: up to endstream, line end included
        {-1, false, "0123456789\n"},                              // far too short: the same
        {400, false, "0123456789"},                               // beyond the object: up to endstream
        {11, false, "0123456789\n"},                              // ends on the line end before endstream
        {10, true, "0123456789"},                                 // an indirect length
    };
    std::string longData(150000, '\0');
    for (std::size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<char>("stream\r\n\x01\xff"[i % 10]);
    for (const std::string& first : {std::string(), longData})
        for (const auto& c : cases) {
            const std::int64_t length = c.Extra < 0 ? static_cast<std::int64_t>(first.size() + 10) / 2
                                                    : static_cast<std::int64_t>(first.size()) + c.Extra;
            PdfParts parts = PagesParts("<< /Type /Pages /Count 0 /Kids [] >>");
            parts.Objects[3] = "<< /Length " + (c.Indirect ? "4 0 R" : std::to_string(length)) + " >>\nstream\n" +
                               first + "0123456789\nendstream";
            parts.Objects[4] = std::to_string(length);
            parts.Objects[5] = "(after)";
            for (const std::string& data : LoadedStreamData(BuildPdf(parts), 3))
                EXPECT_TRUE(data == first + c.Expected) << first.size() << " " << c.Extra << ": " << data.size();
        }
}

// A stream whose dictionary alone is longer than what is first read of an object (whether the
// object is long through its dictionary or through its data), and a long object that is no
// stream, read whole all the same.
TEST(LazyObjects, LongObjectsReadWhole) {
    const std::string pad(100000, 'p');
    const std::string longData(100000, 'd');
    PdfParts parts = PagesParts("<< /Type /Pages /Count 0 /Kids [] >>");
    parts.Objects[3] = "<< /Pad (" + pad + ") /Length 3 >>\nstream\nabc\nendstream";
    parts.Objects[4] = "(" + pad + ")";
    parts.Objects[5] = "<< /Pad (" + pad + ") /Length 3 >>\nno stream here";
    parts.Objects[6] =
        "<< /Pad (" + std::string(10000, 'p') + ") /Length 100000 >>\nstream\n" + longData + "\nendstream";
    const std::string file = BuildPdf(parts);
    for (const std::string& data : LoadedStreamData(file, 3)) EXPECT_EQ(data, "abc");
    for (const std::string& data : LoadedStreamData(file, 6)) EXPECT_EQ(data, longData);
    for (const std::string& data : LoadedStreamData(file, 5)) EXPECT_EQ(data, "(no stream)");
    const TempFile onDisk("long.pdf", file);
    TPDFDocument document;
    TScrivletWideFileStream stream(onDisk.Path(), fmOpenRead);
    ASSERT_EQ(document.ReadDocument(stream, u""), kOpenOk);
    EXPECT_EQ(document.LookupObject(4)->ToText(), "(" + pad + ")");
    EXPECT_EQ(AsDictionary(document.LookupObject(5))->GetValue("Pad")->ToText(), "(" + pad + ")");
}

TEST(LazyObjects, WrongHeadersReadAsNullAndObjectsLoadOnce) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 0 /Kids [] >>");
    parts.Objects[3] = "[1 2 3]";
    TPDFDocument document;
    std::string file = BuildPdf(parts);
    const std::size_t header = file.find("3 0 obj");
    file.replace(header, 7, "9 0 obj");  // the entry for 3 finds object 9
    ASSERT_EQ(Read(document, file), kOpenOk);
    EXPECT_EQ(document.LookupObject(3)->Kind, kPDFKindNull);
    EXPECT_EQ(document.LookupObject(77), nullptr);
    EXPECT_EQ(document.LookupObject(1), document.LookupObject(1));
}

// The numbers of an object's header are compared as numbers: leading zeros still name the
// object the entry points to, as the other readers take them.
TEST(LazyObjects, HeaderNumbersCompareByValue) {
    const struct {
        const char* Header;
        bool Read;
    } cases[] = {
        {"3 0 obj", true},   {"03 0 obj", true},  {"3 00 obj", true},
        {"3 1 obj", false},  {"4 0 obj", false},  {"3.5 0 obj", false},
    };
    for (const auto& c : cases) {
        PdfParts parts = PagesParts("<< /Type /Pages /Count 0 /Kids [] >>");
        parts.Objects[3] = "[1 2 3]";
        std::string file = BuildPdf(parts);
        const std::size_t header = file.find("3 0 obj");
        file.replace(header, 7, c.Header);  // a byte longer or shorter: within what offsets may miss
        TPDFDocument document;
        ASSERT_EQ(Read(document, file), kOpenOk) << c.Header;
        ASSERT_NE(document.LookupObject(3), nullptr) << c.Header;
        EXPECT_EQ(document.LookupObject(3)->ToText(), c.Read ? "[ 1 2 3 ]" : "null") << c.Header;
    }
}

// The objects of `parts` with objects 3, "(three)", and 4, "[4 4]", in object stream 5.
std::string WithObjectStream(PdfParts parts) {
    const std::string header = "3 0 4 8 ";
    const std::string body = "(three) [4 4]";
    parts.Objects[5] = "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
                       std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body + "\nendstream";
    std::string file = BuildPdf(parts);
    // Point 3 and 4 into the object stream through a cross-reference stream in an update.
    const std::string entries = std::string("\x02\x00\x05\x00", 4) + std::string("\x02\x00\x05\x01", 4);
    const std::size_t at = file.size();
    const std::size_t previous = std::stoul(file.substr(file.rfind("startxref\n") + 10));
    file += "6 0 obj\n<< /Type /XRef /Size 7 /Index [3 2] /W [1 2 1] /Root 1 0 R /Prev " + std::to_string(previous) +
            " /Length 8 >>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return file;
}

TEST(LazyObjects, ObjectStreamMembersIncludingTheLast) {
    TPDFDocument document;
    ASSERT_EQ(Read(document, WithObjectStream(PagesParts("<< /Type /Pages /Count 0 /Kids [] >>"))), kOpenOk);
    TPDFObject* three = document.LookupObject(3);
    TPDFObject* four = document.LookupObject(4);
    ASSERT_TRUE(three && four);
    EXPECT_EQ(three->ToText(), "(three)");
    EXPECT_EQ(four->ToText(), "[ 4 4 ]");
    EXPECT_EQ(document.Store().ObjectStreamCount(), 1u);
}

// Objects 3 and 4 in an object stream, 7 to 9 in the file, and `count` annotations from 10 on.
std::string PassingUseFile(int count = 0) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 0 /Kids [] >>");
    parts.Objects[7] = "<< /Seven [7 7] >>";
    parts.Objects[8] = "<< /Eight << /Inner [8 (eight)] >> >>";
    parts.Objects[9] = "<< /Nine 9 >>";
    for (int i = 0; i < count; ++i)
        parts.Objects[10 + i] = "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /Contents (note " +
                                std::to_string(i) + ") >>";
    return WithObjectStream(parts);
}

TEST(LazyObjects, APassingUseLetsGoOfWhatItAloneRead) {
    TPDFDocument document;
    ASSERT_EQ(Read(document, PassingUseFile()), kOpenOk);
    TPDFStructure& structure = document.Structure();
    TPDFIndRef* reference = structure.NewIndRef(0, 0);
    auto resolve = [reference](const TPDFPassingUse& use, std::int32_t number) {
        reference->RefObjectNumber = number;
        return use.Resolve(*reference);
    };
    TPDFObject* readBefore = document.LookupObject(7);
    TPDFObject* askedMeanwhile = nullptr;
    {
        const TPDFPassingUse use(&structure);
        EXPECT_EQ(resolve(use, 7), readBefore);
        EXPECT_EQ(resolve(use, 3)->ToText(), "(three)");
        ASSERT_NE(resolve(use, 8), nullptr);
        askedMeanwhile = document.LookupObject(8);
        {
            // A use inside another lets go with the outer one.
            const TPDFPassingUse inner(&structure);
            resolve(inner, 4);
        }
        EXPECT_TRUE(document.FindIndObj(4)->Loaded);
        ASSERT_NE(resolve(use, 9), nullptr);
    }
    // What others read, before or while the use lasted, stays where they hold it.
    EXPECT_EQ(document.LookupObject(7), readBefore);
    EXPECT_EQ(document.LookupObject(8), askedMeanwhile);
    EXPECT_TRUE(document.FindIndObj(8)->Loaded);
    EXPECT_FALSE(document.FindIndObj(3)->Loaded);
    EXPECT_FALSE(document.FindIndObj(4)->Loaded);
    EXPECT_FALSE(document.FindIndObj(9)->Loaded);
    // Asked for again, the others are read again, from the object stream and from the file.
    EXPECT_EQ(document.LookupObject(3)->ToText(), "(three)");
    EXPECT_EQ(document.LookupObject(4)->ToText(), "[ 4 4 ]");
    EXPECT_EQ(AsDictionary(document.LookupObject(9))->GetInteger("Nine", 0), 9);
}

TEST(LazyObjects, PassingUsesOfManyObjectsKeepFewOfTheirObjects) {
    // Kept, 3,000 annotations of this size hold about 45,000 objects.
    constexpr int kCount = 3000;
    TPDFDocument document;
    ASSERT_EQ(Read(document, PassingUseFile(kCount)), kOpenOk);
    TPDFStructure& structure = document.Structure();
    TPDFIndRef* reference = structure.NewIndRef(0, 0);
    const int before = structure.PoolCount();
    for (int i = 0; i < kCount; ++i) {
        const TPDFPassingUse use(&structure);
        reference->RefObjectNumber = 10 + i;
        const TPDFDictionary* annotation = AsDictionary(use.Resolve(*reference));
        ASSERT_NE(annotation, nullptr);
        ASSERT_EQ(annotation->GetValue("Contents")->ToText(), "(note " + std::to_string(i) + ")");
    }
    // Those let go wait in the pool to be freed together, a batch at a time.
    EXPECT_LT(structure.PoolCount() - before, static_cast<int>(TPDFObjectStore::kUnloadedBatch));
    EXPECT_EQ(AsDictionary(document.LookupObject(10))->GetValue("Contents")->ToText(), "(note 0)");
}

PdfParts NestedTree() {
    // 2 -> [6 (Pages: a kid without /Type, 3, 4), 5]
    PdfParts parts = PagesParts("<< /Type /Pages /Count 3 /Kids [6 0 R 5 0 R] >>");
    parts.Objects[3] = Page(6);
    parts.Objects[4] = Page(6);
    parts.Objects[5] = Page(2);
    parts.Objects[6] = "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [9 0 R 3 0 R 4 0 R] >>";
    parts.Objects[9] = "<< /Parent 6 0 R >>";
    return parts;
}

TEST(PageTree, FindsPagesInFlatAndNestedTrees) {
    TPDFDocument document;
    ASSERT_EQ(Read(document, BuildPdf(NestedTree())), kOpenOk);
    TPDFPageTree& tree = *document.PageTree();
    EXPECT_EQ(tree.GetPageCount(), 3);
    EXPECT_EQ(tree.GetPageDict(3), document.LookupObject(5));
    EXPECT_EQ(tree.CurrentParent, document.LookupObject(2));
    EXPECT_EQ(tree.GetPageDict(2), document.LookupObject(4));
    EXPECT_EQ(tree.CurrentParent, document.LookupObject(6));
    EXPECT_EQ(tree.GetPageDict(4), nullptr);

    PdfParts flat = PagesParts("<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>");
    for (int i = 3; i <= 5; ++i) flat.Objects[i] = Page(2);
    ASSERT_EQ(Read(document, BuildPdf(flat)), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageDict(2), document.LookupObject(4));
    EXPECT_EQ(document.PageTree()->CurrentRefNum, 4);
    EXPECT_EQ(document.PageTree()->GetPageRefIndex(document.PageTree()->GetPageRef(3)), 3);
}

// A long document's tree of nodes of ten pages: a page near the start is found without reading
// the pages after it, wherever in the tree they are asked for first, and a tree damaged after
// the page asked still numbers its pages as other readers do.
TEST(PageTree, APageNearTheStartReadsOnlyThePartOfTheTreeBeforeIt) {
    const auto tree = [](int nodes, const std::string& lastPage) {
        std::string kids;
        PdfParts parts;
        for (int node = 0; node < nodes; ++node) {
            const int number = 10 + node * 11;
            kids += std::to_string(number) + " 0 R ";
            std::string pages;
            for (int page = 1; page <= 10; ++page) {
                pages += std::to_string(number + page) + " 0 R ";
                parts.Objects[number + page] = Page(number);
            }
            parts.Objects[number] = "<< /Type /Pages /Parent 2 0 R /Count 10 /Kids [" + pages + "] >>";
        }
        parts.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        parts.Objects[2] = "<< /Type /Pages /Count " + std::to_string(nodes * 10) + " /Kids [" + kids + "] >>";
        parts.Objects[10 + (nodes - 1) * 11 + 10] = lastPage;
        return parts;
    };
    const int lastPage = 10 + 9 * 11 + 10;
    TPDFDocument document;
    ASSERT_EQ(Read(document, BuildPdf(tree(10, Page(10 + 9 * 11)))), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageDict(2), document.LookupObject(12));
    EXPECT_EQ(document.PageTree()->GetPageCount(), 100);
    EXPECT_EQ(document.FindIndObj(lastPage)->Obj, nullptr);
    EXPECT_EQ(document.PageTree()->GetPageDict(100), document.LookupObject(lastPage));
    EXPECT_EQ(document.PageTree()->GetPageDict(13), document.LookupObject(24));

    // The last page typed as a node: only a walk of the whole tree finds it as the 100th; the
    // pages before it keep their numbers whichever is asked first.
    for (const int first : {2, 100}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(Read(document, BuildPdf(tree(10, "<< /Type /Pages /N 100 >>"))), kOpenOk);
        TPDFPageTree& pages = *document.PageTree();
        const TPDFDictionary* found = pages.GetPageDict(first);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, document.LookupObject(first == 2 ? 12 : lastPage));
        EXPECT_EQ(pages.GetPageDict(2), document.LookupObject(12));
        EXPECT_EQ(pages.GetPageDict(99), document.LookupObject(lastPage - 1));
        EXPECT_EQ(pages.GetPageDict(100), document.LookupObject(lastPage));
    }
}

TEST(PageTree, FalseCountsAndLoopsEndQuickly) {
    // A /Count far above the objects is counted again, and allocates nothing for the pages
    // it claims.
    PdfParts huge = PagesParts("<< /Type /Pages /Count 2147483647 /Kids [3 0 R] >>");
    huge.Objects[3] = Page(2);
    TPDFDocument document;
    ASSERT_EQ(Read(document, BuildPdf(huge)), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageCount(), 1);
    EXPECT_EQ(document.PageTree()->GetPageDict(2147483647), nullptr);
    EXPECT_LE(document.PageTree()->PageCache.size(), 1u);

    // /Kids that lead back to the root, and a node that holds itself.
    PdfParts loop = PagesParts("<< /Type /Pages /Count 5 /Kids [3 0 R 2 0 R] >>");
    loop.Objects[3] = "<< /Type /Pages /Count 5 /Kids [3 0 R 2 0 R] >>";
    ASSERT_EQ(Read(document, BuildPdf(loop)), kOpenOk);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(document.PageTree()->GetPageDict(n), nullptr);

    PdfParts negative = PagesParts("<< /Type /Pages /Count -4 /Kids [] >>");
    ASSERT_EQ(Read(document, BuildPdf(negative)), kOpenOk);
    EXPECT_EQ(document.PageTree()->GetPageCount(), 0);
}

TEST(PageTree, SelectingPagesPreparesTheirContentStreams) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R >>";                  // no /Contents
    parts.Objects[4] = "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>";  // one stream
    parts.Objects[5] = "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>";  // a big marked stream
    parts.Objects[6] = "<< /Length 5 >>\nstream\nBT ET\nendstream";
    parts.Objects[7] = "<< /LC /dWRM /Length 600000 >>\nstream\n" + std::string(600000, ' ') + "\nendstream";
    TPDFDocument document;
    ASSERT_EQ(Read(document, BuildPdf(parts)), kOpenOk);
    TPDFPageTree& tree = *document.PageTree();

    auto contents = [&](int page) { return tree.GetPageDict(page)->GetValue("Contents"); };
    ASSERT_EQ(contents(1)->Kind, kPDFKindArray);
    EXPECT_EQ(static_cast<TPDFArray*>(contents(1))->GetCount(), 1);  // one marked stream, though selected twice
    EXPECT_EQ(tree.ContentCount, 1);

    tree.SelectPage(2);
    ASSERT_EQ(contents(2)->Kind, kPDFKindArray);
    EXPECT_EQ(static_cast<TPDFArray*>(contents(2))->GetCount(), 2);  // the stream, then a marked one
    EXPECT_EQ(tree.Painter->GetText(), "\n");

    // Text written for page 2 and never flushed stays out of its streams once page 3 is selected.
    tree.Painter->AppendText("1 0 0 RG", '\n');
    TPDFArray* second = static_cast<TPDFArray*>(contents(2));
    auto streamOf = [second](int index) {
        return AsStream(static_cast<TPDFIndRef*>(second->GetItem(index))->Resolve());
    };
    tree.SelectPage(3);
    EXPECT_EQ(streamOf(0)->Data, "BT ET");
    EXPECT_EQ(streamOf(1)->Data, "");
    EXPECT_EQ(static_cast<TPDFArray*>(contents(3))->GetCount(), 2);
    EXPECT_EQ(tree.CurrentPage, 3);
    tree.SelectPage(40);  // no such page: the current one stays
    EXPECT_EQ(tree.CurrentPage, 3);
}

TEST(PageTree, ResourcesAndFontsOfThePage) {
    PdfParts parts = PagesParts("<< /Type /Pages /Count 1 /Kids [3 0 R] /Resources << /ProcSet [/PDF] >> >>");
    parts.Objects[3] = Page(2);
    TPDFDocument document;
    ASSERT_EQ(Read(document, BuildPdf(parts)), kOpenOk);
    TPDFDictionary* resources = document.PageTree()->GetResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(resources->GetValue("ProcSet"), nullptr);  // inherited from the parent

    TPDFFont* font = document.AddStandardFont(4);
    ASSERT_NE(font, nullptr);
    document.PageTree()->SetPageFont(*font);
    auto* fonts = static_cast<TPDFDictionary*>(resources->GetValue("Font", true));
    ASSERT_NE(fonts, nullptr);
    const TPDFObject* entry = fonts->GetValue(font->ResourceName);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(static_cast<const TPDFIndRef*>(entry)->RefObjectNumber, font->Dictionary->ObjectNumber);
}

TEST(Painter, FontOperatorAndText) {
    TPDFPainter painter(nullptr);
    TPDFStructure structure;
    TPDFFont font(&structure, "F1");
    painter.SetFont(&font, 12);
    EXPECT_EQ(painter.FontOperator, "/F1 12 Tf");
    EXPECT_DOUBLE_EQ(painter.Leading, 0.75);
    painter.SetFont(&font, 0);
    EXPECT_DOUBLE_EQ(painter.FontSize, 1);

    painter.LoadText("q Q");
    EXPECT_EQ(painter.GetText(), "q Q \n");
    painter.AppendText("BT", '\n');
    EXPECT_EQ(painter.GetText(), "q Q BT\n");
}

TEST(Document, NewEmptyDocumentAndStandardFonts) {
    TPDFDocument document;
    ASSERT_TRUE(document.NewEmptyDocument());
    EXPECT_EQ(document.PageTree()->GetPageCount(), 1);
    TPDFDictionary* page = document.PageTree()->GetPageDict(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetValue("MediaBox")->ToText(), "[ 0 0 612 792 ]");
    EXPECT_EQ(document.Trailer()->GetInteger("Size", 0), 6);  // four objects and the marked stream

    TPDFFont* helvetica = document.AddStandardFont(4);
    ASSERT_NE(helvetica, nullptr);
    EXPECT_EQ(helvetica->ResourceName.substr(0, 9), "ScrivletF");
    EXPECT_EQ(helvetica->FirstChar, 24);
    EXPECT_EQ(helvetica->Widths['A' - 24], 667);
    EXPECT_EQ(helvetica->Widths[160 - 24], 278);
    EXPECT_EQ(helvetica->Dictionary->GetCount(), 4);
    TPDFFont* dingbats = document.AddStandardFont(13);
    EXPECT_EQ(dingbats->Widths[0], 278);
    EXPECT_EQ(document.AddStandardFont(14), nullptr);
    EXPECT_EQ(document.FontCount(), 2);
}

// Widths follow the encoding's codes: codes no Latin glyph occupies stay 0, and the no-break
// spaces of WinAnsi (160) and Mac Roman (202) are measured as spaces.
TEST(StandardFonts, WidthsFollowTheEncodingsCodes) {
    struct Case {
        int EncodingType, Number, Code, Width;
    };
    for (const Case& c : {Case{2, 9, 'A', 722}, Case{2, 9, 'a', 444}, Case{2, 9, 160, 250}, Case{2, 9, 129, 0},
                          Case{2, 5, 128, 556},  // the euro sign
                          Case{1, 5, 202, 278}, Case{1, 5, 160, 556} /* the dagger in Mac Roman */,
                          Case{0, 5, 160, 0}, Case{2, 1, 'W', 600}, Case{2, 13, 65, 722}, Case{2, 15, 'A', 0}}) {
        SCOPED_TRACE(std::to_string(c.EncodingType) + "/" + std::to_string(c.Number) + "/" + std::to_string(c.Code));
        const TWidthsArray widths = StandardWidths(c.EncodingType, c.Number);
        ASSERT_EQ(widths.size(), 232u);
        EXPECT_EQ(widths[static_cast<std::size_t>(c.Code - 24)], c.Width);
    }
}

// Symbol writes no encoding and maps characters to its own codes; the Latin fonts map by
// WinAnsi, with Differences taking over the codes they name.
TEST(StandardFonts, UnicodeMapsGiveTheFontsCodes) {
    TPDFStructure structure;
    TPDFFont symbol(&structure, "S");
    symbol.MakeStandardFont("Symbol", 13);
    EXPECT_EQ(symbol.Dictionary->GetCount(), 3);
    EXPECT_EQ(symbol.FirstChar, 32);
    EXPECT_EQ(symbol.LastChar, 254);
    EXPECT_EQ(symbol.UnicodeMap->LookupWord(2, 0x03B1), 97);  // alpha
    EXPECT_EQ(symbol.Widths[65 - 32], 722);

    TPDFFont helvetica(&structure, "H");
    helvetica.MakeStandardFont("Helvetica", 5);
    EXPECT_EQ(helvetica.UnicodeMap->LookupWord(2, 0x20AC), 128);  // the euro sign
    EXPECT_EQ(helvetica.UnicodeMap->LookupWord(2, 'A'), 'A');
    TPDFArray* differences = structure.NewArray();
    differences->Add(structure.NewNumeric(65));
    differences->Add(structure.GetCommonName("Euro"));
    differences->Add(structure.GetCommonName("alpha"));
    helvetica.SetEncoding("MacRomanEncoding", differences);
    EXPECT_EQ(helvetica.UnicodeMap->LookupWord(2, 0x20AC), 65);
    EXPECT_EQ(helvetica.UnicodeMap->LookupWord(2, 0x03B1), 66);
    EXPECT_EQ(helvetica.UnicodeMap->LookupWord(2, 0x2020), 160);  // the dagger, by Mac Roman
}

}  // namespace
}  // namespace parch
