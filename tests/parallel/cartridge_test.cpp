// The cartridge primitives, the erase command and the collection loop, on an
// in-memory cartridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "fakeport.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/collection.h"
#include "records/core/cartridgemessage.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::ChipImage;
using test::FakePort;

// Builds a cartridge message as ReportCartridgeCollection shows it as a notice: CartridgeMessage's
// text, given the count for messages such as 7, with BreakNoticeText's line breaks.
std::string Notice(int number, const std::string& count = {}) { return BreakNoticeText(CartridgeMessage(number, count)); }

// Lists the raw copies, the .qvt files a collection left in WorkDir. Directory order is
// unspecified, so callers compare only counts, sorted sizes or a single file.
std::vector<std::string> RawCopies() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
    if (entry.path().extension() == ".qvt") names.push_back(PathToUtf8(entry.path()));
  return names;
}

// Members are built before the constructor body runs, so the TestEnvironment has already set
// Settings and WorkDir when the shipped layout is copied to ArqPersonal. The destructor clears the
// cartridge port so nothing keeps pointing at the FakePort once the fixture is gone.
class CartridgeTest : public ::testing::Test {
 protected:
  CartridgeTest() {
    test::CopyShippedLayout(Settings.ArqPersonal);
    SetCartridgePort(&port);
  }
  ~CartridgeTest() override { SetCartridgePort(nullptr); }

  // Port 888 is the stored default for PortaParalela and the one the FakePort answers on; 632,
  // LPT2, finds no cartridge.
  bool Collect(CollectionResult& result) { return CollectFromCartridge(888, TargetFromSettings(), result); }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  FakePort port;
};

TEST_F(CartridgeTest, ReadChipBlockCallsTheLibraryOnlyForAPositiveCountAndKeepsTheBufferOnFailure) {
  port.chips = {ChipImage(0)};
  port.chips[0][5] = 0xAB;
  port.chips[0][6] = 0xCD;
  std::vector<std::uint8_t> buffer(4, 0x11);

  // A zero or negative count returns false before the library is called, so no read is recorded.
  EXPECT_FALSE(ReadChipBlock(buffer.data(), 888, 0, 0, 0));
  EXPECT_FALSE(ReadChipBlock(buffer.data(), 888, 0, 0, -3));
  EXPECT_TRUE(port.reads.empty());

  // Reading 3 bytes from address 5 fills only the first three slots with AB, CD and the image's 00
  // and leaves the fourth at 0x11; each byte costs one PegaByte call, hence 3.
  EXPECT_TRUE(ReadChipBlock(buffer.data(), 888, 0, 5, 3));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xAB, 0xCD, 0x00, 0x11}));
  EXPECT_EQ(port.pegaCalls, 3);

  port.failRead = {0};
  std::vector<std::uint8_t> untouched(4, 0x22);
  // When the block read fails PegaByte is not called at all, so the buffer keeps its 0x22 bytes
  // and pegaCalls stays at 3.
  EXPECT_FALSE(ReadChipBlock(untouched.data(), 888, 0, 0, 4));
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(4, 0x22));
  EXPECT_EQ(port.pegaCalls, 3);

  // One byte: the clock number, or 0 when the read fails.
  port.failRead.clear();
  EXPECT_EQ(ReadChipByte(0, 888, kClockNumberAddress), 7);
  port.failRead = {0};
  // A failed read cannot be told apart here from a clock number of 0.
  EXPECT_EQ(ReadChipByte(0, 888, kClockNumberAddress), 0);
}

TEST_F(CartridgeTest, EraseWritesZerosOverEveryChipAndReportsAFailedChipWithoutStopping) {
  port.chips = {ChipImage(3), ChipImage(4)};
  port.failWrite = {0};

  // Chip 0's write fails, yet chip 1 is still announced and written; the overall result is false.
  EXPECT_FALSE(EraseCartridge(888));
  ASSERT_EQ(port.writes.size(), 2u);
  for (std::uint32_t chip = 0; chip < 2; ++chip) {
    const auto& write = port.writes[chip];
    EXPECT_EQ(write.chip, chip);
    EXPECT_EQ(write.address, 0u);
    EXPECT_EQ(write.announced, kChipSize);
    EXPECT_EQ(write.bytes, std::vector<std::uint8_t>(kChipSize, 0));
  }
  EXPECT_EQ(port.chips[1], std::vector<std::uint8_t>(kChipSize, 0));
  EXPECT_TRUE(port.reads.empty());  // no reading back

  port.failWrite.clear();
  EXPECT_TRUE(EraseCartridge(888));
  // With no cartridge on 632 nothing is written, so the 4 writes are 2 from the failing run plus 2
  // from the clean one.
  EXPECT_FALSE(EraseCartridge(632));  // no cartridge on LPT2
  EXPECT_EQ(port.writes.size(), 4u);
}

