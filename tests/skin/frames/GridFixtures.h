#pragma once
// A grid control of the kind other component libraries offer, known to the skin only by its
// published properties: colours, objects holding colours ("TitleFont", "ControlLook",
// "LineColors"), a "DataSource" and an "OptionsEh" set, each published or not as the test asks.
// It paints rows on WM_PAINT and WM_PRINTCLIENT (the fixed row in "FixedColor", lines in
// "GridLineColor") and scrolls its rows by WM_VSCROLL, logging every request.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap32/PropertyTable.h"
#include "framework/CustomControls.h"
#include "framework/Messages.h"
#include "framework/graphics/Canvas.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WindowPos.h"
#include "skin/frames/acGridAdapters.h"

namespace parch::test {

// A published object holding colours by name.
class TTestColorHolder : public TPersistent, public IPublishedProperties {
public:
    // One integer property for each colour given. The getter sends the colour as its decimal text
    // and the setter parses it with std::stoi, which throws on text that is not a number.
    explicit TTestColorHolder(std::map<std::string, TColor> colors) : colors_(std::move(colors)) {
        for (const auto& entry : colors_) {
            const std::string name = entry.first;
            // The name is copied into each lambda, so the table entries stay valid after the loop
            // variable goes away.
            table_.push_back(TPropertyInfo{
                name, TTypeKind::tkInteger,
                [name](const TObject& o) {
                    return std::to_string(static_cast<int>(static_cast<const TTestColorHolder&>(o).colors_.at(name)));
                },
                [name](TObject& o, const std::string& text) {
                    static_cast<TTestColorHolder&>(o).colors_[name] = static_cast<TColor>(std::stoi(text));
                },
                nullptr});
        }
    }
    const TPropertyTable& PublishedProperties() const override { return table_; }
    TColor Get(const std::string& name) const { return colors_.at(name); }

private:
    std::map<std::string, TColor> colors_;
    TPropertyTable table_;
};

// The fixed row fills y 0 to 15, and each line is the last pixel of a row below it: y 31, 47, 63
// and so on.
constexpr int kTestGridRowHeight = 16;

class TTestGrid : public TCustomControl, public IPublishedProperties {
public:
    // colors: the grid's own colour properties; objects: "TitleFont", "ControlLook"... with the
    // colours each holds; withDataSource publishes "DataSource"; optionsEh (when not empty) the
    // elements of "OptionsEh".
    TTestGrid(TComponent* owner, std::map<std::string, TColor> colors,
              std::map<std::string, std::map<std::string, TColor>> objects = {}, bool withDataSource = false,
              std::string optionsEh = "")
        : TCustomControl(owner),
          colors_(std::move(colors)),
          optionsEh_(std::move(optionsEh)),
          dataAware_(withDataSource) {
        // Writing a colour through the table also invalidates the grid, so a colour the skin sets
        // shows on the next WM_PAINT.
        for (const auto& entry : colors_) {
            const std::string name = entry.first;
            table_.push_back(TPropertyInfo{name, TTypeKind::tkInteger,
                                           [name](const TObject& o) {
                                               return std::to_string(
                                                   static_cast<int>(static_cast<const TTestGrid&>(o).colors_.at(name)));
                                           },
                                           [name](TObject& o, const std::string& text) {
                                               auto& grid = static_cast<TTestGrid&>(o);
                                               grid.colors_[name] = static_cast<TColor>(std::stoi(text));
                                               grid.Invalidate();
                                           },
                                           nullptr});
        }
        // Each holder is owned by objects_ and the table keeps only its raw pointer, so the
        // published object lives exactly as long as the grid. Each object name appears once,
        // because the names are map keys.
        for (const auto& [name, held] : objects) {
            auto& object = objects_[name] = std::make_unique<TTestColorHolder>(held);
            TPersistent* raw = object.get();
            table_.push_back(
                TPropertyInfo{name, TTypeKind::tkClass, nullptr, nullptr, [raw](const TObject&) { return raw; }});
        }
        // Only the presence of "DataSource" matters here, since its getter always returns nullptr.
        // The same flag makes WM_VSCROLL read the position from the bar.
        if (withDataSource)
            table_.push_back(TPropertyInfo{"DataSource", TTypeKind::tkClass, nullptr, nullptr,
                                           [](const TObject&) -> TPersistent* { return nullptr; }});
        // The getter wraps the stored elements in brackets, so "dghFixed3D" reads back as
        // "[dghFixed3D]". The setter stores the text exactly as given.
        if (!optionsEh_.empty())
            table_.push_back(TPropertyInfo{
                "OptionsEh", TTypeKind::tkSet,
                [](const TObject& o) { return "[" + static_cast<const TTestGrid&>(o).optionsEh_ + "]"; },
                [](TObject& o, const std::string& text) { static_cast<TTestGrid&>(o).optionsEh_ = text; }, nullptr});
    }

