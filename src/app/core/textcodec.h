#pragma once
// Windows-1252 is the 8-bit character set of every file the program shares
// with users (output, layouts, raw copies, clock files). Inside the program
// texts shown to the user are UTF-8; these helpers cross that boundary.
#include <string>
#include <string_view>

namespace lumen {

// UTF-8 to Windows-1252. Characters with no 1252 form become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 to UTF-8. The five undefined 1252 codes map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Trim blanks and control characters (code <= 32) from both ends.
std::string TrimText(std::string_view text);

}  // namespace lumen
