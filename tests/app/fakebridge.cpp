// A stand-in for the 32-bit helper on Unix: the bridge protocol on standard
// input and output, over an in-memory cartridge of two chips (chip n holds
// bytes i*7+n) and a safe removal that answers what LUMEN_FAKE_REMOVAL says:
// "removed", "kept", "fail", "notfound", "notloadable" or "noexport".
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/bridgeserver.h"

namespace {

using lumen::bridge::RemovalStep;

class FakeLibraries final : public lumen::bridge::Target {
 public:
  bool PortLibraryLoaded() const override { return true; }
  std::uint32_t PortLibraryError() const override { return 0; }
  std::string PortLibraryFile() const override { return "fake"; }
  std::int32_t CountChip(std::uint32_t port) override { return port == 888 ? 2 : 0; }
  std::int32_t RecebeBuffer(std::uint32_t, std::uint32_t chip, std::uint32_t address, std::uint32_t count) override {
    received_.clear();
    if (chip > 1) return 1;
    for (std::uint32_t i = 0; i < count; ++i) received_.push_back(static_cast<std::uint8_t>((address + i) * 7 + chip));
    next_ = 0;
    return 0;
  }
  std::int32_t PegaByte() override { return next_ < received_.size() ? received_[next_++] : 0xFF; }
  void SetQuantBytesEnvio(std::uint32_t) override { sent_.clear(); }
  void EnviaByte(std::uint32_t value) override { sent_.push_back(value); }
  // Succeeds when every byte sent since the announcement was zero.
  std::int32_t EnviaBuffer64(std::uint32_t, std::uint32_t, std::uint32_t) override {
    for (std::uint32_t v : sent_)
      if (v != 0) return 2;
    return sent_.empty() ? 3 : 0;
  }
  Removal RemoveCartridge() override {
    const char* v = std::getenv("LUMEN_FAKE_REMOVAL");
    const std::string answer = v ? v : "removed";
    if (answer == "notfound") return {RemovalStep::LibraryNotFound, 0, false, 0};
    if (answer == "notloadable") return {RemovalStep::NotLoadable, 0, false, 193};
    if (answer == "noexport") return {RemovalStep::ExportMissing, 0, false, 0};
    if (answer == "fail") return {RemovalStep::Called, static_cast<std::int32_t>(0x80004005u), false, 0};
    return {RemovalStep::Called, 0, answer == "removed", 0};
  }

 private:
  std::vector<std::uint8_t> received_;
  std::size_t next_ = 0;
  std::vector<std::uint32_t> sent_;
};

class StdioStream final : public lumen::bridge::ByteStream {
 public:
  bool ReadExact(std::uint8_t* into, std::size_t count) override {
    while (count > 0) {
      const ssize_t n = ::read(0, into, count);
      if (n <= 0) return false;
      into += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    while (count > 0) {
      const ssize_t n = ::write(1, data, count);
      if (n <= 0) return false;
      data += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

}  // namespace

int main() {
  FakeLibraries libraries;
  StdioStream stream;
  return lumen::bridge::ServeStream(libraries, stream);
}
