#pragma once
// Bitmaps about to be filled whole: their pixel memory made present at once. Each fresh 4 KB page
// costs a fault when it is first touched, and faults are dear on virtual machines (see
// PrepareBufferForFilling).

namespace parch {

class TBitmap;

// Makes the whole pixel memory of the bitmap present ahead of its filling; no pixel changes.
void PrepareBitmapForFilling(TBitmap& bitmap);

}  // namespace parch
