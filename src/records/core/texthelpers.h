#pragma once
// Small text helpers of the record and layout code. Texts are Windows-1252
// bytes: one byte is one column.
#include <string>

namespace lumen {

// Longer than width: keep the last (fromRight) or first width characters;
// shorter: add ch on the left (fromRight) or on the right until width long.
std::string PadToWidth(const std::string& text, char ch, int width, bool fromRight);
// Prefix "0" until the text is width long; a longer text is returned unchanged.
std::string ZeroPad(const std::string& text, int width);
// text repeated n times; empty for n <= 0.
std::string RepeatText(const std::string& text, int n);
// The text in upper case read as hexadecimal digits. Characters outside 0-9
// and A-F are counted by their code, as the reader of old files did; the
// result wraps like an unsigned 32-bit value. Throws RangeError for "".
int HexToInt(const std::string& text);

}  // namespace lumen
