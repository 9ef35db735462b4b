/*
 * Registers two component classes, a skin manager and an alpha image list, each with a factory and
 * a property setter, so a stored form description can create them and set their properties from
 * text. A setter splits the dotted property name into its segments, matches them
 * case-insensitively and hands the value text to a parser for the property's type; an unknown name
 * throws EPropertyError. Items of a collection are named by index and must come in order, each new
 * index appending one item. Properties naming resources take the bytes of a raw-data resource,
 * which an embedded resource of that name can provide.
 */
#include "skin/engine/sSkinEngineClasses.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "framework/Controls.h"
#include "framework/FormDescription.h"
#include "framework/PropertyText.h"
#include "platform/win/Resources.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sSkinManager.h"

namespace parch {

namespace {

// Splits at every dot, so "a.b" gives {"a", "b"}, "a..b" gives {"a", "", "b"} and an empty name
// gives {""}; the result is never empty, which lets callers read path[0] without checking.
std::vector<std::string> PropertyPath(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// Marked noreturn because every setter calls it as its last fallback and relies on it not
// returning.
[[noreturn]] void NoSuchProperty(const std::string& className, const std::string& name) {
    throw EPropertyError("Property " + name + " does not exist in " + className);
}

// The embedded resource a resource name stands for: "#17101" is the numbered one.
std::optional<std::string> EmbeddedResourceNamed(const std::string& resource) {
    // Only "#" followed by digits alone, at most ten characters in all, counts as numbered; nine
    // digits at most keep std::stoi within int range (999999999 fits). A lone "#" or "#12a" is
    // looked up by name instead.
    const bool numbered = resource.size() > 1 && resource[0] == '#' &&
                          resource.find_first_not_of("0123456789", 1) == std::string::npos && resource.size() <= 10;
    if (numbered) return ReadEmbeddedResource(std::stoi(resource.substr(1)));
    return ReadEmbeddedResource(std::string_view(resource));
}

// The bytes of the raw-data resource the property names; an embedded resource of that name is
// registered with the program's resources first.
std::string ResourceData(const std::string& property, const std::string& resource) {
    // An empty resource name is reported as a bad value for the property.
    if (resource.empty()) PropertyValueError(property, resource);
    // The embedded copy is registered only when the program's own resources lack the name; the
    // second lookup then reads whichever is present, and failing both is an error.
    if (ResourceBytes(nullptr, resource.c_str(), RT_RCDATA).empty()) {
        if (std::optional<std::string> embedded = EmbeddedResourceNamed(resource))
            RegisterResource(nullptr, RT_RCDATA, resource.c_str(), std::move(*embedded));
    }
    std::string_view bytes = ResourceBytes(nullptr, resource.c_str(), RT_RCDATA);
    if (bytes.empty()) throw EPropertyError("Resource " + resource + " of property " + property + " not found");
    // Copied out because the view points into the resource store.
    return std::string(bytes);
}

// A number with "." as its separator, whatever the locale.
double PropertyFloat(const std::string& property, const std::string& text) {
    // std::from_chars ignores the locale, so "1.5" parses everywhere while "1,5", " 1.5" and
    // "1.5x" fail; checking that stop reached end is what rejects trailing text.
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) PropertyValueError(property, text);
    return value;
}

// The lines of a string-list property, separated by CR LF or LF.
std::vector<std::string> PropertyLines(const std::string& text) {
    // "a\r\nb\n" gives {"a", "b"}: a final line break adds no empty line, an empty text gives no
    // lines, and "a\n\nb" keeps its empty middle line. Only one CR at the end of each line is
    // removed.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The item of a collection property by its index in the description: items come in order, so
// the index is at most one past the last item.
template <class Collection, class Add>
auto CollectionItem(Collection collection, int count, const std::string& property, const std::string& index, Add add)
    -> decltype(add()) {
    // With two items, "0" and "1" return existing ones, "2" appends through add and "3" or "-1" is
    // rejected.
    int i = PropertyInt(property, index);
    if (i < 0 || i > count) PropertyValueError(property, index);
    if (i == count) return add();
    return collection(i);
}

// Maps the second segment of an AnimEffects name to the matching animation field, ignoring case;
// nullptr for names not in the table.
TacFormAnimation* FormAnimation(TacAnimEffects& effects, const std::string& name) {
    std::pair<const char*, TacFormAnimation*> entries[] = {
        {"DialogShow", &effects.DialogShow}, {"FormShow", &effects.FormShow},     {"FormHide", &effects.FormHide},
        {"DialogHide", &effects.DialogHide}, {"Minimizing", &effects.Minimizing}, {"PageChange", &effects.PageChange},
        {"SkinChanging", &effects.SkinChanging}};
    for (const auto& [entryName, animation] : entries)
        if (SameText(entryName, name)) return animation;
    return nullptr;
}

void SetAnimEffect(TsSkinManager& manager, const std::string& name, const std::vector<std::string>& path,
                   const std::string& value) {
    // Every AnimEffects property has exactly three segments, as in AnimEffects.FormShow.Time.
    if (path.size() != 3) NoSuchProperty("TsSkinManager", name);
    TacAnimEffects& effects = manager.AnimEffects;
    if (SameText(path[1], "Buttons") && SameText(path[2], "Events")) {
        // The value is a set of the four button event names, each giving the bit BtnEventBit
        // returns for it.
        effects.Buttons.Events = PropertySet(name, value,
                                             {{"beMouseEnter", BtnEventBit(beMouseEnter)},
                                              {"beMouseLeave", BtnEventBit(beMouseLeave)},
                                              {"beMouseDown", BtnEventBit(beMouseDown)},
                                              {"beMouseUp", BtnEventBit(beMouseUp)}});
        return;
    }
    if (SameText(path[1], "BlendOnMoving")) {
        TacBlendOnMoving& blend = effects.BlendOnMoving;
        if (SameText(path[2], "Active")) return void(blend.Active = PropertyBool(name, value));
        if (SameText(path[2], "Time")) return void(blend.Time = PropertyInt(name, value));
        if (SameText(path[2], "BlendValue")) {
            int v = PropertyInt(name, value);
            // Checked before the narrowing cast so that 256 is rejected instead of wrapping to 0.
            if (v < 0 || v > 255) PropertyValueError(name, value);
            return void(blend.BlendValue = static_cast<std::uint8_t>(v));
        }
        NoSuchProperty("TsSkinManager", name);
    }
    // Any other second segment must name one of the form animations.
    TacFormAnimation* animation = FormAnimation(effects, path[1]);
    if (animation == nullptr) NoSuchProperty("TsSkinManager", name);
    if (SameText(path[2], "Active")) return void(animation->Active = PropertyBool(name, value));
    if (SameText(path[2], "Time")) {
        int time = PropertyInt(name, value);
        // Times outside 0 to 65535 are rejected.
        if (time < 0 || time > 0xFFFF) PropertyValueError(name, value);
        return void(animation->Time = time);
    }
    if (SameText(path[2], "Mode"))
        return void(animation->Mode =
                        PropertyEnum<TacAnimType>(name, value, {{"atFading", atFading}, {"atAero", atAero}}));
    NoSuchProperty("TsSkinManager", name);
}

// Names have the form InternalSkins.N.Field; through CollectionItem, the first field given for
// index N appends skin N, so a description must name the skins 0, 1, 2 in order.
void SetStoredSkin(TsSkinManager& manager, const std::string& name, const std::vector<std::string>& path,
                   const std::string& value) {
    if (path.size() != 3) NoSuchProperty("TsSkinManager", name);
    TsStoredSkins& skins = manager.InternalSkins();
    TsStoredSkin& skin = CollectionItem([&](int i) -> TsStoredSkin& { return skins.Items(i); }, skins.Count(), name,
                                        path[1], [&]() -> TsStoredSkin& { return skins.Add(); });
    const std::string& field = path[2];
    if (SameText(field, "Name")) return void(skin.Name = value);
    // The stored skin data is the whole resource, held as bytes.
    if (SameText(field, "Data")) return void(skin.Data = ResourceData(name, value));
    if (SameText(field, "Shadow1Color"))
        return void(skin.Shadow1Color = static_cast<std::int32_t>(PropertyColor(name, value)));
    if (SameText(field, "Shadow1Offset")) return void(skin.Shadow1Offset = PropertyInt(name, value));
    if (SameText(field, "Shadow1Blur")) return void(skin.Shadow1Blur = PropertyInt(name, value));
    if (SameText(field, "Shadow1Transparency")) return void(skin.Shadow1Transparency = PropertyInt(name, value));
    if (SameText(field, "BorderColor"))
        return void(skin.BorderColor = static_cast<std::int32_t>(PropertyColor(name, value)));
    // Read with "." as the separator, whatever the locale.
    if (SameText(field, "Version")) return void(skin.Version = PropertyFloat(name, value));
    if (SameText(field, "MasterBitmap")) {
        // The resource bytes go into a memory stream that is rewound to position 0 so loading
        // starts from the first byte; a picture that fails to load is reported as a bad value for
        // this property.
        TMemoryStream picture;
        std::string bytes = ResourceData(name, value);
        picture.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        picture.SetPosition(0);
        try {
            skin.MasterBitmap().LoadFromStream(picture);
        } catch (const Exception&) {
            PropertyValueError(name, value);
        }
        return;
    }
    if (SameText(field, "Author")) return void(skin.Author = value);
    if (SameText(field, "Description")) return void(skin.Description = value);
    NoSuchProperty("TsSkinManager", name);
}

// The menus' extra-line font, as a stored form gives it: its face, height and colour.
void SetMenuSupport(TsSkinManager& manager, const std::string& name, const std::vector<std::string>& path,
                    const std::string& value) {
    // IcoLineSkin has two segments, the ExtraLineFont fields three; any other shape is an unknown
    // property.
    TacMenuSupport& menus = manager.MenuSupport;
    if (path.size() == 2 && SameText(path[1], "IcoLineSkin")) return void(menus.IcoLineSkin = value);
    if (path.size() != 3 || !SameText(path[1], "ExtraLineFont")) NoSuchProperty("TsSkinManager", name);
    TFont& font = menus.ExtraLineFont();
    if (SameText(path[2], "Name")) return font.SetName(value);
    if (SameText(path[2], "Height")) return font.SetHeight(PropertyInt(name, value));
    if (SameText(path[2], "Color")) return font.SetColor(PropertyColor(name, value));
    NoSuchProperty("TsSkinManager", name);
}

void SetSkinManagerProperty(TComponent* component, const std::string& name, const std::string& value) {
    // The cast holds because the registered factory creates this component as a TsSkinManager.
    auto& manager = *static_cast<TsSkinManager*>(component);
    const std::vector<std::string> path = PropertyPath(name);
    const std::string& head = path[0];
    // Single-segment names are settled here: each one either returns or ends in NoSuchProperty, so
    // none of them reaches the dotted-name branches below.
    if (path.size() == 1) {
        if (SameText(head, "SkinDirectory")) return manager.SetSkinDirectory(value);
        if (SameText(head, "SkinName")) return manager.SetSkinName(value);
        if (SameText(head, "Active")) return manager.SetActive(PropertyBool(name, value));
        if (SameText(head, "ExtendedBorders")) return manager.SetExtendedBorders(PropertyBool(name, value));
        if (SameText(head, "SkinnedPopups")) return manager.SetSkinnedPopups(PropertyBool(name, value));
        if (SameText(head, "HueOffset")) return manager.SetHueOffset(PropertyInt(name, value));
        if (SameText(head, "Saturation")) return manager.SetSaturation(PropertyInt(name, value));
        if (SameText(head, "IsDefault")) return manager.SetIsDefault(PropertyBool(name, value));
        if (SameText(head, "SkinInfo")) return;  // what the skin says, never what a description says
        if (SameText(head, "Tag")) return void(manager.Tag = PropertyInt(name, value));
        if (SameText(head, "SkinningRules"))
            return manager.SetSkinningRules(PropertySet(name, value,
                                                        {{"srStdForms", 1u << srStdForms},
                                                         {"srStdDialogs", 1u << srStdDialogs},
                                                         {"srThirdParty", 1u << srThirdParty}}));
        // A string-list value, one section per line.
        if (SameText(head, "CommonSections")) return manager.SetCommonSections(PropertyLines(value));
        NoSuchProperty("TsSkinManager", name);
    }
    if (SameText(head, "AnimEffects")) return SetAnimEffect(manager, name, path, value);
    if (SameText(head, "InternalSkins")) return SetStoredSkin(manager, name, path, value);
    if (SameText(head, "MenuSupport")) return SetMenuSupport(manager, name, path, value);
    // Only these two Effects fields exist; any other Effects name falls through to the final
    // error.
    if (path.size() == 2 && SameText(head, "Effects")) {
        if (SameText(path[1], "AllowGlowing")) return void(manager.Effects.AllowGlowing = PropertyBool(name, value));
        if (SameText(path[1], "AllowAeroBluring"))
            return void(manager.Effects.AllowAeroBluring = PropertyBool(name, value));
    }
    if (path.size() == 2 && SameText(head, "ThirdParty")) {
        // In the order of the foreign control kinds.
        static const char* const listNames[ThirdPartyKindCount] = {
            "ThirdEdits",   "ThirdButtons",    "ThirdBitBtns",      "ThirdCheckBoxes",    "ThirdComboBoxes",
            "ThirdGrids",   "ThirdGroupBoxes", "ThirdListViews",    "ThirdPanels",        "ThirdTreeViews",
            "ThirdWWEdits", "ThirdGridEh",     "ThirdVirtualTrees", "ThirdPageControl",   "ThirdTabControl",
            "ThirdToolBar", "ThirdStatusBar",  "ThirdSpeedButton",  "ThirdScrollControl", "ThirdUpDown"};
        // The position of the name in listNames is the kind passed on, and the value text goes to
        // the kind's list unparsed.
        for (int kind = 0; kind < ThirdPartyKindCount; ++kind)
            if (SameText(path[1], listNames[kind])) return manager.ThirdParty.WriteKindList(kind, value);
    }
    NoSuchProperty("TsSkinManager", name);
}

void SetAlphaImageListProperty(TComponent* component, const std::string& name, const std::string& value) {
    // The cast holds because the registered factory creates this component as a TsAlphaImageList.
    auto& list = *static_cast<TsAlphaImageList*>(component);
    const std::vector<std::string> path = PropertyPath(name);
    const std::string& head = path[0];
    if (path.size() == 1) {
        if (SameText(head, "Width")) return list.SetWidth(PropertyInt(name, value));
        if (SameText(head, "Height")) return list.SetHeight(PropertyInt(name, value));
        if (SameText(head, "BkColor")) return list.SetBkColor(PropertyColor(name, value));
        if (SameText(head, "DrawingStyle"))
            return list.SetDrawingStyle(PropertyEnum<TDrawingStyle>(name, value,
                                                                    {{"dsFocus", dsFocus},
                                                                     {"dsSelected", dsSelected},
                                                                     {"dsNormal", dsNormal},
                                                                     {"dsTransparent", dsTransparent}}));
        if (SameText(head, "Tag")) return void(list.Tag = PropertyInt(name, value));
        NoSuchProperty("TsAlphaImageList", name);
    }
    // Names have the form Items.N.Field, with items appended in index order as for the stored
    // skins.
    if (path.size() == 3 && SameText(head, "Items")) {
        TsImgListItems& items = list.Items();
        TsImgListItem& item = CollectionItem([&](int i) -> TsImgListItem& { return *items.Items(i); }, items.Count(),
                                             name, path[1], [&]() -> TsImgListItem& { return *items.Add(); });
        if (SameText(path[2], "ImageFormat"))
            return void(item.ImageFormat =
                            PropertyEnum<TsImageFormat>(name, value, {{"ifPNG", ifPNG}, {"ifICO", ifICO}}));
        if (SameText(path[2], "PixelFormat"))
            return void(item.PixelFormat = PropertyEnum<TPixelFormat>(
                            name, value, {{"pf24bit", pf24bit}, {"pf32bit", pf32bit}, {"pf8bit", pf8bit}}));
        // The item's data is cleared before writing so no earlier bytes remain, then rewound so
        // later reads start at the first byte.
        if (SameText(path[2], "ImgData")) {
            std::string bytes = ResourceData(name, value);
            item.ImgData().Clear();
            item.ImgData().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            item.ImgData().SetPosition(0);
            return;
        }
    }
    // Also reached by an Items name with an unknown field or the wrong number of segments.
    NoSuchProperty("TsAlphaImageList", name);
}

}  // namespace

// Pairs each class name with a factory that creates the component under the given owner and with
// the setter that applies its stored properties.
void RegisterSkinEngineClasses() {
    RegisterComponentClass(
        "TsSkinManager",
        TComponentClass{
            [](TComponent* owner) -> TComponent* { return new TsSkinManager(owner); }, SetSkinManagerProperty, {}});
    RegisterComponentClass("TsAlphaImageList",
                           TComponentClass{[](TComponent* owner) -> TComponent* { return new TsAlphaImageList(owner); },
                                           SetAlphaImageListProperty,
                                           {}});
}

}  // namespace parch
