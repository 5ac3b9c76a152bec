// The one hand-over of a collected block (scan, raw copy, conversion), the
// checks that refuse an unsafe target, and the one collection dialogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "records/core/collectiondialogue.h"
#include "records/core/decryption.h"
#include "records/core/output.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::MakeRaw;

const test::Raw kFirst = MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711");
const test::Raw kSecond = MakeRaw(1, 9, 3, 14, 17, 2, "00000000004712");

// The constructor body runs after the members are built, so env is in place before Settings are
// changed. Each test starts with the shipped layout and an output file in WorkDir.
class HandOverTest : public ::testing::Test {
 protected:
  HandOverTest() {
    test::CopyShippedLayout(Settings.ArqPersonal);
    Settings.ArquivoSaida = WorkDir + "out.txt";
  }

  // A block handed over with a clock byte that counts how often it is asked.
  HandOverResult HandOver(const std::vector<std::uint8_t>& block, RawCopyOrder order, int count = 0,
                          const ConversionTarget& target = TargetFromSettings()) {
    CollectedBlock collected;
    collected.data = block.data();
    collected.length = block.size();
    collected.order = order;
    collected.recordCount = count;
    // Counts each request. The returned byte 7 must end every raw copy, as the case check at the
    // end of the first test compares.
    collected.clockByte = [this] {
      ++clockAsked;
      return std::uint8_t{7};
    };
    return HandOverBlock(collected, target);
  }

  // Raw copies are the .qvt files directly inside WorkDir.
  std::vector<std::string> RawCopies() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
      if (e.path().extension() == ".qvt") names.push_back(PathToUtf8(e.path()));
    return names;
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  int clockAsked = 0;
};

// The cartridges scan first and keep only blocks with records; the serial
// path keeps every record the clock sent, then converts the valid ones.
TEST_F(HandOverTest, EachPathKeepsItsOrderOfScanRawCopyAndConversion) {
  // Thirty-three zero bytes hold no valid record.
  const auto blank = std::vector<std::uint8_t>(33, 0);
  const auto scattered = test::BlockOf({test::Raw{}, kFirst, test::Raw{}, kSecond});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    RawCopyOrder order;
    int count;
    HandOverStatus status;
    int valid, counted, clockAsked;
    std::string rawCopy;  // without the clock byte; "-" for none
    int lines;
  } cases[] = {
      {"blank chip", blank, RawCopyOrder::ScanFirst, 0, HandOverStatus::NoValidRecords, 0, 0, 0, "-", 0},
      {"chip with erased slots", scattered, RawCopyOrder::ScanFirst, 0, HandOverStatus::Converted, 2, 2, 1,
       test::BytesOf(test::BlockOf({kFirst, kSecond})), 2},
      {"clock reply, one invalid record", test::BlockOf({kFirst, test::Raw{}, kSecond}), RawCopyOrder::CopyFirst, 3,
       HandOverStatus::Converted, 2, 3, 1, test::BytesOf(test::BlockOf({kFirst, test::Raw{}, kSecond})), 2},
      {"clock reply, nothing valid", blank, RawCopyOrder::CopyFirst, 3, HandOverStatus::NotConverted, 0, 3, 1,
       test::BytesOf(blank), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh output folder and the removal of old raw copies keep each case's line count and copy
    // list separate from the cases before it.
    test::TempDir outputs;
    Settings.ArquivoSaida = outputs.file("out.txt");
    for (const auto& old : RawCopies()) std::filesystem::remove(PathFromUtf8(old));
    clockAsked = 0;
    const HandOverResult result = HandOver(c.block, c.order, c.count);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.validRecords, c.valid);
    EXPECT_EQ(result.counted, c.counted);
    EXPECT_EQ(clockAsked, c.clockAsked);
    if (c.rawCopy == "-") {
      EXPECT_TRUE(result.rawCopyFile.empty());
      EXPECT_TRUE(RawCopies().empty());
    } else {
      // The raw copy is the kept records followed by the clock byte, so a copy-first block with
      // nothing valid is still saved.
      EXPECT_EQ(test::ReadFile(result.rawCopyFile), c.rawCopy + '\x07');
    }
    EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), c.lines);
  }
}

