#pragma once
// Which optional content shows: the states the document's default configuration gives its
// groups (/OCProperties /D: BaseState, ON and OFF), and the membership dictionaries (/OCMD)
// whose visibility policy combines the states of several groups.

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace parch {

class TPDFDictionary;
class TPDFObject;

class TPDFOptionalContent {
public:
    using Resolver = std::function<TPDFObject*(TPDFObject*)>;

    // Reads the catalog's /OCProperties; without one (or with a damaged one) every group is on.
    void Load(TPDFDictionary* catalog, const Resolver& resolve);

    // Whether content marked with this group or membership dictionary (as found, reference or
    // direct object) shows by the default configuration.
    bool Shows(TPDFObject* groupOrMembership, const Resolver& resolve) const;

private:
    bool GroupIsOn(TPDFObject* group) const;

    bool baseOff_ = false;
    std::unordered_set<std::int32_t> on_;   // object numbers of the groups listed ON
    std::unordered_set<std::int32_t> off_;  // and OFF
};

}  // namespace parch
