// lumencerto-bridge.exe: the 32-bit helper that loads the device libraries a
// 64-bit program cannot load (the port-access library and the safe-removal
// library are 32-bit, with the standard Windows calling convention) and
// serves their calls to the program over its standard input and output
// (app/core/bridgeprotocol.h). No Qt: it ships as one small static program.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/bridgeserver.h"

namespace {

using lumen::bridge::RemovalStep;
using lumen::bridge::Target;

constexpr const wchar_t* kPortLibrary = L"_IoComp.dll";
constexpr const wchar_t* kSafeRemovalLibrary = L"TarkoSafeUsb.dll";
// The project's stand-in libraries export this symbol; the stand-in answers
// only while its folder of chip images is named, and otherwise must not hide a
// real library further down the lookup.
constexpr const char* kSimulatorMarker = "LumenIoCompSimulator";
constexpr const char* kSimulatorDirVariable = "LUMEN_IOCOMP_SIM_DIR";

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring SystemFolder() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\";
}

bool FileExists(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// An export by its plain name, or by the name a compiler gives a function of
// the standard calling convention ("_Name@argumentBytes"). The result goes
// through the generic function pointer type, the one cast between function
// types that compilers accept without a warning.
template <typename Fn>
Fn Export(HMODULE library, const char* name, int argumentBytes) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) {
    const std::string decorated = "_" + std::string(name) + "@" + std::to_string(argumentBytes);
    address = GetProcAddress(library, decorated.c_str());
  }
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

class Libraries final : public Target {
 public:
  Libraries() : folder_(ProgramFolder()), system_(SystemFolder()) { LoadPortLibrary(); }

  bool PortLibraryLoaded() const override { return countChip_ != nullptr; }
  std::uint32_t PortLibraryError() const override { return error_; }
  std::string PortLibraryFile() const override { return Narrow(file_); }

  std::int32_t CountChip(std::uint32_t port) override { return countChip_(port); }
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override {
    return recebeBuffer_(port, chip, address, count);
  }
  std::int32_t PegaByte() override { return pegaByte_(); }
  void SetQuantBytesEnvio(std::uint32_t count) override { setQuantBytesEnvio_(count); }
  void EnviaByte(std::uint32_t value) override { enviaByte_(value); }
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) override {
    return enviaBuffer64_(port, chip, address);
  }

  // Looked up in the program folder, then in the system folder; loaded by its
  // bare name, which the system's search finds in either; called once and
  // released, except after a failing status, when it stays loaded.
  Removal RemoveCartridge() override {
    Removal removal;
    if (!FileExists(folder_ + kSafeRemovalLibrary) && !FileExists(system_ + kSafeRemovalLibrary)) {
      removal.step = RemovalStep::LibraryNotFound;
      return removal;
    }
    const HMODULE library = LoadLibraryW(kSafeRemovalLibrary);
    if (!library) {
      removal.step = RemovalStep::NotLoadable;
      removal.systemError = GetLastError();
      return removal;
    }
    using RemoveFn = std::int32_t(__stdcall*)(unsigned char* removed);
    const auto remove = Export<RemoveFn>(library, "RemoverCartuchoTarko", 4);
    if (!remove) {
      FreeLibrary(library);
      removal.step = RemovalStep::ExportMissing;
      return removal;
    }
    unsigned char removed = 0;
    removal.step = RemovalStep::Called;
    removal.status = remove(&removed);
    removal.removed = removed != 0;
    if (removal.status >= 0) FreeLibrary(library);
    return removal;
  }

 private:
  using CountChipFn = std::int32_t(__stdcall*)(std::uint32_t);
  using RecebeBufferFn = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
  using PegaByteFn = std::int32_t(__stdcall*)();
  // The two send-buffer calls' results are not relied on.
  using SetQuantBytesEnvioFn = std::int32_t(__stdcall*)(std::uint32_t);
  using EnviaByteFn = std::int32_t(__stdcall*)(std::uint32_t);
  using EnviaBuffer64Fn = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);

  // The program folder first, then the system folder; each by its full name,
  // with the library's own folder searched for what it needs in turn. The
  // error kept is that of the last file that was there and did not serve.
  void LoadPortLibrary() {
    error_ = ERROR_MOD_NOT_FOUND;
    for (const std::wstring& folder : {folder_, system_}) {
      if (folder.empty()) continue;
      const std::wstring name = folder + kPortLibrary;
      if (!FileExists(name)) continue;
      const HMODULE library = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!library) {
        error_ = GetLastError();
        continue;
      }
      const char* simulatorDir = std::getenv(kSimulatorDirVariable);
      if (GetProcAddress(library, kSimulatorMarker) && (!simulatorDir || !*simulatorDir)) {
        FreeLibrary(library);
        continue;
      }
      if (Bind(library)) {
        file_ = name;
        error_ = 0;
        return;
      }
      error_ = ERROR_PROC_NOT_FOUND;
      FreeLibrary(library);
    }
  }

  bool Bind(HMODULE library) {
    countChip_ = Export<CountChipFn>(library, "CountChip", 4);
    recebeBuffer_ = Export<RecebeBufferFn>(library, "RecebeBuffer", 16);
    pegaByte_ = Export<PegaByteFn>(library, "PegaByte", 0);
    setQuantBytesEnvio_ = Export<SetQuantBytesEnvioFn>(library, "SetQuantBytesEnvio", 4);
    enviaByte_ = Export<EnviaByteFn>(library, "EnviaByte", 4);
    enviaBuffer64_ = Export<EnviaBuffer64Fn>(library, "EnviaBuffer64", 12);
    if (countChip_ && recebeBuffer_ && pegaByte_ && setQuantBytesEnvio_ && enviaByte_ && enviaBuffer64_) return true;
    countChip_ = nullptr;
    return false;
  }

  std::wstring folder_, system_, file_;
  DWORD error_ = 0;
  CountChipFn countChip_ = nullptr;
  RecebeBufferFn recebeBuffer_ = nullptr;
  PegaByteFn pegaByte_ = nullptr;
  SetQuantBytesEnvioFn setQuantBytesEnvio_ = nullptr;
  EnviaByteFn enviaByte_ = nullptr;
  EnviaBuffer64Fn enviaBuffer64_ = nullptr;
};

class PipeStream final : public lumen::bridge::ByteStream {
 public:
  PipeStream(HANDLE in, HANDLE out) : in_(in), out_(out) {}
  bool ReadExact(std::uint8_t* into, std::size_t count) override {
    while (count > 0) {
      DWORD got = 0;
      if (!ReadFile(in_, into, static_cast<DWORD>(count), &got, nullptr) || got == 0) return false;
      into += got;
      count -= got;
    }
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    while (count > 0) {
      DWORD put = 0;
      if (!WriteFile(out_, data, static_cast<DWORD>(count), &put, nullptr) || put == 0) return false;
      data += put;
      count -= put;
    }
    return true;
  }

 private:
  HANDLE in_, out_;
};

}  // namespace

int main() {
  // No system dialog may stop the helper (a library that needs a missing file,
  // a crash): the program waits for its replies and reports what went wrong.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

  // The protocol keeps the pipe to itself: a library that prints must not
  // write into it, so standard output becomes the error stream from here on,
  // for the system's handle and for the C runtime's, before any library loads.
  const HANDLE process = GetCurrentProcess();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = nullptr;
  if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &out, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return 3;
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  std::fflush(stdout);
  _dup2(_fileno(stderr), _fileno(stdout));

  Libraries libraries;
  PipeStream stream(in, out);
  return lumen::bridge::ServeStream(libraries, stream);
}
