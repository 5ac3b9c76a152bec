#include <windows.h>

#include "app/core/fileutil.h"

namespace lumen {
namespace {

struct FileIdentity {
  DWORD volume = 0, indexHigh = 0, indexLow = 0;
};

bool Identify(const std::string& name, FileIdentity& id) {
  // Opened for no access at all: an identity query must work on a file another
  // program holds open, and must never lock it.
  const HANDLE h = CreateFileW(PathFromUtf8(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  FileIdentity ia, ib;
  if (!Identify(a, ia) || !Identify(b, ib)) return false;
  return ia.volume == ib.volume && ia.indexHigh == ib.indexHigh && ia.indexLow == ib.indexLow;
}

}  // namespace lumen
