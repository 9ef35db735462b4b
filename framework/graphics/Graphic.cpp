/*
 * Behaviour shared by all pictures: the transparent and modified flags with change notification,
 * progress reporting, loading and saving through file streams, a byte-level Equals, and base
 * clipboard and AssignTo answers that refuse.
 */
#include "framework/graphics/Graphic.h"

#include <typeinfo>

#include "base/Streams.h"

namespace parch {

void TGraphic::SetTransparent(bool transparent) {
    // Setting the same value fires no change.
    if (transparent == transparent_) return;
    transparent_ = transparent;
    Changed();
}

void TGraphic::Changed() {
    // The flag is set before OnChange fires, so a handler sees the picture as modified.
    modified_ = true;
    if (OnChange) OnChange();
}

void TGraphic::Progress(TGraphic* sender, TProgressStage stage, BYTE percentDone, bool redrawNow, const RECT& rect,
                        const std::string& message) {
    if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

bool TGraphic::AssignTo(TGraphic&) {
    return false;
}

void TGraphic::SaveToClipboardFormat(WORD&, std::vector<BYTE>&) {
    throw EInvalidGraphicOperation("This picture cannot be put on the clipboard");
}

void TGraphic::LoadFromClipboardFormat(WORD, const std::vector<BYTE>&) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

bool TGraphic::Equals(TGraphic* graphic) {
    // Pictures of different dynamic classes never match; two empty ones match; otherwise equality
    // rests on the bytes each saves.
    if (!graphic || typeid(*graphic) != typeid(*this)) return false;
    if (graphic == this) return true;
    if (Empty() || graphic->Empty()) return Empty() && graphic->Empty();
    TMemoryStream mine, theirs;
    SaveToStream(mine);
    graphic->SaveToStream(theirs);
    return mine.Bytes() == theirs.Bytes();
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    // The stream is destroyed when the load returns or throws.
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

}  // namespace parch
