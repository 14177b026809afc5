/*
 * Splits backslash-separated registry key paths into components and checks them against the rules
 * for a product's own keys. ProductKeyProblem and ValueKeyProblem return a reason text, which is
 * empty when the key is acceptable. Components are compared case-insensitively.
 */
#include "Package/ProductKeys.h"

#include <vector>

#include "Strings/TextUtil.h"

namespace ProductKeys {

namespace {

bool SameParts(const std::vector<std::string>& a, const std::vector<std::string>& b, size_t count) {
  // Compares only the first count components; a list shorter than count fails.
  if (a.size() < count || b.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!EqualsNoCase(a[i], b[i])) return false;
  return true;
}

}  // namespace

bool KeyParts(const std::string& key, std::vector<std::string>& parts) {
  parts.clear();
  std::string part;
  for (size_t i = 0; i <= key.size(); ++i) {
    // Running the loop up to key.size() flushes the last component. A leading, trailing or doubled
    // backslash gives an empty component and fails.
    if (i == key.size() || key[i] == '\\') {
      if (part.empty()) return false;
      parts.push_back(part);
      part.clear();
    } else {
      part += key[i];
    }
  }
  return true;
}

bool IsSystemVendor(const std::string& name) {
  static const char* const kVendors[] = {"Microsoft",   "Classes", "Policies",
                                         "Wow6432Node", "Clients", "RegisteredApplications",
                                         "ODBC",        "Wine"};
  for (const char* vendor : kVendors)
    if (EqualsNoCase(name, vendor)) return true;
  return false;
}

std::string ProductKeyProblem(const std::string& key) {
  std::vector<std::string> parts;
  if (key.empty()) return "the root of HKEY_LOCAL_MACHINE is the system's";
  if (!KeyParts(key, parts)) return "not a key path (an empty component)";
  if (!EqualsNoCase(parts[0], "Software"))
    return "HKEY_LOCAL_MACHINE\\" + parts[0] + " is the system's; a product key lies in Software";
  if (parts.size() == 1) return "the Software key itself is the system's";
  if (IsSystemVendor(parts[1])) return "Software\\" + parts[1] + " is the system's";
  return std::string();
}

std::string ValueKeyProblem(const std::string& key, const std::string& productKey) {
  std::vector<std::string> parts, product;
  const std::string own = ProductKeyProblem(key);
  if (!own.empty()) return own;
  // This cannot fail here, because ProductKeyProblem has already accepted key.
  KeyParts(key, parts);
  if (!ProductKeyProblem(productKey).empty() || !KeyParts(productKey, product))
    return "without a product key (R line) of its own the uninstaller removes no key";
  // With product key Software\Studio\Game, Software\Studio\Game\Save passes here.
  // Software\Studio\Tools passes the next test on its first two components. Software\Studio fails
  // both, having only two components.
  if (SameParts(parts, product, product.size())) return std::string();
  if (product.size() >= 3 && SameParts(parts, product, 2) && parts.size() >= 3)
    return std::string();
  return "the uninstaller removes only keys in the product key " + productKey +
         (product.size() >= 3 ? " or beside it in Software\\" + product[1] : std::string()) +
         ": put the value there";
}

}  // namespace ProductKeys
