// Document information mirrored into the XMP packet.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletXMP.h"

namespace parch {
namespace {

// Counts overlapping matches, because each search restarts one character past the last hit: "aa"
// occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Covers each shape of PDF date. Apostrophes in the offset become a colon, and the closing
// apostrophe is optional. "Z00'00'" collapses to "Z". Missing trailing fields are dropped, not
// zero-filled. A value without the "D:" prefix passes through unchanged.
TEST(XMPPacket, PDFDatesBecomeXMPDates) {
    const struct {
        const char* Pdf;
        const char* Xmp;
    } cases[] = {
        {"D:20240102030405+05'30'", "2024-01-02T03:04:05+05:30"},
        {"D:20240102030405-08'00", "2024-01-02T03:04:05-08:00"},
        {"D:20240102030405Z", "2024-01-02T03:04:05Z"},
        {"D:20240102030405Z00'00'", "2024-01-02T03:04:05Z"},
        {"D:20240102030405", "2024-01-02T03:04:05"},
        {"D:202401021304", "2024-01-02T13:04"},
        {"D:2024", "2024"},
        {"2024-01-02", "2024-01-02"},
    };
    for (const auto& c : cases) EXPECT_EQ(PDFDateToXMPDate(c.Pdf), c.Xmp) << c.Pdf;
}

// Setting entries together on a document without a packet writes the packet directly; it must
// be the packet that setting them one by one through the XML tree gives, in the same objects.
TEST(XMPPacket, EntriesSetTogetherGiveThePacketOfEntriesSetOneByOne) {
    using Entries = std::vector<std::pair<std::string_view, std::u16string>>;
    // The first three rows are paths the direct writer handles. The rest push it onto the tree:
    // non-ASCII text, XML special characters, an empty value, a key without a mirror, and a
    // repeated key.
    const Entries cases[] = {
        {{"Producer", u"Scrivlet Library 8.13 (https://www.tolvane.com/scrivlet)"},
         {"Creator", u"Scrivlet Library 8.13 (https://www.tolvane.com/scrivlet)"},
         {"CreationDate", u"D:20240102030405+01'00'"},
         {"ModDate", u"D:20240102030405+01'00'"}},
        {{"Title", u"A title"}, {"Author", u"Ann"}, {"Subject", u"Things"}, {"Keywords", u"a, b"}},
        {{"ModDate", u"D:2024"}, {"Author", u"Bob"}, {"CreationDate", u"D:20240102030405Z"}},
        // Values the direct writer leaves to the tree, and keys without a mirror.
        {{"Title", u"K\u00f6ln"}, {"Producer", u"x"}},
        {{"Title", u"a < b & c"}},
        {{"Author", u""}, {"Producer", u"p"}},
        {{"Trapped", u"True"}, {"Producer", u"p"}},
        {{"Author", u"Ann"}, {"Author", u"Bob"}},
    };
    // Both documents start empty and get the same entries in the same order, so a repeated key
    // ends with its last value in each.
    for (const Entries& entries : cases) {
        TPDFDocument together;
        together.NewEmptyDocument();
        together.SetInformation(entries);
        TPDFDocument oneByOne;
        oneByOne.NewEmptyDocument();
        for (const auto& [key, value] : entries) oneByOne.SetInformation(key, value);

        // Besides the packet text, the /Info and catalog dictionaries must print alike.
        const std::string packet = together.GetMetadata();
        EXPECT_FALSE(packet.empty());
        EXPECT_EQ(packet, oneByOne.GetMetadata()) << entries.front().first;
        EXPECT_EQ(together.GetInfo()->ToText(), oneByOne.GetInfo()->ToText());
        EXPECT_EQ(together.GetRoot()->ToText(), oneByOne.GetRoot()->ToText());
        // Equal object counts show that neither path leaves a stray object behind.
        EXPECT_EQ(together.Store().Count(), oneByOne.Store().Count());
    }
}

TEST(XMPPacket, NewDocumentInformationIsMirrored) {
    TPDFDocument document;
    document.NewEmptyDocument();
    document.SetInformation("Producer", u"Scrivlet");
    document.SetInformation("CreationDate", u"D:20240102030405Z");
    document.SetInformation("Title", u"K\u00f6ln");

    TPDFDictionary* info = document.GetInfo();
    EXPECT_EQ(static_cast<TPDFString*>(info->GetValue("Producer"))->Bytes, "Scrivlet");
    // The catalog must hold /Metadata as a stream typed Metadata. With no /Filter, the packet
    // bytes are stored unencoded.
    auto* metadata = static_cast<TPDFStream*>(document.GetRoot()->GetValue("Metadata", true));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->StreamDict->GetTypeName(), "Metadata");
    EXPECT_EQ(metadata->StreamDict->GetValue("Filter"), nullptr);

