#pragma once
// The port-access library through the 32-bit helper, for a program that
// cannot load the library itself: a 64-bit program and the 32-bit library
// (the system's error 193). The helper is the program's shared one
// (app/device/bridgeprocess.h).
#include "parallel/core/portaccess.h"

namespace lumen {

// Installs the port access through the helper as the program-wide
// CartridgePort and returns it; a port access installed earlier stays and is
// returned, as InstallPortLibrary does. The helper starts at the first call;
// a helper that cannot start or fails raises bridge::BridgeError from that
// call, so the collection or erase ends with the error.
PortAccess& InstallBridgedPortAccess();

}  // namespace lumen
