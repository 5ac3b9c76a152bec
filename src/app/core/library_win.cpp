// Run-time libraries through LoadLibrary: DLLs whose exports use the standard
// Windows convention on 32-bit Windows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "library.h"

namespace lumen {
namespace {

// Two passes: the first call only sizes the output in wide characters, the second fills it; empty
// input returns early without calling the API.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// A zero or negative length gives an empty string, which is what a failed FormatMessageW
// (returning 0) leads to.
std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// Text of a Windows error code as "error N: message", with the trailing CR, LF and spaces of
// system messages trimmed; without a system text, just "error N".
std::string SystemText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = Utf8(buffer, static_cast<int>(n));
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocated the buffer, so it is released with
  // LocalFree.
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? std::string() : ": " + text);
}

}  // namespace

bool RuntimeLibrary::Load(const std::string& fileName) {
  Unload();
  failure_ = LibraryFailure::None;
  failureText_.clear();
  // Either slash marks a path.
  const bool hasPath = fileName.find_first_of("/\\") != std::string::npos;
  // A full name loads its own dependencies from its folder.
  HMODULE module = ::LoadLibraryExW(Wide(fileName).c_str(), nullptr, hasPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (!module) {
    // Read at once, before SystemText calls other APIs that may overwrite the last error.
    const DWORD code = ::GetLastError();
    failureText_ = SystemText(code);
    switch (code) {
      case ERROR_BAD_EXE_FORMAT:  // 193: a 32-bit DLL met by a 64-bit program, or the reverse
        failure_ = LibraryFailure::WrongArchitecture;
        break;
      // Windows also reports this code when a dependency of the DLL is missing, so that case is
      // classed NotFound too.
      case ERROR_MOD_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        failure_ = LibraryFailure::NotFound;
        break;
      default:
        failure_ = LibraryFailure::Other;
    }
    return false;
  }
  handle_ = module;
  // GetModuleFileNameW returns the length without the terminator, or 0 on failure, in which case
  // the name given to Load is kept.
  wchar_t path[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(module, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
  fileName_ = n > 0 ? Utf8(path, static_cast<int>(n)) : fileName;
  return true;
}

void RuntimeLibrary::Unload() {
  if (handle_) ::FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
  fileName_.clear();
}

void* RuntimeLibrary::Export(const char* name, int argumentBytes) const {
  if (!handle_ || !name) return nullptr;
  FARPROC address = ::GetProcAddress(static_cast<HMODULE>(handle_), name);
  // The decorated name is tried only when the caller gave an argument size: name "Out" with 8
  // bytes tries "_Out@8".
  if (!address && argumentBytes >= 0) {
    const std::string decorated = "_" + std::string(name) + "@" + std::to_string(argumentBytes);
    address = ::GetProcAddress(static_cast<HMODULE>(handle_), decorated.c_str());
  }
  return reinterpret_cast<void*>(address);
}

std::string SystemLibraryFolder() {
  wchar_t buffer[MAX_PATH * 4];
  // The returned length excludes the terminator; 0 on failure gives an empty string through Utf8.
  const UINT n = ::GetSystemDirectoryW(buffer, static_cast<UINT>(sizeof buffer / sizeof buffer[0]));
  return Utf8(buffer, static_cast<int>(n));
}

}  // namespace lumen
