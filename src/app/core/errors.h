#pragma once
#include <stdexcept>
#include <string>

namespace lumen {

// Every failure the program reports by text (a layout number that does not
// convert, a short decryption file, a value out of range) is a LumenError;
// windows and the command line show what() as it stands.
class LumenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised where a stored value leaves its range.
class RangeError : public LumenError {
 public:
  using LumenError::LumenError;
};

// Raised where a text does not convert to the number expected.
class ConversionError : public LumenError {
 public:
  using LumenError::LumenError;
};

}  // namespace lumen
