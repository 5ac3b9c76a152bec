/*
 * Reads the registry through the wide Windows API, converting names and data between UTF-8 and
 * UTF-16. OpenKey ties an opened key to a scope and closes it on exit. RegistryValueStrings sizes
 * its buffers once from the key's largest value name and data, then enumerates every value.
 * RegistryString queries the size first, then the data. Trailing zeros are removed from all string
 * data.
 */
#include <windows.h>

#include "app/core/registry.h"

namespace lumen {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

// Any root other than LocalMachine maps to the current user.
HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A key path as the lists name it may start with '\': relative to the root all the same.
std::wstring KeyPath(const std::string& key) {
  // All leading backslashes are skipped, so "\\SOFTWARE\X" opens "SOFTWARE\X".
  std::size_t start = 0;
  while (start < key.size() && key[start] == '\\') ++start;
  return Wide(key.substr(start));
}

// String data as stored: the terminating zero (or zeros) is not part of the text.
std::string StringData(const std::vector<wchar_t>& data, DWORD bytes) {
  // For example, "COM1" stored with its terminator is 10 bytes, giving 5 wide characters; dropping
  // the trailing zero leaves 4.
  std::size_t length = bytes / sizeof(wchar_t);
  while (length > 0 && data[length - 1] == L'\0') --length;
  return Utf8(data.data(), length);
}

class OpenKey {
 public:
  OpenKey(RegistryRoot root, const std::string& key) {
    // On failure the key stays null, so get() reports it and the destructor closes nothing.
    if (RegOpenKeyExW(RootKey(root), KeyPath(key).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

std::vector<std::string> RegistryValueStrings(RegistryRoot root, const std::string& key) {
  std::vector<std::string> strings;
  OpenKey k(root, key);
  if (!k.get()) return strings;
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return strings;
  // maxName is in characters and excludes the terminator, hence one more.
  std::vector<wchar_t> name(maxName + 1);
  // maxData is in bytes; two extra zeroed wide characters give room beyond the largest data.
  std::vector<wchar_t> data(maxData / sizeof(wchar_t) + 2, L'\0');
  for (DWORD i = 0; i < count; ++i) {
    // Both lengths are in/out parameters, so they are reset to the full buffer sizes on every
    // pass.
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegEnumValueW(k.get(), i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                      &bytes) != ERROR_SUCCESS)
      continue;
    if (IsString(type)) strings.push_back(StringData(data, bytes));
  }
  return strings;
}

std::optional<std::string> RegistryString(RegistryRoot root, const std::string& key, const std::string& value) {
  OpenKey k(root, key);
  if (!k.get()) return std::nullopt;
  const std::wstring valueName = Wide(value);
  DWORD type = 0, bytes = 0;
  // This first call passes no buffer, so it only learns the type and the size in bytes.
  if (RegQueryValueExW(k.get(), valueName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      !IsString(type))
    return std::nullopt;
  // Two zeroed wide characters past the reported size, since the stored data need not end in a
  // zero.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  // bytes is updated to the amount actually read, which StringData then trims.
  if (RegQueryValueExW(k.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return StringData(data, bytes);
}

}  // namespace lumen
