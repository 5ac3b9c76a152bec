// Readers fed with seeded random bytes: every failure is one of the program's
// own errors, never a crash or a read outside the input (run under the
// sanitizers to see the latter).
#include <gtest/gtest.h>

#include <random>

#include "app/core/errors.h"
#include "records/core/conversion.h"
#include "records/core/decryption.h"
#include "records/core/padraonormal.h"
#include "scriptedmessages.h"

namespace lumen {
namespace {

// Random text biased towards the characters the formats care about.
std::string Noise(std::mt19937& rng, std::size_t maxLength) {
  static const char kChars[] = "[]=PTC0123456789@/ :ES\r\n\0\xff";
  static const std::string alphabet(kChars, sizeof kChars - 1);
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(length(rng), ' ');
  for (char& c : text) c = pick(rng) ? alphabet[letter(rng)] : static_cast<char>(byte(rng));
  return text;
}

TEST(GarbageInput, LayoutTextGivesLayoutOrLumenError) {
  std::mt19937 rng(20090314);
  for (int i = 0; i < 3000; ++i) {
    std::string text = Noise(rng, 400);
    if (i % 3 == 0) text = "[x]=" + std::to_string(i % 12) + "\r\n" + text;
    Layout layout{};
    try {
      ReadLayoutText(text, layout, "noise.lsf");
      TRegistros record;
      record.Dia = "14";
      record.Ano = "2009";
      record.Matricula = "00000000004711";
      const std::string line = FormatRecord(record, layout);
      EXPECT_LT(line.size(), 255u);
    } catch (const LumenError&) {
    }
  }
}

TEST(GarbageInput, PadraoNormalLinesAndKeys) {
  test::ScriptedMessages messages;
  std::mt19937 rng(4711);
  TRegistros record{};
  for (int i = 0; i < 3000; ++i) {
    std::string line = Noise(rng, 60);
    if (i % 2) line = "14/03/2009 08:15 " + line;
    if (!ReadPadraoNormalLine(line, record)) {
      EXPECT_EQ(record.Dia, "00");
    }
  }
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 3000; ++i) {
    DecryptionKey key{};
    for (auto& b : key) b = static_cast<std::uint8_t>(byte(rng) % (i % 2 ? 256 : 15));
    RecordElement element{};
    for (auto& b : element) b = static_cast<std::uint8_t>(byte(rng));
    try {
      DecryptBadge(element, key);
    } catch (const RangeError&) {
    }
  }
}

}  // namespace
}  // namespace lumen
