/*
 * Holds the program-wide port access as a pointer it does not own, with one shared NoPortAccess
 * standing in while none is installed.
 */
#include "parallel/core/portaccess.h"

namespace lumen {
namespace {

PortAccess* gPort = nullptr;

}  // namespace

PortAccess& CartridgePort() {
  static NoPortAccess none;
  return gPort ? *gPort : none;
}

void SetCartridgePort(PortAccess* port) { gPort = port; }

bool CartridgePortInstalled() { return gPort != nullptr; }

}  // namespace lumen
