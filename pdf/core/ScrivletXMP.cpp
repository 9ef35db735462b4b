/*
 * Keeps a document's XMP metadata as eight text fields mirrored into a libxml2 tree, with the
 * library's functions resolved at run time through a shared-library loader. Load parses a packet
 * and reads back the creator. The setters check and store a field, then SetProperty replaces that
 * property's element in the rdf:Description for its namespace, and Save dumps the tree, drops the
 * XML declaration and pads the packet. Reset, called by Load and NewPacket, clears the fields and
 * decides Unavailable, after which Load, NewPacket, Save and every setter return at once.
 * FreshPacketText writes the same layout as plain strings without the library, and
 * PDFDateToXMPDate turns PDF dates into XMP form.
 */
#include "pdf/core/ScrivletXMP.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/os/SharedLibrary.h"

namespace parch {

namespace {

constexpr const char* kMetaNamespace = "adobe:ns:meta/";
constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kPdfNamespace = "http://ns.adobe.com/pdf/1.3/";
// Padding written before the closing xpacket instruction: 1023 spaces and a newline, so 1024 bytes
// in all.
constexpr std::size_t kPaddingSize = 1024;
// Larger packets are not metadata we could sensibly rewrite.
constexpr std::size_t kMaxPacketSize = std::size_t{16} << 20;

// libxml2, loaded when a packet is first read or written: documents are mostly opened without
// touching their metadata. Every member is nullptr when the library cannot be loaded.
struct XmlFunctions {
    // Each pointer has the type of the libxml2 declaration of the same name, so calls through it
    // are checked against the library headers.
    decltype(&xmlAddChild) AddChild = nullptr;
    decltype(&xmlAddNextSibling) AddNextSibling = nullptr;
    decltype(&xmlDocDumpFormatMemoryEnc) DocDumpFormatMemoryEnc = nullptr;
    decltype(&xmlDocGetRootElement) DocGetRootElement = nullptr;
    decltype(&xmlDocSetRootElement) DocSetRootElement = nullptr;
    decltype(&xmlFreeDoc) FreeDoc = nullptr;
    decltype(&xmlFreeNode) FreeNode = nullptr;
    decltype(&xmlNewChild) NewChild = nullptr;
    decltype(&xmlNewDoc) NewDoc = nullptr;
    decltype(&xmlNewDocNode) NewDocNode = nullptr;
    decltype(&xmlNewDocPI) NewDocPI = nullptr;
    decltype(&xmlNewNs) NewNs = nullptr;
    decltype(&xmlNewTextChild) NewTextChild = nullptr;
    decltype(&xmlNodeAddContent) NodeAddContent = nullptr;
    decltype(&xmlNodeSetLang) NodeSetLang = nullptr;
    decltype(&xmlReadMemory) ReadMemory = nullptr;
    decltype(&xmlSearchNsByHref) SearchNsByHref = nullptr;
    decltype(&xmlSetNs) SetNs = nullptr;
    decltype(&xmlUnlinkNode) UnlinkNode = nullptr;
    xmlFreeFunc* FreeFunction = nullptr;  // the library's deallocator, a variable

