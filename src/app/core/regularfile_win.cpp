/*
 * Windows side of RegularFileReader. A file is opened for reading only after it passes a check by
 * name. The opened handle is then checked again: it must be a disk file, not a folder, and within
 * the size limit. Any problem found is thrown as FileRefused. Read counts the bytes read and
 * throws once the total passes the limit.
 */
#include <windows.h>

#include <algorithm>

#include "app/core/fileutil.h"

namespace lumen {

RegularFileReader::RegularFileReader(const std::string& name, std::uint64_t maxBytes) : name_(name), max_(maxBytes) {
  // Judged by name first, so a device or a pipe is never opened.
  const FileProblem before = CheckRegularFile(name, maxBytes);
  if (before != FileProblem::None) throw FileRefused(before, name, maxBytes);
  // Read, write and delete sharing let other programs keep using or even remove the file while it
  // is read.
  const HANDLE h = CreateFileW(PathFromUtf8(name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only these two errors count as Missing; any other, access denied for instance, counts as
    // Unreadable.
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    throw FileRefused(missing ? FileProblem::Missing : FileProblem::Unreadable, name, maxBytes);
  }
  // Checked again on what was opened: the name may have been replaced meanwhile.
  FileProblem problem = FileProblem::None;
  BY_HANDLE_FILE_INFORMATION info{};
  // Serial ports, consoles and pipes report a type other than FILE_TYPE_DISK.
  if (GetFileType(h) != FILE_TYPE_DISK) problem = FileProblem::NotRegular;
  else if (!GetFileInformationByHandle(h, &info)) problem = FileProblem::Unreadable;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) problem = FileProblem::Folder;
  // Computed even after a failure, from the zeroed info, but it only matters when no problem was
  // found.
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (problem == FileProblem::None && size > maxBytes) problem = FileProblem::TooLarge;
  if (problem != FileProblem::None) {
    CloseHandle(h);
    throw FileRefused(problem, name, maxBytes);
  }
  // Stored as an integer; the destructor treats -1 (INVALID_HANDLE_VALUE) as no handle.
  handle_ = reinterpret_cast<std::intptr_t>(h);
  size_ = size;
}

RegularFileReader::~RegularFileReader() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t RegularFileReader::Read(void* buffer, std::size_t count) {
  // At most one byte past the limit in all, however fast the file grows.
  const std::uint64_t allowed = max_ - std::min(max_, done_) + 1;
  // Capped at 1 GiB, so the count always fits the DWORD that ReadFile takes.
  const std::uint64_t wanted = std::min<std::uint64_t>({count, allowed, 1u << 30});
  if (wanted == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(wanted), &got, nullptr))
    throw FileRefused(FileProblem::Unreadable, name_, max_);
  // At end of file ReadFile succeeds with 0 bytes, which is returned as 0.
  done_ += got;
  if (done_ > max_) throw FileRefused(FileProblem::TooLarge, name_, max_);
  return got;
}

}  // namespace lumen
