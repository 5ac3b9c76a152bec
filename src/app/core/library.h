#pragma once
// Libraries loaded at run time and never linked (the parallel port-access
// library, the safe-removal library): the program starts and runs without
// them, and a library that is there but cannot be loaded is told apart from
// one that is missing. No Qt here, so the code also builds for Windows alone.
#include <string>
#include <vector>

// The calling convention of the outside libraries' exports: the standard
// Windows convention on 32-bit Windows (the callee removes the arguments), the
// C convention everywhere else (64-bit Windows has only one).
#if defined(_WIN32) && !defined(_WIN64)
#define LUMEN_LIBRARY_CALL __stdcall
#else
#define LUMEN_LIBRARY_CALL
#endif

namespace lumen {

enum class LibraryFailure {
  None,
  NotFound,           // no such file, or the system's search found none
  WrongArchitecture,  // a library for another processor width (Windows error 193, "not a valid application")
  Other,              // present but refused: a missing dependency, no permission, a damaged file
};

class RuntimeLibrary {
 public:
  RuntimeLibrary() = default;
  ~RuntimeLibrary();
  RuntimeLibrary(RuntimeLibrary&& other) noexcept;
  RuntimeLibrary& operator=(RuntimeLibrary&& other) noexcept;
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  // Loads a full file name, or a bare name through the system's own library
  // search. Unloads what was loaded before.
  bool Load(const std::string& fileName);
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }

  // The address of a named export, nullptr when there is none. With the size
  // of its arguments the decorated name of a standard-convention export
  // ("_Name@8") is tried too, as 32-bit Windows libraries may carry only that.
  void* Export(const char* name, int argumentBytes = -1) const;
  // Binds an export to a function pointer of the caller's signature (declared
  // with LUMEN_LIBRARY_CALL); false when missing.
  template <typename Fn>
  bool Bind(const char* name, int argumentBytes, Fn& target) const {
    target = reinterpret_cast<Fn>(Export(name, argumentBytes));
    return target != nullptr;
  }

  // The file actually loaded (full name when the system tells it).
  const std::string& FileName() const { return fileName_; }
  // Why the last Load failed, with the system's own text.
  LibraryFailure Failure() const { return failure_; }
  const std::string& FailureText() const { return failureText_; }

 private:
  void* handle_ = nullptr;
  std::string fileName_;
  LibraryFailure failure_ = LibraryFailure::None;
  std::string failureText_;
};

// Where a library of that bare file name is looked for, in order: each of the
// program's folders (full names), then the bare name for the system's search.
std::vector<std::string> LibraryCandidates(const std::string& bareName);

// The system's own library folder (the Windows system directory); empty away
// from Windows, where the system's search has no single folder.
std::string SystemLibraryFolder();

// The file of that bare name in the program's folders, then in the system's
// library folder; empty when it is in neither.
std::string LocateLibrary(const std::string& bareName);

// A message for a library that is there but could not be loaded: the file
// name whole, and what the failure means for the user.
std::string DescribeLibraryFailure(const std::string& fileName, LibraryFailure failure, const std::string& systemText);

}  // namespace lumen
