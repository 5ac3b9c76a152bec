/*
 * Checks that Portuguese and Windows-only characters survive a round trip from UTF-8 through the
 * single-byte Windows-1252 code page.
 */
#include <gtest/gtest.h>

#include "app/core/textcodec.h"

namespace lumen {
namespace {

TEST(TextCodec, RoundTripsPortugueseAndWindowsOnlyCharacters) {
  const std::string utf8 = "Descriçao Relógio € “x”";
  const std::string cp = Utf8ToCp1252(utf8);
  // Index 6 is the ç, one byte 0xE7 in that code page.
  EXPECT_EQ(cp[6], '\xE7');
  EXPECT_EQ(cp.size(), 23u);  // one byte per character
  EXPECT_EQ(Cp1252ToUtf8(cp), utf8);
}

}  // namespace
}  // namespace lumen