    const TPropertyTable& PublishedProperties() const override { return table_; }
    TColor ColorOf(const std::string& name) const { return colors_.at(name); }
    // Throws std::out_of_range if the object or the colour was not given to the constructor.
    TColor ObjectColor(const std::string& object, const std::string& name) const {
        return objects_.at(object)->Get(name);
    }
    const std::string& OptionsEh() const { return optionsEh_; }
    int TopRow() const { return topRow_; }
    const std::vector<int>& ScrollCodes() const { return scrollCodes_; }
    int PaintCount() const { return paints_; }

protected:
    // The two bars and the sunken edge make up the non-client frame that the grid adapter's frame
    // strips and skinned bars draw over.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL | WS_HSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }

    // WM_VSCROLL never reaches the base handler, so nothing here moves the bar. Every request's
    // code is logged, but only the thumb codes move topRow_.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_VSCROLL) {
            const int code = LOWORD(static_cast<DWORD>(message.WParam));
            scrollCodes_.push_back(code);
            if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
                // A data-aware grid reads the place from its bar, a plain one from the request.
                topRow_ = dataAware_ ? GetScrollPos(Handle(), SB_VERT) : HIWORD(static_cast<DWORD>(message.WParam));
                Invalidate();
            }
            message.Result = 0;
            return;
        }
        TCustomControl::WndProc(message);
    }

    // Each paint counts once and fills the whole client area in clWindow first, so no pixels from
    // an earlier paint are left behind. Missing colours fall back to clBtnFace for the fixed row
    // and clSilver for the lines.
    void Paint() override {
        ++paints_;
        TCanvas& canvas = Canvas();
        RECT client{};
        GetClientRect(Handle(), &client);
        canvas.Brush().SetColor(clWindow);
        canvas.FillRect(client);
        const auto fixed = colors_.find("FixedColor");
        canvas.Brush().SetColor(fixed != colors_.end() ? fixed->second : clBtnFace);
        canvas.FillRect(RECT{0, 0, client.right, kTestGridRowHeight});
        const auto line = colors_.find("GridLineColor");
        canvas.Brush().SetColor(line != colors_.end() ? line->second : clSilver);
        // Starting at 2 * 16 - 1 = 31 skips the fixed row; a 146-pixel-high client area gets lines
        // at 31, 47 and so on up to 143.
        for (int y = 2 * kTestGridRowHeight - 1; y < client.bottom; y += kTestGridRowHeight)
            canvas.FillRect(RECT{0, y, client.right, y + 1});
    }

private:
    std::map<std::string, TColor> colors_;
    std::map<std::string, std::unique_ptr<TTestColorHolder>> objects_;
    std::string optionsEh_;
    bool dataAware_ = false;
    TPropertyTable table_;
    int topRow_ = 0;
    std::vector<int> scrollCodes_;
    int paints_ = 0;
};

