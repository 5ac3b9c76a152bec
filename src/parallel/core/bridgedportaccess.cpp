/*
 * Forwards each PortAccess call to the helper client, but holds EnviaByte values in pending_ until
 * a batch fills or another call goes to the client. A RecebeBuffer small enough for one reply is
 * fetched whole into received_, and PegaByte answers from there before it asks the client.
 */
#include "parallel/core/bridgedportaccess.h"

namespace lumen {

bool BridgedPortAccess::Available() const { return client_.Running() && client_.Info().portLibraryLoaded; }

void BridgedPortAccess::Flush() {
  if (pending_.empty()) return;
  std::vector<std::uint32_t> values;
  // Swapping empties pending_ before the send, so the held values are gone even if EnviaBytes
  // throws.
  values.swap(pending_);
  client_.EnviaBytes(values);
}

std::int32_t BridgedPortAccess::CountChip(std::uint32_t port) {
  Flush();
  return client_.CountChip(port);
}

std::int32_t BridgedPortAccess::RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                             std::uint32_t count) {
  Flush();
  // Reset before the read, so a later PegaByte never answers with bytes from an earlier
  // RecebeBuffer.
  received_.clear();
  next_ = 0;
  // A read larger than one reply can carry goes call by call.
  if (count > bridge::kMaxBlockRead) return client_.RecebeBuffer(port, chip, address, count);
  const std::int32_t result = client_.ReadBlock(port, chip, address, count, received_);
  // On a failed read nothing is served locally; PegaByte falls through to the library.
  if (result != 0) received_.clear();
  return result;
}

std::int32_t BridgedPortAccess::PegaByte() {
  if (next_ < received_.size()) return received_[next_++];
  // Past the fetched bytes the library itself answers, as it would have.
  Flush();
  return client_.PegaByte();
}

void BridgedPortAccess::SetQuantBytesEnvio(std::uint32_t count) {
  Flush();
  client_.SetQuantBytesEnvio(count);
}

void BridgedPortAccess::EnviaByte(std::uint32_t value) {
  pending_.push_back(value);
  if (pending_.size() >= bridge::kMaxSendBatch) Flush();
}

std::int32_t BridgedPortAccess::EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) {
  Flush();
  return client_.EnviaBuffer64(port, chip, address);
}

}  // namespace lumen
