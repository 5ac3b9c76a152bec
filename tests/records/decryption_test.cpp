/*
 * Tests badge decryption, loading the key from its file, and decryption inside a conversion run.
 * Encrypt builds stored badge digits from a payload and a key, so DecryptBadge is checked by round
 * trips rather than fixed tables. NeutralKey and ScrambledKey supply keys, RawWithBadge wraps
 * stored digits in a raw record, and BadgeOf reads the restored badge back out of an element.
 * DecryptionFile writes a key in file form, so LoadDecryptionKey and ConvertCollected read it
 * through Settings.ArquivoT.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/errors.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/conversion.h"
#include "records/core/decryption.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

// Builds a decryption file that holds `key`, with the given column per key
// byte and filler everywhere else.
std::string DecryptionFile(const DecryptionKey& key, std::size_t extra = 0) {
  // The file is kDecryptionFileSize bytes plus `extra`, so extra > 0 gives a longer file whose
  // tail the loader must ignore. The filler changes from byte to byte, so a loader reading the
  // wrong offset is unlikely to pick up the right value by chance.
  std::string bytes(kDecryptionFileSize + extra, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  // The column table sits at 27*27 = 729 up to 755, one masked column per key byte, and key byte i
  // sits in row i at that column, offset i*27 + column. Since 5 and 27 share no factor, the 27
  // columns are distinct: i = 1 gives column 8 and offset 35. Rows end at 728, so they never
  // overlap the table.
  for (std::size_t i = 0; i < 27; ++i) {
    const std::size_t column = (i * 5 + 3) % 27;
    bytes[27 * 27 + i] = static_cast<char>(column ^ kColumnMask);
    bytes[i * 27 + column] = static_cast<char>(key[i] ^ kKeyByteMask);
  }
  return bytes;
}

// Identity substitution for digits 0-9, weight bytes 10-21 left zero, check digits at 1-based
// positions 1 and 2, and a 14-digit badge (key[26] + 2).
DecryptionKey NeutralKey() {
  DecryptionKey key{};
  for (int i = 0; i < 10; ++i) key[i] = static_cast<std::uint8_t>(i);
  key[24] = 1;
  key[25] = 2;
  key[26] = 12;
  return key;
}

// Form 12 gives 14 digits and form 8 the ten-digit form. The check digits sit at 1-based positions
// 4 and 9, and weight bytes 10-21 are (i*3) % 10.
DecryptionKey ScrambledKey(std::uint8_t form) {
  const std::uint8_t substitution[10] = {7, 3, 9, 0, 5, 1, 8, 2, 6, 4};
  DecryptionKey key{};
  for (int i = 0; i < 10; ++i) key[i] = substitution[i];
  for (int i = 10; i < 22; ++i) key[i] = static_cast<std::uint8_t>((i * 3) % 10);
  key[24] = 4;
  key[25] = 9;
  key[26] = form;
  return key;
}

// Keeps the result in 0..9 even for negative v: Mod10(-3) = (-3 + 10) % 10 = 7.
int Mod10(int v) { return ((v % 10) + 10) % 10; }

// The inverse of DecryptBadge: the stored badge digits for a payload (12
// digits, or 8 for the ten-digit form), check digits included.
BadgeDigits Encrypt(const std::string& payload, const DecryptionKey& key) {
  const int length = key[26] + 2;
  const bool shortForm = key[26] == 8;
  BadgeDigits restored{};
  const int offset = shortForm ? 6 : 2;
  // The payload is right-aligned in the 14 restored digits: offset 2 for 12 digits, offset 6 for
  // 8, with the leading digits left zero.
  for (std::size_t i = 0; i < payload.size(); ++i) restored[offset + i] = static_cast<std::uint8_t>(payload[i] - '0');
  int sum = 0;
  // Restored digit k+2 is weighted by key[21-k] + 12 - k; with NeutralKey the weights run from 12
  // down to 1.
  for (int k = 0; k < 12; ++k) sum += (key[21 - k] + 12 - k) * restored[k + 2];
  // The working digits before the check digits are dropped.
  std::vector<int> working(length);
  // key[24] and key[25] are 1-based positions of the units and tens of the sum. All other
  // positions take the payload digits in order.
  const int b = key[24] - 1, c = key[25] - 1;
  working[b] = sum % 10;
  working[c] = (sum / 10) % 10;
  std::size_t next = 0;
  for (int i = 0; i < length; ++i)
    if (i != b && i != c) working[i] = payload[next++] - '0';
  BadgeDigits stored{};
  for (int i = 0; i < length; ++i) {
    // Odd positions chain with the working digit before them, while even ones use only DigitTable.
    // The result picks a substitution byte from key[0..9]. The short form writes stored digits
    // 4-13, so digits 0-3 stay zero.
    const int position = i % 2 == 1 ? Mod10(working[i] - DigitTable[i] + working[i - 1]) : Mod10(DigitTable[i] - working[i]);
    stored[shortForm ? i + 4 : i] = key[position];
  }
  return stored;
}

// Every record gets the same date and time fields, which the conversion test shows as 14/03/2009
// 08:15.
test::Raw RawWithBadge(const BadgeDigits& digits) {
  std::string badge;
  for (auto d : digits) badge += static_cast<char>('0' + d);
  return test::MakeRaw(0, 9, 3, 14, 8, 15, badge);
}

// Bytes 4 to 10 hold the badge as packed digit pairs, high nibble first, giving 14 digits.
std::string BadgeOf(const RecordElement& e) {
  std::string badge;
  for (int i = 4; i < 11; ++i) {
    badge += static_cast<char>('0' + (e[i] >> 4));
    badge += static_cast<char>('0' + (e[i] & 0x0F));
  }
  return badge;
}

TEST(DecryptBadge, RoundTripsThroughTheKeyForms) {
  const struct {
    const char* name;
    DecryptionKey key;
    std::string payload;
    std::string badge;
  } cases[] = {
      {"neutral substitution", NeutralKey(), "123456789012", "00123456789012"},
      {"scrambled, 14 digits", ScrambledKey(12), "000000004711", "00000000004711"},
      {"scrambled, 14 digits, all nines", ScrambledKey(12), "999999999999", "00999999999999"},
      {"ten-digit form", ScrambledKey(8), "12345678", "00000012345678"},
  };
  // The expected badge is the payload padded with zeros to 14 digits. The check digits are dropped
  // and never appear in it.
  for (const auto& c : cases) {
    RecordElement e = test::ElementOf(RawWithBadge(Encrypt(c.payload, c.key)));
    const RecordElement before = e;
    ASSERT_TRUE(DecryptBadge(e, c.key)) << c.name;
    EXPECT_EQ(BadgeOf(e), c.badge) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i], before[i]) << c.name;  // date and time stay in clear
  }
}

TEST(DecryptBadge, NeutralKeyDependsOnlyOnDigitTable) {
  // Stored zeros restore to 5 6 8 5 7 3 4 5 2 4 0 5 8 4; check digits 5 and 6.
  const BadgeDigits restored = {0, 0, 8, 5, 7, 3, 4, 5, 2, 4, 0, 5, 8, 4};
  const DecryptionKey key = NeutralKey();
  // Weights 12..1 (key bytes 10-21 are zero): the sum is 382.
  EXPECT_TRUE(CheckDigitsMatch(restored, key, 2, 8));
  EXPECT_FALSE(CheckDigitsMatch(restored, key, 5, 6));
  // An all-zero stored badge, which restores to the digits listed above.
  RecordElement e = test::ElementOf(RawWithBadge(BadgeDigits{}));
  const RecordElement before = e;
  EXPECT_FALSE(DecryptBadge(e, key));
  EXPECT_EQ(e, before);  // a mismatch leaves the element as stored
}

TEST(DecryptBadge, KeysThatDoNotFitRaiseRangeErrors) {
  RecordElement e = test::ElementOf(RawWithBadge(BadgeDigits{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
  // Digit 9 no longer appears among key bytes 0-9, so a stored nine has no substitution to map
  // back through.
  DecryptionKey missingNine = NeutralKey();
  missingNine[9] = 8;
  EXPECT_THROW(DecryptBadge(e, missingNine), RangeError);
  DecryptionKey tooLong = NeutralKey();
  // A form of 13 would need 15 digits, more than the badge holds.
  tooLong[26] = 13;
  EXPECT_THROW(DecryptBadge(e, tooLong), RangeError);
  tooLong[26] = 255;
  EXPECT_THROW(DecryptBadge(e, tooLong), RangeError);
  // For the tens position, 0 becomes -1 after the 1-based shift, 15 lies past the 14 digits, and
  // 200 lies far past them.
  for (std::uint8_t position : {0, 15, 200}) {
    DecryptionKey bad = NeutralKey();
    bad[25] = position;
    EXPECT_THROW(DecryptBadge(e, bad), RangeError) << int(position);
  }
}

TEST(LoadDecryptionKey, FileCases) {
  test::TestEnvironment env;
  const DecryptionKey key = ScrambledKey(12);
  Settings.ArquivoT = WorkDir + "key.dat";
  test::WriteFile(Settings.ArquivoT, DecryptionFile(key, 500));  // bytes after 755 are ignored
  EXPECT_EQ(LoadDecryptionKey(), key);

  // Dropping the final column byte at offset 755 makes the file too short, and the error text must
  // name that length.
  test::WriteFile(Settings.ArquivoT, DecryptionFile(key).substr(0, 755));
  try {
    LoadDecryptionKey();
    ADD_FAILURE() << "short file accepted";
  } catch (const LumenError& e) {
    EXPECT_NE(std::string(e.what()).find("755"), std::string::npos) << e.what();
  }
  test::WriteFile(Settings.ArquivoT, "");
  EXPECT_THROW(LoadDecryptionKey(), LumenError);

  std::string badColumn = DecryptionFile(key);
  // Column 27 lies outside the valid columns 0..26.
  badColumn[27 * 27 + 3] = static_cast<char>(27 ^ kColumnMask);
  test::WriteFile(Settings.ArquivoT, badColumn);
  EXPECT_THROW(LoadDecryptionKey(), RangeError);

  Settings.ArquivoT = WorkDir + "none.dat";
  // The Spanish text goes with the Spanish file name whatever language
  // answers; the others come from the language in use.
  const struct {
    const char* languageFile;
    const char* active;
    std::string text;
  } missing[] = {
      {"ptBrasil.rez", "ptBrasil.rez", "Arquivo de criptografia não encontrado:\r" + Settings.ArquivoT},
      {"espan.rez", "espan.rez", "Archivo de criptografia no encuentrado:\r" + Settings.ArquivoT},
      {"espan.rez", "eng.rez", "Archivo de criptografia no encuentrado:\r" + Settings.ArquivoT},
      {"eng.rez", "eng.rez", "Decryption file not found:\r" + Settings.ArquivoT},
  };
  for (const auto& c : missing) {
    Settings.ArquivoIdioma = c.languageFile;
    env.translator.LanguageActive(c.active);
    try {
      LoadDecryptionKey();
      ADD_FAILURE() << c.languageFile;
    } catch (const LumenError& e) {
      EXPECT_EQ(e.what(), c.text) << c.languageFile << " / " << c.active;
    }
  }
}

TEST(ConvertCollected, DecryptsAndReportsMismatchesOncePerRun) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  Settings.ArquivoIdioma = "ptBrasil.rez";
  Settings.ArqPersonal = WorkDir + "layout.lsf";
  Settings.ArquivoSaida = WorkDir + "out.txt";
  WriteLayout(Settings.ArqPersonal, test::InitialLayout());
  const DecryptionKey key = ScrambledKey(12);
  Settings.Descriptografia = true;
  Settings.ArquivoT = WorkDir + "key.dat";
  test::WriteFile(Settings.ArquivoT, DecryptionFile(key));

  BadgeDigits wrong = Encrypt("000000004711", key);
  // Finds the substitution index of the last stored digit and stores the image of the next digit
  // instead. The restored checksum then no longer matches, while the badge stays well formed.
  wrong[13] = key[(std::find(key.begin(), key.begin() + 10, wrong[13]) - key.begin() + 1) % 10];
  std::string wrongBadge;
  for (auto d : wrong) wrongBadge += static_cast<char>('0' + d);
  const auto block = test::BlockOf({RawWithBadge(Encrypt("000000004711", key)), RawWithBadge(wrong),
                                    RawWithBadge(Encrypt("000000000042", key)), RawWithBadge(wrong)});
  ScanRecordBlock(block.data(), block.size());
  const ConversionRun run = ConvertCollected(1);
  EXPECT_EQ(run.written, 4);
  EXPECT_EQ(run.checkMismatches, 2);
  // Mismatched records are still written, with their stored digits rather than decrypted ones.
  EXPECT_EQ(test::ReadFile(Settings.ArquivoSaida),
            "14/03/2009 08:15 00000000004711 01E\r\n14/03/2009 08:15 " + wrongBadge +
                " 01E\r\n14/03/2009 08:15 00000000000042 01E\r\n14/03/2009 08:15 " + wrongBadge + " 01E\r\n");
  ASSERT_EQ(messages.shown.size(), 1u);
  // The whole run reports its mismatches in a single message that holds the count 2.
  EXPECT_NE(messages.shown[0].text.find("2 "), std::string::npos) << messages.shown[0].text;

  // A missing decryption file ends the run before any record, with the stop sign.
  Settings.ArquivoT = WorkDir + "gone.dat";
  ScanRecordBlock(block.data(), block.size());
  const ConversionRun failed = ConvertCollected(1);
  EXPECT_FALSE(failed.converted);
  EXPECT_EQ(failed.end, ConversionEnd::Error);
  EXPECT_EQ(messages.shown.back().style.icon, BoxIcon::Stop);
}

}  // namespace
}  // namespace lumen
