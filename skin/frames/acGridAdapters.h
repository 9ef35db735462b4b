#pragma once
// Adapters of grids from other component libraries placed on skinned forms. They know such a
// control only by the names of its published properties: the colours the grid publishes take the
// skin's colours while skinned and get their own back afterwards; frame and scroll bars come from
// the edit adapter. A property the control does not publish is skipped.
#include <string>
#include <string_view>
#include <vector>

#include "skin/frames/acEditAdapters.h"

namespace parch {

class TObject;

// Sets the published ordinal property when the control has it.
void SetColorPropIfExists(TObject& control, std::string_view name, TColor value);
// The published property's value as RGB; 0 when the control lacks it.
COLORREF GetColorPropIfExists(const TObject& control, std::string_view name);

class TacGridWnd : public TacEditWnd {
public:
    TacGridWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
               TWinControl* ownerControl = nullptr);
    ~TacGridWnd() override;

    // A colour the adapter keeps for one property ("Object.Property" for a property of a
    // published object) while the skin's is shown.
    struct SavedColor {
        std::string path;
        TColor color;
    };
    const std::vector<SavedColor>& SavedColors() const { return saved_; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SaveOwnColors() override;
    void RestoreOwnColors() override;
    void SetSkinColors() override;
    LRESULT GridWndProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void SaveGridColors();
    void Save(const std::string& path);
    void ApplyGridColors(TWinControl& control);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrint(WPARAM wParam, LPARAM lParam);

    std::vector<SavedColor> saved_;
};

// The grid adapter for grids with an "OptionsEh" set: on systems before version 6 with themes
// on, the grid's own 3-D fixed cells are switched off while skinned.
class TacGridEhWnd : public TacGridWnd {
public:
    TacGridEhWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                 TWinControl* ownerControl = nullptr);
    ~TacGridEhWnd() override;

protected:
    void SaveOwnColors() override;
    void RestoreOwnColors() override;
    void SetSkinColors() override;

private:
    bool fixed3DStepApplies() const;

    bool fixed3D_ = false;
};

}  // namespace parch
