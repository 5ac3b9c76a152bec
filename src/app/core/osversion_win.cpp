#include <windows.h>

#include <system_error>

#include "app/core/osversion.h"

namespace lumen {

bool IsWow64() {
  // Looked up at run time: the oldest systems have no such query. The result of
  // GetProcAddress goes through the generic function pointer type, the one cast
  // between function types that compilers accept without a warning.
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
  if (!fn) return false;
  BOOL result = FALSE;
  if (!fn(GetCurrentProcess(), &result))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
  return result != FALSE;
}

std::uint16_t WindowsVersionCode() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // GetVersionExW is marked deprecated by some compilers' headers; it is the
  // query whose answers the version table is written for.
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return 0;
  OsVersionInfo v{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                  info.wServicePackMajor, info.wProductType};
  return VersionCodeFromInfo(v, IsWow64());
}

bool IsAdministrator() {
  if (WindowsVersionCode() < 8) return true;
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  }
  alignas(TOKEN_GROUPS) unsigned char buffer[1024];
  DWORD size = 0;
  const BOOL ok = GetTokenInformation(token, TokenGroups, buffer, sizeof(buffer), &size);
  CloseHandle(token);
  if (!ok) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &admins))
    return false;
  bool found = false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer);
  for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
    found = EqualSid(groups->Groups[i].Sid, admins) != FALSE;
  FreeSid(admins);
  return found;
}

}  // namespace lumen
