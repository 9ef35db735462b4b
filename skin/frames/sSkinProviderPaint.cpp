// The skinned frame of a form: painted once into the skin data's cache and copied around the
// client area on every non-client paint.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ScopeExit.h"
#include "framework/Application.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/IconObjects.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/TextLayout.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemIcons.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

constexpr UINT kFrameCaptionFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

int FrameStateFor(const TsSkinManager& manager, int sectionIndex, bool active) {
    if (!IsValidSectionIndex(manager.Tables(), sectionIndex)) return 0;
    int states = manager.Tables().Sections[static_cast<size_t>(sectionIndex)].StateCount;
    return std::max(0, std::min(active ? 1 : 0, states - 1));
}

// The first rows of the image into band, as many as both hold, at the band's width.
void CopyFrameBand(TBitmap& image, int rows, TBitmap& band) {
    rows = std::min({rows, image.Height(), band.Height()});
    const int width = std::min(image.Width(), band.Width());
    if (rows <= 0 || width <= 0) return;
    const PixelRows from(image), to(band);
    const size_t bytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(to.Row(y), from.Row(y), bytes);
}

// The icon the title shows when the provider has no glyph of its own: the form's, else the
// application's small one, else the system's application icon. The form keeps ownership.
HICON FrameIconFor(TCustomForm& form) {
    if (!form.Icon().Empty()) return form.Icon().Handle();
    if (Application) {
        auto small = reinterpret_cast<HICON>(SendMessage(Application->Handle(), WM_GETICON, ICON_SMALL2, 0));
        if (small) return small;
    }
    return LoadIcon(nullptr, IDI_APPLICATION);
}

// The top rows of the image (the title band), same width.
std::unique_ptr<TBitmap> FrameBandCopy(TBitmap& image, int rows) {
    auto copy = NewPf32Bitmap(image.Width(), std::max(std::min(rows, image.Height()), 1));
    CopyFrameBand(image, rows, *copy);
    return copy;
}

// The top rows of the image into band, whose size they take only when it differs, so that
// a repaint of the same size reuses the bitmap.
void RefreshFrameBand(TBitmap& image, int rows, std::unique_ptr<TBitmap>& band) {
    const int height = std::max(std::min(rows, image.Height()), 1);
    if (!band || band->Width() != image.Width() || band->Height() != height || band->PixelFormat() != pf32bit)
        band = NewPf32Bitmap(image.Width(), height);
    CopyFrameBand(image, rows, *band);
}

}  // namespace

int GetInnerFrameWidth(HWND window, const TacBorderForm* borderForm) {
    return borderForm ? 0 : GetFrameWidth(window);
}

void DrawTitleButtonGlyph(TBitmap& target, TsTitleButton& button, RECT rect, bool pressed) {
    TBitmap& glyph = button.Glyph();
    if (glyph.Empty() || rect.right <= rect.left) return;
    int shift = pressed ? 1 : 0;
    int x = rect.left + (rect.right - rect.left - glyph.Width()) / 2 + shift;
    int y = rect.top + (rect.bottom - rect.top - glyph.Height()) / 2 + shift;
    if (glyph.PixelFormat() == pf32bit) {
        RECT to{x, y, x + glyph.Width(), y + glyph.Height()};
        BlendAlphaRect(to, RECT{0, 0, glyph.Width(), glyph.Height()}, target, glyph, TsBackgroundSource{}, false);
        return;
    }
    // Other glyphs leave out the colour of their bottom-left pixel.
    COLORREF key = GetPixel(glyph.Canvas().Handle(), 0, glyph.Height() - 1);
    std::uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    CopyKeyedOpaque(target, glyph, x, y, keyPixel);
}

int TsSkinProvider::TopAreaHeight() const {
    if (!form_->HandleAllocated()) return 0;
    RECT client{}, window{};
    GetClientRect(form_->Handle(), &client);
    // The window's own height: a minimized form keeps the height it is restored to.
    GetWindowRect(form_->Handle(), &window);
    // The frame and the BorderWidth margin lie below the client area as much as above it.
    bool bordered = (GetWindowLongPtr(form_->Handle(), GWL_STYLE) & WS_BORDER) != 0;
    int side = GetFrameWidth(form_->Handle()) + (bordered ? form_->BorderWidth() : 0);
    return std::max(0, static_cast<int>(window.bottom - window.top - client.bottom) - side - SkinnedScrollBarSize().cy);
}

