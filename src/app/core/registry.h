#pragma once
// Read-only access to the Windows registry, for the lists the system keeps
// there (the serial ports, the cartridge's port on older systems). Away from
// Windows there is no registry: every key reads as missing.
#include <optional>
#include <string>
#include <vector>

namespace lumen {

enum class RegistryRoot { LocalMachine, CurrentUser };

// The string data of every value of the key, in the order the registry lists
// the values; empty when the key does not open. Values that are not strings
// are skipped. A leading '\' of the key is ignored. Opened with KEY_READ only.
std::vector<std::string> RegistryValueStrings(RegistryRoot root, const std::string& key);

// One string value; nullopt when the key or the value is missing or not a string.
std::optional<std::string> RegistryString(RegistryRoot root, const std::string& key, const std::string& value);

}  // namespace lumen
