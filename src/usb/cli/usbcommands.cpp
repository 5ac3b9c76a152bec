// usb-detect, usb-collect, usb-erase and usb-remove: the USB cartridge without a window.
#include <iostream>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/status.h"
#include "app/core/translation.h"
#include "records/cli/collectionexit.h"
#include "records/cli/commandlayout.h"
#include "records/core/cartridgemessage.h"
#include "usb/device/cartridgesession.h"
#include "usb/device/removal.h"
#include "usb/device/usbdetect.h"
#include "usb/device/usblink.h"

namespace lumen {
namespace {

// Shared text appended to the details of all four commands.
const char* kPortsNote =
    "The cartridge is found as the port finder of the program finds it: every\n"
    "serial port that is a USB device (ttyUSB*, ttyACM*, or a USB vendor id; on\n"
    "Windows every port the system lists) and the ports named in LUMEN_USB_PORTS\n"
    "(comma-separated), tried at once; the first, in case-insensitive order, whose\n"
    "cartridge answers within 500 ms is used.\n";

// Comma-separated list for the no-cartridge message: {"COM3", "COM4"} gives "COM3, COM4", and an
// empty list gives "none".
std::string JoinPorts(const std::vector<std::string>& ports) {
  std::string text;
  for (const std::string& port : ports) text += (text.empty() ? "" : ", ") + port;
  return text.empty() ? "none" : text;
}

// The erase after a collection or on its own: "erased", or why not.
int EraseExit(usb::UsbCartridgeSession& session) {
  // The status is reset to the running text before erasing, so any status left by an earlier
  // collection does not decide the outcome.
  session.status = RunningStatus();
  session.EraseUsbCartridge();
  if (StatusIsOk(session.status)) {
    std::cout << "erased\n";
    return cli::kExitOk;
  }
  // Taken before printing, from the translated text. No cartridge exits as no device without the
  // erase-problem message; any other failure prints both texts and exits as an erase failure.
  const bool noCartridge = session.status == Translate("ERRO_NO_CHIP_USB_FOUND");
  cli::PrintStatus(session.status);
  if (noCartridge) return cli::kExitNoDevice;
  cli::PrintStatus(CartridgeMessage(kMsgEraseProblem));
  return cli::kExitEraseFailed;
}

// One search over the program's port source. stdout gets only the chosen port; on failure, stderr
// gets the translated message followed by the tried ports in parentheses after a carriage return.
int UsbDetect(const cli::Invocation&) {
  const usb::PortSearchResult search = usb::FindCartridgePort(*usb::ProgramPortSource());
  if (!search.port.empty()) {
    std::cout << search.port << '\n';
    return cli::kExitOk;
  }
  cli::PrintStatus(Translate("NENHUM CARTUCHO USB CONECTADO.") + "\r(" + JoinPorts(search.ports) + ")");
  return cli::kExitNoDevice;
}

// The layout is checked before any session is opened, so a layout problem returns its status
// without touching the cartridge.
int UsbCollect(const cli::Invocation& in) {
  const ConversionTarget target = CollectionTargetFrom(in);
  if (const int status = CheckCollectionLayout(target.layoutFile); status != cli::kExitOk) return status;

  usb::UsbCartridgeSession session;
  session.status = RunningStatus();
  const usb::UsbCollection collection = session.CollectUsbCartridge(target);
  // The count is printed only for a completed collection; a failed one prints nothing to stdout.
  if (collection.result.end == CollectionEnd::Completed) std::cout << "collected " << collection.result.Counted() << '\n';
  // The dialogue's texts go to stderr; its erase offer is answered by the flags.
  bool eraseWanted = false;
  {
    // Scoped to this block, so the answers apply only to the dialogue and end before any erase.
    cli::Answering answers(in.EraseWanted());
    eraseWanted = RunCollectionDialogue(collection.result, MessageForm::Box).eraseWanted;
  }
  // The erase runs only when the collection's exit status is OK and the dialogue reported the
  // erase as wanted; otherwise the collection status is returned unchanged.
  const int status = CollectionExitStatus(collection.result);
  if (status != cli::kExitOk || !eraseWanted) return status;
  return EraseExit(session);
}

// Erases with a fresh session and no prior collection; the registration below marks this command
// as always erasing.
int UsbErase(const cli::Invocation&) {
  usb::UsbCartridgeSession session;
  return EraseExit(session);
}

int UsbRemove(const cli::Invocation&) {
  // One source serves both the version code and the port search inside the finder.
  const std::shared_ptr<const usb::PortSource> source = usb::ProgramPortSource();
  bool noCartridge = false;
  // The finder records whether the search found no port, so a refusal can later be told apart from
  // an absent cartridge. If the removal never calls the finder, noCartridge stays false.
  const usb::RemovalOutcome outcome = usb::RemoveCartridgeSafely(source->VersionCode(), [&] {
    const std::string port = usb::FindCartridgePort(*source).port;
    noCartridge = port.empty();
    return port;
  });
  const usb::RemovalMessage message = usb::MessageAfterRemoval(outcome);
  if (outcome.Removed()) {
    std::cout << "removed\n";
    return cli::kExitOk;
  }
  cli::PrintStatus(message.text);
  // An error outcome exits with failure. The library-related reasons count as no device. Any other
  // reason counts as no device only when the finder came back empty.
  if (outcome.result == usb::RemovalResult::Error) return cli::kExitFailure;
  switch (outcome.reason) {
    case usb::NotRemovedReason::LibraryMissing:
    case usb::NotRemovedReason::LibraryNotLoadable:
    case usb::NotRemovedReason::ExportMissing:
      return cli::kExitNoDevice;
    default:
      return noCartridge ? cli::kExitNoDevice : cli::kExitFailure;
  }
}

}  // namespace

// Fills in one Command for each of the four verbs and moves each into the registry; the run
// members point at the functions above.
void RegisterUsbCommands(cli::Registry& registry) {
  cli::Command detect;
  detect.name = "usb-detect";
  detect.summary = "print the serial port of the USB cartridge";
  detect.description = "Probes every candidate port at once and prints the one whose cartridge answered.";
  detect.details = std::string("stdout gets the port's name.\n\n") + kPortsNote;
  detect.exits = {{cli::kExitNoDevice, "no cartridge answered; the ports tried go to stderr"}};
  detect.run = UsbDetect;
  registry.Add(std::move(detect));

  cli::Command collect;
  collect.name = "usb-collect";
  collect.summary = "collect the records of the USB cartridge";
  collect.description =
      "Reads the chips of the USB cartridge one by one, keeps a raw copy of each and appends its records, "
      "converted through the layout, to the output file. A chip whose final slot was never written ends the "
      "collection; a chip that does not arrive whole, or whose records do not all reach the output file, stops "
      "it and the cartridge is never erased.";
  collect.options = {{"output", "FILE", "append to FILE (default: the ArquivoSaida setting, not changed)"},
                     {"layout", "FILE", "convert through FILE (default: the ArqPersonal setting, not changed)"}};
  // AfterCollection ties this command to an erase after collecting, which the details describe as
  // the --erase-after case.
  collect.erasing = cli::Erasing::AfterCollection;
  collect.details = std::string(
                        "stdout gets \"collected N\", N being the records converted, and with --erase-after\n"
                        "\"erased\" when it erased (8 seconds a chip). Messages (in the program's language)\n"
                        "go to stderr.\n\n") +
                    kPortsNote;
  // Each exit code is paired with a note on its meaning for this command; several notes are left
  // empty.
  collect.exits = {{cli::kExitNoDevice, "no cartridge, or no chip answered"},
                   {cli::kExitUnreadable, "a chip did not arrive whole; the chips before it were converted"},
                   {cli::kExitNoRecords, "an empty cartridge"},
                   {cli::kExitLayoutMissing, ""},
                   {cli::kExitLinesLost, ""},
                   {cli::kExitEraseFailed, "on a chip; the erase stopped there"},
                   {cli::kExitRefused, ""}};
  collect.run = UsbCollect;
  registry.Add(std::move(collect));

  cli::Command erase;
  erase.name = "usb-erase";
  erase.summary = "erase the USB cartridge (needs --confirm-erase)";
  erase.description = "Erases every chip of the USB cartridge, 8 seconds each: all its records are destroyed.";
  // Always marks this command as one that erases every time it runs, unlike the conditional erase
  // of usb-collect.
  erase.erasing = cli::Erasing::Always;
  erase.details = std::string("Messages go to stderr; stdout gets \"erased\" on success.\n\n") + kPortsNote;
  erase.exits = {{cli::kExitNoDevice, "no cartridge, or no chip answered"},
                 {cli::kExitEraseFailed, "a chip's status; the later chips were not erased"}};
  erase.run = UsbErase;
  registry.Add(std::move(erase));

  cli::Command remove;
  remove.name = "usb-remove";
  remove.summary = "ask the system to release the USB cartridge so it can be unplugged";
  remove.description =
      "Safe removal of the USB cartridge. On Windows through TarkoSafeUsb.dll (the program's folder, then the "
      "system folder); elsewhere the USB device behind the cartridge's port is released through sysfs, which "
      "needs root.";
  remove.details =
      "stdout gets \"removed\" when the system released the cartridge; anything else is\n"
      "no removal, and stderr says why (status 1 when the system refused or did not\n"
      "release it).\n";
  // Only the no-device exit is listed; the details above give status 1 for a refusal.
  remove.exits = {{cli::kExitNoDevice, "no cartridge answered, or no usable removal library"}};
  remove.run = UsbRemove;
  registry.Add(std::move(remove));
}

}  // namespace lumen