bool TsSkinProvider::CacheSizeChanged() const {
    const SIZE size = FrameImageSize();
    const auto& image = skinData_->CacheBitmap;
    return !image || image->Width() != size.cx || image->Height() != size.cy;
}

void TsSkinProvider::PaintAll() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !form_->HandleAllocated()) return;
    // Not while the window is still being made, nor while a translucent move shows the picture
    // taken when it began; nor without a section to paint.
    if ((form_->ControlState() & csCreating) || anim_.Blending || skinData_->SectionIndex < 0) return;
    SIZE size = FrameImageSize();
    int width = size.cx;
    int height = size.cy;
    auto& image = skinData_->CacheBitmap;
    if (CacheSizeChanged()) image = NewPf32Bitmap(width, height);

    // With a border window the face lies inside the shadow, and the skin's key-coloured corners
    // leave the shadow showing.
    RECT shadow = ShadowSize();
    RECT face{shadow.left, shadow.top, width - shadow.right, height - shadow.bottom};
    // Mode 1 takes the frame, title and all, from the skin's extended border picture; a skin
    // without one is painted as in mode 0, its face and title with the shadow around them.
    const bool extended = ExtendedDrawMode() && borderForm_->HasExtendedBorderPicture(activeLook_);
    // The title band: frame and caption rows, not the menu line below them. A minimized form that
    // is not the main form shows nothing but its title.
    bool minimizedAway = form_->WindowState() == wsMinimized && (!Application || Application->MainForm() != form_);
    int faceHeight = face.bottom - face.top;
    int top = minimizedAway
                  ? faceHeight
                  : std::min(faceHeight, GetInnerFrameWidth(form_->Handle(), borderForm_.get()) + CaptionHeight(true));
    const std::string titleSection = TitleSectionName();
    int titleIndex = GetSectionIndex(manager, titleSection);
    bool titled = CaptionHeight() > 0 && top > 0 && IsValidSectionIndex(manager->Tables(), titleIndex);
    if (extended) {
        // The skin's extended border picture is the whole frame, title and all.
        borderForm_->PaintExtendedBorder(*image, activeLook_, ExtendedBorderCorners(height));
        if (ShowsGrip() && ClientFromImage()) PaintGrip(image->Canvas().Handle(), POINT{0, 0});
        if (titled) PaintTitleContent(*image, titleIndex, face.top + top);
    } else {
        std::vector<MaskCornerPicture> shadowCorners;
        if (borderForm_) {
            PaintBorderShadow(*image, height);
            shadowCorners = BorderPictureAtMaskCorners(*image, face, titled ? titleIndex : -1);
        }
        RECT title{face.left, face.top, face.right, face.top + top};
        int titleState = titled ? FrameStateFor(*manager, titleIndex, activeLook_) : 0;
        // Nothing of the face shows through a title that paints every pixel of its band.
        bool titleHidesFace = titled && SectionHidesWhatLiesBelow(titleIndex, titleState, title, *image, manager);
        PaintFrameFace(*image, face, FrameStateFor(*manager, skinData_->SectionIndex, activeLook_),
                       titleHidesFace ? top : 0, FormBackdrop());
        if (ShowsGrip() && ClientFromImage()) PaintGrip(image->Canvas().Handle(), POINT{0, 0});
        if (titled) {
            // The title is laid over a copy of the form's picture, so its transparent parts show
            // it; only the rows under the title are copied, and only when something can show
            // through.
            auto under = titleHidesFace ? nullptr : FrameBandCopy(*image, face.top + top);
            TsBackgroundSource backdrop =
                under ? TsBackgroundSource{under.get(), 0, 0, TransparentKey, true} : EmptyBackdrop;
            PaintSkinSection(titleIndex, titleSection, backdrop, titleState, title, POINT{0, 0}, *image, manager);
        }
        ShowBorderPictureThroughMaskCorners(*image, shadowCorners);
        if (titled) PaintTitleContent(*image, titleIndex, face.top + top);
    }
    PaintMenuLineInImage(*image);
    PaintMDIArea(*image);
    PaintMDIMenuItems(*image);
    PaintOnPaintIntoImage(*image);
    skinData_->BackgroundDirty = false;
    // The image was painted whole: controls on the form need not rebuild their caches for it.
    skinData_->PartlyVisible = false;
}

