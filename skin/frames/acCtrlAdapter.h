#pragma once
// Adapts the framework controls of a skinned form that know nothing of the skin: each control
// whose class name the skin manager lists as one of its kinds gets the window adapter the class
// table chooses for that kind, speed buttons get a windowless handler, plain labels take the
// skin's font colour. Items drop themselves when their control goes.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/Classes.h"
#include "framework/Messages.h"
#include "framework/graphics/Graphics.h"
#include "skin/frames/acDials.h"

namespace parch {

class TControl;
class TWinControl;
class TSpeedButton;
class TFrame;
class TsCommonData;
class TsSkinManager;
class TsSkinProvider;
class TacMainWnd;
class TacSpeedButtonHandler;

// Asked before a control is adapted: canBeAdded false leaves it alone; section may be changed.
using TacSkinItemEvent = std::function<void(TComponent* item, bool& canBeAdded, std::string& section)>;

// Labels tagged with this keep their colour in the owned-components pass.
constexpr std::intptr_t kKeepLabelColorTag = 98;
// The registered component class that skins a frame (the frame as its owner).
constexpr const char* kFrameAdapterClassName = "TsFrameAdapter";

// The kind (index of the manager's class lists, first list wins) of a class name; -1 for none.
int ThirdPartyKindOf(const TsSkinManager& manager, const std::string& className);
// The adapter family a kind is adapted by: the class table's row for kinds it knows, the kind's
// own family for the others (bit buttons, grids, virtual trees, page controls, bars); a choice of
// kind None for the wrapped combo edit, which has no adapter here, and for speed buttons, which
// have no window.
TacAdapterChoice ThirdPartyChoice(int kind, DWORD style, DWORD exStyle, bool visible);

struct TacAdapterItem {
    TWinControl* Ctrl = nullptr;
    std::string Section;
    TacMainWnd* WindowAdapter = nullptr;  // owned; released, never deleted directly
};

struct TacGraphItem {
    TSpeedButton* Ctrl = nullptr;
    std::unique_ptr<TsCommonData> ItemSkinData;
    std::unique_ptr<TacSpeedButtonHandler> ButtonHandler;
    TacGraphItem();
    ~TacGraphItem();
};

class TacCtrlAdapter {
public:
    explicit TacCtrlAdapter(TsSkinProvider& provider);
    ~TacCtrlAdapter();
    TacCtrlAdapter(const TacCtrlAdapter&) = delete;
    TacCtrlAdapter& operator=(const TacCtrlAdapter&) = delete;

    // The section given to controls added without one (empty: the class table's).
    std::string StandardSection;

    bool IsControlSupported(TControl* control) const;
    // Walks the root's owned components and its controls (the form by default), adapting what
    // is supported; nothing unless the manager's rules include foreign controls.
    void AdaptAll(TWinControl* root = nullptr);
    void AddNewItem(TWinControl* control) { AddItem(control, StandardSection); }
    void AddItem(TWinControl* control, const std::string& section);
    void AddGraphControl(TSpeedButton* button);
    // Gives a frame the registered frame adapter, in the group box's section.
    void AdaptFrame(TFrame& frame);
    void RemoveItem(int index);
    // Drops the items whose adapter or handler is gone.
    void RemoveDestroyed();
    // Frees every item; the controls get their own look back.
    void ClearItems();
    // Sends the message to the window of every live adapted control.
    void WndProc(const TMessage& message);

    int Count() const { return static_cast<int>(adaptedItems_.size()); }
    const TacAdapterItem* GetItem(int index) const;
    int GraphCount() const { return static_cast<int>(graphicItems_.size()); }
    const TacGraphItem* GetGraphItem(int index) const;
    // The item of a control, or nullptr.
    const TacAdapterItem* ItemOf(const TControl* control) const;
    // The labels given the skin's font colour, with what they had before.
    int LabelCount() const { return static_cast<int>(labels_.size()); }

private:
    class Watch;
    friend class Watch;
    // Kinds found for the classes met during one walk.
    using KindCache = std::unordered_map<const std::type_info*, int>;
    // One walk over a tree: the controls met, each with whether it was met only among owned
    // components so far.
    struct Walk {
        std::unordered_map<TControl*, bool> seen;
        KindCache kinds;
    };
    TsSkinManager* Manager() const;
    bool AllowedByEvent(TComponent* item, std::string& section) const;
    int KindOf(const TControl& control, KindCache* kinds) const;
    bool Supported(TControl* control, KindCache* kinds) const;
    void AdaptTree(TWinControl& root, Walk& walk);
    void AdaptControl(TControl* control, bool ownedPass, Walk& walk);
    void Adapt(TControl* control, bool ownedPass, KindCache& kinds);
    bool AttachItem(TacAdapterItem& item);
    void ControlGone(TComponent* control);
    static bool TakesGlobalFontColor(TControl& control, bool ownedPass);
    void PaintLabel(TControl* label);

    TsSkinProvider& provider_;
    std::vector<TacAdapterItem> adaptedItems_;
    std::vector<std::unique_ptr<TacGraphItem>> graphicItems_;
    struct LabelLook {
        TControl* Ctrl;
        TColor FontColor;
        bool Opaque;
    };
    std::vector<LabelLook> labels_;
    std::unique_ptr<Watch> watch_;
    std::unique_ptr<TacProvider> factory_;  // makes the adapters the class table chooses
    bool adapting_ = false;
};

}  // namespace parch
