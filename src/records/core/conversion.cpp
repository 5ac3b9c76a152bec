#include "conversion.h"

#include <algorithm>
#include <string_view>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "decryption.h"

namespace lumen {
namespace {

// The badge digits from a 1-based origin (0 and 1 take them all).
std::string_view FromOrigin(std::string_view badge, int origin) {
  const std::size_t start = origin > 1 ? static_cast<std::size_t>(origin - 1) : 0;
  return start >= badge.size() ? std::string_view() : badge.substr(start);
}

// The masked characters of MaskInto, built from the right.
void MaskChars(std::string_view mask, std::string_view value, std::size_t shown, char* out) {
  std::size_t j = value.size();  // one past the next value character to take
  for (std::size_t k = 1; k <= shown; ++k) {
    const char c = mask[mask.size() - k];
    char& slot = out[shown - k];
    if (c != '@') slot = c;
    else if (j > 0) slot = value[--j];
    // Missing digits are leading zeros; with no value at all the mask shows itself.
    else slot = value.empty() ? '@' : '0';
  }
}

// The fill after the masked text, up to the item's width.
void PadInto(std::string_view fill, std::size_t shown, std::size_t width, char* out) {
  std::size_t length = shown;
  const std::string_view padding = fill.empty() ? std::string_view(" ") : fill;
  if (padding.size() == 1) {
    std::fill(out + length, out + width, padding[0]);
    return;
  }
  while (length + padding.size() < width) {
    std::copy(padding.begin(), padding.end(), out + length);
    length += padding.size();
  }
  // The last time only the fill's last characters fit.
  const std::string_view tail = padding.substr(padding.size() - (width - length));
  std::copy(tail.begin(), tail.end(), out + length);
}

// The text of ApplyMask written straight into out[0, width): the conversion
// formats every record this way, without a string per item.
void MaskInto(std::string_view mask, std::string_view fill, std::string_view value, std::size_t width, char* out) {
  // Built from the right; a mask wider than the item keeps only its last characters.
  const std::size_t shown = std::min(mask.size(), width);
  const std::string_view tailOfMask = mask.substr(mask.size() - shown);
  if (!value.empty() && tailOfMask.find_first_not_of('@') == std::string_view::npos) {
    // Only value characters (the usual mask): the value's last characters,
    // leading zeros where it is shorter.
    const std::size_t taken = std::min(shown, value.size());
    std::fill(out, out + (shown - taken), '0');
    std::copy(value.end() - static_cast<std::ptrdiff_t>(taken), value.end(), out + (shown - taken));
  } else {
    MaskChars(mask, value, shown, out);
  }
  PadInto(fill, shown, width, out);
}

}  // namespace

std::string ApplyMask(const std::string& mask, const std::string& fill, const std::string& value, int width) {
  std::string result(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
  MaskInto(mask, fill, value, result.size(), result.data());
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
      // Assigned in place, without a temporary: this runs for every record.
      if (layout[index].Tamanho < record.Ano.size() && record.Ano.size() >= 2)
        slot.assign(record.Ano, record.Ano.size() - 2, 2);
      else
        slot = record.Ano;
      break;
    case 3: slot = record.Hora; break;
    case 4: slot = record.Minuto; break;
    case 5: slot = record.Matricula; break;
    case 6: slot = record.Empresa; break;
    case 7: slot = record.NumRelogio; break;
    case 8:
      if (record.Acesso == 0) slot.assign(1, 'E');
      else if (record.Acesso == 1) slot.assign(1, 'S');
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
    const std::string_view value =
        (i == 5 || i == 6) ? FromOrigin(layout[5].Valor[0], layout[5].PosicaoOrigem) : std::string_view(item.Valor[0]);
    // BlankLine reaches the end of every shown item, so the item's text
    // overwrites exactly its own columns.
    MaskInto(item.Mascara[0], item.Preenchimento[0], value, item.Tamanho, line.data() + (item.Posicao - 1));
  }
  return line;
}

bool ConvertRecord(const std::string& outputFile, const std::string& layoutFile, const TRegistros& record) {
  Layout layout{};
  ReadLayout(layoutFile, layout);
  return AppendOutputLine(outputFile, FormatRecord(record, layout));
}

namespace {
LayoutFileCache::Clock& CacheClock() {
  static LayoutFileCache::Clock clock;
  return clock;
}
}  // namespace

void LayoutFileCache::SetClock(Clock clock) { CacheClock() = std::move(clock); }

Layout& LayoutFileCache::Get(const std::string& fileName) {
  const Clock& clock = CacheClock();
  const TimePoint now = clock ? clock() : CoarseMonotonicTime();
  const bool trusted = loaded_ && name_ == fileName && now - checkedAt_ < kRecheckInterval;
  if (!trusted) {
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
    checkedAt_ = now;
  }
  // Each record starts from empty value slots, as with a freshly read layout.
  for (TCampos& item : layout_) item.Valor[0].clear();
  return layout_;
}

ConversionTarget TargetFromSettings() {
  ConversionTarget target;
  target.outputFile = Settings.ArquivoSaida;
  target.layoutFile = Settings.ArqPersonal;
  target.decrypt = Settings.Descriptografia;
  target.decryptionFile = Settings.ArquivoT;
  target.languageFile = Settings.ArquivoIdioma;
  return target;
}

ConversionRun ConvertRecords(std::vector<RecordElement>& records, std::uint8_t clockNumber,
                             const ConversionTarget& target, bool reportUnwritableOutput) {
  ConversionRun run;
  OutputAppender output(reportUnwritableOutput);
  LayoutFileCache layouts;
  try {
    // Appending lines to the layout or the decryption file would destroy it.
    if (SameFile(target.outputFile, target.layoutFile) ||
        (target.decrypt && SameFile(target.outputFile, target.decryptionFile))) {
      run.end = ConversionEnd::Error;
      run.error = SameFileText(target.outputFile);
      ShowMessageBox(run.error, kBoxStop);
      return run;
    }
    DecryptionKey key{};
    if (target.decrypt) key = LoadDecryptionKey(target.decryptionFile, target.languageFile);
    // Only a missing layout is "ARQUIVO NÃO EXISTE"; a folder or a device of
    // that name is refused by the reader with its own message.
    if (CheckRegularFile(target.layoutFile, kMaxLayoutFileSize) == FileProblem::Missing) {
      ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + target.layoutFile, kNoticeInformation);
      run.end = ConversionEnd::LayoutMissing;
      return run;
    }
    // A layout that cannot be read ends the run before any record.
    layouts.Get(target.layoutFile);

    const auto convert = [&](const TRegistros& record) {
      const std::string line = FormatRecord(record, layouts.Get(target.layoutFile));
      if (output.Append(target.outputFile, line)) ++run.written;
      else ++run.lost;
    };
    // By index: the pending messages processed after each record may refill the list.
    for (std::size_t i = 0; i < records.size(); ++i) {
      RecordElement& element = records[i];
      if (target.decrypt && !DecryptBadge(element, key)) ++run.checkMismatches;
      if (!UnpackRecord(element)) {
        ShowNotice(Translate("FALHA AO CONVERTER"), kNoticeInformation);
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
    ShowNotice(run.error, kNoticeStop);
  }
  output.Close();
  if (run.checkMismatches > 0) {
    ShowNotice(FillPlaceholder(Translate("%s REGISTROS COM DIGITO VERIFICADOR INVALIDO"),
                               std::to_string(run.checkMismatches)),
               kNoticeInformation);
  }
  return run;
}

ConversionRun ConvertCollected(std::uint8_t clockNumber, const ConversionTarget& target) {
  return ConvertRecords(CollectedRecords, clockNumber, target);
}

ConversionRun ConvertCollected(std::uint8_t clockNumber) { return ConvertCollected(clockNumber, TargetFromSettings()); }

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
                     kBoxStop);
      result.outcome = tooLarge ? RawCopyOutcome::InvalidData : RawCopyOutcome::Unreadable;
      return result;
    }
    // A raw copy is 11 bytes per record plus the clock number.
    if (bytes.empty() || (bytes.size() - 1) % kRecordSize != 0) {
      ShowNotice(Translate("DADOS INVALIDOS"), kNoticeInformation);
      result.outcome = RawCopyOutcome::InvalidData;
      return result;
    }
    ConversionTarget target = TargetFromSettings();
    target.outputFile = options.outputFile.value_or(WorkDir + "registrosLC.txt");
    target.layoutFile = RawCopyLayoutName(layoutName);
    if (options.decryptionFile) {
      target.decrypt = true;
      target.decryptionFile = *options.decryptionFile;
    }
    result.outputFile = target.outputFile;
    // Compared as files, not names: "./x", a link or a hard link is the same file.
    if (SameFile(target.outputFile, rawFileName) || SameFile(target.outputFile, target.layoutFile) ||
        (target.decrypt && SameFile(target.outputFile, target.decryptionFile))) {
      ShowMessageBox(SameFileText(target.outputFile), kBoxStop);
      result.outcome = RawCopyOutcome::SameFile;
      return result;
    }
    const std::uint8_t clockNumber = bytes.back();
    // Its own list: a re-conversion may run beside a collection's hand-over.
    std::vector<RecordElement> records;
    ScanRecordBlock(bytes.data(), bytes.size() - 1, records);
    result.outcome = RawCopyOutcome::Converted;
    result.run = ConvertRecords(records, clockNumber, target);
  } catch (const std::exception&) {
    ShowNotice(Translate("FALHA AO GERAR ARQUIVO DE SAIDA"), kNoticeInformation);
    result.outcome = RawCopyOutcome::Unreadable;
  }
  return result;
}

}  // namespace lumen