TEST_F(CartridgeTest, EraseCommandAsksFirstAndReportsTheOutcome) {
  struct Case {
    const char* name;
    int answer;
    int chips;
    std::set<std::uint32_t> failWrite;
    EraseOutcome outcome;
    std::vector<int> shown;  // cartridge messages, in order
    std::size_t writes;
  };
  // Each case gives the answer to the question (message 1) and the messages that follow: 3 when no
  // chip is found, 4 after a full erase, 2 when a chip's write fails. Declining writes nothing and
  // never even counts the chips.
  const Case cases[] = {
      {"declined", kResultNo, 2, {}, EraseOutcome::Declined, {1}, 0},
      {"no cartridge", kResultYes, 0, {}, EraseOutcome::NoCartridge, {1, 3}, 0},
      {"erased", kResultYes, 2, {}, EraseOutcome::Erased, {1, 4}, 2},
      {"chip 0 fails", kResultYes, 2, {0}, EraseOutcome::Failed, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh script and cartridge for each case, so answers and shown boxes from one case cannot
    // leak into the next.
    test::ScriptedMessages script;
    script.answers = {c.answer};
    FakePort cartridge;
    for (int i = 0; i < c.chips; ++i) cartridge.chips.push_back(ChipImage(2));
    cartridge.failWrite = c.failWrite;
    SetCartridgePort(&cartridge);

    EXPECT_EQ(LimparCartucho(), c.outcome);
    std::vector<std::string> expected;
    for (int m : c.shown) expected.push_back(CartridgeMessage(m));
    EXPECT_EQ(script.Texts(), expected);
    // The question is Yes/No with No preselected; every following report offers only Ok.
    EXPECT_EQ(script.shown[0].style.buttons, BoxButtons::YesNo);
    EXPECT_TRUE(script.shown[0].style.noIsDefault);
    for (std::size_t i = 1; i < script.shown.size(); ++i) EXPECT_EQ(script.shown[i].style.buttons, BoxButtons::Ok);
    EXPECT_EQ(cartridge.writes.size(), c.writes);
    if (c.answer == kResultNo) {
      EXPECT_EQ(cartridge.counts, 0);
    }
    if (c.outcome == EraseOutcome::Failed) {
      // A failed chip 0 does not stop chip 1 from being zeroed.
      EXPECT_EQ(cartridge.chips[1], std::vector<std::uint8_t>(kChipSize, 0));
    }
  }
  // The loop's cartridge is destroyed at the end of each pass, so the fixture's port is put back
  // before leaving.
  SetCartridgePort(&port);
}

TEST_F(CartridgeTest, CollectionStopsAtTheFirstBlankChipAndNeverReadsTheRest) {
  // Chip 0 has 5 records with clock number 42, chip 1 is blank, and chip 2's 9 records must never
  // be read.
  port.chips = {ChipImage(5, 42), ChipImage(0), ChipImage(9)};
  CollectionResult result;

  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.Counted(), 5);
  // Two blocks are handed over, the blank chip included, while blockCount holds all 3 chips of the
  // cartridge.
  EXPECT_EQ(result.blocks.size(), 2u);
  EXPECT_EQ(result.blockCount, 3);
  EXPECT_FALSE(port.ReadChip(2));
  // Chip 0: the whole block from 0, then the clock byte; chip 1: the block only.
  ASSERT_EQ(port.reads.size(), 3u);
  EXPECT_EQ(port.reads[0].count, kChipBlockSize);
  EXPECT_EQ(port.reads[0].address, 0u);
  EXPECT_EQ(port.reads[1].address, kClockNumberAddress);
  EXPECT_EQ(port.reads[1].count, 1u);
  EXPECT_EQ(port.reads[2].chip, 1u);

  // One CRLF-ended line per record.
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 5);
  EXPECT_NE(test::ReadFile(Settings.ArquivoSaida).find(" 42E\r\n"), std::string::npos);  // the clock number
  const auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string raw = test::ReadFile(copies[0]);
  // The raw copy holds 11 bytes per record followed by the chip's clock number: 5 * 11 + 1 = 56
  // bytes, the last being 42.
  ASSERT_EQ(raw.size(), 5 * 11 + 1u);
  EXPECT_EQ(static_cast<std::uint8_t>(raw.back()), 42);
  EXPECT_TRUE(messages.shown.empty());

  // Answering No to message 7's offer leaves the chips untouched.
  messages.answers = {kResultNo};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(7, "5")});
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, AFailedReadOfTheFirstChipShowsMessage6) {
  port.chips = {ChipImage(3), ChipImage(4)};
  port.failRead = {0};
  CollectionResult result;

  // The first chip's failure ends the collection before anything is converted, so no output file
  // appears and chip 1 is never read.
  EXPECT_FALSE(Collect(result));
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(6)});
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Information);
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  EXPECT_FALSE(port.ReadChip(1));
}

