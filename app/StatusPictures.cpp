/*
 * Builds alpha image lists from PNGs embedded in the program, named by a prefix and a running
 * index. Each public function fixes the size, prefix and count of one set, and the list is owned
 * by the given component.
 */
#include "app/StatusPictures.h"

#include <optional>
#include <string>

#include "resources/EmbeddedResources.h"
#include "skin/engine/acAlphaImageList.h"

namespace parch {

namespace {

// A list of width x height holding the embedded PNGs prefix0, prefix1, ... in turn.
TsAlphaImageList* PicturesFromResources(TComponent* owner, int width, int height, const std::string& prefix,
                                        int count) {
    auto* list = new TsAlphaImageList(owner, width, height);
    list->BeginItemsUpdate();
    for (int i = 0; i < count; ++i) {
        // A missing resource still adds an item, only with empty data, so each picture's number
        // stays its index.
        const std::optional<std::string> png = ReadEmbeddedResource(prefix + std::to_string(i));
        TsImgListItem* item = list->Items().Add();
        item->ImageFormat = ifPNG;
        item->PixelFormat = pf32bit;
        if (png) item->ImgData().WriteBuffer(png->data(), static_cast<std::int64_t>(png->size()));
        // Rewinds the image data so it is read from its start.
        item->ImgData().SetPosition(0);
    }
    list->EndItemsUpdate(false);
    list->GenerateStdList();
    return list;
}

}  // namespace

TsAlphaImageList* CreateStatusPictures(TComponent* owner) {
    TsAlphaImageList* list = PicturesFromResources(owner, 22, 12, "PDSTATUS", 8);
    list->SetName("sAlphaImageList3");
    return list;
}

TsAlphaImageList* CreateStartPictures(TComponent* owner) {
    return PicturesFromResources(owner, 20, 20, "PDSTART", 2);
}

TsAlphaImageList* CreateRibbonPictures(TComponent* owner) {
    return PicturesFromResources(owner, 24, 24, "PDRIBBON", 6);
}

}  // namespace parch