void TsSkinProvider::PaintTitleContent(TBitmap& image, int titleIndex, int titleRows) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    LayOutTitleButtons();
    PaintTitleIcon(image);
    PaintTitleBarStrip(image);
    PaintCaptionText(image, titleIndex);
    RefreshFrameBand(image, titleRows, titleBackground_);
    auto drawButton = [&](const TsTitleButtonRecord& button, bool enabled) {
        if (button.Rect.right <= button.Rect.left || !IsValidMaskIndex(manager->Tables(), button.ImageIndex)) return;
        // A running animation shows the state over the button; the frame keeps it normal.
        int state = button.Animation ? 0 : button.State;
        bool dimmed = !enabled || (state == 0 && !activeLook_);
        TsBackgroundSource behind{&image, 0, 0, TransparentKey, true};
        DrawMaskGlyph(image, POINT{button.Rect.left, button.Rect.top}, state, dimmed ? 2 : 1,
                      manager->Tables().Masks[static_cast<size_t>(button.ImageIndex)], behind);
    };
    if (SystemMenuRemoved()) {
        // Without Close in the system menu the button keeps its place but is not shown.
        if (VisibleClose()) drawButton(buttons_.Close, true);
        if (VisibleMax()) drawButton(buttons_.Max, form_->WindowState() == wsMaximized ? EnabledRestore() : EnabledMax());
        if (VisibleMin()) drawButton(buttons_.Min, MinimizeButtonRestores() ? EnabledRestore() : EnabledMin());
        if (form_->BorderIcons() & biHelp) drawButton(buttons_.Help, true);
    }
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        TsTitleButton& user = titleButtons_.Items(i);
        if (!user.Visible()) continue;
        drawButton(user.Button, user.Enabled);
        if (!user.Button.Animation) DrawTitleButtonGlyph(image, user, user.Button.Rect, user.Button.State == 2);
    }
}

RECT TsSkinProvider::FrameHoleInImage() const {
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    SIZE size = FrameImageSize();
    int top = TopAreaHeight();
    int side = ClientOffsetX();
    // The skinned scroll bars lie between the frame and the client area and paint themselves.
    int bottom = std::max(0, static_cast<int>(size.cy - top - client.bottom - SkinnedScrollBarSize().cy));
    RECT hole{std::clamp(side, 0, static_cast<int>(size.cx)), std::clamp(top, 0, static_cast<int>(size.cy)), 0, 0};
    hole.right = std::max(hole.left, size.cx - side);
    hole.bottom = std::max(hole.top, size.cy - bottom);
    return hole;
}

TsBackgroundSource TsSkinProvider::FormBackdrop() const {
    TControl* parent = form_->Parent();
    if (!parent) return EmptyBackdrop;
    TsBackgroundRequest request;
    request.R = form_->BoundsRect();
    GetControlBackdrop(request, *parent, false);
    TsBackgroundSource behind = BackdropFromQuery(request);
    // The frame image starts at the form's place in its parent.
    behind.X += form_->Left();
    behind.Y += form_->Top();
    return behind;
}

