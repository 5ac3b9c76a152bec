// The port-access library's six functions with the standard Windows calling
// convention (__stdcall), every argument a 32-bit value.
#include <QLibrary>

#include "parallel/device/portlibrary.h"

namespace lumen::detail {
namespace {

using CountChipFn = std::int32_t(__stdcall *)(std::uint32_t port);
using RecebeBufferFn = std::int32_t(__stdcall *)(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                          std::uint32_t count);
using PegaByteFn = std::int32_t(__stdcall *)();
// The two send-buffer calls' results are not relied on; reading the result
// register of a function that returns nothing is harmless.
using SetQuantBytesEnvioFn = std::int32_t(__stdcall *)(std::uint32_t count);
using EnviaByteFn = std::int32_t(__stdcall *)(std::uint32_t value);
using EnviaBuffer64Fn = std::int32_t(__stdcall *)(std::uint32_t port, std::uint32_t chip, std::uint32_t address);

class BoundPortFunctions final : public PortAccess {
 public:
  bool Available() const override { return true; }
  std::int32_t CountChip(std::uint32_t port) override { return countChip(port); }
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override {
    return recebeBuffer(port, chip, address, count);
  }
  std::int32_t PegaByte() override { return pegaByte(); }
  void SetQuantBytesEnvio(std::uint32_t count) override { setQuantBytesEnvio(count); }
  void EnviaByte(std::uint32_t value) override { enviaByte(value); }
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) override {
    return enviaBuffer64(port, chip, address);
  }

  CountChipFn countChip = nullptr;
  RecebeBufferFn recebeBuffer = nullptr;
  PegaByteFn pegaByte = nullptr;
  SetQuantBytesEnvioFn setQuantBytesEnvio = nullptr;
  EnviaByteFn enviaByte = nullptr;
  EnviaBuffer64Fn enviaBuffer64 = nullptr;
};

// The exports are looked up by their plain names; a library built with
// decorated __stdcall names ("_CountChip@4") is accepted too.
template <typename Fn>
bool Bind(QLibrary& library, const char* name, int argumentBytes, Fn& target) {
  target = reinterpret_cast<Fn>(library.resolve(name));
  if (!target) {
    const QByteArray decorated = "_" + QByteArray(name) + "@" + QByteArray::number(argumentBytes);
    target = reinterpret_cast<Fn>(library.resolve(decorated.constData()));
  }
  return target != nullptr;
}

}  // namespace

std::unique_ptr<PortAccess> BindPortFunctions(QLibrary& library) {
  auto calls = std::make_unique<BoundPortFunctions>();
  const bool complete = Bind(library, "CountChip", 4, calls->countChip) &&
                        Bind(library, "RecebeBuffer", 16, calls->recebeBuffer) &&
                        Bind(library, "PegaByte", 0, calls->pegaByte) &&
                        Bind(library, "SetQuantBytesEnvio", 4, calls->setQuantBytesEnvio) &&
                        Bind(library, "EnviaByte", 4, calls->enviaByte) &&
                        Bind(library, "EnviaBuffer64", 12, calls->enviaBuffer64);
  if (!complete) return nullptr;
  return calls;
}

}  // namespace lumen::detail
