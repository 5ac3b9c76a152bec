/*
 * Restores badge numbers scrambled in a record's packed digits, using a 27-byte key read from a
 * decryption file. LoadDecryptionKey reads and checks the file, and DecryptionKeyFromBytes picks
 * one byte per row. DecryptBadge unscrambles the digits, drops the two check digits and repacks
 * them only when CheckDigitsMatch accepts them. Key bytes 0-9 form the substitution table, 24-25
 * the check positions and 26 the length less two.
 */
#include "decryption.h"

#include <algorithm>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"

namespace lumen {

const BadgeDigits DigitTable = {15, 11, 18, 13, 17, 10, 14, 19, 12, 16, 10, 15, 18, 12};

DecryptionKey DecryptionKeyFromBytes(const std::uint8_t* bytes) {
  DecryptionKey key{};
  // The column row starts at byte 729 (27 rows of 27). Key byte i is taken from row i at its
  // unmasked column, so a column of 5 for i = 2 reads byte 59.
  const std::uint8_t* columns = bytes + 27 * kDecryptionRowSize;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const std::uint8_t column = columns[i] ^ kColumnMask;
    if (column > 26)
      throw RangeError("Decryption file: column " + std::to_string(column) + " of key byte " + std::to_string(i) +
                       " is out of range (0-26)");
    key[i] = bytes[i * kDecryptionRowSize + column] ^ kKeyByteMask;
  }
  return key;
}

DecryptionKey LoadDecryptionKey() { return LoadDecryptionKey(Settings.ArquivoT, Settings.ArquivoIdioma); }

DecryptionKey LoadDecryptionKey(const std::string& name, const std::string& languageFile) {
  // A missing file is told apart before opening, so that case gets its own message naming the
  // file.
  if (CheckRegularFile(name, kMaxDecryptionFileSize) == FileProblem::Missing) {
    // The Spanish text goes with the Spanish language file whatever language
    // answers (and is kept as users know it); the others come from the
    // language in use.
    if (languageFile == "espan.rez") throw LumenError("Archivo de criptografia no encuentrado:\r" + name);
    throw LumenError(TranslateOr(LUMEN_KEY("ARQUIVO DE CRIPTOGRAFIA NÃO ENCONTRADO:"),
                                 "Arquivo de criptografia não encontrado:") +
                     "\r" + name);
  }
  RegularFileReader file(name, kMaxDecryptionFileSize);
  std::array<std::uint8_t, kDecryptionFileSize> bytes{};
  // Only the first 756 bytes count; a longer file is not read further.
  std::size_t have = 0;
  // Read may return fewer bytes than asked; a zero return ends the loop, and the length check
  // below catches the short file.
  while (have < bytes.size()) {
    const std::size_t got = file.Read(bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    have += got;
  }
  if (have != bytes.size())
    throw LumenError("Decryption file \"" + name + "\" is too short: " + std::to_string(have) + " of " +
                     std::to_string(kDecryptionFileSize) + " bytes read");
  return DecryptionKeyFromBytes(bytes.data());
}

bool CheckDigitsMatch(const BadgeDigits& d, const DecryptionKey& key, int first, int second) {
  int sum = 0;
  // The weights come from key bytes 21 down to 10, each plus 12 - k, applied to digits 2 to 13.
  // The units of the sum must equal first and the tens second.
  for (int k = 0; k < 12; ++k) sum += (key[21 - k] + 12 - k) * d[k + 2];
  return sum % 10 == first && (sum / 10) % 10 == second;
}

bool DecryptBadge(RecordElement& element, const DecryptionKey& key) {
  const int length = key[26] + 2;
  if (length > 14)
    throw RangeError("Decryption key: a number of " + std::to_string(length) + " digits does not fit in a badge");
  const bool shortForm = key[26] == 8;  // ten digits in the last ten places

  BadgeDigits d{};
  for (int i = 0; i < 7; ++i) {
    d[2 * i] = element[4 + i] >> 4;
    d[2 * i + 1] = element[4 + i] & 0x0F;
  }
  if (shortForm)
    for (int i = 0; i < 10; ++i) d[i] = d[i + 4];

  for (int i = 0; i < length; ++i) {
    int position = -1;
    for (int p = 0; p < 10; ++p)
      if (key[p] == d[i]) {
        position = p;
        break;
      }
    if (position < 0)
      throw RangeError("Decryption key: digit " + std::to_string(d[i]) + " is not in the substitution table");
    // Odd places also subtract the previous, already restored digit. Every DigitTable entry is at
    // least 10, so no remainder goes negative.
    d[i] = static_cast<std::uint8_t>(i % 2 == 1 ? (DigitTable[i] + position - d[i - 1]) % 10
                                                : (DigitTable[i] - position) % 10);
  }

  if (key[24] < 1 || key[24] > 14 || key[25] < 1 || key[25] > 14)
    throw RangeError("Decryption key: check digit positions " + std::to_string(key[24]) + " and " +
                     std::to_string(key[25]) + " are out of range (1-14)");
  const int first = d[key[24] - 1];
  const int second = d[key[25] - 1];

  // Drop the two check digits; the others close up to the right.
  const int low = std::min(key[24], key[25]) - 1;
  const int high = std::max(key[24], key[25]) - 1;
  // Walking downward reads each source before it is overwritten. With checks at 3 and 6, places 5
  // and 4 take 4 and 3, and places 3 and 2 take 1 and 0.
  for (int j = length - 1; j >= 2; --j) {
    if (j > high) continue;
    d[j] = j > low + 1 ? d[j - 1] : d[j - 2];
  }
  d[0] = 0;
  d[1] = 0;
  if (shortForm) {
    for (int i = 9; i >= 0; --i) d[i + 4] = d[i];
    for (int i = 0; i < 4; ++i) d[i] = 0;
  }

  if (!CheckDigitsMatch(d, key, first, second)) return false;
  for (int i = 0; i < 7; ++i) element[4 + i] = static_cast<std::uint8_t>((d[2 * i] << 4) | d[2 * i + 1]);
  return true;
}

}  // namespace lumen