TEST_F(HandOverTest, ExpectedFailuresComeBackAsValuesAndWriteNothingUnsafe) {
  const auto block = test::BlockOf({kFirst, kSecond});
  const std::string layoutBefore = test::ReadFile(Settings.ArqPersonal);

  // No place for the raw copy: nothing converted, nothing thrown.
  const std::string workDir = WorkDir;
  // Points the raw copy at a folder that does not exist. WorkDir is restored at once so every
  // later step uses the real folder.
  WorkDir = env.documents.file("gone") + "/";
  HandOverResult result = HandOver(block, RawCopyOrder::ScanFirst);
  WorkDir = workDir;
  EXPECT_EQ(result.status, HandOverStatus::RawCopyFailed);
  EXPECT_FALSE(result.error.empty());
  // The hand-over stops before conversion, so the output file is never created.
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));

  // An output file that refuses lines: the loss is counted and left to the
  // dialogue to tell once.
  const std::string folder = WorkDir + "folder.txt";
  // A directory used as the output file makes every line fail, giving a lost count of 2.
  std::filesystem::create_directory(PathFromUtf8(folder));
  ConversionTarget target = TargetFromSettings();
  target.outputFile = folder;
  result = HandOver(block, RawCopyOrder::CopyFirst, 2, target);
  EXPECT_EQ(result.status, HandOverStatus::LinesLost);
  EXPECT_EQ(result.run.lost, 2);
  // HandOverBlock itself shows nothing; reporting is left to RunCollectionDialogue.
  EXPECT_TRUE(messages.shown.empty());

  // Unsafe targets: refused before anything is written.
  ConversionTarget intoLayout = TargetFromSettings();
  intoLayout.outputFile = Settings.ArqPersonal;
  ConversionTarget intoKey = TargetFromSettings();
  intoKey.decrypt = true;
  intoKey.decryptionFile = WorkDir + "key.dat";
  test::WriteFile(intoKey.decryptionFile, std::string(kDecryptionFileSize, '\0'));
  intoKey.outputFile = intoKey.decryptionFile;
  ConversionTarget noKey = TargetFromSettings();
  noKey.decrypt = true;
  ConversionTarget missingKey = noKey;
  missingKey.decryptionFile = WorkDir + "none.dat";
  const std::size_t copies = RawCopies().size();
  // For each target the check gives an error, and HandOverBlock returns Refused with that same
  // text.
  for (const ConversionTarget& unsafe : {intoLayout, intoKey, noKey, missingKey}) {
    SCOPED_TRACE(unsafe.outputFile + " / " + unsafe.decryptionFile);
    ASSERT_TRUE(CheckConversionTarget(unsafe).has_value());
    result = HandOver(block, RawCopyOrder::CopyFirst, 2, unsafe);
    EXPECT_EQ(result.status, HandOverStatus::Refused);
    EXPECT_EQ(result.error, *CheckConversionTarget(unsafe));
  }
  // The raw copy count is unchanged, so no refused hand-over got as far as its raw copy.
  EXPECT_EQ(RawCopies().size(), copies);
  EXPECT_EQ(test::ReadFile(Settings.ArqPersonal), layoutBefore);
  EXPECT_EQ(test::ReadFile(intoKey.decryptionFile), std::string(kDecryptionFileSize, '\0'));
  // The unchanged settings pass the check, so each refusal comes only from the field that was
  // altered.
  EXPECT_FALSE(CheckConversionTarget(TargetFromSettings()).has_value());
}

