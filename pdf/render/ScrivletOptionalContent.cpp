/*
 * Decides whether optional content is shown, using the default configuration under the catalog's
 * OCProperties entry. Load reads the base state and the ON and OFF lists into sets of object
 * numbers. GroupIsOn checks a group reference against those sets. Shows accepts either a group or
 * a membership dictionary and combines its groups' states under the membership's policy. Load must
 * run first, as the others read only the sets it fills.
 */
#include "pdf/render/ScrivletOptionalContent.h"

#include <string>

#include "pdf/core/ScrivletStructure.h"

namespace parch {

namespace {

// Null unless the object is of the wanted kind, so callers can test the result directly.
const TPDFName* OptionalContentName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

const TPDFIndRef* OptionalContentReference(const TPDFObject* object) {
    return object && object->Kind == kPDFKindIndRef ? static_cast<const TPDFIndRef*>(object) : nullptr;
}

// Groups are shared objects: they are told apart by their object numbers.
void CollectGroupNumbers(TPDFObject* list, const TPDFOptionalContent::Resolver& resolve,
                         std::unordered_set<std::int32_t>& numbers) {
    // A missing or non-array list adds nothing; items that are not references are skipped, since
    // groups are matched only by object number.
    const TPDFArray* array = AsArray(resolve(list));
    if (!array) return;
    for (int i = 0; i < array->GetCount(); ++i)
        if (const TPDFIndRef* reference = OptionalContentReference(array->GetItem(i)))
            numbers.insert(reference->RefObjectNumber);
}

}  // namespace

void TPDFOptionalContent::Load(TPDFDictionary* catalog, const Resolver& resolve) {
    // State is reset first, so a catalog with no configuration leaves every group on.
    baseOff_ = false;
    on_.clear();
    off_.clear();
    TPDFDictionary* properties = catalog ? AsDictionary(resolve(catalog->GetValue("OCProperties"))) : nullptr;
    TPDFDictionary* configuration = properties ? AsDictionary(resolve(properties->GetValue("D"))) : nullptr;
    if (!configuration) return;
    const TPDFName* base = OptionalContentName(resolve(configuration->GetValue("BaseState")));
    // Any base state but the name OFF, including none, counts as on.
    baseOff_ = base && base->NameBytes == "OFF";
    CollectGroupNumbers(configuration->GetValue("ON"), resolve, on_);
    CollectGroupNumbers(configuration->GetValue("OFF"), resolve, off_);
}

bool TPDFOptionalContent::GroupIsOn(TPDFObject* group) const {
    const TPDFIndRef* reference = OptionalContentReference(group);
    // A group given directly, not by reference, has no number to look up and follows the base
    // state.
    if (!reference) return !baseOff_;
    const std::int32_t number = reference->RefObjectNumber;
    // OFF is checked before ON, so a group listed in both is off.
    if (off_.count(number)) return false;
    return on_.count(number) || !baseOff_;
}

bool TPDFOptionalContent::Shows(TPDFObject* groupOrMembership, const Resolver& resolve) const {
    TPDFDictionary* dictionary = AsDictionary(resolve(groupOrMembership));
    // Anything that is not a dictionary hides nothing.
    if (!dictionary) return true;
    const TPDFName* type = OptionalContentName(resolve(dictionary->GetValue("Type")));
    // Without Type OCMD the object is taken as a group; GroupIsOn gets it unresolved, so its
    // reference can be looked up.
    if (!type || type->NameBytes != "OCMD") return GroupIsOn(groupOrMembership);

    // A membership dictionary: its groups (one or an array) under its policy, AnyOn when absent.
    TPDFObject* groups = dictionary->GetValue("OCGs");
    std::vector<TPDFObject*> members;
    if (const TPDFArray* array = AsArray(resolve(groups))) {
        // Only entries that resolve to dictionaries count, and each is kept unresolved for the
        // reference lookup.
        for (int i = 0; i < array->GetCount(); ++i)
            if (AsDictionary(resolve(array->GetItem(i)))) members.push_back(array->GetItem(i));
    } else if (AsDictionary(resolve(groups))) {
        members.push_back(groups);
    }
    // A membership naming no usable group is shown.
    if (members.empty()) return true;
    const TPDFName* policy = OptionalContentName(resolve(dictionary->GetValue("P")));
    const std::string rule = policy ? policy->NameBytes : "AnyOn";
    std::size_t on = 0;
    for (TPDFObject* member : members) on += GroupIsOn(member) ? 1 : 0;
    if (rule == "AllOn") return on == members.size();
    if (rule == "AnyOff") return on < members.size();
    if (rule == "AllOff") return on == 0;
    // AnyOn, and any unknown policy, shows when at least one group is on; two of three on passes
    // AnyOn and AnyOff but neither AllOn nor AllOff.
    return on > 0;
}

}  // namespace parch
