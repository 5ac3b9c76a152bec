#pragma once
// The exchange engine of the serial clocks: every operation of the serial
// window, one request/reply exchange at a time, each with its own opening and
// closing of the port, over the shared serial link at the clocks' line
// settings. In the main thread the link's waits process events, so the same
// engine runs inside the window and in the command line.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "records/core/collectiondialogue.h"
#include "serial/core/datetime.h"
#include "serial/core/frame.h"
#include "serial/core/schedules.h"
#include "serial/core/status.h"
#include "app/device/seriallink.h"

namespace lumen {

// Silence limit of a receive: more than (silenceBaseMs + TempoExtra) x scale
// milliseconds without a byte ends it. Tests shrink the scale.
struct ExchangeTiming {
  int silenceBaseMs = 5000;
  double scale = 1.0;
  int scheduleGapMs = 200;    // pause after closing the port, schedule exchanges
  int readRetries = 5;        // failed reads of waiting bytes retried per receive
  int readRetryGapMs = 20;
  int writeTimeoutMs = 2000;  // beyond the frame's own wire time
};

// The erase acknowledgement may take this long beyond the usual silence limit.
inline constexpr int kEraseExtraMs = 75000;

class SerialExchange : public QObject {
  Q_OBJECT
 public:
  // Without a link, a SerialPortLink is made.
  explicit SerialExchange(std::unique_ptr<SerialLink> link = nullptr, QObject* parent = nullptr);
  ~SerialExchange() override;

  // What the caller fills in.
  int NumeroRelogio = 0;
  std::string Porta;
  TDataHora DataHoraRelogio;
  THorariosOperacao HorariosOperacao{};
  THorariosSirene HorariosSirene{};

  // Where a collection's records go; unset: the target the settings name when
  // the collection starts. A collection never changes the settings.
  std::optional<ConversionTarget> conversionTarget;

  // Exchange state.
  Bytes RespostaSerial;
  int TempoExtra = 0;
  ExchangeTiming timing;

  // Progress of the frame being sent or the reply being received.
  std::function<void(int position, int maximum)> onProgress;
  // A new caption for the window (the erase announces its long wait).
  std::function<void(const std::string& caption)> onCaption;

  // The basic steps.
  bool AbrePorta(const std::string& porta);
  void FechaPorta();
  void EnviaPacote(const Bytes& frame);
  void RecebeBytes(std::size_t n);
  void ValidaResposta();
  void LimpaResposta() { RespostaSerial.clear(); }

  // The operations. Each leaves its outcome in StatusSerial.
  int ColetaRegistros();  // the record count, -1 when the exchange failed
  void ApagaRegistros();
  void RecebeDataHora();
  void TestaComunicacao();
  void EnviaDataHora();
  void RecebeHorariosOperacao();
  void EnviaHorariosOperacao();
  void RecebeHorariosSirene();
  void EnviaHorariosSirene();

  // What the last collection came to, for the collection dialogue and the
  // command line's exit status: its one block (count > 0 only) or its failure.
  const CollectionResult& LastCollection() const { return collection_; }
  // The last collection's records are in the raw copy and the output file.
  bool CollectionSucceeded() const { return collected_; }
  // The last AbrePorta failed, and why (for the command line's exit code).
  bool OpenFailed() const { return openFailed_; }
  const QString& OpenErrorText() const { return openError_; }
  // The last receive ended by the silence limit or its deadline rather than
  // with all its bytes.
  bool LastReceiveTimedOut() const { return timedOut_; }
  // ... by its deadline: the line kept delivering, but too slowly.
  bool LastReceiveDeadlineReached() const { return deadlineReached_; }
  // How many bytes the last validated reply held.
  std::size_t LastReplyLength() const { return lastReplyLength_; }

  SerialLink& Link() { return *link_; }
  std::uint8_t Address() const { return ClockAddress(NumeroRelogio); }
  int SilenceLimitMs() const;

 private:
  // One full exchange: open, send, receive `replyLength` (the head first,
  // judged at once), close, pause, validate.
  void Exchange(const Bytes& frame, std::size_t replyLength, bool pauseAfterClose);
  // Receives n bytes into RespostaSerial, the progress bar counting from
  // `progressBase` of `progressMaximum`.
  void Receive(std::size_t n, std::size_t progressBase, std::size_t progressMaximum);
  // Receives the six-byte head of the reply to `request` and judges it.
  ReplyHead ReceiveHead(const Bytes& request, std::size_t progressMaximum);
  // ValidaResposta, with the head's refusal in place of its texts.
  void ValidateWithHead();
  // A schedule read whose every reply was the very frame that was sent came
  // from an echoing line or from a clock whose schedules are all empty: a
  // date read tells them apart (an echo returns its 6-byte request where 20
  // bytes are due) and leaves its verdict in StatusSerial.
  void CheckTheLineIsAClock();
  void Pause(int milliseconds);
  void Progress(int position, int maximum);

  std::unique_ptr<SerialLink> link_;
  CollectionResult collection_;
  bool collected_ = false;
  bool openFailed_ = false;
  QString openError_;
  bool timedOut_ = false;
  bool deadlineReached_ = false;
  std::size_t received_ = 0;  // bytes the last receive really got
  ReplyHead head_ = ReplyHead::Incomplete;
  std::size_t lastReplyLength_ = 0;
};

}  // namespace lumen
