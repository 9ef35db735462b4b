/*
 * Appends an item to the list's Items, keeping insertion order.
 */
#include "pdf/render/ScrivletImageList.h"

namespace parch {

void AddImageListItem(TPDFImageList& list, const TPDFImageListItem& item) {
    list.Items.push_back(item);
}

}  // namespace parch