// Chips before the failing one are already in the output file: the user is
// told which chip failed and how many records were written, with a warning,
// and nothing offers to erase the cartridge.
TEST_F(CartridgeTest, AFailedReadOfALaterChipNamesTheChipAndTheRecordsWritten) {
  port.chips = {ChipImage(3), ChipImage(4), ChipImage(2)};
  port.failRead = {1};
  CollectionResult result;

  // Chip 0's 3 records are converted and its raw copy kept before chip 1 fails; chip 2 is not
  // read.
  EXPECT_FALSE(Collect(result));
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 3);
  EXPECT_EQ(RawCopies().size(), 1u);
  EXPECT_FALSE(port.ReadChip(2));

  // Yes answers are queued, yet only one Ok box is shown and nothing is erased, so no question was
  // asked.
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Warning);
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::Ok);
  const std::string& text = messages.shown[0].text;
  // Placeholders are filled in order and chips are numbered from 1: failing index 1 shows as chip
  // 2 of 3, and the 3 records written came from chip 0.
  EXPECT_NE(text.find(FillPlaceholder(FillPlaceholder(Translate("NAO FOI POSSIVEL LER O CHIP %s DE %s"), "2"), "3")),
            std::string::npos);
  EXPECT_NE(text.find(FillPlaceholder(Translate("%s REGISTROS DOS CHIPS ANTERIORES FORAM GRAVADOS"), "3")),
            std::string::npos);
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, NoCartridgeShowsMessage3AndTouchesNoFile) {
  CollectionResult result;
  std::vector<bool> cursor;
  // The callback records the busy cursor being set and then cleared around the attempt.
  EXPECT_FALSE(CollectFromCartridge(888, TargetFromSettings(), result, [&](bool busy) { cursor.push_back(busy); }));
  EXPECT_EQ(result.failure, CollectionFailure::NoDevice);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));  // given back before any message
  EXPECT_EQ(messages.pumps, 1);
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(3)});
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  // With no device neither the output file nor any raw copy is created.
  EXPECT_TRUE(RawCopies().empty());
}

TEST_F(CartridgeTest, ALibraryThatCouldNotBeLoadedIsToldInsteadOfNoCartridge) {
  // The library's own load error, its parts separated by \r, takes the place of message 3.
  port.unavailable = "cannot load\r/opt/lumen/lib_IoComp.so\r(wrong ELF class)";
  CollectionResult result;
  EXPECT_FALSE(Collect(result));
  ReportCartridgeCollection(result);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, port.unavailable);  // the file name whole
}

