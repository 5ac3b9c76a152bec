#pragma once
#include <cstdint>

namespace lumen {

struct OsVersionInfo {
  unsigned major = 0, minor = 0, build = 0, servicePackMajor = 0, productType = 0;
};

// The program's version code of a Windows version; wow64 adds one to the
// codes that have a 32-on-64 variant. An unknown major version gives 0.
std::uint16_t VersionCodeFromInfo(const OsVersionInfo& info, bool wow64);

// Operating-system checks; on systems other than Windows the code is 21 so the
// program follows its modern-system paths.
std::uint16_t WindowsVersionCode();
bool IsWow64();
bool IsAdministrator();

}  // namespace lumen
