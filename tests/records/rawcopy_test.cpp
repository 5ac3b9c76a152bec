/*
 * Tests RawCopyStamp and WriteRawCopy. WriteRawCopy is given a block, a record count and a clock
 * byte. It must write count times 11 bytes of the block, then the clock byte, to a file in WorkDir
 * named by a 14-digit time stamp with ".qvt". It must not overwrite a copy already named for the
 * same second. It must throw LumenError when the count is negative or exceeds the block, or when
 * the folder does not exist.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "records/core/rawcopy.h"
#include "recordfixtures.h"
#include "testenv.h"

namespace lumen {
namespace {

// Builds the stamp expected for a moment in local time. tm counts years from 1900 and months from
// 0, hence the +1900 and +1.
std::string StampAt(std::time_t t) {
  const std::tm local = *std::localtime(&t);
  return RawCopyStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

TEST(WriteRawCopy, RecordsThenClockByte) {
  test::TestEnvironment env;
  // Four-digit year, then two digits each for month, day, hour, minute and second: 2009, 3, 14, 8,
  // 15, 2 gives "20090314081502".
  EXPECT_EQ(RawCopyStamp(2009, 3, 14, 8, 15, 2), "20090314081502");
  auto block = test::BlockOf({test::MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"),
                              test::MakeRaw(1, 9, 3, 14, 9, 15, "00000000004712"),
                              test::MakeRaw(0, 9, 3, 14, 10, 15, "00000000004713")});
  const std::vector<std::uint8_t> original = block;
  // With count 3 only 3 × 11 = 33 bytes are copied, plus the clock byte, which gives 34. The 20
  // padding bytes must not appear.
  block.resize(block.size() + 20, 0xEE);  // the rest of the chip is not copied
  const std::string name = WriteRawCopy(block.data(), block.size(), 3, 0x07);
  EXPECT_EQ(DirectoryPart(name), WorkDir);
  // 14 characters of stamp plus the 4 of ".qvt".
  EXPECT_EQ(FileNamePart(name).size(), 14u + 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".qvt");
  const std::string bytes = test::ReadFile(name);
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(bytes.substr(0, 33), test::BytesOf(original));
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[33]), 0x07);

  // No record: the clock byte alone.
  EXPECT_EQ(test::ReadFile(WriteRawCopy(nullptr, 0, 0, 0x05)), std::string("\x05", 1));
}

TEST(WriteRawCopy, NeverReplacesACopyOfTheSameSecond) {
  test::TestEnvironment env;
  // Occupy the names of this second and the next two, whichever the write lands in.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (int s = 0; s < 3; ++s) {
    taken.push_back(WorkDir + StampAt(now + s) + ".qvt");
    test::WriteFile(taken.back(), "keep");
  }
  const auto block = test::BlockOf({test::MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  // With three names taken, the first write is expected to carry a "-2" suffix. The second write
  // still gets a name of its own, and the "keep" files stay untouched.
  const std::string first = WriteRawCopy(block.data(), block.size(), 1, 1);
  const std::string second = WriteRawCopy(block.data(), block.size(), 1, 2);
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("-2.qvt"), std::string::npos) << first;
  for (const std::string& name : taken) EXPECT_EQ(test::ReadFile(name), "keep");
  EXPECT_EQ(test::ReadFile(first).back(), '\x01');
  EXPECT_EQ(test::ReadFile(second).back(), '\x02');
}

TEST(WriteRawCopy, RefusesCountsBeyondTheBlockAndUnwritableFolders) {
  test::TestEnvironment env;
  const auto block = test::BlockOf({test::MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  // Two records asked of a one-record block, a block one byte short, and a negative count are each
  // refused.
  EXPECT_THROW(WriteRawCopy(block.data(), block.size(), 2, 1), LumenError);
  EXPECT_THROW(WriteRawCopy(block.data(), block.size() - 1, 1, 1), LumenError);
  EXPECT_THROW(WriteRawCopy(block.data(), block.size(), -1, 1), LumenError);
  // Points WorkDir at a folder that was never created, so the write cannot open its file.
  WorkDir += "missing-folder/";
  EXPECT_THROW(WriteRawCopy(block.data(), block.size(), 1, 1), LumenError);
}

}  // namespace
}  // namespace lumen
