// Simulated safe-removal library: the one export RemoverCartuchoTarko, with
// the standard calling convention on 32-bit Windows (the C one elsewhere),
// answering from a folder named by LUMEN_SAFEUSB_SIM_DIR:
//   result   "removed" (status 0, result byte 1), "kept" (status 0, byte 0),
//            or "fail <status>" (that status, decimal or 0x hexadecimal,
//            byte untouched); a missing file answers "removed"
//   calls    one line "called" is appended at every call
// Without the variable it answers "removed". Not a driver: nothing is removed.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(_WIN32)
#define SAFEUSB_EXPORT extern "C" __declspec(dllexport)
#define SAFEUSB_CALL __stdcall
#else
#define SAFEUSB_EXPORT extern "C" __attribute__((visibility("default")))
#define SAFEUSB_CALL
#endif

SAFEUSB_EXPORT std::int32_t SAFEUSB_CALL RemoverCartuchoTarko(unsigned char* removed) {
  const char* dir = std::getenv("LUMEN_SAFEUSB_SIM_DIR");
  std::string answer = "removed";
  if (dir && *dir) {
    const std::string folder = std::string(dir) + "/";
    std::ofstream(folder + "calls", std::ios::app) << "called\n";
    std::ifstream in(folder + "result");
    if (in) std::getline(in, answer);
  }
  if (answer.rfind("fail", 0) == 0) {
    const std::string number = answer.size() > 5 ? answer.substr(5) : "-1";
    return static_cast<std::int32_t>(std::strtoul(number.c_str(), nullptr, 0));
  }
  *removed = answer == "kept" ? 0 : 1;
  return 0;
}
