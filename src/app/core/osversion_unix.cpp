/*
 * Away from Windows: a fixed code of 21, never WOW64, and administrator means an effective user id
 * of root.
 */
#include <unistd.h>

#include "app/core/osversion.h"

namespace lumen {

std::uint16_t WindowsVersionCode() { return 21; }

bool IsWow64() { return false; }

bool IsAdministrator() {
  if (WindowsVersionCode() < 8) return true;
  return ::geteuid() == 0;
}

}  // namespace lumen