    // True only when every symbol resolved; Reset tests this before creating any document.
    bool Complete() const {
        return AddChild && AddNextSibling && DocDumpFormatMemoryEnc && DocGetRootElement && DocSetRootElement &&
               FreeDoc && FreeNode && NewChild && NewDoc && NewDocNode && NewDocPI && NewNs && NewTextChild &&
               NodeAddContent && NodeSetLang && ReadMemory && SearchNsByHref && SetNs && UnlinkNode && FreeFunction;
    }
};

XmlFunctions LoadXml() {
    XmlFunctions f;
    // A missing library leaves every member null, so Complete() is false and Reset marks the
    // object Unavailable.
    void* library = OpenSharedLibrary("libxml2.so.2");
    if (!library) return f;
// Looks each function up by its own name and casts the result to that declaration's pointer type.
#define PARCH_LIBXML(symbol, member) f.member = SharedLibraryFunction<decltype(symbol)>(library, #symbol)
    PARCH_LIBXML(xmlAddChild, AddChild);
    PARCH_LIBXML(xmlAddNextSibling, AddNextSibling);
    PARCH_LIBXML(xmlDocDumpFormatMemoryEnc, DocDumpFormatMemoryEnc);
    PARCH_LIBXML(xmlDocGetRootElement, DocGetRootElement);
    PARCH_LIBXML(xmlDocSetRootElement, DocSetRootElement);
    PARCH_LIBXML(xmlFreeDoc, FreeDoc);
    PARCH_LIBXML(xmlFreeNode, FreeNode);
    PARCH_LIBXML(xmlNewChild, NewChild);
    PARCH_LIBXML(xmlNewDoc, NewDoc);
    PARCH_LIBXML(xmlNewDocNode, NewDocNode);
    PARCH_LIBXML(xmlNewDocPI, NewDocPI);
    PARCH_LIBXML(xmlNewNs, NewNs);
    PARCH_LIBXML(xmlNewTextChild, NewTextChild);
    PARCH_LIBXML(xmlNodeAddContent, NodeAddContent);
    PARCH_LIBXML(xmlNodeSetLang, NodeSetLang);
    PARCH_LIBXML(xmlReadMemory, ReadMemory);
    PARCH_LIBXML(xmlSearchNsByHref, SearchNsByHref);
    PARCH_LIBXML(xmlSetNs, SetNs);
    PARCH_LIBXML(xmlUnlinkNode, UnlinkNode);
#undef PARCH_LIBXML
    // xmlFree is a variable holding the deallocator, so its address is looked up as a data symbol
    // and dereferenced when called.
    f.FreeFunction = static_cast<xmlFreeFunc*>(SharedLibrarySymbol(library, "xmlFree"));
    // A partly resolved set is dropped whole, so a set that reports Complete never holds a null
    // member.
    return f.Complete() ? f : XmlFunctions{};
}

const XmlFunctions& Xml() {
    // Resolved once on first use; a static local is initialized a single time even with concurrent
    // callers.
    static const XmlFunctions functions = LoadXml();
    return functions;
}

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// Any prefix other than dc and xmp maps to the pdf namespace.
std::string NamespaceOf(std::string_view prefix) {
    if (prefix == "dc") return kDcNamespace;
    if (prefix == "xmp") return kXmpNamespace;
    return kPdfNamespace;
}

// Matches by namespace URI and local name, not by prefix, so a packet binding the namespace to
// another prefix still matches. A null node or an element without a namespace gives false.
bool IsElement(const xmlNode* node, const char* namespaceName, const char* localName) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), namespaceName) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// A null parent gives null, which lets lookups chain, as Load does along creator, Bag and li.
xmlNode* FirstChild(xmlNode* parent, const char* namespaceName, const char* localName) {
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
        if (IsElement(child, namespaceName, localName)) return child;
    return nullptr;
}

// Only prefixed declarations on the element itself count; a default namespace or one bound on an
// ancestor does not.
bool DeclaresNamespace(const xmlNode* element, const std::string& namespaceName) {
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next)
        if (ns->prefix && ns->href && namespaceName == reinterpret_cast<const char*>(ns->href)) return true;
    return false;
}

// Takes exactly count ASCII digits from position onward, or returns an empty string. Digits read
// before a shortfall stay consumed: with count 2 and a single digit left, position still moves
// past it.
std::string Digits(std::string_view text, std::size_t& position, std::size_t count) {
    std::string digits;
    while (digits.size() < count && position < text.size() && text[position] >= '0' && text[position] <= '9')
        digits += text[position++];
    return digits.size() == count ? digits : std::string();
}

}  // namespace

