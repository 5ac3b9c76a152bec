// The cartridge primitives, the erase command and the collection loop, on an
// in-memory cartridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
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

std::string Notice(int number, const std::string& count = {}) { return BreakNoticeText(CartridgeMessage(number, count)); }

std::vector<std::string> RawCopies() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
    if (entry.path().extension() == ".qvt") names.push_back(PathToUtf8(entry.path()));
  return names;
}

int Lines(const std::string& file) {
  const std::string text = test::ReadFile(file);
  int n = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

class CartridgeTest : public ::testing::Test {
 protected:
  CartridgeTest() {
    std::filesystem::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"),
                               PathFromUtf8(Settings.ArqPersonal));
    SetCartridgePort(&port);
  }
  ~CartridgeTest() override { SetCartridgePort(nullptr); }

  bool Collect(CartridgeCollection& result) {
    return CollectFromCartridge(Settings.ArqPersonal, Settings.ArquivoSaida, result);
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  FakePort port;
};

TEST_F(CartridgeTest, ReadChipBlockCallsTheLibraryOnlyForAPositiveCountAndKeepsTheBufferOnFailure) {
  port.chips = {ChipImage(0)};
  port.chips[0][5] = 0xAB;
  port.chips[0][6] = 0xCD;
  std::vector<std::uint8_t> buffer(4, 0x11);

  EXPECT_FALSE(ReadChipBlock(buffer.data(), 888, 0, 0, 0));
  EXPECT_FALSE(ReadChipBlock(buffer.data(), 888, 0, 0, -3));
  EXPECT_TRUE(port.reads.empty());

  EXPECT_TRUE(ReadChipBlock(buffer.data(), 888, 0, 5, 3));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xAB, 0xCD, 0x00, 0x11}));
  EXPECT_EQ(port.pegaCalls, 3);

  port.failRead = {0};
  std::vector<std::uint8_t> untouched(4, 0x22);
  EXPECT_FALSE(ReadChipBlock(untouched.data(), 888, 0, 0, 4));
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(4, 0x22));
  EXPECT_EQ(port.pegaCalls, 3);

  // One byte: the clock number, or 0 when the read fails.
  port.failRead.clear();
  EXPECT_EQ(ReadChipByte(0, 888, kClockNumberAddress), 7);
  port.failRead = {0};
  EXPECT_EQ(ReadChipByte(0, 888, kClockNumberAddress), 0);
}

TEST_F(CartridgeTest, EraseWritesZerosOverEveryChipAndReportsAFailedChipWithoutStopping) {
  port.chips = {ChipImage(3), ChipImage(4)};
  port.failWrite = {0};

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
  const Case cases[] = {
      {"declined", kResultNo, 2, {}, EraseOutcome::Declined, {1}, 0},
      {"no cartridge", kResultYes, 0, {}, EraseOutcome::NoCartridge, {1, 3}, 0},
      {"erased", kResultYes, 2, {}, EraseOutcome::Erased, {1, 4}, 2},
      {"chip 0 fails", kResultYes, 2, {0}, EraseOutcome::Failed, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
    EXPECT_EQ(script.shown[0].style.buttons, BoxButtons::YesNo);
    for (std::size_t i = 1; i < script.shown.size(); ++i) EXPECT_EQ(script.shown[i].style.buttons, BoxButtons::Ok);
    EXPECT_EQ(cartridge.writes.size(), c.writes);
    if (c.answer == kResultNo) {
      EXPECT_EQ(cartridge.counts, 0);
    }
    if (c.outcome == EraseOutcome::Failed) {
      EXPECT_EQ(cartridge.chips[1], std::vector<std::uint8_t>(kChipSize, 0));
    }
  }
  SetCartridgePort(&port);
}

TEST_F(CartridgeTest, CollectionStopsAtTheFirstBlankChipAndNeverReadsTheRest) {
  port.chips = {ChipImage(5, 42), ChipImage(0), ChipImage(9)};
  CartridgeCollection result;

  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.total, 5);
  EXPECT_EQ(result.chipsRead, 2);
  EXPECT_FALSE(port.ReadChip(2));
  // Chip 0: the whole block from 0, then the clock byte; chip 1: the block only.
  ASSERT_EQ(port.reads.size(), 3u);
  EXPECT_EQ(port.reads[0].count, kChipBlockSize);
  EXPECT_EQ(port.reads[0].address, 0u);
  EXPECT_EQ(port.reads[1].address, kClockNumberAddress);
  EXPECT_EQ(port.reads[1].count, 1u);
  EXPECT_EQ(port.reads[2].chip, 1u);

  EXPECT_EQ(Lines(Settings.ArquivoSaida), 5);
  EXPECT_NE(test::ReadFile(Settings.ArquivoSaida).find(" 42E\r\n"), std::string::npos);  // the clock number
  const auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string raw = test::ReadFile(copies[0]);
  ASSERT_EQ(raw.size(), 5 * 11 + 1u);
  EXPECT_EQ(static_cast<std::uint8_t>(raw.back()), 42);
  EXPECT_TRUE(messages.shown.empty());

  messages.answers = {kResultNo};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(7, "5")});
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, AFailedReadOfALaterChipShowsMessage6AfterEarlierChipsWereConverted) {
  port.chips = {ChipImage(3), ChipImage(4), ChipImage(2)};
  port.failRead = {1};
  CartridgeCollection result;

  EXPECT_FALSE(Collect(result));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(6)});
  EXPECT_EQ(Lines(Settings.ArquivoSaida), 3);
  EXPECT_EQ(RawCopies().size(), 1u);
  EXPECT_FALSE(port.ReadChip(2));
}

