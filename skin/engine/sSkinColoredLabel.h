#pragma once
// The mark of a label that takes its colours from the skin by itself. Code that recolours the
// framework's labels for a skin leaves such labels alone: their colour is theirs to choose.

namespace parch {

class ISkinColoredLabel {
public:
    virtual ~ISkinColoredLabel() = default;
};

}  // namespace parch
