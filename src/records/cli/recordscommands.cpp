// convert-raw and convert-text: the re-conversions of the records subsystem
// without a window.
#include <iostream>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/conversion.h"
#include "records/core/padraonormal.h"
#include "records/cli/layoutpreview.h"

namespace lumen {
namespace {

// Exit statuses of the two commands, from the table every command shares.
constexpr int kExitSourceUnreadable = cli::kExitUnreadable;
using cli::kExitInvalidData;
using cli::kExitLayoutMissing;
using cli::kExitRunError;
using cli::kExitRecordFailed;
using cli::kExitLinesLost;
constexpr int kExitNothingConverted = cli::kExitNoRecords;

const char* kConvertRawHelp =
    "usage: lumencerto-cli convert-raw RAW LAYOUT [--output FILE] [--decrypt FILE]\n"
    "\n"
    "Converts the records of a raw copy (a \".qvt\" file: 11 bytes per record, then the\n"
    "clock number) through a layout and appends the lines to the output file, as the\n"
    "program does when started with QVT RAW LAYOUT.\n"
    "\n"
    "  RAW            the raw copy\n"
    "  LAYOUT         the layout file: the working folder's file of that name when it\n"
    "                 exists, else the name as given\n"
    "  --output FILE  append to FILE instead of registrosLC.txt in the working folder\n"
    "  --decrypt FILE decrypt the badge numbers with this decryption file for this run\n"
    "                 (otherwise decryption is on or off as the program's settings say)\n"
    "\n"
    "Messages (in the program's language) go to stderr; the number of lines written to stdout.\n"
    "\n"
    "exit status:\n"
    "  0   the records were converted\n"
    "  1   unexpected failure\n"
    "  2   bad command line\n"
    "  3   settings or language could not be loaded\n"
    "  11  the raw copy could not be read\n"
    "  12  the raw copy holds no valid record\n"
    "  13  the layout file does not exist\n"
    "  14  some lines could not be written to the output file\n"
    "  16  the raw copy is not a raw copy (its length is not 11 x n + 1)\n"
    "  17  an error ended the run (layout file unreadable, decryption file missing or bad)\n"
    "  18  a record could not be converted; the records after it were not converted\n";

const char* kConvertTextHelp =
    "usage: lumencerto-cli convert-text SOURCE DEST --layout FILE\n"
    "\n"
    "Reads a file in the \"Padrão Normal\" form (the lines of the initial layout:\n"
    "dd/mm/yyyy hh:mm badge clock E/S) and appends each line, converted through\n"
    "the layout FILE, to DEST. The conversion stops at the first line that is not\n"
    "a \"Padrão Normal\" line or whose day is 00.\n"
    "\n"
    "exit status:\n"
    "  0   the file was converted (up to a line with day 00, if any)\n"
    "  1   unexpected failure\n"
    "  2   bad command line (SOURCE and DEST must differ)\n"
    "  3   settings or language could not be loaded\n"
    "  11  SOURCE could not be read or DEST could not be written\n"
    "  13  the layout file does not exist\n"
    "  16  a line of SOURCE is not a \"Padrão Normal\" line; the lines before it were converted\n"
    "  17  the layout file could not be read\n";

int ConvertRaw(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"output", "decrypt"}, {});
  if (parsed.Positionals().size() != 2) throw cli::UsageError("convert-raw needs RAW and LAYOUT");
  RawCopyOptions options;
  options.outputFile = parsed.Value("output");
  options.decryptionFile = parsed.Value("decrypt");

  const RawCopyResult result = ConvertRawCopy(parsed.Positionals()[0], parsed.Positionals()[1], options);
  if (result.outcome == RawCopyOutcome::Unreadable) return kExitSourceUnreadable;
  if (result.outcome == RawCopyOutcome::InvalidData) return kExitInvalidData;
  const ConversionRun& run = result.run;
  std::cout << run.written << " lines written to " << Settings.ArquivoSaida << '\n';
  if (run.lost > 0) return kExitLinesLost;
  switch (run.end) {
    case ConversionEnd::LayoutMissing: return kExitLayoutMissing;
    case ConversionEnd::Error: return kExitRunError;
    case ConversionEnd::UnpackFailed: return kExitRecordFailed;
    case ConversionEnd::Completed: break;
  }
  return run.converted ? cli::kExitOk : kExitNothingConverted;
}

int ConvertText(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"layout"}, {});
  if (parsed.Positionals().size() != 2) throw cli::UsageError("convert-text needs SOURCE and DEST");
  const auto layoutFile = parsed.Value("layout");
  if (!layoutFile) throw cli::UsageError("convert-text needs --layout FILE");
  const std::string& source = parsed.Positionals()[0];
  const std::string& destination = parsed.Positionals()[1];
  if (source == destination) throw cli::UsageError("SOURCE and DEST must differ");

  if (!FileExists(*layoutFile)) {
    ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + *layoutFile, 0);
    return kExitLayoutMissing;
  }
  Layout layout{};
  try {
    ReadLayout(*layoutFile, layout);
  } catch (const std::exception& e) {
    ShowNotice(e.what(), 3);
    return kExitRunError;
  }
  TRegistros record{};
  TextConversion result;
  try {
    result = ConvertTextFile(source, destination, layout, record);
  } catch (const std::exception& e) {
    ShowNotice(e.what(), 3);
    return kExitSourceUnreadable;
  }
  std::cout << result.written << " lines written to " << destination << '\n';
  return result.invalidLine ? kExitInvalidData : cli::kExitOk;
}

}  // namespace

void RegisterRecordsCommands(cli::Registry& registry) {
  registry.Add({"convert-raw", "convert a raw copy (.qvt) through a layout", kConvertRawHelp, ConvertRaw});
  registry.Add({"convert-text", "convert a \"Padrão Normal\" text file through a layout", kConvertTextHelp, ConvertText});
  registry.Add(LayoutPreviewCommand());
}

}  // namespace lumen
