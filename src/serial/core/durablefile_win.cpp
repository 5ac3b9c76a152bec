/*
 * Windows form of ReplaceFileContents: the target's attributes are checked first, the bytes go to
 * a new temporary file beside it and are flushed, and the temporary file is then moved over the
 * target with write-through. Any failure after the temporary file exists deletes it and throws
 * through Fail.
 */
#include "serial/core/durablefile.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "app/core/errors.h"
#include "app/core/fileutil.h"

namespace lumen {

namespace {

[[noreturn]] void Fail(const std::string& fileName, DWORD error) {
  throw LumenError(fileName + ": " + std::system_category().message(static_cast<int>(error)));
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
  const std::wstring target = PathFromUtf8(fileName).wstring();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) Fail(fileName, ERROR_DIRECTORY);
    // Replacing by rename would ignore the read-only mark; refuse as a plain write would.
    if (attributes & FILE_ATTRIBUTE_READONLY) Fail(fileName, ERROR_ACCESS_DENIED);
  }

  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Up to 100 names are tried. CREATE_NEW fails on a name that already exists, so a leftover file
  // is never overwritten, and any error other than ERROR_FILE_EXISTS stops at once.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) Fail(fileName, GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) Fail(fileName, ERROR_FILE_EXISTS);

  DWORD error = 0;
  std::size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    // WriteFile takes a DWORD count, so the bytes go in pieces of at most 1 MiB; 2.5 MiB is
    // written as 1, 1 and 0.5 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
    done += written;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  CloseHandle(file);
  if (error == 0 &&
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  // The move has not happened at this point, so the target keeps its old contents and only the
  // temporary file has to go.
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    Fail(fileName, error);
  }
}

}  // namespace lumen