// Clocks on different ports are collected in threads of their own: their
// hand-overs may meet, each block still reaches its own file whole.
TEST_F(HandOverTest, HandOversFromSeveralThreadsAtOnceKeepEveryBlockWhole) {
  constexpr int kThreads = 4, kBlocks = 5;
  std::vector<test::Raw> records;
  for (int i = 0; i < 20; ++i) records.push_back(MakeRaw(i % 2, 9, 3, 1 + i, 8, i, "000000000047" + std::to_string(10 + i)));
  const auto block = test::BlockOf(records);
  // A single sentinel element shows that the hand-overs never add to or clear the program-wide
  // list.
  CollectedRecords.assign(1, RecordElement{0x42});  // the program-wide list is left alone

  std::vector<std::string> outputs;
  for (int t = 0; t < kThreads; ++t) outputs.push_back(WorkDir + "clock" + std::to_string(t) + ".txt");
  // Each thread writes only its own slot, so no lock is needed.
  std::vector<int> converted(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ConversionTarget target = TargetFromSettings();
      target.outputFile = outputs[t];
      for (int b = 0; b < kBlocks; ++b) {
        CollectedBlock collected;
        collected.data = block.data();
        collected.length = block.size();
        collected.order = RawCopyOrder::CopyFirst;
        collected.recordCount = static_cast<int>(records.size());
        // Each thread has its own clock byte, t + 1.
        collected.clockByte = [t] { return static_cast<std::uint8_t>(t + 1); };
        if (HandOverBlock(collected, target).status == HandOverStatus::Converted) ++converted[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(converted[t], kBlocks);
    const std::string text = test::ReadFile(outputs[t]);
    EXPECT_EQ(test::CrLfLines(outputs[t]), kBlocks * static_cast<int>(records.size()));
    // Whole lines, block after block: no line of another thread in between.
    std::string expected;
    // One block's text is a fifth of the file. The file must be five exact copies of it, so any
    // split or foreign line breaks the equality.
    for (int b = 0; b < kBlocks; ++b) expected += text.substr(0, text.size() / kBlocks);
    EXPECT_EQ(text, expected);
  }
  // Four threads times five blocks gives 20 raw copies, one per hand-over, so copies made at the
  // same time never share a name.
  EXPECT_EQ(RawCopies().size(), static_cast<std::size_t>(kThreads * kBlocks));
  EXPECT_EQ(CollectedRecords, std::vector<RecordElement>(1, RecordElement{0x42}));
  // Clears the sentinel so it does not reach later tests.
  CollectedRecords.clear();
}

// The one dialogue over fabricated results: which message, which icon, when
// the erase is offered, and file names kept whole in both forms.
TEST_F(HandOverTest, TheDialogueSaysOneThingAndOffersTheEraseOnlyWhenEveryRecordWasWritten) {
  // Builds a fabricated result in which run.converted is true exactly when valid > 0.
  const auto block = [](HandOverStatus status, int valid, int counted, int written, int lost) {
    HandOverResult b;
    b.status = status;
    b.validRecords = valid;
    b.counted = counted;
    b.run.converted = valid > 0;
    b.run.written = written;
    b.run.lost = lost;
    return b;
  };
  const std::string output = WorkDir + "saida.v1.txt";
  CollectionResult collected;
  // The counted totals, 5 + 4 = 9, give the number the offer names. All 8 valid records were
  // written, so the erase is offered.
  collected.blocks = {block(HandOverStatus::Converted, 5, 5, 5, 0), block(HandOverStatus::Converted, 3, 4, 3, 0)};
  CollectionResult empty;
  empty.blocks = {block(HandOverStatus::NoValidRecords, 0, 0, 0, 0)};
  CollectionResult lost;
  lost.outputFile = output;
  // The second block wrote 1 of its 4 lines, so there is no erase offer, only a warning that names
  // the output file. The dots in the file name check that it is kept whole.
  lost.blocks = {block(HandOverStatus::Converted, 5, 5, 5, 0), block(HandOverStatus::LinesLost, 4, 4, 1, 3)};
  CollectionResult failedFirst;
  failedFirst.end = CollectionEnd::Failed;
  failedFirst.failureText = CartridgeMessage(kMsgCannotRead);
  CollectionResult refused;
  refused.end = CollectionEnd::Refused;
  refused.failureText = "refused:\r" + output;

  struct Case {
    const char* name;
    const CollectionResult& result;
    MessageForm form;
    std::string expected;  // the one message
    BoxIcon icon;
    bool question;
  } cases[] = {
      {"count and offer", collected, MessageForm::Notice, BreakNoticeText(CartridgeMessage(kMsgCollectedEraseOffer, "9")),
       BoxIcon::Information, true},
      {"count and offer, boxes", collected, MessageForm::Box, CartridgeMessage(kMsgCollectedEraseOffer, "9"),
       BoxIcon::Information, true},
      {"nothing to collect", empty, MessageForm::Notice, BreakNoticeText(CartridgeMessage(kMsgNothingToCollect)),
       BoxIcon::Information, false},
      {"first block unreadable", failedFirst, MessageForm::Notice, BreakNoticeText(CartridgeMessage(kMsgCannotRead)),
       BoxIcon::Information, false},
      {"refused", refused, MessageForm::Notice, "refused:\r" + output, BoxIcon::Warning, false},
      {"lines lost", lost, MessageForm::Box, OutputUnavailableText(output), BoxIcon::Warning, false},
      {"lines lost, notices", lost, MessageForm::Notice, " " + output + " ", BoxIcon::Warning, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedMessages script;
    // Every case answers Yes, yet eraseWanted may only be true when the question was actually
    // asked.
    script.answers = {kResultYes};
    const DialogueOutcome outcome = RunCollectionDialogue(c.result, c.form);
    ASSERT_EQ(script.shown.size(), 1u);
    // Checks for a substring, since the shown message may hold more than the expected text.
    EXPECT_NE(script.shown[0].text.find(c.expected), std::string::npos) << script.shown[0].text;
    EXPECT_EQ(script.shown[0].style.icon, c.icon);
    EXPECT_EQ(script.shown[0].style.buttons == BoxButtons::YesNo, c.question);
    // The only question is the erase offer: No is its default.
    EXPECT_EQ(script.shown[0].style.noIsDefault, c.question);
    EXPECT_EQ(outcome.eraseWanted, c.question);
  }
}

}  // namespace
}  // namespace lumen
