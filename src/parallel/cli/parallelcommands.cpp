// parallel-collect and parallel-erase: the parallel cartridge without a window.
#include <cstdlib>
#include <iostream>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/collection.h"
#include "parallel/device/portlibrary.h"
#include "records/cli/collectionexit.h"
#include "records/cli/commandlayout.h"
#include "records/core/layout.h"

namespace lumen {
namespace {

const cli::Option kPortOption{"port", "PORT",
                              "the parallel port: lpt1 (888), lpt2 (632) or an I/O address (decimal, or hexadecimal "
                              "with 0x); default: the program's PortaParalela setting, which is not changed"};

const char* kLibraryNote =
    "The port-access library is loaded from the program's folder, then through the\n"
    "system's library search (_IoComp.dll on Windows, lib_IoComp.so elsewhere);\n"
    "without it there is no cartridge. See the README, \"Parallel cartridge and the\n"
    "simulated port-access library\".\n";

// Accepts lpt1 or lpt2 in all-lower or all-upper case. Any other text is read as a number in the
// base that strtoul picks from its prefix: "888" and "0x378" both give 888, and a leading 0 reads
// as octal, so "0632" gives 410, not 632.
std::uint16_t ParsePort(const std::string& text) {
  if (text == "lpt1" || text == "LPT1") return kPortLpt1;
  if (text == "lpt2" || text == "LPT2") return kPortLpt2;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // Rejects an empty text, a leading minus (strtoul would wrap "-1" to a huge value), trailing
  // characters ("12abc" stops at 'a') and anything above 65535, such as "65536". Each of these is
  // a usage error.
  if (text.empty() || text[0] == '-' || end == nullptr || *end != '\0' || value > 0xFFFF)
    throw cli::UsageError("--port wants lpt1, lpt2 or an I/O address 0..65535, not '" + text + "'");
  return static_cast<std::uint16_t>(value);
}

std::uint16_t PortFrom(const cli::Invocation& in) {
  // Settings.PortaParalela is only read here, never written.
  if (auto port = in.Value("port")) return ParsePort(*port);
  return Settings.PortaParalela;
}

// Only Erased prints "erased". Any outcome other than Erased or NoCartridge counts as a failed
// erase.
int EraseExit(EraseOutcome outcome) {
  switch (outcome) {
    case EraseOutcome::Erased:
      std::cout << "erased\n";
      return cli::kExitOk;
    case EraseOutcome::NoCartridge:
      return cli::kExitNoDevice;
    default:
      return cli::kExitEraseFailed;
  }
}

int ParallelCollect(const cli::Invocation& in) {
  // The port is parsed and the layout checked before the library is installed, so a bad --port or
  // a missing layout ends the command before the cartridge is touched.
  const std::uint16_t port = PortFrom(in);
  const ConversionTarget target = CollectionTargetFrom(in);
  if (const int status = CheckCollectionLayout(target.layoutFile); status != cli::kExitOk) return status;

  InstallPortLibrary();
  CollectionResult result;
  CollectFromCartridge(port, target, result);
  // The count is printed only for a collection that ran to completion; any other end prints
  // nothing on stdout here.
  if (result.end == CollectionEnd::Completed) std::cout << "collected " << result.Counted() << '\n';
  // The dialogue's texts go to stderr; its erase offer is answered by the flags.
  bool eraseWanted = false;
  {
    // The block limits the flag-driven answers to the dialogue; answers is gone before the erase
    // step runs.
    cli::Answering answers(in.EraseWanted());
    eraseWanted = RunCollectionDialogue(result).eraseWanted;
  }
  const int status = CollectionExitStatus(result);
  // An erase follows only a collection whose status is kExitOk and whose dialogue accepted the
  // offer. Otherwise the collection status is returned unchanged, even when the erase was asked
  // for.
  if (status != cli::kExitOk || !eraseWanted) return status;
  return EraseExit(EraseCartridgeReporting(port));
}

// Needs no layout or output file: it parses the port, installs the library and erases.
int ParallelErase(const cli::Invocation& in) {
  const std::uint16_t port = PortFrom(in);
  InstallPortLibrary();
  return EraseExit(EraseCartridgeReporting(port));
}

}  // namespace

void RegisterParallelCommands(cli::Registry& registry) {
  cli::Command collect;
  collect.name = "parallel-collect";
  collect.summary = "collect the records of the parallel cartridge";
  collect.description =
      "Reads every chip of the parallel cartridge, keeps a raw copy of each and appends its records, converted "
      "through the layout, to the output file. The first chip without a valid record ends the collection.";
  collect.options = {kPortOption,
                     {"output", "FILE", "append to FILE (default: the ArquivoSaida setting, not changed)"},
                     {"layout", "FILE", "convert through FILE (default: the ArqPersonal setting, not changed)"}};
  // Collection erases only after collecting, while parallel-erase always erases. Both go through
  // EraseExit, so they share the "erased" line and the exit codes.
  collect.erasing = cli::Erasing::AfterCollection;
  collect.details = std::string(
                        "stdout gets \"collected N\", N being the records converted, and with --erase-after\n"
                        "\"erased\" when it erased. Messages (in the program's language) go to stderr.\n\n") +
                    kLibraryNote;
  collect.exits = {{cli::kExitNoDevice, ""},
                   {cli::kExitUnreadable, "a chip; the chips before it were converted"},
                   {cli::kExitNoRecords, "a blank cartridge"},
                   {cli::kExitLayoutMissing, ""},
                   {cli::kExitLinesLost, ""},
                   {cli::kExitEraseFailed, "on a chip"},
                   {cli::kExitRunError, "the layout is a folder, a device or too large; the cartridge is not read"},
                   {cli::kExitRefused, ""}};
  collect.run = ParallelCollect;
  registry.Add(std::move(collect));

  cli::Command erase;
  erase.name = "parallel-erase";
  erase.summary = "erase the parallel cartridge (needs --confirm-erase)";
  erase.description = "Erases every chip of the parallel cartridge: all its records are destroyed.";
  erase.options = {kPortOption};
  erase.erasing = cli::Erasing::Always;
  erase.details = std::string("Messages go to stderr; stdout gets \"erased\" on success.\n\n") + kLibraryNote;
  erase.exits = {{cli::kExitNoDevice, ""}, {cli::kExitEraseFailed, "the other chips were still erased"}};
  erase.run = ParallelErase;
  registry.Add(std::move(erase));
}

}  // namespace lumen
