#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <system_error>

#include "app/core/fileutil.h"
#include "serial/core/runlock.h"

namespace lumen::runlock {

namespace {

constexpr DWORD kMaxOwnerBytes = 512;

// The locked byte lies far beyond the owner's line, so a refused run can
// still read that line (a locked range cannot be read by other handles).
OVERLAPPED LockedRange() {
  OVERLAPPED range{};
  range.Offset = 0;
  range.OffsetHigh = 0x100;  // 1 TB
  return range;
}

std::string Reason(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

}  // namespace

std::intptr_t Open(const std::string& fileName, std::string& error) {
  const std::wstring name = PathFromUtf8(fileName).wstring();
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason(GetLastError());
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

// A byte-range lock belongs to the handle: two runs are told apart even inside
// one process, and the system drops it when the process ends.
Attempt TryLock(std::intptr_t handle, std::string& error) {
  OVERLAPPED range = LockedRange();
  if (LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &range))
    return Attempt::Locked;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Attempt::Busy;
  error = Reason(code);
  return Attempt::Error;
}

bool WriteOwner(std::intptr_t handle, const std::string& text) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return false;
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

std::string ReadOwner(std::intptr_t handle) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {};
  char buffer[kMaxOwnerBytes];
  DWORD read = 0;
  if (!ReadFile(file, buffer, kMaxOwnerBytes, &read, nullptr)) return {};
  return std::string(buffer, read);
}

void Close(std::intptr_t handle) {
  if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace lumen::runlock
