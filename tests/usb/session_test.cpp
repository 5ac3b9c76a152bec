// Collection and erasure of a USB cartridge against the simulator, through the
// real serial port: which chips are read, what reaches the output file and the
// raw copies (byte for byte against the records core), what the collection
// dialogue says, and the erase status of each reply.
#include "app/core/messages.h"
#include "app/core/status.h"
#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "records/core/collectiondialogue.h"
#include "records/core/conversion.h"
#include "usb/device/cartridgesession.h"
#include "usbfixture.h"

namespace lumen::usb {
namespace {

using test::ChipsOf;
using usbsim::Bytes;
using usbsim::CartridgeOptions;
using usbsim::ChipOptions;

constexpr std::uint8_t kRead = 0x91;
constexpr std::uint8_t kErase = 0x81;
constexpr int kFull = static_cast<int>(kSlotsPerChip);

// Records what the session shows on its bars.
struct BarSpy : SessionView {
  std::vector<qint64> chunks;
  int auxPeak = 0;
  int mainMax = 0;
  void AuxPosition(int position) override { auxPeak = std::max(auxPeak, position); }
  void AuxAdvance(qint64 count) override { chunks.push_back(count); }
  void MainRange(int maximum) override { mainMax = maximum; }
};

class UsbSessionTest : public test::UsbSimTest {
 protected:
  // A session on the simulator's port, with the program's (scaled) waits.
  UsbCollection Collect(test::CartridgeSimulator& sim, std::uint16_t version = 21) {
    UsePorts({sim.DevicePath()}, version);
    session = std::make_unique<UsbCartridgeSession>();
    session->SetView(&bars);
    session->status = RunningStatus();
    return session->CollectUsbCartridge(TargetFromSettings());
  }

  std::string Erase(test::CartridgeSimulator& sim, std::uint16_t version = 21) {
    UsePorts({sim.DevicePath()}, version);
    session = std::make_unique<UsbCartridgeSession>();
    session->status = RunningStatus();
    session->EraseUsbCartridge();
    return session->status;
  }

  std::unique_ptr<UsbCartridgeSession> session;
  BarSpy bars;
};

// 8 chips, chips 0 and 1 full, chip 2 with 1000 records: chips 3 to 7 are not
// read, and the question reports the sum. Every record reaches the output
// file as the records core converts it, and each chip keeps a raw copy.
TEST_F(UsbSessionTest, ReadsUpToTheChipWhoseFinalSlotWasNeverWritten) {
  test::CartridgeSimulator& sim = AddCartridge(8, 2 * kFull + 1000, 42);
  const UsbCollection c = Collect(sim);
  EXPECT_EQ(c.total, 2 * kFull + 1000);
  EXPECT_EQ(session->status, kStatusOk);
  EXPECT_EQ(ChipsOf(sim, kRead), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(bars.mainMax, 8);
  // The read-count notification moves the bar through each chip, chunk by chunk.
  qint64 notified = 0;
  for (qint64 n : bars.chunks) notified += n;
  EXPECT_GE(notified, 3 * static_cast<qint64>(kChipSize));
  EXPECT_GT(bars.chunks.size(), 3u * 2);
  EXPECT_EQ(bars.auxPeak, 0) << "the blocking receive only advances the bar";

  // The records core's own conversion of the same chips, into another file.
  test::TempDir elsewhere;
  ConversionTarget expected = TargetFromSettings();
  expected.outputFile = elsewhere.file("expected.txt");
  const std::vector<std::string> copies = RawCopies();
  ASSERT_EQ(copies.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const Bytes chip = sim.ChipImage(k);
    EXPECT_TRUE(test::ReadFile(copies[k]) == ExpectedRawCopy(chip)) << "raw copy of chip " << k;
    std::vector<RecordElement> records;
    ScanRecordBlock(chip.data(), chip.size(), records);
    ConvertRecords(records, chip.back(), expected, false);
  }
  EXPECT_TRUE(test::ReadFile(Settings.ArquivoSaida) == test::ReadFile(expected.outputFile));
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 2 * kFull + 1000);

  messages.answers = {kResultNo};
  EXPECT_FALSE(RunCollectionDialogue(c.result, MessageForm::Box).eraseWanted);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, CartridgeMessage(kMsgCollectedEraseOffer, std::to_string(2 * kFull + 1000)));
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::YesNo);
  EXPECT_EQ(sim.CommandCount(kErase), 0);
}

