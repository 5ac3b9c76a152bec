/*
 * Without a registry, every key reads as having no strings and every value as missing.
 */
#include "app/core/registry.h"

namespace lumen {

std::vector<std::string> RegistryValueStrings(RegistryRoot, const std::string&) { return {}; }

std::optional<std::string> RegistryString(RegistryRoot, const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace lumen
