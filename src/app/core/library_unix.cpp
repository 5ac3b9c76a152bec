// Run-time libraries through dlopen: shared objects with the C convention.
#include <dlfcn.h>
#if __has_include(<link.h>)
#include <link.h>
#endif

#include <cerrno>
#include <cstring>

#include "fileutil.h"
#include "library.h"

namespace lumen {
namespace {

LibraryFailure Classify(const std::string& name, const std::string& text) {
  // The loader says "wrong ELF class" for a library of the other word size.
  if (text.find("wrong ELF class") != std::string::npos || text.find("wrong architecture") != std::string::npos ||
      text.find("incompatible architecture") != std::string::npos)
    return LibraryFailure::WrongArchitecture;
  const bool hasPath = name.find('/') != std::string::npos;
  if (hasPath ? !FileExists(name) : text.find("No such file") != std::string::npos) return LibraryFailure::NotFound;
  return LibraryFailure::Other;
}

}  // namespace

bool RuntimeLibrary::Load(const std::string& fileName) {
  Unload();
  failure_ = LibraryFailure::None;
  failureText_.clear();
  dlerror();
  handle_ = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    failureText_ = why ? why : "dlopen failed";
    failure_ = Classify(fileName, failureText_);
    return false;
  }
  fileName_ = fileName;
#if defined(__GLIBC__) && __has_include(<link.h>)
  // A bare name: the system's search decided which file it is.
  link_map* map = nullptr;
  if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) fileName_ = map->l_name;
#endif
  return true;
}

void RuntimeLibrary::Unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
  fileName_.clear();
}

void* RuntimeLibrary::Export(const char* name, int /*argumentBytes*/) const {
  if (!handle_ || !name) return nullptr;
  return ::dlsym(handle_, name);
}

std::string SystemLibraryFolder() { return {}; }

}  // namespace lumen
