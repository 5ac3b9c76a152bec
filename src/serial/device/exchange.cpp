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
  if (!ok || link_->LastError() != LinkError::None) Messages().Show("erro!", BoxStyle{});
  Progress(0, size);
}

void SerialExchange::RecebeBytes(std::size_t n) {
  timedOut_ = false;
  if (!StatusAllowsTraffic()) return;
  const int maximum = static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
  Progress(0, maximum);

  ReceiveRequest request;
  request.count = static_cast<qint64>(n);
  request.idleTimeoutMs = SilenceLimitMs();
  request.readRetries = timing.readRetries;
  request.readRetryGapMs = timing.readRetryGapMs;
  qint64 received = 0;
  const auto progress = connect(link_.get(), &SerialLink::chunkRead, this, [&](qint64 chunk) {
    received += chunk;
    Progress(static_cast<int>(std::min<qint64>(received, INT32_MAX)), maximum);
  });
  const ReceiveResult result = n > 0 ? link_->Receive(request) : ReceiveResult{};
  disconnect(progress);
  timedOut_ = result.timedOut;

  // Bytes never received stay zero.
  const std::size_t old = RespostaSerial.size();
  RespostaSerial.resize(old + n, 0);
  std::copy(result.bytes.begin(), result.bytes.end(), RespostaSerial.begin() + static_cast<std::ptrdiff_t>(old));
  Progress(0, maximum);
}

void SerialExchange::ValidaResposta() {
  lastReplyLength_ = RespostaSerial.size();
  StatusSerial = lumen::ValidaResposta(RespostaSerial);
}

void SerialExchange::Exchange(const Bytes& frame, std::size_t replyLength, bool pauseAfterClose) {
  AbrePorta(Porta);
  EnviaPacote(frame);
  RecebeBytes(replyLength);
  FechaPorta();
  if (pauseAfterClose) Pause(static_cast<int>(std::lround(timing.scheduleGapMs * timing.scale)));
  ValidaResposta();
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
  AbrePorta(Porta);
  EnviaPacote(CollectRequest(Address()));
  RecebeBytes(kAckLength);
  CollectionHead head;
  // A head that never came whole makes the reply fail anyway; waiting out a
  // second silence for its announced rest would only delay the same verdict.
  if (RespostaSerial.size() > 4 && !timedOut_ && ReadCollectionHead(RespostaSerial, head))
    RecebeBytes(static_cast<std::size_t>(head.count) * static_cast<std::size_t>(head.recordSize) + 2);
  FechaPorta();
  ValidaResposta();
  if (StatusIsOk()) {
    if (head.recordSize != static_cast<int>(kRecordSizeOnWire)) {
      // Every consumer takes 11-byte records: another size is not passed on.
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
  AbrePorta(Porta);
  EnviaPacote(EraseRequest(Address()));
  TempoExtra = kEraseExtraMs;
  RecebeBytes(kAckLength);
  FechaPorta();
  ValidaResposta();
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
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(ReadOperationRequest(Address(), g), kOperationReplyLength, true);
    if (StatusIsOk()) StoreOperationGroup(RespostaSerial, g, HorariosOperacao);
    LimpaResposta();
  }
}

void SerialExchange::EnviaHorariosOperacao() {
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(WriteOperationRequest(Address(), g, HorariosOperacao), kAckLength, true);
    LimpaResposta();
  }
}

void SerialExchange::RecebeHorariosSirene() {
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(ReadSirenRequest(Address(), g), kSirenReplyLength, true);
    if (StatusIsOk()) StoreSirenGroup(RespostaSerial, g, HorariosSirene);
    LimpaResposta();
  }
}

void SerialExchange::EnviaHorariosSirene() {
  for (int g = 0; g < kScheduleGroups; ++g) {
    if (!StatusAllowsTraffic()) continue;
    Exchange(WriteSirenRequest(Address(), g, HorariosSirene), kAckLength, true);
    LimpaResposta();
  }
}

}  // namespace lumen