// Published text and set properties by name, for the tree's header and columns.
class TTestTextHolder : public TPersistent, public IPublishedProperties {
public:
    // kinds: the kind of each property (tkString, tkSet or tkInteger).
    TTestTextHolder(std::map<std::string, std::string> values, std::map<std::string, TTypeKind> kinds,
                    std::map<std::string, TPersistent*> objects = {})
        : values_(std::move(values)) {
        // A property missing from kinds is published as tkString. A kind named for a value that
        // was not given publishes nothing.
        for (const auto& entry : values_) {
            const std::string name = entry.first;
            table_.push_back(TPropertyInfo{
                name, kinds.count(name) ? kinds.at(name) : TTypeKind::tkString,
                [name](const TObject& o) { return static_cast<const TTestTextHolder&>(o).values_.at(name); },
                [name](TObject& o, const std::string& text) {
                    // Sets are written in brackets; they are kept as their bare element list.
                    std::string bare = text;
                    // The skin writes sets with their brackets, so "[hoVisible,hoOwnerDraw]" is
                    // stored as "hoVisible,hoOwnerDraw" and "[]" as an empty list. Set writes its
                    // text as it stands, without stripping anything.
                    if (!bare.empty() && bare.front() == '[' && bare.back() == ']')
                        bare = bare.substr(1, bare.size() - 2);
                    static_cast<TTestTextHolder&>(o).values_[name] = bare;
                },
                nullptr});
        }
        // The objects are not owned here; each pointer must outlive this holder.
        for (const auto& [name, object] : objects) {
            TPersistent* raw = object;
            table_.push_back(
                TPropertyInfo{name, TTypeKind::tkClass, nullptr, nullptr, [raw](const TObject&) { return raw; }});
        }
    }
    const TPropertyTable& PublishedProperties() const override { return table_; }
    const std::string& Value(const std::string& name) const { return values_.at(name); }
    // Throws if the value is not a number, as std::stoi does.
    int Int(const std::string& name) const { return std::stoi(values_.at(name)); }
    void Set(const std::string& name, const std::string& text) { values_[name] = text; }

private:
    std::map<std::string, std::string> values_;
    TPropertyTable table_;
};

// Both columns share this width, so column i's paint rectangle starts 80 * i to the right of the
// header's left edge.
constexpr int kTestTreeColumnWidth = 80;

// A virtual tree view: a column header of two columns above its client area (in the non-client
// area, as such trees keep it), painted by itself or, with "hoOwnerDraw", through its two header
// events, which learn from the paint information which column is under the mouse and which is
// held down; it paints the header on WM_NCPAINT and WM_PRINT and its rows on WM_PAINT and
// WM_PRINTCLIENT.
class TTestVirtualTree : public TCustomControl, public IPublishedProperties, public IacPublishedEvents {
public:
    // headerFont_ is declared before header_, so it is already built when header_ takes its
    // address for "Font".
    TTestVirtualTree(TComponent* owner, const std::string& headerOptions = "hoVisible")
        : TCustomControl(owner),
          headerFont_({{"Color", clBtnText}}),
          header_({{"Options", headerOptions},
                   {"Height", "20"},
                   {"Color", std::to_string(static_cast<int>(clBtnFace))},
                   {"SortDirection", "0"}},
                  {{"Options", TTypeKind::tkSet},
                   {"Height", TTypeKind::tkInteger},
                   {"Color", TTypeKind::tkInteger},
                   {"SortDirection", TTypeKind::tkInteger}},
                  {{"Font", &headerFont_}}),
          vetColors_({{"CompressedTextColor", clBlue}, {"FileTextColor", clBlack}, {"FolderTextColor", clNavy}}),
          paintInfoColumn_({{"Color", clWindow}, {"Style", static_cast<TColor>(0)}}) {
        // Two columns, "Name" and "Size", each with an empty "Options" set. The columns are owned
        // by columns_, and only the paint information hands them out.
        for (const char* text : {"Name", "Size"})
            columns_.push_back(
                std::make_unique<TTestTextHolder>(std::map<std::string, std::string>{{"Text", text}, {"Options", ""}},
                                                  std::map<std::string, TTypeKind>{{"Options", TTypeKind::tkSet}}));
        // Publishes a member object by raw pointer under the given name; it lives as long as the
        // tree.
        const auto object = [this](const char* name, TPersistent* held) {
            table_.push_back(
                TPropertyInfo{name, TTypeKind::tkClass, nullptr, nullptr, [held](const TObject&) { return held; }});
        };
        object("Header", &header_);
        object("VETColors", &vetColors_);
        object("PaintInfoColumn", &paintInfoColumn_);
        // Any text other than "True" turns theming off.
        table_.push_back(TPropertyInfo{
            "Themed", TTypeKind::tkEnumeration,
            [](const TObject& o) {
                return std::string(static_cast<const TTestVirtualTree&>(o).themed_ ? "True" : "False");
            },
            [](TObject& o, const std::string& text) { static_cast<TTestVirtualTree&>(o).themed_ = text == "True"; },
            nullptr});
    }

