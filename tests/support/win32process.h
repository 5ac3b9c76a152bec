/*
 * Windows helpers for tests. Wide converts UTF-8 to UTF-16 for the wide API, and RunAndWait starts
 * a command line without a window and blocks until it exits. PipeChannel implements
 * bridge::Channel by starting a helper program whose stdin and stdout are anonymous pipes and
 * whose stderr goes to NUL. Start must succeed before Write or Read. Stop is also called by Start
 * and by the destructor: it closes the helper's input, waits for the process, then closes the read
 * end.
 */
#pragma once
// Windows only: running a program to its end, and a bridge channel to a
// helper process over anonymous pipes (the program's own channel uses Qt;
// the Qt-free tests under Wine use this one).
#include <windows.h>

#include <string>
#include <vector>

#include "app/core/bridgeclient.h"

namespace lumen::test {

inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call, with no buffer, asks for the length in wide characters, and the second fills a
  // string of that size. The early return avoids a conversion of zero length.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Runs a command line to its end; its exit code, or -1 when it did not start.
inline int RunAndWait(const std::string& commandLine) {
  // CreateProcessW may modify the command-line buffer, so it needs a writable wide copy.
  std::wstring line = Wide(commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

class PipeChannel final : public bridge::Channel {
 public:
  explicit PipeChannel(std::string program) : program_(std::move(program)) {}
  ~PipeChannel() override { Stop(); }

  bool Start(std::string& error) override {
    Stop();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    // The helper reads childIn while this side writes toHelper_, and this side reads fromHelper_
    // while the helper writes childOut.
    if (!CreatePipe(&childIn, &toHelper_, &inherit, 0) || !CreatePipe(&fromHelper_, &childOut, &inherit, 0)) {
      error = "pipes: " + std::to_string(GetLastError());
      return false;
    }
    // Only the child's ends stay inheritable. If the helper inherited toHelper_, it would hold its
    // own input open and would not see the end when Stop closes it.
    SetHandleInformation(toHelper_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromHelper_, HANDLE_FLAG_INHERIT, 0);
    // When NUL cannot be opened, hStdError receives INVALID_HANDLE_VALUE, and the close below is
    // skipped.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = nul;
    // The path is quoted so that a program path with spaces stays one argument.
    std::wstring line = L"\"" + Wide(program_) + L"\"";
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // The error is saved before the CloseHandle calls can overwrite it.
    const DWORD startError = GetLastError();
    // The parent drops its copies of the child's ends whether or not the start worked. Once the
    // helper exits, no writer remains, so PeekNamedPipe and ReadFile then fail.
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
      error = program_ + ": system error " + std::to_string(startError);
      return false;
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
  }

  bool Write(const std::vector<std::uint8_t>& bytes, std::string& error) override {
    std::size_t at = 0;
    while (at < bytes.size()) {
      DWORD put = 0;
      // WriteFile may accept fewer bytes than asked, so the loop goes on from at until every byte
      // is written.
      if (!::WriteFile(toHelper_, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &put, nullptr)) {
        error = "the helper has ended";
        return false;
      }
      at += put;
    }
    return true;
  }

  bool Read(std::uint8_t* into, std::size_t count, int timeoutMs, std::string& error) override {
    // The deadline covers the whole read but is only checked while no byte is waiting, so a steady
    // trickle can run past it.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (count > 0) {
      DWORD available = 0;
      if (!PeekNamedPipe(fromHelper_, nullptr, 0, nullptr, &available, nullptr)) {
        error = "the helper has ended";
        return false;
      }
      if (available == 0) {
        if (GetTickCount64() > deadline) {
          error = "no reply within " + std::to_string(timeoutMs) + " ms";
          return false;
        }
        Sleep(1);
        continue;
      }
      DWORD got = 0;
      // Asking for no more than is available keeps ReadFile from blocking. For example, count 10
      // with 4 available reads 4, and the loop continues with 6.
      const DWORD want = static_cast<DWORD>(count < available ? count : available);
      if (!::ReadFile(fromHelper_, into, want, &got, nullptr) || got == 0) {
        error = "the helper has ended";
        return false;
      }
      into += got;
      count -= got;
    }
    return true;
  }

  void Stop() override {
    if (toHelper_) CloseHandle(toHelper_);
    toHelper_ = nullptr;
    if (process_) {
      // With its input closed, the helper gets 5000 ms to end before it is terminated with exit
      // code 1.
      if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
      CloseHandle(process_);
      process_ = nullptr;
    }
    if (fromHelper_) CloseHandle(fromHelper_);
    fromHelper_ = nullptr;
  }

 private:
  std::string program_;
  // A null handle means nothing is open, which lets Stop run any number of times.
  HANDLE process_ = nullptr, toHelper_ = nullptr, fromHelper_ = nullptr;
};

}  // namespace lumen::test