// Turns D:YYYYMMDDHHmmSS+HH'mm' into YYYY-MM-DDTHH:mm:SS+HH:mm, stopping at the first missing
// part, so D:YYYYMM gives YYYY-MM. Text without the D: prefix or a four-digit year comes back
// unchanged.
std::string PDFDateToXMPDate(std::string_view date) {
    if (date.substr(0, 2) != "D:") return std::string(date);
    std::size_t p = 2;
    const std::string year = Digits(date, p, 4);
    if (year.empty()) return std::string(date);
    std::string result = year;
    const std::string month = Digits(date, p, 2);
    if (month.empty()) return result;
    result += "-" + month;
    const std::string day = Digits(date, p, 2);
    if (day.empty()) return result;
    result += "-" + day;
    const std::string hour = Digits(date, p, 2);
    // Minutes are read only after an hour, and an hour without minutes leaves the result at the
    // day.
    const std::string minute = hour.empty() ? std::string() : Digits(date, p, 2);
    if (minute.empty()) return result;
    result += "T" + hour + ":" + minute;
    const std::string second = Digits(date, p, 2);
    if (!second.empty()) result += ":" + second;
    if (p >= date.size()) return result;  // no zone: local time
    const char sign = date[p++];
    if (sign == 'Z') return result + "Z";
    // Any other character after the time drops the zone and keeps the time.
    if (sign != '+' && sign != '-') return result;
    const std::string zoneHours = Digits(date, p, 2);
    if (zoneHours.empty()) return result;
    // The apostrophe between zone hours and minutes is optional; missing minutes become 00, so +05
    // gives +05:00.
    if (p < date.size() && date[p] == '\'') ++p;
    std::string zoneMinutes = Digits(date, p, 2);
    if (zoneMinutes.empty()) zoneMinutes = "00";
    return result + sign + zoneHours + ":" + zoneMinutes;
}

namespace {

// The order in which a new packet writes its properties (TScrivletXMP::WriteEveryProperty).
std::vector<TXMPProperty> FreshProperties() {
    // format comes first and keeps its value; the others start empty and are filled only when
    // FreshPacketText is given them.
    return {{"dc", "format", "application/pdf"},
            {"dc", "creator", {}},
            {"dc", "description", {}},
            {"dc", "title", {}},
            {"xmp", "CreatorTool", {}},
            {"xmp", "CreateDate", {}},
            {"xmp", "ModifyDate", {}},
            {"pdf", "Keywords", {}},
            {"pdf", "Producer", {}}};
}

// Only non-empty printable ASCII without <, >, & or a double quote passes, so the value can go
// into the text unescaped.
bool IsPlainValue(std::string_view value) {
    if (value.empty()) return false;
    for (char c : value)
        if (c < 0x20 || c > 0x7E || c == '<' || c == '>' || c == '&' || c == '"') return false;
    return true;
}

// One property as the tree's formatted output writes it, at the indentation of its description.
void WriteFreshProperty(std::string& out, const TXMPProperty& property) {
    // dc:creator becomes an rdf:Bag item, and dc:title and dc:description an x-default rdf:Alt
    // item, as in SetProperty; an empty value writes a self-closing element.
    const std::string name = std::string(property.Prefix) + ":" + std::string(property.LocalName);
    const bool bag = property.Prefix == "dc" && property.LocalName == "creator";
    const bool alternative =
        property.Prefix == "dc" && (property.LocalName == "title" || property.LocalName == "description");
    if (!bag && !alternative) {
        out += "      <" + name + (property.Value.empty() ? "/>\n" : ">" + property.Value + "</" + name + ">\n");
        return;
    }
    const std::string container = bag ? "rdf:Bag" : "rdf:Alt";
    const std::string item = bag ? "rdf:li" : "rdf:li xml:lang=\"x-default\"";
    out += "      <" + name + ">\n        <" + container + ">\n          <" + item;
    out += property.Value.empty() ? "/>\n" : ">" + property.Value + "</rdf:li>\n";
    out += "        </" + container + ">\n      </" + name + ">\n";
}

}  // namespace

// Builds packet text directly as strings. It returns an empty string when any value is not plain,
// a property repeats, a property is unknown, or dc:format is set.
std::string FreshPacketText(const std::vector<TXMPProperty>& properties) {
    std::vector<TXMPProperty> order = FreshProperties();
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const TXMPProperty& set = properties[i];
        if (!IsPlainValue(set.Value)) return {};
        for (std::size_t j = 0; j < i; ++j)
            if (properties[j].Prefix == set.Prefix && properties[j].LocalName == set.LocalName) return {};
        // Setting a property replaces its element by a new last one.
        const auto found = std::find_if(order.begin(), order.end(), [&](const TXMPProperty& p) {
            return p.Prefix == set.Prefix && p.LocalName == set.LocalName;
        });
        if (found == order.end() || found->LocalName == "format") return {};
        // Setting only dc:creator gives the dc order format, description, title, creator; unset
        // properties keep their places.
        order.erase(found);
        order.push_back({set.Prefix, set.LocalName, set.Value});
    }
    // The same opening instruction NewPacket creates.
    std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    out += "<x:xmpmeta xmlns:x=\"" + std::string(kMetaNamespace) + "\">\n";
    out += "  <rdf:RDF xmlns:rdf=\"" + std::string(kRdfNamespace) + "\">\n";
    // One rdf:Description per namespace, in dc, xmp, pdf order, each declaring only its own
    // prefix.
    for (std::string_view prefix : {"dc", "xmp", "pdf"}) {
        out += "    <rdf:Description xmlns:" + std::string(prefix) + "=\"" + NamespaceOf(prefix) + "\">\n";
        for (const TXMPProperty& property : order)
            if (property.Prefix == prefix) WriteFreshProperty(out, property);
        out += "    </rdf:Description>\n";
    }
    out += "  </rdf:RDF>\n</x:xmpmeta>\n";
    // The same padding Save inserts before the end instruction.
    out += std::string(kPaddingSize - 1, ' ') + "\n<?xpacket end=\"w\"?>\n";
    return out;
}