    const TPropertyTable& PublishedProperties() const override { return table_; }
    // Exactly these two events are published; the skin installs its header painting through them.
    bool HasEvent(std::string_view name) const override {
        return name == "OnAdvancedHeaderDraw" || name == "OnHeaderDrawQueryElements";
    }
    // An empty std::any means no handler is set, so a caller can tell a missing handler from one
    // that is present.
    std::any EventHandler(std::string_view name) const override {
        if (name == "OnAdvancedHeaderDraw" && onDraw_) return onDraw_;
        if (name == "OnHeaderDrawQueryElements" && onQuery_) return onQuery_;
        return {};
    }
    // An empty std::any clears the handler. A handler of any other type makes std::any_cast throw
    // std::bad_any_cast.
    void SetEventHandler(std::string_view name, const std::any& handler) override {
        if (name == "OnAdvancedHeaderDraw")
            onDraw_ = handler.has_value() ? std::any_cast<TacAdvancedHeaderDrawEvent>(handler) : nullptr;
        else if (name == "OnHeaderDrawQueryElements")
            onQuery_ = handler.has_value() ? std::any_cast<TacHeaderDrawQueryElementsEvent>(handler) : nullptr;
    }

    TacAdvancedHeaderDrawEvent onDraw_;
    TacHeaderDrawQueryElementsEvent onQuery_;
    TTestColorHolder headerFont_;
    TTestTextHolder header_;
    TTestColorHolder vetColors_;
    TTestColorHolder paintInfoColumn_;
    bool themed_ = true;
    // Counts the columns the tree filled itself, one for each column in each header paint; the
    // area past the last column is not counted.
    int ownHeaderPaints = 0;

    // The header's column under the mouse and the one held down (-1: none), as the header tracks
    // them; the header is painted again, as a tree repaints it when they change.
    void PointAtColumns(int hover, int down) {
        hoverColumn_ = hover;
        downColumn_ = down;
        // RDW_FRAME is needed because the header lives in the non-client area, and it makes
        // RDW_UPDATENOW send WM_NCPAINT, which repaints the header at once.
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    }

    // A plain substring test, so "hoVisible" anywhere in the element list counts.
    bool HeaderVisible() const { return header_.Value("Options").find("hoVisible") != std::string::npos; }
    int HeaderHeight() const { return HeaderVisible() ? header_.Int("Height") : 0; }

    // The header in window coordinates.
    RECT HeaderRect() {
        const HWND h = Handle();
        RECT window{};
        GetWindowRect(h, &window);
        POINT client{0, 0};
        ::parch::ClientToScreen(h, &client);
        // The frame's width on the left is used for the right side too. With a 200 x 150 window, a
        // 2-pixel edge and a 20-pixel header, this gives left 2, top 2, right 198 and bottom 22.
        const int left = client.x - window.left;
        const int top = client.y - window.top - HeaderHeight();
        // Across the whole width inside the frame, over the vertical bar too.
        return RECT{left, top, (window.right - window.left) - left, top + HeaderHeight()};
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL | WS_HSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }

