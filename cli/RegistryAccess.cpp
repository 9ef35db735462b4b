/*
 * Reads a product's Version and Website strings from the registry hive at its default path,
 * looking under a fixed machine-wide key that ends in the product name.
 */
#include "cli/RegistryAccess.h"

#include "platform/os/RegistryHive.h"

namespace parch {

namespace {

std::string ProductKey(const std::string& productName) {
    return "HKEY_LOCAL_MACHINE\\Software\\Tolvane\\" + productName;
}

// Each single-value reader loads the hive anew, while ReadProductValues loads it once and reads
// both values from it.
RegistryHive LoadHive() {
    return RegistryHive::Load(RegistryHive::DefaultPath());
}

std::string ReadProductValue(const RegistryHive& hive, const std::string& productName, const std::string& valueName) {
    // An absent value becomes empty text.
    return hive.ReadString(ProductKey(productName), valueName).value_or("");
}

}  // namespace

std::string ReadVersionValue(const std::string& productName) {
    return ReadProductValue(LoadHive(), productName, "Version");
}

std::string ReadWebsiteValue(const std::string& productName) {
    return ReadProductValue(LoadHive(), productName, "Website");
}

ProductValues ReadProductValues(const std::string& productName) {
    const RegistryHive hive = LoadHive();
    return {ReadProductValue(hive, productName, "Version"), ReadProductValue(hive, productName, "Website")};
}

}  // namespace parch