// A plain face (one colour, no corner images) needs its colour only where the window shows the
// frame: the client area of a plain form is one fill of that colour, and the form answers its
// children with the colour, not its picture. Skipping the client part saves most of a large
// form's image.
void TsSkinProvider::PaintFrameFace(TBitmap& image, RECT face, int state, int hiddenTopRows,
                                    const TsBackgroundSource& behind) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    int index = skinData_->SectionIndex;
    if (!IsValidSectionIndex(manager->Tables(), index)) return;
    const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(index)];
    bool hot = state != 0;
    bool plain = (hot ? section.HotTransparency : section.Transparency) == 0 &&
                 (hot ? section.HotGradientPercent : section.GradientPercent) <= 0 &&
                 (hot ? section.HotImagePercent : section.ImagePercent) <= 0 && section.ImgTopLeftIdx < 0 &&
                 section.ImgTopRightIdx < 0 && section.ImgBottomLeftIdx < 0 && section.ImgBottomRightIdx < 0;
    // With a border window the whole image is shown; an MDI parent's area is painted over it;
    // a face the client area takes from the image is needed there too.
    if (!plain || borderForm_ || form_->FormStyle() == fsMDIForm || ClientFromImage()) {
        PaintSkinSection(index, skinData_->SkinSection(), behind, state, face, POINT{0, 0}, image, manager);
        return;
    }
    RECT hole = FrameHoleInImage();
    const RECT strips[] = {{face.left, face.top + hiddenTopRows, face.right, hole.top},
                           {face.left, hole.top, hole.left, hole.bottom},
                           {hole.right, hole.top, face.right, hole.bottom},
                           {face.left, hole.bottom, face.right, face.bottom}};
    for (const RECT& strip : strips)
        if (strip.right > strip.left && strip.bottom > strip.top)
            PaintSectionBackground(index, skinData_->SkinSection(), behind, state, strip, POINT{strip.left, strip.top},
                                   image, manager);
    if (IsValidMaskIndex(manager->Tables(), section.BordersMaskIdx))
        DrawBordersMask(image, face, behind,
                        manager->Tables().Masks[static_cast<size_t>(section.BordersMaskIdx)], state, true,
                        RECT{face.left, face.top + hiddenTopRows, face.right, face.bottom});
}

void TsSkinProvider::PaintCaptionText(TBitmap& image, int titleIndex) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    RECT shadow = ShadowSize();
    int frame = borderForm_ ? borderForm_->FrameWidth(true) : GetFrameWidth(form_->Handle());
    int captionIndex = GetSectionIndex(manager, "CAPTION");
    bool plate = IsValidSectionIndex(manager->Tables(), captionIndex);
    int left = frame + shadow.left + (ShowsIcon() ? IconWidth() : 0) + manager->SkinData().BILeft + (plate ? 2 : 0) + 4;
    // The caption's room ends 12 pixels before the room the title buttons take from the right edge,
    // and spans the title's rows from just below its top edge (with a border window, the
    // title shown by the border window, moved as the icon and buttons are).
    int right = image.Width() - ButtonsWidth() - shadow.right - 12;
    const bool maximized = form_->WindowState() == wsMaximized;
    const int inner = GetInnerFrameWidth(form_->Handle(), borderForm_.get());
    const int shift = borderForm_ ? ExtendedTitleShift() + MaximizedTitleShift(0) : 0;
    const int belowEdge = maximized ? (borderForm_ ? 1 : 3) : 2;
    RECT text{left, shadow.top + belowEdge + shift, right, inner + CaptionHeight(true) + shadow.top + shift};
    if (text.right <= text.left) return;
    const std::string caption = addedTitle_.ShowMainCaption() ? form_->Caption() : std::string();
    // The caption is measured and written in the system's caption font, as every title is.
    TFont frameFont;
    frameFont.Assign(image.Canvas().Font());
    const ScopeExit restoreFont([&] { image.Canvas().SetFont(frameFont); });
    if (HFONT systemCaption = CreateCaptionFont()) {
        TFont captionFont;
        captionFont.SetHandle(systemCaption);
        image.Canvas().SetFont(captionFont);
    }
    int captionWidth = caption.empty() ? 0 : image.Canvas().TextWidth(caption);
    const int limit = text.right;
    AlignCaption(text, captionWidth, AddedTitleWidth(image));
    if (!addedTitle_.ShowMainCaption()) {
        PaintAddedTitle(image, RECT{text.left - 4, text.top, text.right, text.bottom}, limit, titleIndex);
        return;
    }
    if (!caption.empty()) {
        int textSection = titleIndex;
        if (plate) {
            textSection = captionIndex;
            int height = image.Canvas().TextHeight(caption);
            int top = text.top + (text.bottom - text.top - height) / 2;
            RECT box{text.left, top, std::min<LONG>(text.right, text.left + captionWidth), top + height};
            PaintCaptionPlate(image, captionIndex, box, text.bottom, FrameStateFor(*manager, captionIndex, activeLook_),
                              manager);
        }
        UINT format = kFrameCaptionFormat | (form_->UseRightToLeftReading() ? DT_RTLREADING : 0);
        PaintCaptionGlow(image, caption, text, format, textSection);
        WriteSectionTextOnBitmap(image, caption, false, text, format, textSection, activeLook_, manager);
        // The added title continues where the caption ends.
        text.left = std::min<LONG>(text.right, text.left + captionWidth);
    }
    PaintAddedTitle(image, text, limit, titleIndex);
}

