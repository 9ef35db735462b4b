#pragma once
// The adapter of a standard list view: the edit adapter's frame and scroll bars, the list's
// colours from the skin, the report view's column header painted from the skin with hot and
// pressed columns and sort arrows, and thumb drags turned into the list's own pixel scrolling.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "skin/frames/acEditAdapters.h"

namespace parch {

class TCustomImageList;

class TBitmap;

class TacListViewWnd : public TacEditWnd {
public:
    TacListViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                   TWinControl* ownerControl = nullptr);
    ~TacListViewWnd() override;

    // 0 icon, 1 small icon, 2 list, 3 report.
    int GetViewStyle() const;
    HWND Header() const { return header_; }
    int PressedColumn() const { return pressedColumn_; }
    int HoverColumn() const { return hoverColumn_; }
    // The header item under a screen point, -2 when none.
    int ColumnAt(POINT screen) const;
    // Paints the header into the DC (the header's own when null).
    void PaintHeader(HDC dc);
    // The mouse has left the header: no section stays lit.
    void ForgetHoverColumn();

protected:
    // Whether header sections light up under the mouse and look pressed under the left button;
    // a list whose columns cannot be clicked says no.
    virtual bool HeaderSectionsLightUp() const { return true; }
    virtual bool HeaderSectionsPress() const { return true; }
    // A header section has just lit up under the mouse.
    virtual void HeaderSectionLit() {}
    // Whether captions are laid out as the program's own skinned lists lay them out: a text a
    // pixel wider, and a right or centred caption that does not fit beside its picture and sort
    // arrow starting at the section's left, the arrow's room kept at its right.
    virtual bool FitsHeaderCaptions() const { return false; }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SaveOwnColors() override;
    void RestoreOwnColors() override;
    void SetSkinColors() override;
    // The header's subclass leaves with the list's adapter, before the header window goes.
    void WindowGone() override;

private:
    // Every colour SetSkinColors may change: the list's, its owner control's and the adapter's.
    struct AppliedColors {
        std::array<COLORREF, 3> list{};
        std::array<TColor, 2> owner{};
        std::array<TColor, 2> own{};
        bool operator==(const AppliedColors&) const = default;
    };
    AppliedColors ColorsNow() const;
    void ReapplySkinColors();
    static LRESULT HeaderSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR refData);
    LRESULT HeaderProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void AttachHeader(HWND header);
    void DetachHeader();
    // The item standing at each position, left to right, read once for a whole walk over the
    // columns.
    std::vector<int> ItemsInOrder() const;
    RECT ItemRect(int item) const;
    // A header item (index -2: the space right of the last) as the next paint draws it.
    struct HeaderItemFace {
        int index = -2;
        RECT place{};
        int state = 0;
        int format = 0;
        int image = -1;
        std::string text;
    };
    std::vector<HeaderItemFace> HeaderFaces();
    static void AppendHeaderKey(std::string& key, const HeaderItemFace& face);
    // The list's small images, which header items show when their format asks for an image.
    TCustomImageList* HeaderImages() const;
    // Draws the face into the target at its place; font null: the picture's default font.
    void DrawHeaderItem(TBitmap& target, const HeaderItemFace& face, TColor behind, const LOGFONT* font);
    void DropHeaderImage();
    int ItemSize(bool width) const;
    LRESULT OnThumbTrack(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND header_ = nullptr;
    int pressedColumn_ = -1;
    int hoverColumn_ = -1;
    int lineHeight_ = 0;
    bool headerButtonDown_ = false;
    bool headerLocked_ = false;  // the header stays unskinned once the skin was removed
    // The header as last painted, and what it was painted from.
    std::unique_ptr<TBitmap> headerImage_;
    std::string headerKey_;
    COLORREF savedBk_ = 0;
    COLORREF savedText_ = 0;
};

}  // namespace parch