    void WndProc(TMessage& message) override {
        // The base handler runs first. For WM_NCCALCSIZE the frame and the bars are taken off
        // before the header's height, and for WM_NCPAINT and WM_PRINT the header is painted over
        // the default frame.
        TCustomControl::WndProc(message);
        switch (message.Msg) {
            case WM_NCCALCSIZE:
                // The rectangle is only moved when one is passed; the client area then starts
                // below the header.
                if (message.LParam) reinterpret_cast<RECT*>(message.LParam)->top += HeaderHeight();
                break;
            case WM_NCPAINT:
                if (HDC dc = GetWindowDC(Handle())) {
                    PaintHeader(dc);
                    ReleaseDC(Handle(), dc);
                }
                break;
            // WM_PRINT passes the target DC in WParam, so the header reaches printed images as
            // well as the screen.
            case WM_PRINT: PaintHeader(reinterpret_cast<HDC>(message.WParam)); break;
            default: break;
        }
    }

    void Paint() override {
        Canvas().Brush().SetColor(clWindow);
        RECT client{};
        GetClientRect(Handle(), &client);
        Canvas().FillRect(client);
    }

private:
    void PaintHeader(HDC dc) {
        if (!dc || !HeaderVisible()) return;
        TCanvas canvas;
        canvas.SetHandle(dc);
        const RECT header = HeaderRect();
        // Owner drawing needs both the "hoOwnerDraw" option and a draw handler; with only one of
        // them the tree fills the header in its own colour.
        const bool ownerDraw = header_.Value("Options").find("hoOwnerDraw") != std::string::npos && onDraw_;
        int x = header.left;
        for (int index = 0; index < static_cast<int>(columns_.size()); ++index) {
            const auto& column = columns_[static_cast<size_t>(index)];
            TacHeaderPaintInfo info;
            info.TargetCanvas = &canvas;
            info.Column = column.get();
            info.PaintRectangle = RECT{x, header.top, x + kTestTreeColumnWidth, header.bottom};
            // For column 0 at x = 2 the text box runs from 6 to 66, and the sort glyph sits at
            // (68, top + 4). Only column 0 asks for that glyph.
            info.TextRectangle = RECT{x + 4, header.top, x + kTestTreeColumnWidth - 16, header.bottom};
            info.IsHoverIndex = index == hoverColumn_;
            info.IsDownIndex = index == downColumn_;
            info.ShowSortGlyph = index == 0;
            info.SortGlyphPos = POINT{x + kTestTreeColumnWidth - 14, header.top + 4};
            if (ownerDraw) {
                unsigned elements = 0;
                // The elements stay 0 unless a query handler sets them, so without one the column
                // gets no draw call at all. The background is asked for alone first, then all the
                // other elements in one call.
                if (onQuery_) onQuery_(info, elements);
                if (elements & kHeaderBackground) onDraw_(info, kHeaderBackground);
                if (elements & ~kHeaderBackground) onDraw_(info, elements & ~kHeaderBackground);
            } else {
                ++ownHeaderPaints;
                canvas.Brush().SetColor(static_cast<TColor>(header_.Int("Color")));
                canvas.FillRect(info.PaintRectangle);
            }
            x += kTestTreeColumnWidth;
        }
        // The strip past the last column gets no Column; in the 198-wide example it runs from 162
        // to 198. In owner drawing it is always asked only for its background.
        TacHeaderPaintInfo rest;
        rest.TargetCanvas = &canvas;
        rest.PaintRectangle = RECT{x, header.top, header.right, header.bottom};
        if (ownerDraw) {
            onDraw_(rest, kHeaderBackground);
        } else {
            canvas.Brush().SetColor(static_cast<TColor>(header_.Int("Color")));
            canvas.FillRect(rest.PaintRectangle);
        }
        // Detaches the DC before the canvas is destroyed; the DC stays the caller's, and
        // WM_NCPAINT releases it after this returns.
        canvas.SetHandle(nullptr);
    }

    std::vector<std::unique_ptr<TTestTextHolder>> columns_;
    TPropertyTable table_;
    // -1 matches no column index, so no column is hot or held down until PointAtColumns is called.
    int hoverColumn_ = -1;
    int downColumn_ = -1;
};

// A data-aware grid of the one library whose grid scrolls itself at the end of a drag.
class TwwDBGrid : public TTestGrid {
public:
    using TTestGrid::TTestGrid;
};

}  // namespace parch::test