TEST_F(CartridgeTest, ARawCopyThatCannotBeWrittenStopsTheCollectionAndIsTold) {
  port.chips = {ChipImage(2), ChipImage(3)};
  // WorkDir now names a folder that does not exist, so the first chip's raw copy cannot be
  // created.
  WorkDir = env.documents.file("gone") + "/";  // the raw copy has nowhere to go
  CollectionResult result;
  std::vector<bool> cursor;
  // The call still returns true: it stops after the first block, whose status carries the failure,
  // rather than reporting a failed read.
  EXPECT_TRUE(CollectFromCartridge(888, TargetFromSettings(), result, [&](bool busy) { cursor.push_back(busy); }));
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_EQ(result.blocks[0].status, HandOverStatus::RawCopyFailed);
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));  // not converted without its raw copy
  EXPECT_FALSE(port.ReadChip(1));

  // The queued Yes answers go unused: the single box carries the block's error text and no erase
  // follows.
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(result.blocks[0].error), std::string::npos);
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, ABlankFirstChipCollectsNothingAndMessage5Follows) {
  port.chips = {ChipImage(0), ChipImage(4)};
  CollectionResult result;
  // A blank first chip ends the collection successfully with nothing counted; chip 1's 4 records
  // are never reached.
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.Counted(), 0);
  EXPECT_TRUE(RawCopies().empty());
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(5)});
}

TEST_F(CartridgeTest, TwoChipsReadWithinOneSecondBothKeepTheirRawCopy) {
  // Both chips are read within the same second; two raw copies sized 2 * 11 + 1 = 23 and 3 * 11 +
  // 1 = 34 show that neither overwrote the other. Sizes are sorted because directory order is
  // unspecified.
  port.chips = {ChipImage(2, 1), ChipImage(3, 2)};
  CollectionResult result;
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.Counted(), 5);
  auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::size_t> sizes;
  for (const auto& copy : copies) sizes.push_back(test::ReadFile(copy).size());
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2 * 11 + 1, 3 * 11 + 1}));
}

TEST_F(CartridgeTest, RawCopyKeepsRecordsThatFollowAnErasedSlot) {
  // Slot 0 erased, records in slots 1 and 2: both must be in the raw copy.
  std::vector<std::uint8_t> chip = ChipImage(3, 9);
  // The first 11 bytes are one record slot; zeroing them blanks slot 0 while the clock number
  // stays 9.
  std::fill(chip.begin(), chip.begin() + 11, 0);
  chip[11 + 10] = 0x11;  // two different badges
  chip[22 + 10] = 0x22;
  port.chips = {chip};
  CollectionResult result;
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.Counted(), 2);
  const auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = test::ReadFile(copies[0]);
  // Expected copy: bytes 11 to 32, the records of slots 1 and 2, then the clock number 9.
  const std::string expected(reinterpret_cast<const char*>(chip.data()) + 11, 22);
  EXPECT_EQ(copy, expected + '\x09');
}

TEST_F(CartridgeTest, YesToMessage7AsksMessage1BeforeAnythingIsErased) {
  port.chips = {ChipImage(2), ChipImage(0)};
  CollectionResult result;
  ASSERT_TRUE(Collect(result));

  // Yes to message 7 leads to the erase question, message 1; No there leaves the chips as they
  // are.
  messages.answers = {kResultYes, kResultNo};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1)}));
  EXPECT_TRUE(port.writes.empty());

  messages.shown.clear();
  // Reporting the same result again with Yes twice erases chip 0 and ends with message 4.
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1), CartridgeMessage(4)}));
  EXPECT_EQ(port.chips[0], std::vector<std::uint8_t>(kChipSize, 0));
}

