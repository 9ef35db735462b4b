#pragma once
// Adapters of standard combo boxes: TacComboBoxWnd draws the combo's frame and its drop-down
// button with the skin's arrow; TacComboListWnd gives the combo's list window a plain frame,
// the skin's background colour and skinned scroll bars.
#include <memory>
#include <string>

#include "skin/frames/acEditAdapters.h"

namespace parch {

class TacComboListWnd : public TacEditWnd {
public:
    // simpleStyle: the list of a CBS_SIMPLE combo, shown below its edit at all times.
    TacComboListWnd(HWND listHandle, bool simpleStyle, bool repaint, const std::string& section,
                    TsSkinManager* manager);
    ~TacComboListWnd() override;
    bool Showed() const { return showed_; }
    bool SimpleStyle() const { return simpleStyle_; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // A dropped list holds the mouse until it closes.
    bool KeepsCaptureAfterBarClick() const override { return !simpleStyle_ && !OwnerControl(); }

private:
    void PrepareListCache();
    void FillStripBelowList();

    bool showed_ = false;
    bool simpleStyle_ = false;
};

class TacComboBoxWnd : public TacEditWnd {
public:
    TacComboBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                   TWinControl* ownerControl = nullptr);
    ~TacComboBoxWnd() override;

    // The drop-down button in window coordinates; no width for a CBS_SIMPLE combo.
    virtual RECT GetButtonRect() const;
    // 2 while the list shows, 1 focused or hot, else 0.
    int ButtonState() const;
    HWND ListHandle() const { return listHandle_; }
    TacComboListWnd* ListAdapter() const { return listAdapter_.get(); }
    // Paints the button into a DC of the window (exposed for the pixel tests).
    void PaintButton(HDC dc);

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The list's adapter leaves with the combo's, before the list window goes.
    void WindowGone() override;
    // The button of the width at the window's right (left in a right-to-left window).
    RECT ButtonRectOfWidth(int width) const;

private:
    LRESULT OnCtlColorListBox(WPARAM wParam, LPARAM lParam);
    // A simple combo's edit field: its frame only as high as one item and the margins.
    void PaintSimpleFrame();
    void PaintSkinOver(HDC dc);
    bool RebuildFace();
    void PrintSkinned(HDC dc);
    void DropListAdapter();
    void RepaintButton();
    // The focus flag from where the focus stands: on the combo or on its inner edit.
    void TrackFocus(HWND focus);

    HWND listHandle_ = nullptr;
    std::unique_ptr<TacComboListWnd> listAdapter_;
    // The list's background brush: made once, deleted with the adapter.
    HBRUSH listBrush_ = nullptr;
    bool opening_ = false;
};

// The combo-box adapter for a framework combo box that may wrap an edit of its own: the
// button is drawn for the drop-down styles only, and the list's colour is the control's.
class TacWWComboBoxWnd : public TacComboBoxWnd {
public:
    TacWWComboBoxWnd(TWinControl& comboBox, TsSkinManager* manager, const std::string& section, bool repaint);

    bool HasButton() const { return hasButton_; }
    RECT GetButtonRect() const override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool hasButton_ = true;
};

}  // namespace parch
