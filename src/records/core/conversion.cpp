#include "conversion.h"

#include <algorithm>
#include <string_view>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "decryption.h"
#include "parallel/scanner/scanner.h"

namespace lumen {
namespace {

// Delete `width` characters at the 1-based column and insert `text` there,
// clamped to the line like the string routines the format was made with.
void ReplaceColumns(std::string& line, int column, int width, const std::string& text) {
  std::size_t pos = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
  if (pos > line.size()) pos = line.size();
  const std::size_t count = std::min(static_cast<std::size_t>(width > 0 ? width : 0), line.size() - pos);
  line.replace(pos, count, text);
}

// The badge digits from a 1-based origin (0 and 1 take them all).
std::string FromOrigin(const std::string& badge, int origin) {
  const std::size_t start = origin > 1 ? static_cast<std::size_t>(origin - 1) : 0;
  return start >= badge.size() ? std::string() : badge.substr(start);
}

void ReplaceCount(std::string& text, int count) {
  const auto pos = text.find("%s");
  if (pos != std::string::npos) text.replace(pos, 2, std::to_string(count));
}

}  // namespace

std::string ApplyMask(const std::string& mask, const std::string& fill, const std::string& value, int width) {
  std::string result;
  result.reserve(width > 0 ? std::max<std::size_t>(mask.size(), static_cast<std::size_t>(width)) : mask.size());
  result.resize(mask.size(), ' ');
  std::size_t j = value.size();  // one past the next value character to take
  for (std::size_t i = mask.size(); i-- > 0;) {
    if (mask[i] != '@') {
      result[i] = mask[i];
    } else if (j > 0) {
      result[i] = value[--j];
    } else {
      // Missing digits are leading zeros; with no value at all the mask shows itself.
      result[i] = value.empty() ? '@' : '0';
    }
  }
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (result.size() > w) result.erase(0, result.size() - w);
  const std::string_view padding = fill.empty() ? std::string_view(" ") : std::string_view(fill);
  if (padding.size() == 1) {
    result.append(w - result.size(), padding[0]);
  } else {
    while (result.size() + padding.size() < w) result += padding;
    if (result.size() < w) result += padding.substr(padding.size() - (w - result.size()));
  }
  return result;
}

std::string BlankLine(const Layout& layout) {
  int end = 0;
  for (int i = 0; i < kLayoutItems; ++i) {
    const TCampos& item = layout[i];
    if (item.Posicao == 0) continue;
    const int itemEnd = item.Posicao + item.Tamanho;
    if (itemEnd > 255)
      throw RangeError("Layout item " + std::to_string(i) + " ends past column 255 (position " +
                       std::to_string(item.Posicao) + ", width " + std::to_string(item.Tamanho) + ")");
    if (itemEnd > end) end = itemEnd;
  }
  return end == 0 ? std::string() : std::string(static_cast<std::size_t>(end - 1), ' ');
}

void ItemValue(const TRegistros& record, int index, Layout& layout) {
  if (index < 0 || index >= kLayoutItems) return;
  std::string& slot = layout[index].Valor[0];
  switch (index) {
    case 0: slot = record.Dia; break;
    case 1: slot = record.Mes; break;
    case 2:
      slot = layout[index].Tamanho < record.Ano.size() && record.Ano.size() >= 2
                 ? record.Ano.substr(record.Ano.size() - 2)
                 : record.Ano;
      break;
    case 3: slot = record.Hora; break;
    case 4: slot = record.Minuto; break;
    case 5: slot = record.Matricula; break;
    case 6: slot = record.Empresa; break;
    case 7: slot = record.NumRelogio; break;
    case 8:
      if (record.Acesso == 0) slot = "E";
      else if (record.Acesso == 1) slot = "S";
      break;
  }
}

std::string FormatRecord(const TRegistros& record, Layout& layout) {
  if (record.Dia == "00") return {};
  std::string line = BlankLine(layout);
  for (int i = 0; i < kLayoutItems; ++i) {
    ItemValue(record, i, layout);
    const TCampos& item = layout[i];
    if (item.Posicao == 0 || item.Mascara[0].empty()) continue;
    // The company item shows the badge too, cut from the badge item's origin:
    // layouts in the field split one badge into two columns this way.
    const std::string value = (i == 5 || i == 6) ? FromOrigin(layout[5].Valor[0], layout[5].PosicaoOrigem) : item.Valor[0];
    ReplaceColumns(line, item.Posicao, item.Tamanho, ApplyMask(item.Mascara[0], item.Preenchimento[0], value, item.Tamanho));
  }
  return line;
}

bool ConvertRecord(const std::string& outputFile, const std::string& layoutFile, const TRegistros& record) {
  Layout layout{};
  ReadLayout(layoutFile, layout);
  return AppendOutputLine(outputFile, FormatRecord(record, layout));
}

Layout& LayoutFileCache::Get(const std::string& fileName) {
  const std::optional<FileStamp> stamp = ReadFileStamp(fileName);
  if (!stamp || !loaded_ || name_ != fileName || *stamp != stamp_) {
    loaded_ = false;
    Layout fresh{};
    ReadLayout(fileName, fresh);  // also reports a file that has gone
    layout_ = std::move(fresh);
    loaded_ = stamp.has_value();
    name_ = fileName;
    stamp_ = stamp.value_or(FileStamp{});
  }
  // Each record starts from empty value slots, as with a freshly read layout.
  for (TCampos& item : layout_) item.Valor[0].clear();
  return layout_;
}

ConversionRun ConvertCollected(std::uint8_t clockNumber) {
  ConversionRun run;
  OutputAppender output;
  LayoutFileCache layouts;
  try {
    const bool decrypt = Settings.Descriptografia;
    // Appending lines to the layout or the decryption file would destroy it.
    if (SameFile(Settings.ArquivoSaida, Settings.ArqPersonal) ||
        (decrypt && SameFile(Settings.ArquivoSaida, Settings.ArquivoT))) {
      run.end = ConversionEnd::Error;
      run.error = SameFileText(Settings.ArquivoSaida);
      ShowMessageBox(run.error, 6);
      return run;
    }
    DecryptionKey key{};
    if (decrypt) key = LoadDecryptionKey();
    // Only a missing layout is "ARQUIVO NÃO EXISTE"; a folder or a device of
    // that name is refused by the reader with its own message.
    if (CheckRegularFile(Settings.ArqPersonal, kMaxLayoutFileSize) == FileProblem::Missing) {
      ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + Settings.ArqPersonal, 0);
      run.end = ConversionEnd::LayoutMissing;
      return run;
    }
    // A layout that cannot be read ends the run before any record.
    layouts.Get(Settings.ArqPersonal);

    const auto convert = [&](const TRegistros& record) {
      // The settings are read per record: the collecting window may change them.
      const std::string line = FormatRecord(record, layouts.Get(Settings.ArqPersonal));
      if (output.Append(Settings.ArquivoSaida, line)) ++run.written;
      else ++run.lost;
    };
    // By index: the pending messages processed after each record may refill the list.
    for (std::size_t i = 0; i < CollectedRecords.size(); ++i) {
      RecordElement& element = CollectedRecords[i];
      if (decrypt && !DecryptBadge(element, key)) ++run.checkMismatches;
      if (!UnpackRecord(element)) {
        ShowNotice(Translate("FALHA AO CONVERTER"), 0);
        run.end = ConversionEnd::UnpackFailed;
        break;
      }
      const RecordElement unpacked = element;
      if (!DecodeRecord(clockNumber, unpacked, convert)) ++run.invalid;
      run.converted = true;
      ProcessPendingMessages();
    }
  } catch (const FileRefused& e) {
    // Shown whole: a notice would break the file's name at its dots.
    run.end = ConversionEnd::Error;
    run.error = e.what();
    ShowMessageBox(run.error, 6);
  } catch (const std::exception& e) {
    run.end = ConversionEnd::Error;
    run.error = e.what();
    ShowNotice(run.error, 3);
  }
  output.Close();
  if (run.checkMismatches > 0) {
    std::string text = Translate("%s REGISTROS COM DIGITO VERIFICADOR INVALIDO");
    ReplaceCount(text, run.checkMismatches);
    ShowNotice(text, 0);
  }
  return run;
}

