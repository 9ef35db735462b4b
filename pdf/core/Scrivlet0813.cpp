/*
 * Keeps every opened document in documents_, with one of them selected, and gives documents and
 * fonts identifiers that are kScrivletIdBase plus their index in ids_. Every path that hands out a
 * document goes through Filled, so the blank document made by the constructor is filled on its
 * first use and only once. OpenPdfFile wraps the file in a stream for OpenPdfStream, which reads a
 * new document; AdoptDocument then owns and registers it, and UseDocument selects it. Font calls
 * act on the selected document: UseFont accepts only a registered font that this document holds,
 * and EnsureFont adds standard font 4 when none is current.
 */
#include "pdf/core/Scrivlet0813.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <fcntl.h>

#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletFont.h"
#include "pdf/core/ScrivletPageTree.h"
#include "pdf/core/ScrivletPainter.h"

namespace parch {

const char* const kScrivletBanner = "Scrivlet Library 8.13 (https://www.tolvane.com/scrivlet)";

namespace {

// TMPDIR when it is set and not empty, else /tmp. A slash is added when missing so that callers
// can append a file name directly, e.g. TMPDIR=/var/tmp gives /var/tmp/.
std::string ReadTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

// Widens each byte to one UTF-16 unit, which gives the right text only for ASCII input such as the
// banner and the PDF date.
std::u16string ToWide(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

// The blank document is selected from the start, but filled only when something first looks at
// it: filling it costs about as much as opening a small file, and an object made to open a file
// never looks at it. Its dates are those of the object's creation all the same.
TScrivlet::TScrivlet() : temporaryFolder_(ReadTemporaryFolder()), blankCreated_(CurrentPDFDate()) {
    // Made here but not filled with NewEmptyDocument; Filled does that on the first look, while
    // documents_ owns it from here on.
    auto blank = std::make_unique<TPDFDocument>();
    unfilledBlank_ = blank.get();
    documents_.push_back(std::move(blank));
    // Registered before anything else, so the blank document always holds the first identifier,
    // kScrivletIdBase itself.
    RegisterObjectId(unfilledBlank_);
    selected_ = unfilledBlank_;  // without fonts, so none is selected
}

// Only the still unfilled blank document is changed, and at most once: unfilledBlank_ is cleared
// before filling, so every later call finds a different pointer. A const method may do this
// because unfilledBlank_ is mutable.
TPDFDocument* TScrivlet::Filled(TPDFDocument* document) const {
    if (!document || document != unfilledBlank_) return document;
    unfilledBlank_ = nullptr;
    document->NewEmptyDocument();
    const std::u16string banner = ToWide(kScrivletBanner);
    const std::u16string created = ToWide(blankCreated_);
    // The dates are blankCreated_ from construction, not the time of this first look.
    document->SetInformation(
        {{"Producer", banner}, {"Creator", banner}, {"CreationDate", created}, {"ModDate", created}});
    // What selecting its first page does while no font is selected.
    document->PageTree()->SelectPage(1);
    return document;
}

TScrivlet::~TScrivlet() = default;

int TScrivlet::OpenPdfFile(const std::string& path, std::u16string_view password) {
    // Every failure sets a code, so that no caller lists an unreadable file as a document.
    lastError_ = kScrivletUnreadable;
    // An empty path fails at once, with the unreadable code set above.
    if (path.empty()) return 0;
    // Opening tells a missing file or a folder by itself (and refuses both), without looking
    // the path up once more first.
    try {
        TScrivletWideFileStream stream(path, fmOpenRead | fmShareDenyWrite);
        // OpenPdfStream sets its own code, replacing the 401 preset. On success it has already
        // made the new document the selected one, so the file name lands on that document.
        if (OpenPdfStream(stream, password) != 1) return 0;
        selected_->SetFileName(path);
        return 1;
    } catch (const std::runtime_error&) {
        // A file that cannot be opened or read; a fault of the reader reaches the caller.
        lastError_ = kScrivletUnreadable;
        return 0;
    }
}

// The code starts at 0 and changes only on a failed read. A document that fails to read is
// destroyed on return, so neither documents_ nor ids_ grow. Any read result other than the three
// named ones counts as unreadable.
int TScrivlet::OpenPdfStream(TStream& stream, std::u16string_view password) {
    lastError_ = kScrivletOk;
    auto document = std::make_unique<TPDFDocument>();
    switch (document->ReadDocument(stream, password)) {
        case kOpenOk: return AdoptDocument(std::move(document));
        case kOpenPasswordNeeded: lastError_ = kScrivletPasswordNeeded; return 0;
        case kOpenUnsupportedEncryption: lastError_ = kScrivletUnsupportedEncryption; return 0;
        default: lastError_ = kScrivletUnreadable; return 0;
    }
}

int TScrivlet::AdoptDocument(std::unique_ptr<TPDFDocument> document) {
    // The raw pointer stays valid after the move, since the vector holds the document through its
    // unique_ptr and growth moves only the pointers.
    TPDFDocument* opened = document.get();
    documents_.push_back(std::move(document));
    // Registration and selection go together. UseDocument also takes the document's font 0 as the
    // current font, which may be none.
    return UseDocument(RegisterObjectId(opened));
}

std::int32_t TScrivlet::CountPages() const {
    const TPDFDocument* selected = Selected();
    // Going through Selected fills the blank document, so a fresh object counts its pages; no
    // document or no page tree gives 0.
    return selected && selected->PageTree() ? selected->PageTree()->GetPageCount() : 0;
}

// A linear search keeps one entry per pair, so registering the same object twice returns the same
// identifier, and no entry is ever removed. Example: with two entries, a new font gets
// kScrivletIdBase + 2.
std::uint32_t TScrivlet::Register(const IdEntry& entry) {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i].Document == entry.Document && ids_[i].Font == entry.Font)
            return kScrivletIdBase + static_cast<std::uint32_t>(i);
    ids_.push_back(entry);
    return kScrivletIdBase + static_cast<std::uint32_t>(ids_.size() - 1);
}

std::uint32_t TScrivlet::RegisterObjectId(TPDFDocument* document) {
    // Null registers nothing and gives 0, which EntryFromId rejects.
    return document ? Register({document, nullptr}) : 0;
}

std::uint32_t TScrivlet::RegisterObjectId(TPDFFont* font) {
    return font ? Register({nullptr, font}) : 0;
}

const TScrivlet::IdEntry* TScrivlet::EntryFromId(std::uint32_t id) const {
    // Any identifier that holds all the base's bits passes. Its low 27 bits are the index, and an
    // index past the end of the list gives null, as 0 always does.
    if ((id & kScrivletIdBase) != kScrivletIdBase) return nullptr;
    const std::uint32_t index = id & 0x07FFFFFF;
    return index < ids_.size() ? &ids_[index] : nullptr;
}

const void* TScrivlet::ObjectFromId(std::uint32_t id) const {
    const IdEntry* entry = EntryFromId(id);
    if (!entry) return nullptr;
    // A document entry is filled before it is handed out; a font entry is returned as stored.
    return entry->Document ? static_cast<const void*>(Filled(entry->Document)) : static_cast<const void*>(entry->Font);
}

TPDFDocument* TScrivlet::DocumentFromId(std::uint32_t id) const {
    const IdEntry* entry = EntryFromId(id);
    // For a font's identifier, Document is null and Filled returns null.
    return entry ? Filled(entry->Document) : nullptr;
}

TPDFFont* TScrivlet::FontFromId(std::uint32_t id) const {
    const IdEntry* entry = EntryFromId(id);
    return entry ? entry->Font : nullptr;
}

int TScrivlet::UseDocument(std::uint32_t id) {
    TPDFDocument* document = DocumentFromId(id);
    // Only documents this object owns may be selected. A font's identifier or an unknown one
    // returns 0 and leaves the selection as it was.
    const bool ours = document && std::any_of(documents_.begin(), documents_.end(),
                                              [document](const auto& owned) { return owned.get() == document; });
    if (!ours) return 0;
    selected_ = document;
    // The document's first font becomes current without being registered; it is null when the
    // document has no font.
    currentFont_ = document->GetFont(0);
    return 1;
}

std::int32_t TScrivlet::SelectedPage() const {
    const TPDFDocument* selected = Selected();
    return selected && selected->PageTree() ? selected->PageTree()->CurrentPage : 0;
}

int TScrivlet::GoToPage(std::int32_t page) {
    TPDFDocument* selected = Selected();
    if (!selected || !selected->PageTree()) return 0;
    TPDFPageTree& tree = *selected->PageTree();
    // The size is read before selecting the page and put back afterwards, because the painter's
    // font is set again on the way.
    const double size = tree.Painter->FontSize;
    tree.SelectPage(page);
    // Applies the current font to the new page at size 12, registering the font if it is new; the
    // next line then restores the earlier size, if there was one.
    UseFont(SelectedFontId());
    if (size > 0 && currentFont_) tree.Painter->SetFont(currentFont_, size);
    // Gives 1 only when the tree really stands on the requested page, and 0 when it stayed
    // elsewhere.
    return tree.CurrentPage == page ? 1 : 0;
}

int TScrivlet::UseFont(std::uint32_t id) {
    TPDFFont* font = FontFromId(id);
    TPDFDocument* selected = Selected();
    // The font must be registered and must belong to the selected document; otherwise nothing
    // changes.
    if (!font || !selected || !selected->HasFont(font)) return 0;
    currentFont_ = font;
    selected->PageTree()->SetPageFont(*font);
    // Choosing a font resets the size to 12; SetFontSize and GoToPage set a different size
    // afterwards.
    selected->PageTree()->Painter->SetFont(font, 12);
    return 1;
}

std::uint32_t TScrivlet::SelectedFontId() {
    // Registers the current font if it has no identifier yet; with no current font the result is
    // 0.
    return RegisterObjectId(currentFont_);
}

double TScrivlet::FontSize() const {
    const TPDFDocument* selected = Selected();
    return selected && selected->PageTree() ? selected->PageTree()->Painter->FontSize : 0;
}

int TScrivlet::SetFontSize(double size) {
    // A document without a font first gets standard font 4, so a size can be set on a fresh
    // object. With no document at all the result is 0.
    EnsureFont();
    if (!currentFont_) return 0;
    Selected()->PageTree()->Painter->SetFont(currentFont_, size);
    return 1;
}

void TScrivlet::EnsureFont() {
    const TPDFDocument* selected = Selected();
    // Adds a font when there is no current font or when the selected document holds none.
    if (selected && (!currentFont_ || selected->FontCount() == 0)) AddStandardFont(4);
}

std::uint32_t TScrivlet::AddStandardFont(int number) {
    TPDFDocument* selected = Selected();
    if (!selected) return 0;
    TPDFFont* font = selected->AddStandardFont(number);
    if (!font) return 0;
    // Registered and then made current through UseFont, so the caller gets the identifier of the
    // font now in use.
    const std::uint32_t id = RegisterObjectId(font);
    UseFont(id);
    return id;
}

}  // namespace parch
