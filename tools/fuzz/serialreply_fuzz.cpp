// Replies of a serial clock: the checks every reply goes through, the verdict
// on a reply's head against each request, the head of a collection reply and
// the records after it, the date/time block and the storing of a schedule group.
#include <span>

#include "fuzzsupport.h"
#include "records/core/scanner.h"
#include "serial/core/datetime.h"
#include "serial/core/frame.h"
#include "serial/core/schedules.h"
#include "serial/core/status.h"

using namespace lumen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> reply(data, size);
  const ReplyCheck check = CheckReply(reply);
  const std::string status = ValidaResposta(reply);
  if (check.Ok()) LUMEN_FUZZ_CHECK(status == kStatusOk);
  // A frame built around any payload has sound markers and checksum.
  if (size <= 255) {
    const ReplyCheck built = CheckReply(BuildFrame(1, kCmdReadOperation, reply));
    LUMEN_FUZZ_CHECK(!built.headerError && !built.checksumError);
  }

  // A head let through carries the request's start byte, address and command.
  const std::uint8_t address = size > 1 ? data[1] : 0;
  const int asked = size > 4 ? data[4] % kScheduleGroups : 0;
  for (const Bytes& request : {CollectRequest(address), ReadDateTimeRequest(address), EraseRequest(address),
                               ReadOperationRequest(address, asked), ReadSirenRequest(address, asked)}) {
    const ReplyHead verdict = JudgeReplyHead(reply, ExpectedReplyTo(request));
    LUMEN_FUZZ_CHECK((verdict == ReplyHead::Incomplete) == (size < kAckLength));
    if (verdict == ReplyHead::Expected || verdict == ReplyHead::ErrorReply)
      LUMEN_FUZZ_CHECK(data[0] == kFrameStart && data[1] == request[1] && data[2] == request[2]);
  }

  CollectionHead head;
  if (ReadCollectionHead(reply, head)) {
    LUMEN_FUZZ_CHECK(head.recordSize >= 0 && head.recordSize <= 255 && head.count >= 0 && head.count <= 65535);
    const std::size_t body = static_cast<std::size_t>(head.recordSize) * static_cast<std::size_t>(head.count);
    if (head.recordSize == static_cast<int>(kRecordSizeOnWire) && size >= 6 + body)
      ScanRecordBlock(data + 6, body);
  }
  ParseDateTimeReply(reply);
  const int group = size > 4 ? data[4] % kScheduleGroups : 0;
  THorariosOperacao operation{};
  StoreOperationGroup(reply, group, operation);
  THorariosSirene siren{};
  StoreSirenGroup(reply, group, siren);
  for (const THorarioOperacao& e : operation) LUMEN_FUZZ_CHECK(e.Dias >= 0 && e.Dias <= 255);
  return 0;
}