std::string RawCopyLayoutName(const std::string& layoutName) {
  const std::string inWorkDir = WorkDir + layoutName;
  return FileExists(inWorkDir) ? inWorkDir : layoutName;
}

RawCopyResult ConvertRawCopy(const std::string& rawFileName, const std::string& layoutName,
                             const RawCopyOptions& options) {
  RawCopyResult result;
  try {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = ReadRegularFile(rawFileName, kMaxRawCopySize);
    } catch (const FileRefused& e) {
      // Far larger than any cartridge or clock holds: not a raw copy.
      const bool tooLarge = e.problem() == FileProblem::TooLarge;
      ShowMessageBox(std::string(e.what()) + "\r" +
                         (tooLarge ? Translate("DADOS INVALIDOS") : Translate("FALHA AO GERAR ARQUIVO DE SAIDA")),
                     6);
      result.outcome = tooLarge ? RawCopyOutcome::InvalidData : RawCopyOutcome::Unreadable;
      return result;
    }
    // A raw copy is 11 bytes per record plus the clock number.
    if (bytes.empty() || (bytes.size() - 1) % kRecordSize != 0) {
      ShowNotice(Translate("DADOS INVALIDOS"), 0);
      result.outcome = RawCopyOutcome::InvalidData;
      return result;
    }
    const std::string output = options.outputFile.value_or(WorkDir + "registrosLC.txt");
    const std::string layout = RawCopyLayoutName(layoutName);
    const bool decrypt = options.decryptionFile.has_value() || Settings.Descriptografia;
    const std::string decryptionFile = options.decryptionFile.value_or(Settings.ArquivoT);
    // Compared as files, not names: "./x", a link or a hard link is the same file.
    if (SameFile(output, rawFileName) || SameFile(output, layout) || (decrypt && SameFile(output, decryptionFile))) {
      ShowMessageBox(SameFileText(output), 6);
      result.outcome = RawCopyOutcome::SameFile;
      return result;
    }
    Settings.ArquivoSaida = output;
    Settings.ArqPersonal = layout;
    if (options.decryptionFile) {
      Settings.Descriptografia = true;
      Settings.ArquivoT = *options.decryptionFile;
    }
    const std::uint8_t clockNumber = bytes.back();
    ScanRecordBlock(bytes.data(), bytes.size() - 1);
    result.outcome = RawCopyOutcome::Converted;
    result.run = ConvertCollected(clockNumber);
  } catch (const std::exception&) {
    ShowNotice(Translate("FALHA AO GERAR ARQUIVO DE SAIDA"), 0);
    result.outcome = RawCopyOutcome::Unreadable;
  }
  return result;
}

}  // namespace lumen
