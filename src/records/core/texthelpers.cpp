/*
 * Provides fixed-width text shaping for layout output and a lenient hexadecimal reader.
 */
#include "texthelpers.h"

#include <cstdint>

#include "app/core/errors.h"

namespace lumen {

std::string PadToWidth(const std::string& text, char ch, int width, bool fromRight) {
  // A width of zero or less yields empty text, whatever fromRight is.
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  // With width 3, "12345" gives "345" from the right and "123" from the left.
  if (text.size() > w) return fromRight ? text.substr(text.size() - w) : text.substr(0, w);
  const std::string pad(w - text.size(), ch);
  return fromRight ? pad + text : text + pad;
}

std::string ZeroPad(const std::string& text, int width) {
  // A width of zero or less also returns the text unchanged.
  if (width <= 0 || text.size() >= static_cast<std::size_t>(width)) return text;
  return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

std::string RepeatText(const std::string& text, int n) {
  std::string out;
  if (n <= 0) return out;
  out.reserve(text.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

int HexToInt(const std::string& text) {
  if (text.empty()) throw RangeError("Empty text is not a hexadecimal number");
  std::uint32_t value = 0;
  for (char raw : text) {
    unsigned char c = static_cast<unsigned char>(raw);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // Digits subtract '0'. Letters, now upper case, subtract 55, so 'A' is 10 and 'F' is 15; "1f"
    // gives 31.
    const std::uint32_t digit = c < 'A' ? static_cast<std::uint32_t>(c) - '0' : static_cast<std::uint32_t>(c) - 55;
    // Unsigned arithmetic wraps modulo 2^32 instead of overflowing, so a long text keeps only its
    // last eight hex digits' worth.
    value = value * 16 + digit;
  }
  return static_cast<int>(value);
}

}  // namespace lumen