// Owns the libxml2 document; XmpMeta and RdfRoot point into it and are cleared together with it.
struct TScrivletXMP::Tree {
    xmlDoc* Document = nullptr;
    xmlNode* XmpMeta = nullptr;
    xmlNode* RdfRoot = nullptr;

    ~Tree() { Free(); }
    void Free() {
        // FreeDoc releases every node of the document, the two cached ones included.
        if (Document) Xml().FreeDoc(Document);
        Document = nullptr;
        XmpMeta = RdfRoot = nullptr;
    }
};

// Starts with a complete packet of empty properties, or with Unavailable set when libxml2 is
// missing.
TScrivletXMP::TScrivletXMP() : tree_(std::make_unique<Tree>()) {
    NewPacket();
}

TScrivletXMP::~TScrivletXMP() = default;

// Every field goes empty before the tree is replaced, so a packet written afterwards carries none
// of the previous values.
void TScrivletXMP::Reset() {
    Title.clear();
    Creator.clear();
    Description.clear();
    Keywords.clear();
    CreatorTool.clear();
    Producer.clear();
    CreateDate.clear();
    ModifyDate.clear();
    tree_->Free();
    // A document with no root yet; Save returns nothing for it until NewPacket or Load gives it
    // one.
    tree_->Document = Xml().Complete() ? Xml().NewDoc(X("1.0")) : nullptr;
    Unavailable = tree_->Document == nullptr;
}

