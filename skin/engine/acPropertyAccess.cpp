/*
 * Reads and writes published properties through their text form. Each function looks the property
 * up by name with FindPublishedProperty and then works only through its GetText, SetText or
 * GetObject hooks, returning false, nullptr or -1 (or doing nothing) when the property or the hook
 * it needs is absent. Integers map to decimal text, and enumerations map to positions in their
 * name list, where an empty list stands for False and True. Set properties are handled as
 * bracketed, comma-separated text that is searched and edited as a plain string.
 */
#include "skin/engine/acPropertyAccess.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap32/PropertyTable.h"
#include "skin/engine/acCharSetWords.h"

namespace parch {

bool HasPublishedProperty(const TObject& object, std::string_view name) {
    return FindPublishedProperty(object, name) != nullptr;
}

TPersistent* GetObjectPropertyByName(const TObject& object, std::string_view name) {
    const TPropertyInfo* property = FindPublishedProperty(object, name);
    // The hook is tested as well, so a property without a GetObject hook yields nullptr instead of
    // a call through an empty function.
    return property != nullptr && property->GetObject ? property->GetObject(object) : nullptr;
}

namespace {

// The names of the enumeration in order; a property that lists none is a Boolean.
const std::vector<std::string>& EnumerationNames(const TPropertyInfo& property) {
    static const std::vector<std::string> booleans{"False", "True"};
    return property.EnumNames.empty() ? booleans : property.EnumNames;
}

}  // namespace

int GetOrdPropertyByName(const TObject& object, std::string_view name) {
    const TPropertyInfo* property = FindPublishedProperty(object, name);
    if (property == nullptr || !property->GetText) return -1;
    std::string text = property->GetText(object);
    // Text that does not parse also gives -1 through StrToIntDef, so a stored -1 cannot be told
    // apart from a failure.
    if (property->Kind == TTypeKind::tkInteger) return StrToIntDef(text, -1);
    if (property->Kind != TTypeKind::tkEnumeration) return -1;
    const std::vector<std::string>& names = EnumerationNames(*property);
    // The position in the name list is the ordinal: with names {"alLeft","alRight"}, text
    // "alRight" gives 1, a Boolean reading "True" gives 1, and text outside the list gives -1.
    auto found = std::find(names.begin(), names.end(), text);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

void SetOrdPropertyByName(TObject& object, std::string_view name, int value) {
    const TPropertyInfo* property = FindPublishedProperty(object, name);
    if (property == nullptr || !property->SetText) return;
    if (property->Kind == TTypeKind::tkInteger) {
        // The integer is written back as decimal text, with no range test here.
        property->SetText(object, std::to_string(value));
    } else if (property->Kind == TTypeKind::tkEnumeration) {
        const std::vector<std::string>& names = EnumerationNames(*property);
        // A Boolean takes any non-zero value as True; other enumerations have no value outside their names.
        if (property->EnumNames.empty())
            property->SetText(object, names[value != 0 ? 1 : 0]);
        else if (value >= 0 && static_cast<std::size_t>(value) < names.size())
            property->SetText(object, names[static_cast<std::size_t>(value)]);
    }
}

namespace {

// The set's elements as text without brackets.
std::string SetText(const TPropertyInfo& property, const TObject& object) {
    std::string text = property.GetText(object);
    // Only one leading '[' and one trailing ']' are stripped, so "[a,b]" becomes "a,b" and "[]"
    // becomes empty.
    if (!text.empty() && text.front() == '[') text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    return text;
}

}  // namespace

bool SetPropertyHasElement(const TObject& object, std::string_view setProperty, std::string_view element) {
    const TPropertyInfo* property = FindPublishedProperty(object, setProperty);
    if (property == nullptr || property->Kind != TTypeKind::tkSet || !property->GetText) return false;
    TacCharSet comma = MakeCharSet(", ");
    std::string text = SetText(*property, object);
    // Words split on both comma and space, so "[a, b]" yields "a" and "b"; words are numbered from
    // 1 and the count is taken again on each pass.
    for (int i = 1; i <= CountWords(text, comma); ++i)
        if (ExtractNthWord(i, text, comma) == element) return true;
    return false;
}

bool ChangeSetPropertyElement(TObject& object, std::string_view setProperty, std::string_view element, bool include) {
    const TPropertyInfo* property = FindPublishedProperty(object, setProperty);
    if (property == nullptr || property->Kind != TTypeKind::tkSet || !property->GetText || !property->SetText)
        return false;
    std::string text = SetText(*property, object);
    std::string name(element);
    if (include) {
        // Nothing is appended when the name already occurs anywhere in the text; otherwise a comma
        // is added only after existing text, so "a" plus "b" gives "a,b".
        if (text.find(name) == std::string::npos) text += text.empty() ? name : "," + name;
    } else {
        // ",name" is tried first, then "name,", then the bare name, and only the first match of
        // the first piece found is erased, so the separating comma goes with the element: removing
        // "b" from "a,b" gives "a", removing "a" gives "b".
        for (const std::string& piece : {"," + name, name + ",", name}) {
            size_t at = text.find(piece);
            if (at == std::string::npos) continue;
            text.erase(at, piece.size());
            break;
        }
    }
    // The brackets are restored and the text is written back even when nothing changed.
    property->SetText(object, "[" + text + "]");
    return false;
}

}  // namespace parch