// The collections that end early, and what the dialogue makes of them. The
// erase is offered only when every chip that holds records arrived whole.
TEST_F(UsbSessionTest, CollectionsThatEndEarly) {
  env.translator.LanguageActive("eng.rez");

  auto generated = [](int chips, int records) { return usbsim::GeneratedChips(chips, records, 3); };
  std::vector<ChipOptions> damaged = generated(3, kFull + 300);
  for (std::size_t b = 0; b < kSlotSize; ++b) damaged[0].image[17 * kSlotSize + b] = static_cast<std::uint8_t>(0xF0 + b);
  std::vector<ChipOptions> cutSecond = generated(2, 2 * kFull);
  cutSecond[1].stopAfter = 30000;
  std::vector<ChipOptions> cutFirst = generated(2, 2 * kFull);
  cutFirst[0].stopAfter = 30000;

  struct Case {
    const char* name;
    std::vector<ChipOptions> chips;
    std::vector<int> read;
    int total;
    int lines;
    bool asked;         // the erase question
    std::string text;   // what the dialogue shows (the whole text, or a part of it)
  };
  const Case cases[] = {
      {"chip 0 holds no record", generated(2, 0), {0}, 0, 0, false, CartridgeMessage(kMsgNothingToCollect)},
      {"chip 0 gives 300: chip 1 not read", generated(2, 300), {0}, 300, 300, true,
       CartridgeMessage(kMsgCollectedEraseOffer, "300")},
      {"a damaged slot in a full chip does not end it", damaged, {0, 1}, kFull - 1 + 300, kFull - 1 + 300, true,
       CartridgeMessage(kMsgCollectedEraseOffer, std::to_string(kFull - 1 + 300))},
      {"chip 1 of 2 incomplete after a full chip 0", cutSecond, {0, 1}, kFull, kFull, false,
       "Chip 2 of 2 of the cartridge could not be read.\r" + std::to_string(kFull) +
           " records of the earlier chips were written to the output file."},
      {"chip 0 incomplete", cutFirst, {0}, -1, 0, false, Translate("ERRO_DADOS_INCOMPLETOS")},
      {"no chip answers", {}, {}, -1, 0, false, Translate("ERRO_NO_CHIP_USB_FOUND")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(PathFromUtf8(Settings.ArquivoSaida));
    CartridgeOptions options;
    options.chips = c.chips;
    test::CartridgeSimulator& sim = AddSim(options);
    const UsbCollection collected = Collect(sim);
    EXPECT_EQ(collected.total, c.total);
    EXPECT_EQ(ChipsOf(sim, kRead), c.read);
    EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), c.lines);

    messages.shown.clear();
    messages.answers = {kResultYes};
    const DialogueOutcome said = RunCollectionDialogue(collected.result, MessageForm::Box);
    EXPECT_EQ(said.eraseWanted, c.asked);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].style.buttons, c.asked ? BoxButtons::YesNo : BoxButtons::Ok);
    EXPECT_NE(messages.shown[0].text.find(c.text), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(sim.CommandCount(kErase), 0);
  }
}

// A chip whose records cannot reach the output file stops the collection
// there: no later chip is read and no erase is offered.
TEST_F(UsbSessionTest, RecordsThatMissTheOutputFileStopIt) {
  test::CartridgeSimulator& sim = AddCartridge(2, kFull + 10);
  Settings.ArquivoSaida = WorkDir;  // a folder: no line can be appended
  const UsbCollection c = Collect(sim);
  EXPECT_EQ(ChipsOf(sim, kRead), std::vector<int>{0});
  EXPECT_EQ(session->status, Translate("ERRO_COLETA"));
  EXPECT_EQ(RawCopies().size(), 1u) << "the raw copy keeps what did not reach the output";
  EXPECT_FALSE(c.result.AllWritten());
  messages.answers = {kResultYes};
  EXPECT_FALSE(RunCollectionDialogue(c.result, MessageForm::Box).eraseWanted);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().style.buttons, BoxButtons::Ok);
}

// An output file that is the layout itself is refused before the cartridge is touched.
TEST_F(UsbSessionTest, ARefusedTargetReadsNothing) {
  test::CartridgeSimulator& sim = AddCartridge(2, 10);
  Settings.ArquivoSaida = Settings.ArqPersonal;
  const UsbCollection c = Collect(sim);
  EXPECT_EQ(c.result.end, lumen::CollectionEnd::Refused);
  EXPECT_TRUE(sim.Commands().empty());
}

// The older systems poll for a chip's worth whatever the count asked for.
TEST_F(UsbSessionTest, OlderSystemsPollTheReplies) {
  test::CartridgeSimulator& sim = AddCartridge(2, 300);
  const UsbCollection c = Collect(sim, 8);
  EXPECT_EQ(c.total, 300);
  EXPECT_EQ(bars.auxPeak, static_cast<int>(kChipSize)) << "the polled receive sets the bar's position";
  EXPECT_EQ(Erase(sim, 8), kStatusOk);
  EXPECT_EQ(ChipsOf(sim, kErase), (std::vector<int>{0, 1}));
}

// Each erase status reply, on a 2-chip cartridge: a failed status stops the
// erasure at that chip.
TEST_F(UsbSessionTest, EraseStatusOfEachReply) {
  ProgramUsbTiming().eraseWaitMs = 1000;  // 20 ms in the suite: the status is there long before
  struct Case {
    const char* name;
    Bytes reply;
    std::string status;
  };
  const Case cases[] = {
      {"E 0", {'E', 0}, kStatusOk},
      {"E 1", {'E', 1}, Translate("ERRO_CARTUCHO_SEM_RESPOSTA")},
      {"E 2", {'E', 2}, Translate("ERRO_COMANDO")},
      {"E 3", {'E', 3}, Translate("ERRO_GRAVA_BYTE")},
      {"E 7", {'E', 7}, kStatusOk},
      {"R", {'R', 0}, kStatusOk},
      {"V", {'V', 9}, kStatusOk},
      {"X", {'X', 0}, Translate("ERRO_STATUS")},
      {"one byte", {'E'}, Translate("ERRO_CABECALHO")},
      {"nothing", {}, Translate("ERRO_CABECALHO")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeOptions options;
    options.chips = usbsim::GeneratedChips(2, kFull + 5);
    for (ChipOptions& chip : options.chips) chip.eraseReply = c.reply;
    test::CartridgeSimulator& sim = AddSim(options);
    EXPECT_EQ(Erase(sim), c.status);
    const bool ok = c.status == kStatusOk;
    EXPECT_EQ(ChipsOf(sim, kErase), (ok ? std::vector<int>{0, 1} : std::vector<int>{0}));
  }
  // No chip answers: nothing is erased.
  test::CartridgeSimulator& none = AddSim({});
  EXPECT_EQ(Erase(none), Translate("ERRO_NO_CHIP_USB_FOUND"));
  EXPECT_EQ(none.CommandCount(kErase), 0);
}

}  // namespace
}  // namespace lumen::usb
