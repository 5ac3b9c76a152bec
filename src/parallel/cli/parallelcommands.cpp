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
#include "records/core/cartridgemessage.h"

namespace lumen {
namespace {

// Exit statuses of the two commands, from the table every command shares.
constexpr int kExitNoCartridge = cli::kExitNoDevice;
constexpr int kExitReadFailed = cli::kExitUnreadable;
using cli::kExitLinesLost;
using cli::kExitEraseFailed;
using cli::kExitLayoutMissing;

const char* kPortHelp =
    "  --port PORT    the parallel port: lpt1 (888), lpt2 (632) or an I/O address\n"
    "                 (decimal, or hexadecimal with 0x); default: the program's\n"
    "                 PortaParalela setting. The setting itself is not changed.\n";

const char* kLibraryHelp =
    "The port-access library is loaded from the program's folder, then by the\n"
    "system's library search (_IoComp.dll on Windows, lib_IoComp.so elsewhere);\n"
    "without it there is no cartridge. See README (\"Simulated parallel cartridge\").\n";

std::string CollectHelp() {
  return std::string(
             "usage: lumencerto-cli parallel-collect [--port PORT] [--output FILE] [--layout FILE]\n"
             "                                       [--erase-after --confirm-erase]\n"
             "\n"
             "Reads every chip of the parallel cartridge, keeps a raw copy of each and appends\n"
             "its records, converted through the layout, to the output file. The first chip\n"
             "without a valid record ends the collection.\n"
             "\n") +
         kPortHelp +
         "  --output FILE  append to FILE (default: the ArquivoSaida setting)\n"
         "  --layout FILE  convert through FILE (default: the ArqPersonal setting)\n"
         "  --erase-after  erase the cartridge after a collection whose records all\n"
         "                 reached the output file; needs --confirm-erase as well\n"
         "\n"
         "Messages (in the program's language) go to stderr. stdout gets \"collected N\",\n"
         "N being the records converted, and with --erase-after \"erased\" when it erased.\n"
         "\n" +
         kLibraryHelp +
         "\n"
         "exit status:\n"
         "  0   collected (N may be 0)\n"
         "  1   unexpected failure (for example a raw copy that could not be written)\n"
         "  2   bad command line (--erase-after without --confirm-erase)\n"
         "  3   settings or language could not be loaded\n"
         "  10  no cartridge on the port (or no port-access library)\n"
         "  11  a chip could not be read; the chips before it were converted\n"
         "  13  the layout file does not exist\n"
         "  14  some records could not be written to the output file; nothing was erased\n"
         "  15  the erase after the collection failed on a chip\n";
}

std::string EraseHelp() {
  return std::string(
             "usage: lumencerto-cli parallel-erase --confirm-erase [--port PORT]\n"
             "\n"
             "Erases every chip of the parallel cartridge: all its records are destroyed.\n"
             "Refused without --confirm-erase.\n"
             "\n") +
         kPortHelp +
         "\n"
         "Messages go to stderr; stdout gets \"erased\" on success.\n"
         "\n" +
         kLibraryHelp +
         "\n"
         "exit status:\n"
         "  0   erased\n"
         "  1   unexpected failure\n"
         "  2   bad command line (no --confirm-erase)\n"
         "  3   settings or language could not be loaded\n"
         "  10  no cartridge on the port (or no port-access library)\n"
         "  15  a chip's erase failed (the other chips were still erased)\n";
}

std::uint16_t ParsePort(const std::string& text) {
  if (text == "lpt1" || text == "LPT1") return kPortLpt1;
  if (text == "lpt2" || text == "LPT2") return kPortLpt2;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || text[0] == '-' || end == nullptr || *end != '\0' || value > 0xFFFF)
    throw cli::UsageError("--port wants lpt1, lpt2 or an I/O address 0..65535, not '" + text + "'");
  return static_cast<std::uint16_t>(value);
}

std::uint16_t PortFrom(const cli::Args& parsed) {
  if (auto port = parsed.Value("port")) return ParsePort(*port);
  return Settings.PortaParalela;
}

int EraseExit(EraseOutcome outcome) {
  switch (outcome) {
    case EraseOutcome::Erased:
      std::cout << "erased\n";
      return cli::kExitOk;
    case EraseOutcome::NoCartridge:
      return kExitNoCartridge;
    default:
      return kExitEraseFailed;
  }
}

int ParallelCollect(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "output", "layout"}, {"erase-after", "confirm-erase"});
  if (!parsed.Positionals().empty()) throw cli::UsageError("parallel-collect takes no positional arguments");
  const bool eraseAfter = parsed.Has("erase-after");
  if (eraseAfter && !parsed.Has("confirm-erase"))
    throw cli::UsageError("--erase-after destroys the cartridge's records: add --confirm-erase");
  const std::uint16_t port = PortFrom(parsed);
  const std::string output = parsed.Value("output").value_or(Settings.ArquivoSaida);
  const std::string layout = parsed.Value("layout").value_or(Settings.ArqPersonal);
  if (output.empty()) throw cli::UsageError("no output file (--output)");
  if (!FileExists(layout)) {
    cli::PrintStatus("layout file not found: " + layout);
    return kExitLayoutMissing;
  }

  InstallPortLibrary();
  Settings.PortaParalela = port;
  CartridgeCollection result;
  if (!CollectFromCartridge(layout, output, result)) {
    return result.chips <= 0 ? kExitNoCartridge : kExitReadFailed;
  }
  std::cout << "collected " << result.total << '\n';
  if (result.linesLost) return kExitLinesLost;
  if (result.total <= 0) {
    cli::PrintStatus(CartridgeMessage(kMsgNothingToCollect));
    return cli::kExitOk;
  }
  if (!eraseAfter) return cli::kExitOk;
  return EraseExit(EraseCartridgeReporting(port));
}

int ParallelErase(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port"}, {"confirm-erase"});
  if (!parsed.Positionals().empty()) throw cli::UsageError("parallel-erase takes no positional arguments");
  if (!parsed.Has("confirm-erase"))
    throw cli::UsageError("erasing destroys every record on the cartridge: add --confirm-erase");
  const std::uint16_t port = PortFrom(parsed);
  InstallPortLibrary();
  return EraseExit(EraseCartridgeReporting(port));
}

}  // namespace

void RegisterParallelCommands(cli::Registry& registry) {
  registry.Add({"parallel-collect", "collect the records of the parallel cartridge", CollectHelp(), ParallelCollect});
  registry.Add({"parallel-erase", "erase the parallel cartridge (needs --confirm-erase)", EraseHelp(), ParallelErase});
}

}  // namespace lumen
