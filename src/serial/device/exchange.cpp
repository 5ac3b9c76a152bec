#include "serial/device/exchange.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/device/serialport.h"

namespace lumen {

SerialExchange::SerialExchange(std::unique_ptr<SerialLink> link, QObject* parent)
    : QObject(parent), link_(link ? std::move(link) : std::make_unique<SerialPortLink>()) {}

SerialExchange::~SerialExchange() { link_->Close(); }

int SerialExchange::SilenceLimitMs() const {
  return static_cast<int>(std::lround((timing.silenceBaseMs + TempoExtra) * timing.scale));
}

void SerialExchange::Progress(int position, int maximum) {
  if (onProgress) onProgress(position, maximum);
}

void SerialExchange::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool SerialExchange::AbrePorta(const std::string& porta) {
  openFailed_ = false;
  openError_.clear();
  if (link_->Open(QString::fromStdString(porta), kClockLine)) return true;
  openFailed_ = true;
  openError_ = link_->ErrorText();
  StatusSerial = Translate("ERRO_NAO_ABRIU_SERIAL");
  return false;
}

void SerialExchange::FechaPorta() { link_->Close(); }

// The frame goes out in one write; the wait ends when the port has handed
// every byte to the device.
void SerialExchange::EnviaPacote(const Bytes& frame) {
  TempoExtra = 0;
  const int size = static_cast<int>(frame.size());
  Progress(0, size);
  if (!StatusAllowsTraffic()) return;
  link_->ClearError();
  bool ok = link_->Write(QByteArray(reinterpret_cast<const char*>(frame.data()), size));
  if (ok) {
    const auto progress = connect(link_.get(), &SerialLink::bytesWritten, this, [&] {
      Progress(size - static_cast<int>(std::min<qint64>(link_->BytesToWrite(), size)), size);
    });
    ok = link_->Flush(timing.writeTimeoutMs + WireTimeMs(kClockLine, size));
    disconnect(progress);
  }
  // A fixed text in every language, deliberately without a key.
  if (!ok || link_->LastError() != LinkError::None) Messages().Show("erro!", BoxStyle{});
  Progress(0, size);
}

void SerialExchange::RecebeBytes(std::size_t n) { Receive(n, 0, n); }

void SerialExchange::Receive(std::size_t n, std::size_t progressBase, std::size_t progressMaximum) {
  timedOut_ = false;
  deadlineReached_ = false;
  received_ = 0;
  if (!StatusAllowsTraffic()) return;
  const auto clampInt = [](std::size_t v) { return static_cast<int>(std::min<std::size_t>(v, INT32_MAX)); };
  const int maximum = clampInt(progressMaximum);
  Progress(clampInt(progressBase), maximum);

  ReceiveRequest request;
  request.count = static_cast<qint64>(n);
  request.idleTimeoutMs = SilenceLimitMs();
  // However the bytes come, the receive ends in time: a line that keeps
  // delivering a byte now and then never lets the silence limit run out.
  request.deadlineMs = ReceiveDeadlineMs(kClockLine, request.count, request.idleTimeoutMs);
  request.readRetries = timing.readRetries;
  request.readRetryGapMs = timing.readRetryGapMs;
  std::size_t received = progressBase;
  const auto progress = connect(link_.get(), &SerialLink::chunkRead, this, [&](qint64 chunk) {
    received += static_cast<std::size_t>(chunk);
    Progress(clampInt(received), maximum);
  });
  const ReceiveResult result = n > 0 ? link_->Receive(request) : ReceiveResult{};
  disconnect(progress);
  timedOut_ = result.timedOut;
  deadlineReached_ = result.deadlineReached;
  received_ = static_cast<std::size_t>(result.bytes.size());

  // Bytes never received stay zero.
  const std::size_t old = RespostaSerial.size();
  RespostaSerial.resize(old + n, 0);
  std::copy(result.bytes.begin(), result.bytes.end(), RespostaSerial.begin() + static_cast<std::ptrdiff_t>(old));
  Progress(0, maximum);
}

ReplyHead SerialExchange::ReceiveHead(const Bytes& request, std::size_t progressMaximum) {
  Receive(kAckLength, 0, progressMaximum);
  if (received_ < kAckLength) return ReplyHead::Incomplete;
  const std::span<const std::uint8_t> head(RespostaSerial.data() + RespostaSerial.size() - kAckLength, kAckLength);
  return JudgeReplyHead(head, ExpectedReplyTo(request));
}

void SerialExchange::ValidaResposta() {
  lastReplyLength_ = RespostaSerial.size();
  StatusSerial = lumen::ValidaResposta(RespostaSerial);
}

void SerialExchange::ValidateWithHead() {
  ValidaResposta();
  // A head that is not this request's reply was refused before its rest was
  // read: what the usual checks would say of the fragment does not matter.
  if (const char* key = ReplyHeadKey(head_); *key) StatusSerial = Translate(key);
}

void SerialExchange::Exchange(const Bytes& frame, std::size_t replyLength, bool pauseAfterClose) {
  AbrePorta(Porta);
  EnviaPacote(frame);
  head_ = ReceiveHead(frame, replyLength);
  if ((head_ == ReplyHead::Expected || head_ == ReplyHead::ErrorReply) && replyLength > kAckLength)
    Receive(replyLength - kAckLength, kAckLength, replyLength);
  FechaPorta();
  if (pauseAfterClose) Pause(static_cast<int>(std::lround(timing.scheduleGapMs * timing.scale)));
  ValidateWithHead();
}

void SerialExchange::CheckTheLineIsAClock() {
  LimpaResposta();
  TestaComunicacao();
}

int SerialExchange::ColetaRegistros() {
  int count = -1;
  collection_ = {};
  collected_ = false;
  const ConversionTarget target = conversionTarget.value_or(TargetFromSettings());
  collection_.outputFile = target.outputFile;
  // Records that could not be kept are not asked of the clock.
  if (const auto refusal = CheckConversionTarget(target)) {
    StatusSerial = *refusal;
    collection_.end = CollectionEnd::Refused;
    collection_.failureText = *refusal;
    return count;
  }
  const Bytes request = CollectRequest(Address());
  AbrePorta(Porta);
  EnviaPacote(request);
  head_ = ReceiveHead(request, kAckLength);
  CollectionHead head;
  // The head is judged before anything it announces is read: one that is not
  // this clock's collection reply, or announces records of another size,
  // ends the exchange at once instead of waiting for up to 16 MB of them. A
  // head that never came whole fails anyway.
  if (head_ == ReplyHead::Expected && ReadCollectionHead(RespostaSerial, head))
    RecebeBytes(static_cast<std::size_t>(head.count) * static_cast<std::size_t>(head.recordSize) + 2);
  else if (head_ == ReplyHead::ErrorReply)
    RecebeBytes(2);  // its checksum and end byte: the clock's own error text is shown
  FechaPorta();
  ValidateWithHead();
  if (StatusIsOk()) {
    if (head_ != ReplyHead::Expected) {
      // An error reply whose code has no text: no records came.
      StatusSerial = Translate("ERRO_TAMANHO_PACOTE");
    } else if (head.count > 0) {
      count = head.count;
      CollectedBlock block;
      block.data = RespostaSerial.data() + kAckLength;
      block.length = static_cast<std::size_t>(head.count) * kRecordSizeOnWire;
      block.order = RawCopyOrder::CopyFirst;
      block.recordCount = head.count;
      block.clockByte = [this] { return Address(); };
      const HandOverResult& handed = collection_.blocks.emplace_back(HandOverBlock(block, target));
      collected_ = handed.status == HandOverStatus::Converted;
      StatusSerial = collected_ ? CollectedStatus(head.count) : Translate("ERRO_COLETA");
      if (!collected_) collection_.failureText = StatusSerial;
    } else {
      count = 0;
      StatusSerial = Translate("ERRO_SEM_REGISTROS");
    }
  }
  if (count < 0) {
    collection_.end = CollectionEnd::Failed;
    collection_.failure = openFailed_ ? CollectionFailure::NoDevice : CollectionFailure::Exchange;
    collection_.failureText = StatusSerial;
  }
  LimpaResposta();
  return count;
}

void SerialExchange::ApagaRegistros() {
  if (onCaption) onCaption(Translate("COMUNICANDO AGUARDE"));
  const Bytes request = EraseRequest(Address());
  AbrePorta(Porta);
  EnviaPacote(request);
  TempoExtra = kEraseExtraMs;
  head_ = ReceiveHead(request, kAckLength);
  FechaPorta();
  ValidateWithHead();
  LimpaResposta();
}

void SerialExchange::RecebeDataHora() {
  Exchange(ReadDateTimeRequest(Address()), kDateTimeReplyLength, false);
  if (StatusIsOk()) DataHoraRelogio = ParseDateTimeReply(RespostaSerial);
  LimpaResposta();
}

void SerialExchange::TestaComunicacao() {
  Exchange(ReadDateTimeRequest(Address()), kDateTimeReplyLength, false);
  LimpaResposta();
}

void SerialExchange::EnviaDataHora() {
  const auto frame = SetDateTimeRequest(Address(), DataHoraRelogio, CurrentLocalYear());
  if (!frame) {
    // No weekday for a date that does not exist: nothing is sent.
    StatusSerial = Translate(kInvalidDateKey);
    return;
  }
  Exchange(*frame, kAckLength, false);
  LimpaResposta();
}

void SerialExchange::RecebeHorariosOperacao() {
  bool everyReplyWasItsRequest = true;
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    const Bytes request = ReadOperationRequest(Address(), g);
    Exchange(request, kOperationReplyLength, true);
    if (StatusIsOk()) {
      everyReplyWasItsRequest = everyReplyWasItsRequest && RespostaSerial == request;
      StoreOperationGroup(RespostaSerial, g, HorariosOperacao);
    }
    LimpaResposta();
  }
  // Nothing is delivered unless the transfer ends "OK. ".
  if (StatusIsOk() && everyReplyWasItsRequest) CheckTheLineIsAClock();
}

void SerialExchange::EnviaHorariosOperacao() {
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(WriteOperationRequest(Address(), g, HorariosOperacao), kAckLength, true);
    LimpaResposta();
  }
}

void SerialExchange::RecebeHorariosSirene() {
  bool everyReplyWasItsRequest = true;
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    const Bytes request = ReadSirenRequest(Address(), g);
    Exchange(request, kSirenReplyLength, true);
    if (StatusIsOk()) {
      everyReplyWasItsRequest = everyReplyWasItsRequest && RespostaSerial == request;
      StoreSirenGroup(RespostaSerial, g, HorariosSirene);
    }
    LimpaResposta();
  }
  // Nothing is delivered unless the transfer ends "OK. ".
  if (StatusIsOk() && everyReplyWasItsRequest) CheckTheLineIsAClock();
}

void SerialExchange::EnviaHorariosSirene() {
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(WriteSirenRequest(Address(), g, HorariosSirene), kAckLength, true);
    LimpaResposta();
  }
}

}  // namespace lumen
