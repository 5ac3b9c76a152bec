#pragma once
// The cartridge messages shared by the parallel, USB and serial collection paths.
#include <string>

namespace lumen {

// The numbers of the seven cartridge messages.
enum CartridgeMessageNumber : int {
  kMsgConfirmErase = 1,         // everything on the cartridge will be destroyed: go on?
  kMsgEraseProblem = 2,         // a problem while erasing: erase again
  kMsgNoCartridge = 3,          // no cartridge on the parallel port
  kMsgEraseDone = 4,            // erased
  kMsgNothingToCollect = 5,     // no records to collect
  kMsgCannotRead = 6,           // the cartridge could not be read
  kMsgCollectedEraseOffer = 7,  // %s records collected: erase the cartridge?
};

// Messages 1..7, built from translated keys joined by a carriage return;
// an unknown number gives "". For message 7 the "%s" is replaced by `count`
// when count is not empty.
std::string CartridgeMessage(int number, const std::string& count = {});

}  // namespace lumen