    const std::string packet = document.GetMetadata();
    // Passing 0 as the start position of rfind only matches at offset 0, so this checks that the
    // packet begins with the header.
    EXPECT_EQ(packet.rfind("<?xpacket begin=", 0), 0u);
    EXPECT_NE(packet.find("<dc:format>application/pdf</dc:format>"), std::string::npos);
    EXPECT_NE(packet.find("<pdf:Producer>Scrivlet</pdf:Producer>"), std::string::npos);
    EXPECT_NE(packet.find("<xmp:CreateDate>2024-01-02T03:04:05Z</xmp:CreateDate>"), std::string::npos);
    // The title becomes the x-default item of an alternative array, written in UTF-8: ö is the
    // bytes C3 B6.
    EXPECT_NE(packet.find("<rdf:li xml:lang=\"x-default\">K\xc3\xb6ln</rdf:li>"), std::string::npos);
    const std::size_t end = packet.rfind("<?xpacket end=");
    ASSERT_NE(end, std::string::npos);
    // The 1024 bytes before the trailer must be 1023 spaces and a newline, which is room for later
    // in-place growth.
    EXPECT_EQ(packet.substr(end - 1024, 1024), std::string(1023, ' ') + "\n");
}

// Writing the same author twice, then a different one, must leave exactly one dc:creator element
// each time, with no trace of the replaced name.
TEST(XMPPacket, SettersReplaceTheirPropertyOnce) {
    TPDFDocument document;
    document.NewEmptyDocument();
    document.SetInformation("Author", u"Ann");
    document.SetInformation("Author", u"Ann");
    EXPECT_EQ(Occurrences(document.GetMetadata(), "<dc:creator>"), 1);
    document.SetInformation("Author", u"Bob");
    const std::string packet = document.GetMetadata();
    EXPECT_EQ(Occurrences(packet, "<dc:creator>"), 1);
    EXPECT_NE(packet.find("<rdf:li>Bob</rdf:li>"), std::string::npos);
    EXPECT_EQ(packet.find("Ann"), std::string::npos);

    // A key outside the table changes only /Info.
    document.SetInformation("Trapped", u"True");
    // Trapped has no XMP mirror, so the packet must stay byte for byte as it was.
    EXPECT_EQ(document.GetMetadata(), packet);
}

// Both Descriptions declare the dc namespace. The title must be written after the one marked
// "last", not into the first.
TEST(XMPPacket, LastDescriptionOfTheNamespaceTakesTheProperty) {
    TScrivletXMP xmp;
    xmp.Load(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"first\"/>"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"last\"/>"
        "</rdf:RDF></x:xmpmeta>");
    xmp.SetTitle("T");
    const std::string packet = xmp.Save();
    const std::size_t last = packet.find("rdf:about=\"last\"");
    const std::size_t title = packet.find("<dc:title>");
    ASSERT_NE(last, std::string::npos);
    ASSERT_NE(title, std::string::npos);
    EXPECT_GT(title, last);
}

// Text that is not UTF-8 (a stray byte, an overlong form, a surrogate) is not taken into the
// packet, which keeps what it held; well-formed text of every length is.
TEST(XMPPacket, TextThatIsNotUtf8IsNotTaken) {
    // Four ill-formed inputs: a stray FF FE, the overlong form C0 AF, the encoded surrogate ED A0
    // 80, and a three-byte sequence cut after two bytes.
    for (const std::string& bad : {std::string("\xFF\xFE bad"), std::string("a\xC0\xAF"), std::string("\xED\xA0\x80"),
                                   std::string("cut \xE2\x82")}) {
        TScrivletXMP xmp;
        xmp.SetTitle("kept");
        // The rejected value must leave the earlier title in place rather than clearing it.
        xmp.SetTitle(bad);
        const std::string packet = xmp.Save();
        EXPECT_NE(packet.find(">kept<"), std::string::npos) << packet;
        EXPECT_EQ(packet.find(bad), std::string::npos) << packet;
    }
    TScrivletXMP xmp;
    // Two-, three- and four-byte characters must all be kept verbatim.
    xmp.SetTitle("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_NE(xmp.Save().find("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), std::string::npos);
}

TEST(XMPPacket, APacketThatIsNotXMLIsLeftAlone) {
    TPDFDocument document;
    document.NewEmptyDocument();
    // The packet is stored as raw text. Mirroring must give up on it quietly while /Info still
    // takes the entry.
    document.SetMetadata("this is <not xml");
    EXPECT_NO_THROW(document.SetInformation("Title", u"Kept"));
    EXPECT_EQ(static_cast<TPDFString*>(document.GetInfo()->GetValue("Title"))->Bytes, "Kept");
    EXPECT_EQ(document.GetMetadata(), "this is <not xml");
}

// A packet that cannot be read leaves the information entry without its mirror; a fault of the
// program met while reading it is no damage of the packet and reaches the caller.
TEST(XMPPacket, AnUnreadablePacketLeavesTheEntryButAFaultGoesOn) {
    // Object number the hook treats as the packet. Reading /Metadata through the reference below
    // triggers the case's exception.
    constexpr std::int32_t kPacketNumber = 99;
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool reachesCaller;
    };
    const Case cases[] = {
        {"damaged data", [] { throw EPDFDamagedData("damaged"); }, false},
        {"broken precondition", [] { throw std::logic_error("table is full"); }, true},
        {"index out of range", [] { throw std::out_of_range("no such entry"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument document;
        document.NewEmptyDocument();
        TPDFStructure& structure = document.Structure();
        // The previous hook is captured by value, so every other object number still resolves
        // through it and the wrapper never calls itself.
        structure.OnIndirectLookup = [&c, lookup = structure.OnIndirectLookup](
                                         TPDFIndRef* reference, std::int32_t number, std::int32_t generation) {
            if (number == kPacketNumber) c.raise();
            return lookup(reference, number, generation);
        };
        document.GetRoot()->SetValue("Metadata", structure.NewIndRef(kPacketNumber, 0));
        if (c.reachesCaller) {
            // std::out_of_range derives from std::logic_error, so this one expectation covers both
            // fault cases.
            EXPECT_THROW(document.SetInformation("Title", u"Kept"), std::logic_error);
            continue;
        }
        // Only the damaged-data exception counts as a bad packet. It is absorbed, and the Title
        // entry still reaches /Info.
        EXPECT_NO_THROW(document.SetInformation("Title", u"Kept"));
        EXPECT_EQ(static_cast<TPDFString*>(document.GetInfo()->GetValue("Title"))->Bytes, "Kept");
    }
}

}  // namespace
}  // namespace parch