void TScrivletXMP::NewPacket() {
    Reset();
    if (Unavailable) return;
    xmlDoc* document = tree_->Document;
    // The begin instruction, the x:xmpmeta root and the end instruction are all created before any
    // is linked, so a failed one leaves the document unlinked and only sets Unavailable.
    xmlNode* begin =
        Xml().NewDocPI(document, X("xpacket"), X("begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
    xmlNode* meta = Xml().NewDocNode(document, nullptr, X("xmpmeta"), nullptr);
    xmlNode* end = Xml().NewDocPI(document, X("xpacket"), X("end=\"w\""));
    if (!begin || !meta || !end) {
        Unavailable = true;
        return;
    }
    Xml().SetNs(meta, Xml().NewNs(meta, X(kMetaNamespace), X("x")));
    // The begin instruction is added first so the root set next follows it, and the end
    // instruction then goes right after the root, bracketing the packet.
    Xml().AddChild(reinterpret_cast<xmlNode*>(document), begin);
    Xml().DocSetRootElement(document, meta);
    Xml().AddNextSibling(meta, end);
    xmlNode* rdf = Xml().NewChild(meta, nullptr, X("RDF"), nullptr);
    Xml().SetNs(rdf, Xml().NewNs(rdf, X(kRdfNamespace), X("rdf")));
    tree_->XmpMeta = meta;
    tree_->RdfRoot = rdf;
    // The fields were just cleared by Reset, so this writes all nine properties with empty values
    // except dc:format.
    WriteEveryProperty();
}

void TScrivletXMP::WriteEveryProperty() {
    // This order fixes the element order inside each Description and matches FreshProperties.
    SetProperty("dc", "format", "application/pdf");
    SetProperty("dc", "creator", Creator);
    SetProperty("dc", "description", Description);
    SetProperty("dc", "title", Title);
    SetProperty("xmp", "CreatorTool", CreatorTool);
    SetProperty("xmp", "CreateDate", CreateDate);
    SetProperty("xmp", "ModifyDate", ModifyDate);
    SetProperty("pdf", "Keywords", Keywords);
    SetProperty("pdf", "Producer", Producer);
}

// Only Creator is read back from the packet. An empty packet gives a fresh one. One over
// kMaxPacketSize keeps Reset's rootless document, and a parse failure leaves no document, so Save
// then returns an empty string.
void TScrivletXMP::Load(std::string_view packet) {
    Reset();
    if (Unavailable) return;
    if (packet.empty()) {
        NewPacket();
        return;
    }
    // The limit also keeps the size within the int that xmlReadMemory takes.
    if (packet.size() > kMaxPacketSize) return;
    // The rootless document from Reset is released before parsing replaces it.
    tree_->Free();
    // No network access; whitespace-only text is dropped so the formatted dump can indent anew;
    // errors and warnings stay silent.
    tree_->Document = Xml().ReadMemory(packet.data(), static_cast<int>(packet.size()), nullptr, "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!tree_->Document) return;  // stays empty
    xmlNode* root = Xml().DocGetRootElement(tree_->Document);
    // A well-formed document whose root is not x:xmpmeta is replaced by a fresh packet, and the
    // fields are cleared again.
    if (!IsElement(root, kMetaNamespace, "xmpmeta")) {
        NewPacket();
        return;
    }
    tree_->XmpMeta = root;
    tree_->RdfRoot = FirstChild(root, kRdfNamespace, "RDF");
    if (!tree_->RdfRoot) {
        // An xmpmeta without rdf:RDF gets an empty one, so SetProperty has somewhere to write.
        tree_->RdfRoot = Xml().NewChild(root, nullptr, X("RDF"), nullptr);
        if (tree_->RdfRoot) Xml().SetNs(tree_->RdfRoot, Xml().NewNs(tree_->RdfRoot, X(kRdfNamespace), X("rdf")));
    }
    for (xmlNode* description = tree_->RdfRoot ? tree_->RdfRoot->children : nullptr; description;
         description = description->next) {
        if (!IsElement(description, kRdfNamespace, "Description")) continue;
        // Each lookup returns null at the first missing level, so a Description without dc:creator
        // is passed over.
        xmlNode* bag = FirstChild(FirstChild(description, kDcNamespace, "creator"), kRdfNamespace, "Bag");
        xmlNode* item = FirstChild(bag, kRdfNamespace, "li");
        // The first Description whose creator has a text first item wins; later ones are not read.
        if (item && item->children && item->children->content) {
            Creator = reinterpret_cast<const char*>(item->children->content);
            break;
        }
    }
}

std::string TScrivletXMP::Save() const {
    // No library, no document or no root element each give an empty string.
    if (Unavailable || !tree_->Document || !Xml().DocGetRootElement(tree_->Document)) return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    // Format flag 1 asks libxml2 to indent the output.
    Xml().DocDumpFormatMemoryEnc(tree_->Document, &buffer, &size, "UTF-8", 1);
    if (!buffer) return {};
    std::string text(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
    (*Xml().FreeFunction)(buffer);
    if (text.rfind("<?xml", 0) == 0) {
        // The declaration goes; a packet without its xpacket wrapper keeps its elements.
        std::size_t begin = text.find("<?xpacket");
        if (begin == std::string::npos) {
            // Without an xpacket instruction, the text is cut through the declaration's ?> and the
            // line breaks after it. If there is no ?> or only line breaks follow it, the whole
            // text is erased.
            begin = text.find("?>");
            begin = begin == std::string::npos ? text.size() : text.find_first_not_of("\r\n", begin + 2);
        }
        text.erase(0, begin == std::string::npos ? text.size() : begin);
    }
    const std::size_t end = text.rfind("<?xpacket end=");
    // Padding goes before the last end instruction, unless that instruction starts the text.
    if (end != std::string::npos && end > 0) text.insert(end, std::string(kPaddingSize - 1, ' ') + "\n");
    return text;
}

// Writes to the last Description that declares the property's namespace with a prefix, creating
// one under rdf:RDF if none does. The first element of that name is removed and a new one appended
// as the last child, so each call moves the property to the end.
void TScrivletXMP::SetProperty(std::string_view prefix, std::string_view localName, const std::string& value) {
    if (Unavailable || !tree_->RdfRoot) return;
    const std::string namespaceName = NamespaceOf(prefix);
    const std::string prefixText(prefix);
    const std::string name(localName);

    xmlNode* description = nullptr;
    for (xmlNode* node = tree_->RdfRoot->children; node; node = node->next)
        if (IsElement(node, kRdfNamespace, "Description") && DeclaresNamespace(node, namespaceName)) description = node;
    if (!description) {
        description = Xml().NewChild(tree_->RdfRoot, tree_->RdfRoot->ns, X("Description"), nullptr);
        if (!description) return;
        Xml().NewNs(description, X(namespaceName.c_str()), X(prefixText.c_str()));
    }
    // The namespace may be bound on an ancestor rather than on the Description, so it is searched
    // upward before a new binding is added.
    xmlNs* ns = Xml().SearchNsByHref(tree_->Document, description, X(namespaceName.c_str()));
    if (!ns) ns = Xml().NewNs(description, X(namespaceName.c_str()), X(prefixText.c_str()));

    // Only the first match is removed; further elements of the same name stay.
    if (xmlNode* old = FirstChild(description, namespaceName.c_str(), name.c_str())) {
        Xml().UnlinkNode(old);
        Xml().FreeNode(old);
    }
    xmlNode* property = Xml().NewChild(description, ns, X(name.c_str()), nullptr);
    if (!property) return;
    xmlNs* rdf = tree_->RdfRoot->ns;
    // The same container choice as WriteFreshProperty, so both writers give each property the same
    // shape.
    const bool bag = prefix == "dc" && localName == "creator";
    const bool alternative = prefix == "dc" && (localName == "title" || localName == "description");
    if (bag || alternative) {
        xmlNode* container = Xml().NewChild(property, rdf, X(bag ? "Bag" : "Alt"), nullptr);
        xmlNode* item = container ? Xml().NewTextChild(container, rdf, X("li"), X(value.c_str())) : nullptr;
        // Only the rdf:Alt item carries xml:lang; Bag items do not.
        if (item && alternative) Xml().NodeSetLang(item, X("x-default"));
    } else {
        Xml().NodeAddContent(property, X(value.c_str()));
    }
}

namespace {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Leads C0, C1 and F5 to FF, and continuation bytes met as leads, get length 0 and fail at
        // once.
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                         : lead >= 0xF0 && lead < 0xF5  ? 4
                                                                        : 0;
        // A sequence cut short by the end of the text fails before any continuation byte is read.
        if (length == 0 || text.size() - i < static_cast<std::size_t>(length)) return false;
        // 0x7F >> length keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length, these reject overlong forms: E0 80 80 decodes to 0, below 0x800, and
        // fails.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

// Text that is not UTF-8 is not taken: written as it stands, it leaves a packet no XML reader
// takes.
void TScrivletXMP::Assign(std::string& stored, std::string_view prefix, std::string_view localName,
                          const std::string& value) {
    // An equal value returns before SetProperty, so an unchanged field does not move its element
    // to the end of its Description. A rejected value leaves the stored field as it was.
    if (Unavailable || value == stored || !IsWellFormedUtf8(value)) return;
    stored = value;
    SetProperty(prefix, localName, value);
}

void TScrivletXMP::SetTitle(const std::string& value) {
    Assign(Title, "dc", "title", value);
}
void TScrivletXMP::SetCreator(const std::string& value) {
    Assign(Creator, "dc", "creator", value);
}
void TScrivletXMP::SetDescription(const std::string& value) {
    Assign(Description, "dc", "description", value);
}
void TScrivletXMP::SetKeywords(const std::string& value) {
    Assign(Keywords, "pdf", "Keywords", value);
}
void TScrivletXMP::SetCreatorTool(const std::string& value) {
    Assign(CreatorTool, "xmp", "CreatorTool", value);
}
void TScrivletXMP::SetProducer(const std::string& value) {
    Assign(Producer, "pdf", "Producer", value);
}
void TScrivletXMP::SetCreateDate(const std::string& value) {
    // The date is converted before the comparison, so the field holds the XMP form and repeating
    // the same PDF date changes nothing.
    Assign(CreateDate, "xmp", "CreateDate", PDFDateToXMPDate(value));
}
void TScrivletXMP::SetModifyDate(const std::string& value) {
    Assign(ModifyDate, "xmp", "ModifyDate", PDFDateToXMPDate(value));
}

}  // namespace parch
