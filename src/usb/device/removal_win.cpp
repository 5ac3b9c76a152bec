// Safe removal on Windows: the maker's library, or the 32-bit helper for it.
#include <windows.h>

#include <cstdio>

#include "app/device/bridgeprocess.h"
#include "usb/device/removal.h"

namespace lumen::usb {

// FormatMessageW allocates the buffer itself, so it is released with LocalFree whether or not any
// text came back.
std::string RemovalStatusText(std::int32_t status) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) {
    // The first call only measures the UTF-8 length; the second fills the string sized from it.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  }
  if (buffer) LocalFree(buffer);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
  // With no system text only the code is returned: status -1 gives "0xFFFFFFFF"; with text it
  // becomes "text (0xFFFFFFFF)".
  return text.empty() ? std::string(code) : text + " (" + code + ")";
}

std::function<RemovalOutcome()> DefaultRemovalHelper() {
  // A thrown exception from the helper becomes a not-loadable outcome carrying the exception's
  // text, so the caller always gets an outcome.
  return [] {
    try {
      return OutcomeThroughHelper(SafeRemoveThroughBridge());
    } catch (const std::exception& e) {
      RemovalOutcome outcome;
      outcome.reason = NotRemovedReason::LibraryNotLoadable;
      outcome.detail = e.what();
      return outcome;
    }
  };
}

// The port is not asked for here; the host searches the machine's own program and system folders.
RemovalOutcome RemoveCartridgeSafely(std::uint16_t versionCode, const std::function<std::string()>&) {
  LoadedLibraryHost host;
  return SafeRemoveCartridge(versionCode, host);
}

}  // namespace lumen::usb