// A section with a text glow for the look shows it round the caption; each look keeps its glow
// until the caption, the size or the skin changes.
void TsSkinProvider::PaintCaptionGlow(TBitmap& image, const std::string& caption, RECT text, UINT format,
                                      int sectionIndex) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex)) return;
    const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(sectionIndex)];
    const int state = activeLook_ && section.StateCount > 1 ? 1 : 0;
    const TsGenState& look = section.StateProps[static_cast<size_t>(state)];
    if (look.GlowSize <= 0) return;
    DrawTextWithGlow(image, caption, text, captionGlow_[state], static_cast<TColor>(look.GlowColor), look.GlowSize, 15,
                     format);
}

int TsSkinProvider::AddedTitleWidth(TBitmap& image) {
    if (addedTitle_.Text().empty()) return 0;
    TFont captionFont;
    captionFont.Assign(image.Canvas().Font());
    image.Canvas().SetFont(addedTitle_.Font());
    int width = image.Canvas().TextWidth(addedTitle_.Text());
    image.Canvas().SetFont(captionFont);
    return width;
}

// The added title in its own font; clNone (or clWindowText) takes the title's text colour, an
// inactive form's half mixed with the font's own.
void TsSkinProvider::PaintAddedTitle(TBitmap& image, RECT text, int limit, int titleIndex) {
    if (addedTitle_.Text().empty()) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    text.left += 4;
    text.right = std::min(limit, static_cast<int>(text.left) + AddedTitleWidth(image) + 4);
    if (text.right - text.left <= 4) return;
    TColor sectionColor = image.Canvas().Font().Color();
    if (IsValidSectionIndex(manager->Tables(), titleIndex)) {
        const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(titleIndex)];
        sectionColor =
            static_cast<TColor>(activeLook_ && section.StateCount > 0 ? section.HotFontColor : section.FontColor);
    }
    TColor fontColor = addedTitle_.Font().Color();
    TColor color = fontColor;
    if (fontColor == clNone || fontColor == clWindowText)
        color = sectionColor;
    else if (!activeLook_)
        color = MixColorsByFactor(ColorToRGB(fontColor), sectionColor, 0.5);
    TFont captionFont;
    captionFont.Assign(image.Canvas().Font());
    image.Canvas().SetFont(addedTitle_.Font());
    WriteTextPassOnBitmap(image, addedTitle_.Text(), text, kFrameCaptionFormat, color);
    image.Canvas().SetFont(captionFont);
}

// The form's icon at the left of the title. Pixels the icon leaves unchanged keep the title's
// picture; changed ones become opaque.
void TsSkinProvider::PaintTitleIcon(TBitmap& image) {
    if (!ShowsIcon()) return;
    RECT rect = IconRect();
    TBitmap& glyph = titleIcon_.Glyph();
    // A 32-bit glyph keeps its own size: one larger than the square is shown whole.
    if (!glyph.Empty() && glyph.PixelFormat() == pf32bit) {
        BlendAlphaRect(RECT{rect.left, rect.top, rect.left + glyph.Width(), rect.top + glyph.Height()},
                       RECT{0, 0, glyph.Width(), glyph.Height()}, image, glyph, TsBackgroundSource{}, false);
        return;
    }
    rect.left = std::max<LONG>(0, rect.left);
    rect.top = std::max<LONG>(0, rect.top);
    rect.right = std::min<LONG>(image.Width(), rect.right);
    rect.bottom = std::min<LONG>(image.Height(), rect.bottom);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    if (!glyph.Empty()) {
        // Other glyphs are stretched into the icon square; the magenta key stays transparent.
        TBitmap stretched(width, height, pf24bit);
        StretchBlt(stretched.Canvas().Handle(), 0, 0, width, height, glyph.Canvas().Handle(), 0, 0, glyph.Width(),
                   glyph.Height(), SRCCOPY);
        CopyKeyedOpaque(image, stretched, rect.left, rect.top, TransparentKey);
        return;
    }
    PaintFormIconOnFrame(image, *form_, rect);
}

