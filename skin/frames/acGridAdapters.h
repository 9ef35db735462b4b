#pragma once
// Adapters of grids and virtual trees from other component libraries placed on skinned forms. They know such a
// control only by the names of its published properties: the colours the grid publishes take the
// skin's colours while skinned and get their own back afterwards; frame and scroll bars come from
// the edit adapter. A property the control does not publish is skipped.
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/frames/acEditAdapters.h"

namespace parch {

class TObject;
class TPersistent;
class TCanvas;

// Events a control publishes by name. A handler travels type-erased; its type is the event's
// own (an empty any: no handler).
class IacPublishedEvents {
public:
    virtual ~IacPublishedEvents() = default;
    virtual bool HasEvent(std::string_view name) const = 0;
    virtual std::any EventHandler(std::string_view name) const = 0;
    virtual void SetEventHandler(std::string_view name, const std::any& handler) = 0;
};
bool HasPublishedEvent(const TObject& object, std::string_view name);
bool EventAssigned(const TObject& object, std::string_view name);
// Nothing when the object does not publish the event.
void SetPublishedEvent(TObject& object, std::string_view name, const std::any& handler);

// What a tree's header hands its painter for one column (Column null: the area right of the
// last column).
struct TacHeaderPaintInfo {
    TCanvas* TargetCanvas = nullptr;
    TPersistent* Column = nullptr;
    RECT PaintRectangle{};
    RECT TextRectangle{};
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool ShowSortGlyph = false;
    POINT SortGlyphPos{};
};
// Header elements, as bits of a set.
inline constexpr unsigned kHeaderBackground = 1;
inline constexpr unsigned kHeaderDropMark = 2;
inline constexpr unsigned kHeaderGlyph = 4;
inline constexpr unsigned kHeaderSortGlyph = 8;
inline constexpr unsigned kHeaderText = 16;
// "OnAdvancedHeaderDraw" and "OnHeaderDrawQueryElements".
using TacAdvancedHeaderDrawEvent = std::function<void(TacHeaderPaintInfo& info, unsigned elements)>;
using TacHeaderDrawQueryElementsEvent = std::function<void(TacHeaderPaintInfo& info, unsigned& elements)>;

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

// The adapter of virtual tree views: the tree's colours from the skin, and its column header
// painted from the skin through the tree's own header events while skinned.
class TacVirtualTreeViewWnd : public TacEditWnd {
public:
    TacVirtualTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                          TWinControl* ownerControl = nullptr);
    ~TacVirtualTreeViewWnd() override;

    // Paints one header column (or the area right of the last one) from the skin.
    void PaintHeader(TacHeaderPaintInfo& info, unsigned elements);
    // Whether the header events now hold the adapter's handlers.
    bool HeaderEventsInstalled() const { return drawInstalled_; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SaveOwnColors() override;
    void RestoreOwnColors() override;
    void SetSkinColors() override;

private:
    void SaveTreeColors();
    void InstallHeaderEvents(TWinControl& control);
    void RemoveHeaderEvents(TWinControl& control);
    int HeaderHeight() const;
    LRESULT OnPrint(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    void PaintTreeFrame(HDC dc);

    std::vector<TacGridWnd::SavedColor> saved_;
    bool ownerDraw_ = false;
    bool drawInstalled_ = false;
    bool queryInstalled_ = false;
};

}  // namespace parch