// An output file that refuses lines is told once for the whole cartridge,
// its name whole, and nothing offers to erase what missed it.
TEST_F(CartridgeTest, AnUnwritableOutputFileIsToldOnceAndNoEraseIsOffered) {
  // Eight chips with 2 records each.
  port.chips = std::vector<std::vector<std::uint8_t>>(8, ChipImage(2));
  // A folder where the output file should be: no line can be appended.
  const std::string output = WorkDir + "saida.v2.txt";
  // A directory named like the output file, dots included, makes every append fail.
  std::filesystem::create_directory(PathFromUtf8(output));
  ConversionTarget target = TargetFromSettings();
  target.outputFile = output;
  CollectionResult result;
  ASSERT_TRUE(CollectFromCartridge(888, target, result));
  EXPECT_EQ(result.blocks.size(), 8u);
  // All 8 * 2 = 16 lines are lost and none counted, but every chip still gets its raw copy.
  EXPECT_EQ(result.LinesLost(), 16);
  EXPECT_EQ(result.Counted(), 0);
  EXPECT_EQ(RawCopies().size(), 8u);  // the records survive in the raw copies
  EXPECT_TRUE(messages.shown.empty());  // nothing per chip

  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::Ok);
  // The message names the output file whole, set off by spaces.
  EXPECT_NE(messages.shown[0].text.find(" " + output + " "), std::string::npos) << messages.shown[0].text;
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, AConversionFailureOfOneChipLeavesItUncountedAndOffersNoErase) {
  port.chips = {ChipImage(2), ChipImage(3)};
  ConversionTarget target = TargetFromSettings();
  // A layout file that does not exist makes each chip's conversion fail.
  target.layoutFile = WorkDir + "missing.lsf";
  CollectionResult result;
  ASSERT_TRUE(CollectFromCartridge(888, target, result));
  EXPECT_EQ(result.Counted(), 0);
  EXPECT_EQ(result.blocks.size(), 2u);
  // Nothing is counted, yet LinesLost stays 0, unlike the unwritable output file above.
  EXPECT_EQ(result.LinesLost(), 0);
  // Boxes shown during the collection are dropped so only the report's are checked: each offers
  // only Ok.
  messages.shown.clear();
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  for (const auto& box : messages.shown) EXPECT_EQ(box.style.buttons, BoxButtons::Ok);
  EXPECT_TRUE(port.writes.empty());
}

// Decryption switched on with no decryption file, or an output file that is
// the layout: one clear message before the first chip is read; nothing is
// read and nothing is written.
TEST_F(CartridgeTest, AnUnsafeTargetIsRefusedBeforeTheCartridgeIsTouched) {
  port.chips = {ChipImage(2), ChipImage(3)};
  // Two targets to refuse: decryption on with no decryption file, and output aimed at the layout
  // itself.
  ConversionTarget noKey = TargetFromSettings();
  noKey.decrypt = true;
  noKey.decryptionFile.clear();
  ConversionTarget intoLayout = TargetFromSettings();
  intoLayout.outputFile = intoLayout.layoutFile;
  const std::string layoutBefore = test::ReadFile(intoLayout.layoutFile);
  struct Case {
    const char* name;
    ConversionTarget target;
    std::string expected;
  } cases[] = {
      {"decryption without a file", noKey, Translate("DESCRIPTOGRAFIA ATIVADA SEM ARQUIVO")},
      {"output into the layout", intoLayout,
       Translate("O ARQUIVO DE SAIDA E O ARQUIVO DE LAYOUT") + "\r" + intoLayout.layoutFile + "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedMessages script;
    CollectionResult result;
    EXPECT_FALSE(CollectFromCartridge(888, c.target, result));
    EXPECT_EQ(result.end, CollectionEnd::Refused);
    ReportCartridgeCollection(result);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_NE(script.shown[0].text.find(c.expected), std::string::npos) << script.shown[0].text;
    // Refusal comes before the chips are even counted, so no read or raw copy exists.
    EXPECT_EQ(port.counts, 0);
    EXPECT_TRUE(port.reads.empty());
    EXPECT_TRUE(RawCopies().empty());
  }
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  // The layout file keeps its contents.
  EXPECT_EQ(test::ReadFile(intoLayout.layoutFile), layoutBefore);
}

// Nothing in a collection writes the settings: two collections in one process
// with different output files each write to their own file.
TEST_F(CartridgeTest, TwoCollectionsWithTheirOwnOutputFilesLeaveTheSettingsAsTheyWere) {
  port.chips = {ChipImage(2), ChipImage(0)};
  // Decryption is off, so targets built from these settings are not refused over the empty
  // decryption file.
  Settings.Descriptografia = false;
  const ProgramSettings before = Settings;
  const std::vector<std::string> outputs = {WorkDir + "first.txt", WorkDir + "second.txt"};
  for (const std::string& output : outputs) {
    ConversionTarget target = TargetFromSettings();
    target.outputFile = output;
    CollectionResult result;
    // Each collection reads chip 0's 2 records and stops at the blank chip 1.
    ASSERT_TRUE(CollectFromCartridge(888, target, result));
  }
  EXPECT_EQ(test::CrLfLines(outputs[0]), 2);
  EXPECT_EQ(test::CrLfLines(outputs[1]), 2);
  // The settings' own output file is never created, and Settings still equals the copy taken
  // before.
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  EXPECT_TRUE(Settings == before);
}

}  // namespace
}  // namespace lumen
