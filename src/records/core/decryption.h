#pragma once
// Badge numbers that some clocks store scrambled with a customer key.
#include <array>
#include <cstdint>
#include <string>

#include "scanner.h"

namespace lumen {

using DecryptionKey = std::array<std::uint8_t, 27>;
using BadgeDigits = std::array<std::uint8_t, 14>;

// A decryption file is 28 rows of 27 bytes; row 27 holds the column of each
// key byte in its row. Both are stored masked with these bytes.
inline constexpr std::size_t kDecryptionRowSize = 27;
inline constexpr std::size_t kDecryptionFileSize = 28 * kDecryptionRowSize;  // 756
inline constexpr std::uint8_t kColumnMask = 0x3C;
inline constexpr std::uint8_t kKeyByteMask = 0xC5;

// Only the first 756 bytes are used; a file this large is not a decryption file.
inline constexpr std::uint64_t kMaxDecryptionFileSize = 1 << 20;

// Offsets applied to the restored digits, one per digit position.
extern const BadgeDigits DigitTable;

// The key built from the first 756 bytes of a decryption file. Throws
// RangeError for a column past 26.
DecryptionKey DecryptionKeyFromBytes(const std::uint8_t* bytes);
// The key of a decryption file. Throws LumenError when the file is missing
// (the text in the language of the language file named) or shorter than 756
// bytes, FileRefused when it is not a regular file, larger than
// kMaxDecryptionFileSize or unreadable, RangeError for a column past 26.
DecryptionKey LoadDecryptionKey(const std::string& fileName, const std::string& languageFile);
// The same for the file named by Settings.ArquivoT, in the language of ArquivoIdioma.
DecryptionKey LoadDecryptionKey();

// The check of the restored digits: the weighted sum's last two decimal
// digits against the two check digits.
bool CheckDigitsMatch(const BadgeDigits& digits, const DecryptionKey& key, int first, int second);

// Restores the badge digits of one CollectedRecords element (bytes 4-10) in
// place and returns true when its check digits matched; on a mismatch the
// element is left unchanged. Throws RangeError for a key that does not fit
// (a digit missing from the substitution table, a check position outside
// 1-14, a number longer than 14 digits).
bool DecryptBadge(RecordElement& element, const DecryptionKey& key);

}  // namespace lumen
