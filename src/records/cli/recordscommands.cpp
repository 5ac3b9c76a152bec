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
#include "records/cli/commandlayout.h"
#include "records/cli/layoutpreview.h"

namespace lumen {
namespace {

// Runs convert-raw, with the raw copy as the first positional and the layout name as the second.
// An absent --output leaves ConvertRawCopy's registrosLC.txt in the working folder. An absent
// --decrypt leaves decryption as the settings say.
int ConvertRaw(const cli::Invocation& in) {
  RawCopyOptions options;
  options.outputFile = in.Value("output");
  options.decryptionFile = in.Value("decrypt");

  const RawCopyResult result = ConvertRawCopy(in.Positionals()[0], in.Positionals()[1], options);
  // These three outcomes stop before any conversion, so the result carries no run. Any other
  // outcome is Converted.
  if (result.outcome == RawCopyOutcome::Unreadable) return cli::kExitUnreadable;
  if (result.outcome == RawCopyOutcome::InvalidData) return cli::kExitInvalidData;
  if (result.outcome == RawCopyOutcome::SameFile) return cli::kExitRefused;
  const ConversionRun& run = result.run;
  std::cout << run.written << " lines written to " << result.outputFile << '\n';
  // Lost lines are checked before the run's end, so a run that lost lines and then ended on an
  // error still gives kExitLinesLost.
  if (run.lost > 0) return cli::kExitLinesLost;
  switch (run.end) {
    case ConversionEnd::LayoutMissing: return cli::kExitLayoutMissing;
    case ConversionEnd::Error: return cli::kExitRunError;
    case ConversionEnd::UnpackFailed: return cli::kExitRecordFailed;
    case ConversionEnd::Completed: break;
  }
  // By here the run ended Completed. So converted is false only when the scan produced no record,
  // for instance from a one-byte file, which passes the 11 x n + 1 length check with n = 0.
  if (!run.converted) {
    // The conversion itself had nothing to say: the command says why it ends so.
    cli::PrintStatus(in.Positionals()[0] + ": " + Translate("NENHUM REGISTRO FOI LIDO"));
    return cli::kExitNoRecords;
  }
  return cli::kExitOk;
}

// Runs convert-text. --layout is checked before any file is touched, then the layout is read once
// and ConvertTextFile appends each converted SOURCE line to DEST, filling one record buffer.
int ConvertText(const cli::Invocation& in) {
  const auto layoutFile = in.Value("layout");
  if (!layoutFile) throw cli::UsageError("convert-text needs --layout FILE");
  const std::string& source = in.Positionals()[0];
  const std::string& destination = in.Positionals()[1];

  Layout layout{};
  // ReadCommandLayout has already told the user why. Its missing-layout or run-error status
  // becomes the command's.
  if (const int status = ReadCommandLayout(*layoutFile, layout); status != cli::kExitOk) return status;
  TRegistros record{};
  TextConversion result;
  // The two file errors are caught ahead of the general handler so that they give kExitUnreadable.
  // Any other std::exception reaches the last handler and gives kExitRunError.
  try {
    result = ConvertTextFile(source, destination, layout, record, *layoutFile);
  } catch (const FileRefused& e) {
    ShowMessageBox(e.what(), kBoxStop);  // names the source: not broken at its dots
    return cli::kExitUnreadable;
  } catch (const TextFileError& e) {
    ShowMessageBox(e.what(), kBoxStop);
    return cli::kExitUnreadable;
  } catch (const std::exception& e) {
    // The layout cannot be applied (an item past column 255): the same status
    // as when a raw copy's conversion ends on it.
    ShowNotice(e.what(), kNoticeStop);
    return cli::kExitRunError;
  }
  // A refused DEST returns before the count line, so nothing appears on stdout.
  if (result.outcome == TextConversionOutcome::SameFile) return cli::kExitRefused;
  std::cout << result.written << " lines written to " << destination << '\n';
  // An invalid line still leaves the lines before it written and counted in the printed total.
  // Only the status shows that the conversion stopped early.
  return result.invalidLine ? cli::kExitInvalidData : cli::kExitOk;
}

}  // namespace

// Registers convert-raw, convert-text and layout-preview in that order. In each exits list, every
// status is paired with a note for this command, left empty where the status needs none.
void RegisterRecordsCommands(cli::Registry& registry) {
  cli::Command raw;
  raw.name = "convert-raw";
  raw.summary = "convert a raw copy (.qvt) through a layout";
  raw.description =
      "Converts the records of a raw copy (a \".qvt\" file: 11 bytes per record, then the clock number) through a "
      "layout and appends the lines to the output file, as the program does when started with QVT RAW LAYOUT.";
  // As RawCopyLayoutName does, a file of this name in the working folder is taken over the name as
  // given.
  raw.positionals = {{"RAW", "the raw copy"},
                     {"LAYOUT", "the layout file: the working folder's file of that name when it exists, else the "
                                "name as given"}};
  raw.options = {{"output", "FILE", "append to FILE instead of registrosLC.txt in the working folder"},
                 {"decrypt", "FILE",
                  "decrypt the badge numbers with this decryption file for this run (otherwise decryption is on or "
                  "off as the program's settings say)"}};
  raw.details =
      "Messages (in the program's language) go to stderr; the number of lines written to stdout.\n";
  // kExitInvalidData also covers a raw copy larger than kMaxRawCopySize, which ConvertRawCopy
  // treats as not being a raw copy at all.
  raw.exits = {{cli::kExitUnreadable, "the raw copy"},
               {cli::kExitNoRecords, ""},
               {cli::kExitLayoutMissing, ""},
               {cli::kExitLinesLost, ""},
               {cli::kExitInvalidData, "its length is not 11 x n + 1"},
               {cli::kExitRunError, "also a layout item past column 255"},
               {cli::kExitRecordFailed, ""},
               {cli::kExitRefused, "the output file is the raw copy, the layout or the decryption file"}};
  raw.run = ConvertRaw;
  registry.Add(std::move(raw));

  cli::Command text;
  text.name = "convert-text";
  text.summary = "convert a \"Padrão Normal\" text file through a layout";
  text.description =
      "Reads a file in the \"Padrão Normal\" form (the lines of the initial layout: dd/mm/yyyy hh:mm badge clock "
      "E/S) and appends each line, converted through the layout, to DEST. The conversion stops at the first line "
      "that is not a \"Padrão Normal\" line or whose day is 00.";
  text.positionals = {{"SOURCE", "the \"Padrão Normal\" file"}, {"DEST", "the file the lines are appended to"}};
  text.options = {{"layout", "FILE", "the layout file (required)"}};
  text.exits = {{cli::kExitUnreadable, "SOURCE could not be read or DEST written"},
                {cli::kExitLayoutMissing, ""},
                {cli::kExitInvalidData, "a line of SOURCE; the lines before it were converted"},
                {cli::kExitRunError, "the layout file could not be read, or an item of it ends past column 255"},
                {cli::kExitRefused, "DEST is SOURCE or the layout file (under any name)"}};
  text.run = ConvertText;
  registry.Add(std::move(text));

  // The preview command is built in its own file and added beside the two conversions.
  registry.Add(LayoutPreviewCommand());
}

}  // namespace lumen
