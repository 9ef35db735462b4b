#pragma once
// Published properties by name, for code that does not know the class it reads.

#include <string_view>

#include "base/Classes.h"

namespace parch {

// Published properties by name; a missing property is not an error.
bool HasPublishedProperty(const TObject& object, std::string_view name);
TPersistent* GetObjectPropertyByName(const TObject& object, std::string_view name);
// Integers and enumerations (as the position of their name among the enumeration's names; a
// property that lists no names is a Boolean); -1 when missing or not ordinal. Setting an
// enumeration to a value that names none of its elements sets nothing.
int GetOrdPropertyByName(const TObject& object, std::string_view name);
void SetOrdPropertyByName(TObject& object, std::string_view name, int value);
// Whether the set property's text names the element (case-sensitive).
bool SetPropertyHasElement(const TObject& object, std::string_view setProperty, std::string_view element);
// Adds or removes the element in the set's text form and writes it back. The answer is always
// false: it tells nothing of the change.
bool ChangeSetPropertyElement(TObject& object, std::string_view setProperty, std::string_view element, bool include);

}  // namespace parch
