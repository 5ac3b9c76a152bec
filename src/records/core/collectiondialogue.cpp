#include "collectiondialogue.h"

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "cartridgemessage.h"
#include "output.h"

namespace lumen {
namespace {

// A text of the program's own: broken as notices are, unless shown in a box.
std::string Part(const std::string& text, MessageForm form) {
  return form == MessageForm::Notice ? BreakNoticeText(text) : text;
}

void Join(std::string& text, const std::string& part) {
  if (part.empty()) return;
  if (!text.empty() && text.back() != '\r') text += '\r';
  text += part;
}

int Show(const std::string& prepared, MessageForm form, int noticeKind, int boxKind) {
  return form == MessageForm::Notice ? ShowNoticeAsIs(prepared, noticeKind) : ShowMessageBox(prepared, boxKind);
}

// What went wrong with the blocks: their own errors, the output file that
// refused lines (its name whole), how many records did reach the file.
std::string Shortfall(const CollectionResult& result, MessageForm form) {
  std::string text;
  for (const HandOverResult& block : result.blocks)
    if (!block.error.empty()) Join(text, block.error);
  if (result.LinesLost() > 0) {
    const std::string whole = OutputUnavailableText(result.outputFile);
    const std::size_t at = whole.find(result.outputFile);
    Join(text, Part(whole.substr(0, at), form) + result.outputFile + Part(whole.substr(at + result.outputFile.size()), form));
  }
  return text;
}

}  // namespace

int CollectionResult::ValidRecords() const {
  int n = 0;
  for (const HandOverResult& b : blocks) n += b.validRecords;
  return n;
}

int CollectionResult::Counted() const {
  int n = 0;
  for (const HandOverResult& b : blocks)
    if (b.AllWritten()) n += b.counted;
  return n;
}

int CollectionResult::RecordsWritten() const {
  int n = 0;
  for (const HandOverResult& b : blocks) n += b.run.written;
  return n;
}

int CollectionResult::LinesLost() const {
  int n = 0;
  for (const HandOverResult& b : blocks) n += b.run.lost;
  return n;
}

bool CollectionResult::AllWritten() const {
  for (const HandOverResult& b : blocks)
    if (!b.AllWritten()) return false;
  return true;
}

DialogueOutcome RunCollectionDialogue(const CollectionResult& result, MessageForm form) {
  DialogueOutcome outcome;
  const std::string written = std::to_string(result.RecordsWritten());
  const std::string failure = result.failureTextWhole ? result.failureText : Part(result.failureText, form);

  if (result.end == CollectionEnd::Refused) {
    // File names in it: shown whole, never broken at their dots.
    Show(result.failureText, form, kNoticeWarning, kBoxWarning);
    return outcome;
  }

  if (result.end == CollectionEnd::Failed) {
    const std::string shortfall = Shortfall(result, form);
    if (result.RecordsWritten() == 0 && shortfall.empty()) {
      Show(failure, form, kNoticeInformation, kBoxInformation);
      return outcome;
    }
    // Earlier blocks reached the output file: say which block failed and what
    // was written, and keep the device as it is.
    std::string text;
    if (result.failedBlock >= 0 && result.blockCount > 0)
      Join(text, Part(FillPlaceholder(FillPlaceholder(Translate("NAO FOI POSSIVEL LER O CHIP %s DE %s"),
                                                      std::to_string(result.failedBlock + 1)),
                                      std::to_string(result.blockCount)),
                      form));
    else Join(text, failure);
    Join(text, Part(FillPlaceholder(Translate("%s REGISTROS DOS CHIPS ANTERIORES FORAM GRAVADOS"), written), form));
    Join(text, shortfall);
    Join(text, Part(Translate("O CARTUCHO NAO FOI APAGADO"), form));
    Show(text, form, kNoticeWarning, kBoxWarning);
    return outcome;
  }

  if (!result.AllWritten()) {
    // Records that missed the output file live only on the device and in the
    // raw copies: tell it once, and offer no erase.
    std::string text = failure;
    Join(text, Shortfall(result, form));
    if (result.RecordsWritten() > 0)
      Join(text, Part(FillPlaceholder(Translate("FORAO COLETADOS %s REGISTROS DO CARTUCHO"), written), form));
    if (result.ValidRecords() > 0) Join(text, Part(Translate("O CARTUCHO NAO FOI APAGADO"), form));
    Show(text, form, kNoticeWarning, kBoxWarning);
    return outcome;
  }

  if (result.Counted() <= 0) {
    Show(Part(CartridgeMessage(kMsgNothingToCollect), form), form, kNoticeInformation, kBoxInformation);
    return outcome;
  }
  const std::string offer = CartridgeMessage(kMsgCollectedEraseOffer, std::to_string(result.Counted()));
  // Yes erases the device: No is the default button.
  outcome.eraseWanted = Show(Part(offer, form), form, kNoticeQuestionNoFirst, kBoxQuestionNoFirst) == kResultYes;
  return outcome;
}

}  // namespace lumen
