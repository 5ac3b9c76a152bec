#pragma once
// The cartridge messages shared by the parallel, USB and serial collection paths.
#include <string>

namespace lumen {

// Messages 1..7, built from translated keys joined by a carriage return;
// an unknown number gives "". For message 7 the "%s" is replaced by `count`
// when count is not empty.
std::string CartridgeMessage(int number, const std::string& count = {});

}  // namespace lumen
