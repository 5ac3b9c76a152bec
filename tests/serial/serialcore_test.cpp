// Frames, reply checks, the date/time block and the schedule groups and text
// files of the serial clocks: pure functions, no port.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/translation.h"
#include "serial/core/datetime.h"
#include "serial/core/frame.h"
#include "serial/core/schedules.h"
#include "serial/core/status.h"
#include "testenv.h"

namespace lumen {
namespace {

// Builds a Bytes value from int literals, keeping each value's low byte, so frames can be written
// as plain numbers.
Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

TEST(SerialFrame, RequestsWithoutPayload) {
  // The byte before the last is the XOR of address, command and length: 0x05 ^ 0x93 ^ 0x00 = 0x96,
  // and for the erase 0x01 ^ 0x83 ^ 0x00 = 0x82.
  EXPECT_EQ(CollectRequest(5), B({0xF1, 0x05, 0x93, 0x00, 0x96, 0xF2}));
  EXPECT_EQ(EraseRequest(1), B({0xF1, 0x01, 0x83, 0x00, 0x82, 0xF2}));
  // The address is 0x93 here, so the checksum 0x93 ^ 0x90 ^ 0x00 = 0x03 shows that both address
  // and command are summed.
  EXPECT_EQ(ReadDateTimeRequest(0x93), B({0xF1, 0x93, 0x90, 0x00, 0x03, 0xF2}));
  // The address is the clock number's low byte.
  EXPECT_EQ(ClockAddress(0x105), 0x05);
}

TEST(SerialFrame, ScheduleRequestsCarryGroupAndEntriesInWireOrder) {
  const Bytes read = ReadOperationRequest(2, 7);
  // The 32 bytes are a four-byte head (start, address, command, length), a 26-byte payload whose
  // first byte is the group, then the checksum and the end byte; byte 3 is the length 0x1A = 26.
  ASSERT_EQ(read.size(), 32u);
  EXPECT_EQ(read[3], 0x1A);
  EXPECT_EQ(read[4], 7);
  // The checksum covers bytes 1 to 29, address through payload, and sits at index 30.
  EXPECT_EQ(Checksum(std::span(read).subspan(1, 29)), read[30]);
  // Siren requests are 27 bytes: the same head and tail around a 21-byte payload, a group byte
  // plus five four-byte entries.
  EXPECT_EQ(ReadSirenRequest(2, 9).size(), 27u);

  THorariosOperacao op{};
  op[15] = {8, 30, 12, 0, 3};  // entry 16: group 3, first slot
  op[19] = {23, 59, 0, 1, 26};
  const Bytes w = WriteOperationRequest(1, 3, op);
  ASSERT_EQ(w.size(), 32u);
  // After the group byte 3, each entry goes with its last field (the day-set) first, so
  // {8,30,12,0,3} becomes 3,8,30,12,0.
  EXPECT_EQ(Bytes(w.begin() + 4, w.begin() + 10), B({3, 3, 8, 30, 12, 0}));
  // Index 19 is group 3's fifth entry, filling frame bytes 25 to 29, just before the checksum.
  EXPECT_EQ(Bytes(w.begin() + 25, w.begin() + 30), B({26, 23, 59, 0, 1}));
  EXPECT_EQ(w[30], Checksum(std::span(w).subspan(1, 29)));

  THorariosSirene si{};
  si[45] = {7, 15, 300, 1};  // an integer goes as its low byte
  const Bytes s = WriteSirenRequest(1, 9, si);
  ASSERT_EQ(s.size(), 27u);
  // Group 9 starts at entry 45, and again the last field 1 goes first, then 7, 15 and 300 & 0xFF =
  // 44.
  EXPECT_EQ(Bytes(s.begin() + 4, s.begin() + 9), B({9, 1, 7, 15, 300 & 0xFF}));
}

TEST(SerialFrame, GroupRepliesStoreEachByteAsAnInteger) {
  Bytes payload(kOperationPayload, 0);
  payload[0] = 4;
  for (int i = 1; i < 26; ++i) payload[i] = static_cast<std::uint8_t>(200 + i);
  const Bytes reply = BuildFrame(1, kCmdReadOperation, payload);
  THorariosOperacao table{};
  // Group 4 fills entries 20 to 24 and nothing else, as the checks on 19 and 25 show.
  StoreOperationGroup(reply, 4, table);
  // Wire byte 1 (201) is the day-set and lands in the last field, and bytes 2 to 5 fill the four
  // time fields; values over 23 or 59 are stored without a range check.
  EXPECT_EQ(table[20], (THorarioOperacao{202, 203, 204, 205, 201}));
  // Entry 24 takes payload bytes 21 to 25, so its MinutoFim is the payload's last byte, 225.
  EXPECT_EQ(table[24].MinutoFim, 225);
  EXPECT_EQ(table[19], THorarioOperacao{});
  EXPECT_EQ(table[25], THorarioOperacao{});
}

// The head of every reply is judged against its request: the clock's answer
// (or its error form) goes on; anything else is refused before its rest.
TEST(SerialFrame, ReplyHeadsAreJudgedAgainstTheirRequest) {
  // Each request alone fixes what its reply must show: address, command, payload length and, for
  // group reads, the group byte.
  const Bytes collect = CollectRequest(5), readTime = ReadDateTimeRequest(5), readOp = ReadOperationRequest(5, 3),
              readSiren = ReadSirenRequest(5, 3), erase = EraseRequest(5);
  Bytes opPayload(kOperationPayload, 0), sirenPayload(kSirenPayload, 0);
  // The group payloads carry group 3 in their first byte, matching the read requests.
  opPayload[0] = sirenPayload[0] = 3;
  Bytes otherGroup = opPayload;
  otherGroup[0] = 4;
  const struct {
    const char* name;
    Bytes request, reply;
    ReplyHead verdict;
  } cases[] = {
      {"collection", collect, B({0xF1, 5, 0x93, 11, 0x10, 0x00}), ReplyHead::Expected},
      {"collection of 12-byte records", collect, B({0xF1, 5, 0x93, 12, 0x10, 0x00}), ReplyHead::WrongSize},
      {"collection echoed", collect, collect, ReplyHead::WrongSize},
      {"collection from clock 6", collect, B({0xF1, 6, 0x93, 11, 0x10, 0x00}), ReplyHead::Foreign},
      {"collection refused", collect, BuildFrame(5, kCmdCollect, B({0x45, 4})), ReplyHead::ErrorReply},
      {"date", readTime, BuildFrame(5, kCmdReadDateTime, Bytes(kDateTimePayload, 1)), ReplyHead::Expected},
      {"date echoed", readTime, readTime, ReplyHead::WrongSize},
      {"date as another command", readTime, BuildFrame(5, kCmdReadSiren, Bytes(kDateTimePayload, 1)), ReplyHead::Foreign},
      {"date without start byte", readTime, B({0x00, 5, 0x90, 14, 1, 1}), ReplyHead::Foreign},
      {"operation group", readOp, BuildFrame(5, kCmdReadOperation, opPayload), ReplyHead::Expected},
      // Not told apart by its head: the exchange checks the line.
      {"operation group echoed", readOp, readOp, ReplyHead::Expected},
      {"operation group of another group", readOp, BuildFrame(5, kCmdReadOperation, otherGroup), ReplyHead::Foreign},
      {"operation group of siren length", readOp, BuildFrame(5, kCmdReadOperation, sirenPayload), ReplyHead::WrongSize},
      {"siren group", readSiren, BuildFrame(5, kCmdReadSiren, sirenPayload), ReplyHead::Expected},
      {"acknowledgement", erase, BuildFrame(5, kCmdErase), ReplyHead::Expected},
      {"acknowledgement with a payload", erase, BuildFrame(5, kCmdErase, B({1})), ReplyHead::WrongSize},
      {"five bytes", readTime, B({0xF1, 5, 0x90, 14, 1}), ReplyHead::Incomplete},
  };
  // ExpectedReplyTo derives the expectation from the request, and JudgeReplyHead needs at least
  // six bytes; the five-byte case gives Incomplete.
  for (const auto& c : cases) EXPECT_EQ(JudgeReplyHead(c.reply, ExpectedReplyTo(c.request)), c.verdict) << c.name;
  // Foreign and WrongSize map to translation keys, while ErrorReply has an empty key.
  EXPECT_STREQ(ReplyHeadKey(ReplyHead::Foreign), "ERRO_CABECALHO");
  EXPECT_STREQ(ReplyHeadKey(ReplyHead::WrongSize), "ERRO_TAMANHO_PACOTE");
  EXPECT_STREQ(ReplyHeadKey(ReplyHead::ErrorReply), "");
}

// Fixture whose TestEnvironment lives for each test; T returns a key's translated text, so
// expected strings follow the translation in use.
class SerialValidation : public ::testing::Test {
 protected:
  test::TestEnvironment env;
  std::string T(const char* key) { return Translate(key); }
};

TEST_F(SerialValidation, ReplyChecksRunInOrderAndJoinTheirTexts) {
  // An acknowledgement to clock 3 has no payload, so byte 4 is its checksum and flipping its low
  // bit breaks only the sum.
  const Bytes ack = BuildFrame(3, kCmdErase);
  Bytes badSum = ack;
  badSum[4] ^= 0x01;
  Bytes cutTo6 = B({0xF1, 0x05, 0x93, 0x00, 0x00, 0x00, 0x00, 0x00});  // 3 bytes came, rest zero
  // The error reply carries code 4, which the cases below expect to turn into the
  // ERRO_SEM_CARTUCHO text.
  const Bytes errorReply = BuildFrame(1, kCmdSetDateTime, B({0x45, 0x04}));
  // An error reply where an acknowledgement was expected: only its first 6 bytes are read.
  const Bytes errorHead(errorReply.begin(), errorReply.begin() + 6);
  // Markers inside the payload and as checksum are data.
  Bytes markerPayload = B({0xF1, 0xF2, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Address 0xF2 puts a marker value in the head as well.
  const Bytes draft = BuildFrame(0xF2, kCmdReadDateTime, markerPayload);
  // Because the checksum is an XOR, setting the last payload byte (zero in the draft) to draft
  // checksum ^ 0xF2 makes the rebuilt frame's checksum exactly 0xF2.
  markerPayload[13] = draft[draft.size() - 2] ^ 0xF2;  // makes the checksum byte F2 too
  const Bytes markers = BuildFrame(0xF2, kCmdReadDateTime, markerPayload);

  struct Case {
    const char* name;
    Bytes reply;
    std::string expected;
  };
  // The checks run in order (head, checksum, error code) and each failing one appends its text, so
  // a reply can yield up to three texts; six zero bytes pass the checksum since 0 ^ 0 ^ 0 = 0,
  // leaving the head text alone.
  const std::vector<Case> cases = {
      {"ack", ack, "OK. "},
      {"markers in payload", markers, "OK. "},
      {"empty", {}, T("ERRO_CABECALHO")},
      {"five bytes", B({0xF1, 1, 0x83, 0, 0x82}), T("ERRO_CABECALHO")},
      {"never came", Bytes(6, 0), T("ERRO_CABECALHO")},
      {"cut short", cutTo6, T("ERRO_CABECALHO") + T("ERRO_CHECKSUM_INVALIDO")},
      {"bad checksum", badSum, T("ERRO_CHECKSUM_INVALIDO")},
      {"error reply whole", errorReply, T("ERRO_SEM_CARTUCHO")},
      {"error reply head", errorHead,
       T("ERRO_CABECALHO") + T("ERRO_CHECKSUM_INVALIDO") + T("ERRO_SEM_CARTUCHO")},
      {"error code unknown", BuildFrame(1, kCmdErase, B({0x45, 9})), "OK. "},
  };
  // Guards the construction above: without a 0xF2 checksum the markers case would prove nothing.
  ASSERT_EQ(markers[markers.size() - 2], 0xF2);
  for (const Case& c : cases) EXPECT_EQ(ValidaResposta(c.reply), c.expected) << c.name;
}

TEST_F(SerialValidation, TrafficGoesAheadOnlyWhileOkOrRunning) {
  // StatusSerial is shared state, read by StatusAllowsTraffic.
  StatusSerial = RunningStatus();
  EXPECT_TRUE(StatusAllowsTraffic());
  StatusSerial = kStatusOk;
  EXPECT_TRUE(StatusAllowsTraffic());
  StatusSerial = T("ERRO_CABECALHO");
  EXPECT_FALSE(StatusAllowsTraffic());
  // Only the exact ok or running status lets traffic on; an OK text with a count after it stops
  // it.
  StatusSerial = "OK. 3 registros coletados";
  EXPECT_FALSE(StatusAllowsTraffic());
}

TEST(SerialDateTime, TwoDigitYearsFallInTheWindowAroundTheCurrentYear) {
  // Two-digit years fall between the current year minus 50 and plus 49: with 2026 that is 1976 to
  // 2075, so 76 is 1976 and 75 is 2075.
  EXPECT_EQ(FullYearInWindow(26, 2026), 2026);
  EXPECT_EQ(FullYearInWindow(76, 2026), 1976);  // 50 years before
  EXPECT_EQ(FullYearInWindow(75, 2026), 2075);
  EXPECT_EQ(FullYearInWindow(77, 2026), 1977);
  EXPECT_EQ(FullYearInWindow(1, 2026), 2001);
  // With 2049 the span is 1999 to 2098, so 0 becomes 2000 and 99 becomes 1999.
  EXPECT_EQ(FullYearInWindow(0, 2049), 2000);
  EXPECT_EQ(FullYearInWindow(99, 2049), 1999);
}

TEST(SerialDateTime, DayOfWeekAndThePayloadOfTheSetRequest) {
  // Sunday is 0 and Saturday 6 (1 January 2000 was a Saturday); an impossible date such as 29
  // February 2025 gives -1.
  EXPECT_EQ(DayOfWeek(2026, 12, 6), 0);
  EXPECT_EQ(DayOfWeek(2026, 12, 7), 1);
  EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);
  EXPECT_EQ(DayOfWeek(2025, 2, 29), -1);
  EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);

  // No window: the no-daylight-saving window goes out.
  const TDataHora none = EncodeDateTime(2026, 12, 6, 14, 5, std::nullopt);
  auto payload = DateTimePayload(none, 2026);
  ASSERT_TRUE(payload);
  // Byte order: day, month, two-digit year (0x1A = 26), hour, minute, day of week (0 for 6
  // December), then the window's start and end as day, month, year, hour each.
  EXPECT_EQ(Bytes(payload->begin(), payload->end()),
            B({0x06, 0x0C, 0x1A, 0x0E, 0x05, 0x00, 0x01, 0x01, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00}));

  const auto dst = std::make_pair(CalendarPoint{2026, 10, 18, 0}, CalendarPoint{2027, 2, 21, 0});
  payload = DateTimePayload(EncodeDateTime(2026, 12, 7, 0, 0, dst), 2026);
  ASSERT_TRUE(payload);
  // From byte 5: day of week 1 for 7 December, then start 18/10/26 hour 0 and end 21/2/27 hour 0.
  EXPECT_EQ(Bytes(payload->begin() + 5, payload->end()), B({1, 0x12, 0x0A, 0x1A, 0x00, 0x15, 0x02, 0x1B, 0x00}));

  // A window whose end is not after its start goes as zeros.
  const auto backwards = std::make_pair(CalendarPoint{2026, 10, 18, 2}, CalendarPoint{2026, 10, 18, 1});
  const TDataHora v = EncodeDateTime(2026, 12, 6, 14, 5, backwards);
  // A window ending before it starts is dropped: the flag is cleared and all eight window bytes go
  // as zeros, unlike the no-window case, which sends the sentinel window.
  EXPECT_EQ(v.HorarioVerao, 0);
  payload = DateTimePayload(v, 2026);
  EXPECT_EQ(Bytes(payload->begin() + 6, payload->end()), Bytes(8, 0));

  const auto frame = SetDateTimeRequest(7, none, 2026);
  ASSERT_TRUE(frame);
  // 20 bytes: the head with length 0x0E, the 14-byte block, the checksum and the end byte.
  EXPECT_EQ(frame->size(), 20u);
  EXPECT_EQ((*frame)[3], 0x0E);
  EXPECT_EQ((*frame)[18], Checksum(std::span(*frame).subspan(1, 17)));

  TDataHora bad = none;
  bad.RelMes = 13;
  // An out-of-range field gives no frame at all.
  EXPECT_FALSE(SetDateTimeRequest(7, bad, 2026));
}

TEST(SerialDateTime, ReadBlockTakesTheWindowOnlyWhenPresent) {
  Bytes p = B({6, 12, 26, 14, 5, 3, 18, 10, 26, 0, 21, 2, 27, 0});
  TDataHora v = ParseDateTimeReply(BuildFrame(1, kCmdReadDateTime, p));
  // The day-of-week byte (3) is not kept, and the last field, HorarioVerao, is 1 because a window
  // is present.
  EXPECT_EQ(v, (TDataHora{6, 12, 26, 14, 5, 18, 10, 26, 0, 21, 2, 27, 0, 1}));
  EXPECT_TRUE(IsShowableDateTime(v, 2026));

  // Zeroing bytes 6 to 13 removes the window, and with it the flag.
  std::fill(p.begin() + 6, p.end(), 0);
  v = ParseDateTimeReply(BuildFrame(1, kCmdReadDateTime, p));
  EXPECT_EQ(v.HorarioVerao, 0);
  EXPECT_EQ(v.IniVerMes, 0);

  p = B({1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 2, 1, 1, 0});
  // The 1/1/1 to 2/1/1 window reads as a window, and IsNoDaylightSavingWindow tells it apart.
  EXPECT_TRUE(IsNoDaylightSavingWindow(ParseDateTimeReply(BuildFrame(1, kCmdReadDateTime, p))));

  struct Case {
    const char* name;
    Bytes payload;
  };
  for (const Case& c : std::vector<Case>{{"day 0", B({0, 1, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                                         {"month 13", B({1, 13, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                                         {"hour 25", B({1, 1, 26, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                                         {"partial window", B({1, 1, 26, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0})}}) {
    // Any out-of-range field, or a window with only some fields set, makes the reading unshowable.
    EXPECT_FALSE(IsShowableDateTime(ParseDateTimeReply(BuildFrame(1, kCmdReadDateTime, c.payload)), 2026))
        << c.name;
  }
}

TEST(SerialScheduleText, OperationFileRoundTripsAndUnlistedEntriesAreInactive) {
  // Comment lines, blank lines, CRLF or LF endings and leading spaces are accepted; each line is
  // entry, day-set, start and end.
  std::istringstream in("# comment\r\n\r\n01 03 08:00 12:00\r\n  50 26 23:59 00:01\n");
  const THorariosOperacao t = ReadOperationText(in);
  // Entry numbers start at 1, so 01 fills index 0 and 50, the highest accepted, fills index 49.
  EXPECT_EQ(t[0], (THorarioOperacao{8, 0, 12, 0, 3}));
  EXPECT_EQ(t[49], (THorarioOperacao{23, 59, 0, 1, 26}));
  EXPECT_EQ(t[1], THorarioOperacao{});
  std::ostringstream out;
  WriteOperationText(out, t);
  // Lines are written with two-digit fields and CRLF, and read back to the same table.
  EXPECT_NE(out.str().find("01 03 08:00 12:00\r\n"), std::string::npos);
  std::istringstream back(out.str());
  EXPECT_EQ(ReadOperationText(back), t);

  // Siren lines carry entry, day-set, time and a duration in place of an end time.
  std::istringstream sin("02 01 12:30 60\n");
  const THorariosSirene s = ReadSirenText(sin);
  EXPECT_EQ(s[1], (THorarioSirene{12, 30, 60, 1}));
  std::ostringstream sout;
  WriteSirenText(sout, s);
  std::istringstream sback(sout.str());
  EXPECT_EQ(ReadSirenText(sback), s);
}

TEST(SerialScheduleText, FaultsNameTheirLine) {
  // Each fault must be named: a missing field, entry 51, day-set 27, hour 24, minute 60, a time
  // not in HH:MM, and one entry given twice, where 01 and 1 count as the same.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"01 03 08:00\n", "line 1"},
      {"\n51 03 08:00 09:00\n", "line 2"},
      {"01 27 08:00 09:00\n", "day-set"},
      {"01 03 24:00 09:00\n", "hour"},
      {"01 03 08:60 09:00\n", "minute"},
      {"01 03 8h 09:00\n", "start"},
      {"01 03 08:00 09:00\n1 03 08:00 09:00\n", "twice"},
  };
  for (const auto& [text, fragment] : bad) {
    std::istringstream in(text);
    try {
      ReadOperationText(in);
      ADD_FAILURE() << text;
    } catch (const LumenError& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  }
  std::istringstream siren("01 03 08:00 61\n");
  // A siren duration of 61 is refused.
  EXPECT_THROW(ReadSirenText(siren), LumenError);
}

TEST(SerialScheduleFile, ReadsARegularFileAndRefusesTheRest) {
  test::TempDir dir;
  const std::string operation = dir.file("op.txt"), siren = dir.file("siren.txt"), bad = dir.file("bad.txt");
  test::WriteFile(operation, "01 03 08:00 12:00\r\n");
  test::WriteFile(siren, "02 01 12:30 60\r\n");
  test::WriteFile(bad, "\r\n01 03 8h 12:00\r\n");
  EXPECT_EQ(ReadOperationFile(operation)[0], (THorarioOperacao{8, 0, 12, 0, 3}));
  EXPECT_EQ(ReadSirenFile(siren)[1], (THorarioSirene{12, 30, 60, 1}));
  try {
    ReadOperationFile(bad);
    ADD_FAILURE() << "bad line accepted";
  } catch (const FileRefused&) {
    ADD_FAILURE() << "a fault in a line is not a refused file";
  } catch (const LumenError& e) {
    // A bad line raises a LumenError, not a FileRefused, whose message starts with the path and
    // line number; the blank first line still counts.
    EXPECT_EQ(std::string(e.what()).rfind(bad + ": line 2", 0), 0u) << e.what();
  }
#ifndef _WIN32
  // Not files, or far too large to be one: refused before reading.
  const std::string big = dir.file("big.txt");
  test::WriteFile(big, "");
  // One byte over kMaxScheduleFileSize makes the file too large.
  std::filesystem::resize_file(big, kMaxScheduleFileSize + 1);
  // Both readers must refuse each path with its own FileProblem: a device, a folder, an oversize
  // file and a missing one.
  const std::pair<std::string, FileProblem> cases[] = {
      {"/dev/zero", FileProblem::NotRegular}, {dir.path(), FileProblem::Folder},
      {big, FileProblem::TooLarge},           {dir.file("none"), FileProblem::Missing}};
  for (const auto& [name, problem] : cases) {
    for (const bool isSiren : {false, true}) {
      try {
        if (isSiren) ReadSirenFile(name);
        else ReadOperationFile(name);
        ADD_FAILURE() << name;
      } catch (const FileRefused& e) {
        EXPECT_EQ(e.problem(), problem) << name;
      }
    }
  }
#endif
}

}  // namespace
}  // namespace lumen