void PaintFormIconOnFrame(TBitmap& image, TCustomForm& form, RECT rect) {
    rect.left = std::max<LONG>(0, rect.left);
    rect.top = std::max<LONG>(0, rect.top);
    rect.right = std::min<LONG>(image.Width(), rect.right);
    rect.bottom = std::min<LONG>(image.Height(), rect.bottom);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    const int width = rect.right - rect.left;
    std::vector<std::uint32_t> saved;
    saved.reserve(static_cast<size_t>(width) * static_cast<size_t>(rect.bottom - rect.top));
    {
        const PixelRows rows(image);
        for (int y = rect.top; y < rect.bottom; ++y)
            saved.insert(saved.end(), rows.Row(y) + rect.left, rows.Row(y) + rect.right);
    }
    HICON icon = FrameIconFor(form);
    DrawIconEx(image.Canvas().Handle(), rect.left, rect.top, icon, width, rect.bottom - rect.top, 0, nullptr,
               DI_NORMAL);
    // Drawing may have moved the pixels: their rows are looked up afresh.
    const PixelRows rows(image);
    const std::uint32_t* before = saved.data();
    for (int y = rect.top; y < rect.bottom; ++y, before += width) {
        std::uint32_t* pixel = rows.Row(y) + rect.left;
        for (int x = 0; x < width; ++x)
            if (pixel[x] != before[x]) pixel[x] |= 0xFF000000u;
    }
}

// The taskbar shows a minimized application window: nothing of its frame is on screen.
bool TsSkinProvider::StandsAsTaskbarButton() const {
    return form_->HandleAllocated() && form_->WindowState() == wsMinimized &&
           (GetWindowLongPtr(form_->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
}

void TsSkinProvider::PaintFrameToWindow() {
    if (StandsAsTaskbarButton()) return;
    bool repaint = skinData_->BackgroundDirty || CacheSizeChanged();
    if (repaint) PaintAll();
    TBitmap* image = skinData_->CacheBitmap.get();
    if (!image || image->Width() == 0) return;
    HWND window = form_->Handle();
    if (borderForm_) {
        // The form shows its menu line; the border window all the rest of the frame. The client
        // area is the form's own: the image holds only the frame's face there.
        POINT origin = WindowOriginInImage();
        RECT windowRect{};
        GetWindowRect(window, &windowRect);
        POINT clientOrigin{0, 0};
        ClientToScreen(window, &clientOrigin);
        int aboveClient = clientOrigin.y - windowRect.top;
        HDC target = GetWindowDC(window);
        BitBlt(target, 0, 0, windowRect.right - windowRect.left, aboveClient, image->Canvas().Handle(), origin.x,
               origin.y, SRCCOPY);
        ReleaseDC(window, target);
        // A show fading in holds the whole frame in its picture: the border window comes after.
        if (!anim_.InAnimation) borderForm_->UpdateBorderWindow(repaint, 255);
        return;
    }
    HDC target = GetWindowDC(window);
    CopyFrameStrips(target);
    ReleaseDC(window, target);
}

void TsSkinProvider::CopyFrameStrips(HDC target) {
    TBitmap* image = skinData_->CacheBitmap.get();
    if (!image || image->Width() == 0) return;
    int width = image->Width();
    int height = image->Height();
    RECT hole = FrameHoleInImage();
    int top = hole.top;
    int side = hole.left;
    int bottom = height - hole.bottom;
    // The image's own canvas: the bitmap may already be selected there (icon drawing).
    HDC source = image->Canvas().Handle();
    BitBlt(target, 0, 0, width, top, source, 0, 0, SRCCOPY);
    BitBlt(target, 0, top, side, height - top, source, 0, top, SRCCOPY);
    BitBlt(target, width - side, top, side, height - top, source, width - side, top, SRCCOPY);
    BitBlt(target, 0, height - bottom, width, bottom, source, 0, height - bottom, SRCCOPY);
}

}  // namespace parch
