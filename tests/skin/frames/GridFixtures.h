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
#include "platform/win/ScrollBars.h"

namespace parch::test {

// A published object holding colours by name.
class TTestColorHolder : public TPersistent, public IPublishedProperties {
public:
    explicit TTestColorHolder(std::map<std::string, TColor> colors) : colors_(std::move(colors)) {
        for (const auto& entry : colors_) {
            const std::string name = entry.first;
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

constexpr int kTestGridRowHeight = 16;

class TTestGrid : public TCustomControl, public IPublishedProperties {
public:
    // colors: the grid's own colour properties; objects: "TitleFont", "ControlLook"... with the
    // colours each holds; withDataSource publishes "DataSource"; optionsEh (when not empty) the
    // elements of "OptionsEh".
    TTestGrid(TComponent* owner, std::map<std::string, TColor> colors,
              std::map<std::string, std::map<std::string, TColor>> objects = {}, bool withDataSource = false,
              std::string optionsEh = "")
        : TCustomControl(owner), colors_(std::move(colors)), optionsEh_(std::move(optionsEh)), dataAware_(withDataSource) {
        for (const auto& entry : colors_) {
            const std::string name = entry.first;
            table_.push_back(TPropertyInfo{
                name, TTypeKind::tkInteger,
                [name](const TObject& o) {
                    return std::to_string(static_cast<int>(static_cast<const TTestGrid&>(o).colors_.at(name)));
                },
                [name](TObject& o, const std::string& text) {
                    auto& grid = static_cast<TTestGrid&>(o);
                    grid.colors_[name] = static_cast<TColor>(std::stoi(text));
                    grid.Invalidate();
                },
                nullptr});
        }
        for (const auto& [name, held] : objects) {
            auto& object = objects_[name] = std::make_unique<TTestColorHolder>(held);
            TPersistent* raw = object.get();
            table_.push_back(TPropertyInfo{name, TTypeKind::tkClass, nullptr, nullptr,
                                           [raw](const TObject&) { return raw; }});
        }
        if (withDataSource)
            table_.push_back(TPropertyInfo{"DataSource", TTypeKind::tkClass, nullptr, nullptr,
                                           [](const TObject&) -> TPersistent* { return nullptr; }});
        if (!optionsEh_.empty())
            table_.push_back(TPropertyInfo{
                "OptionsEh", TTypeKind::tkSet,
                [](const TObject& o) { return "[" + static_cast<const TTestGrid&>(o).optionsEh_ + "]"; },
                [](TObject& o, const std::string& text) { static_cast<TTestGrid&>(o).optionsEh_ = text; }, nullptr});
    }

    const TPropertyTable& PublishedProperties() const override { return table_; }
    TColor ColorOf(const std::string& name) const { return colors_.at(name); }
    TColor ObjectColor(const std::string& object, const std::string& name) const {
        return objects_.at(object)->Get(name);
    }
    const std::string& OptionsEh() const { return optionsEh_; }
    int TopRow() const { return topRow_; }
    const std::vector<int>& ScrollCodes() const { return scrollCodes_; }
    int PaintCount() const { return paints_; }

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL | WS_HSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }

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

// A data-aware grid of the one library whose grid scrolls itself at the end of a drag.
class TwwDBGrid : public TTestGrid {
public:
    using TTestGrid::TTestGrid;
};

}  // namespace parch::test
