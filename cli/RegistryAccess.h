#pragma once
// The two values the installation leaves under the product's key. An empty text means the
// value is missing.

#include <string>

namespace parch {

std::string ReadVersionValue(const std::string& productName);
std::string ReadWebsiteValue(const std::string& productName);

struct ProductValues {
    std::string Version;
    std::string Website;
};

// Both values from one reading of the hive, for a caller that needs both at once.
ProductValues ReadProductValues(const std::string& productName);

}  // namespace parch