TEST_F(CartridgeTest, NoCartridgeShowsMessage3AndTouchesNoFile) {
  CartridgeCollection result;
  std::vector<bool> cursor;
  EXPECT_FALSE(CollectFromCartridge(Settings.ArqPersonal, Settings.ArquivoSaida, result,
                                    [&](bool busy) { cursor.push_back(busy); }));
  EXPECT_EQ(result.chips, 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(3)});
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  EXPECT_TRUE(RawCopies().empty());
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(messages.pumps, 1);
}

TEST_F(CartridgeTest, ARawCopyThatCannotBeWrittenStopsTheCollectionAndGivesTheCursorBack) {
  port.chips = {ChipImage(2), ChipImage(3)};
  WorkDir = env.documents.file("gone") + "/";  // the raw copy has nowhere to go
  CartridgeCollection result;
  std::vector<bool> cursor;
  EXPECT_THROW(CollectFromCartridge(Settings.ArqPersonal, Settings.ArquivoSaida, result,
                                    [&](bool busy) { cursor.push_back(busy); }),
               LumenError);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));  // not converted without its raw copy
  EXPECT_FALSE(port.ReadChip(1));
}

TEST_F(CartridgeTest, ABlankFirstChipCollectsNothingAndMessage5Follows) {
  port.chips = {ChipImage(0), ChipImage(4)};
  CartridgeCollection result;
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.total, 0);
  EXPECT_TRUE(RawCopies().empty());
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(5)});
}

TEST_F(CartridgeTest, TwoChipsReadWithinOneSecondBothKeepTheirRawCopy) {
  port.chips = {ChipImage(2, 1), ChipImage(3, 2)};
  CartridgeCollection result;
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.total, 5);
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
  std::fill(chip.begin(), chip.begin() + 11, 0);
  chip[11 + 10] = 0x11;  // two different badges
  chip[22 + 10] = 0x22;
  port.chips = {chip};
  CartridgeCollection result;
  ASSERT_TRUE(Collect(result));
  EXPECT_EQ(result.total, 2);
  const auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = test::ReadFile(copies[0]);
  const std::string expected(reinterpret_cast<const char*>(chip.data()) + 11, 22);
  EXPECT_EQ(copy, expected + '\x09');
}

TEST_F(CartridgeTest, YesToMessage7AsksMessage1BeforeAnythingIsErased) {
  port.chips = {ChipImage(2), ChipImage(0)};
  CartridgeCollection result;
  ASSERT_TRUE(Collect(result));

  messages.answers = {kResultYes, kResultNo};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1)}));
  EXPECT_TRUE(port.writes.empty());

  messages.shown.clear();
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1), CartridgeMessage(4)}));
  EXPECT_EQ(port.chips[0], std::vector<std::uint8_t>(kChipSize, 0));
}

TEST_F(CartridgeTest, AChipWhoseLinesWereLostIsNotCountedAndNoEraseIsOffered) {
  port.chips = {ChipImage(2), ChipImage(3)};
  CartridgeCollection result;
  // A folder where the output file should be: no line can be appended.
  const std::string output = env.documents.path();
  ASSERT_TRUE(CollectFromCartridge(Settings.ArqPersonal, output, result));
  EXPECT_TRUE(result.linesLost);
  EXPECT_EQ(result.total, 0);
  EXPECT_EQ(RawCopies().size(), 2u);  // the records survive in the raw copies

  messages.shown.clear();
  messages.answers = {kResultYes, kResultYes};
  ReportCartridgeCollection(result);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(port.writes.empty());

  // Some chips reached the file: their count is shown, still without the question.
  CartridgeCollection partly;
  partly.total = 4;
  partly.linesLost = true;
  ReportCartridgeCollection(partly);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::Ok);
  EXPECT_NE(messages.shown[0].text.find('4'), std::string::npos);
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(CartridgeTest, AConversionFailureOfOneChipLeavesItUncountedAndGoesOn) {
  port.chips = {ChipImage(2), ChipImage(3)};
  CartridgeCollection result;
  ASSERT_TRUE(CollectFromCartridge(WorkDir + "missing.lsf", Settings.ArquivoSaida, result));
  EXPECT_EQ(result.total, 0);
  EXPECT_EQ(result.chipsRead, 2);
  EXPECT_FALSE(result.linesLost);
}

}  // namespace
}  // namespace lumen
