#include "serial/device/collectall.h"

#include <QThread>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "app/core/fileutil.h"
#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "records/core/output.h"
#include "serial/core/status.h"

namespace lumen {

namespace {

// Status texts end in a blank and join their parts with carriage returns;
// a result line holds them on one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Append(std::string& status, const std::string& part) {
  const std::string line = OneLine(part);
  if (line.empty()) return;
  if (!status.empty()) status += "; ";
  status += line;
}

ClockCollected CollectOne(SerialExchange& exchange, const ClockToCollect& clock, bool erase) {
  ClockCollected r;
  r.number = clock.number;
  r.port = clock.port;
  exchange.NumeroRelogio = clock.number;
  exchange.Porta = clock.port;

  StatusSerial = RunningStatus();
  const int count = exchange.ColetaRegistros();
  const CollectionResult& collection = exchange.LastCollection();
  r.collected = std::max(count, 0);
  for (const HandOverResult& block : collection.blocks) {
    r.written += block.run.written;
    if (!block.rawCopyFile.empty()) r.rawCopies.push_back(block.rawCopyFile);
  }
  if (exchange.OpenFailed()) {
    // The reply check would only say that no reply came: say why.
    Append(r.status, OneLine(Translate("ERRO_NAO_ABRIU_SERIAL")) + " " + clock.port + ": " +
                         exchange.OpenErrorText().toStdString());
  } else {
    Append(r.status, StatusSerial);
  }
  if (count == 0) {
    r.succeeded = true;  // nothing to collect is no failure of a nightly run
    return r;
  }
  if (count < 0) return r;
  if (!exchange.CollectionSucceeded()) {
    // Records that missed the output file live only on the clock and in the
    // raw copy: say why, and leave the clock as it is.
    for (const HandOverResult& block : collection.blocks) Append(r.status, block.error);
    if (collection.LinesLost() > 0) Append(r.status, OutputUnavailableText(collection.outputFile));
    if (erase) Append(r.status, Translate("O CARTUCHO NAO FOI APAGADO"));
    return r;
  }
  if (!erase) {
    r.succeeded = true;
    return r;
  }
  // The erase as the window runs it after its question: a check exchange,
  // then the erase command.
  StatusSerial = RunningStatus();
  exchange.TestaComunicacao();
  if (StatusIsOk()) exchange.ApagaRegistros();
  if (StatusIsOk()) {
    r.erased = true;
    r.succeeded = true;
    Append(r.status, CartridgeMessage(kMsgEraseDone));
  } else {
    Append(r.status, StatusSerial);
    Append(r.status, Translate("O CARTUCHO NAO FOI APAGADO"));
  }
  return r;
}

}  // namespace

std::string PortKey(const std::string& port) {
#ifdef _WIN32
  std::string key = port;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
#else
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(PathFromUtf8(port), ec);
  return ec ? port : PathToUtf8(canonical);
#endif
}

std::vector<std::vector<ClockToCollect>> ClocksByPort(std::vector<ClockToCollect> clocks) {
  std::stable_sort(clocks.begin(), clocks.end(),
                   [](const ClockToCollect& a, const ClockToCollect& b) { return a.number < b.number; });
  std::vector<std::vector<ClockToCollect>> groups;
  std::map<std::string, std::size_t> groupOfPort;
  for (const ClockToCollect& clock : clocks) {
    const auto [it, added] = groupOfPort.try_emplace(PortKey(clock.port), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(clock);
  }
  return groups;
}

std::vector<ClockCollected> CollectAllClocks(const CollectAllRequest& request) {
  std::vector<ClockCollected> results;
  std::mutex resultsLock;
  const auto done = [&](ClockCollected r) {
    const std::lock_guard hold(resultsLock);
    if (request.clockDone) request.clockDone(r);
    results.push_back(std::move(r));
  };

  std::vector<std::unique_ptr<QThread>> threads;
  for (const std::vector<ClockToCollect>& group : ClocksByPort(request.clocks)) {
    threads.emplace_back(QThread::create([&request, &done, group] {
      // Made in this thread, so its port object belongs here and its waits
      // block on this port alone.
      SerialExchange exchange;
      exchange.timing = request.timing;
      exchange.conversionTarget = request.target;
      for (const ClockToCollect& clock : group) {
        ClockCollected r;
        try {
          r = CollectOne(exchange, clock, request.erase);
        } catch (const std::exception& e) {
          r = ClockCollected{};
          r.number = clock.number;
          r.port = clock.port;
          r.status = OneLine(std::string("Erro: ") + e.what());
        }
        done(std::move(r));
      }
    }));
  }
  for (auto& thread : threads) thread->start();
  for (auto& thread : threads) thread->wait();

  std::sort(results.begin(), results.end(),
            [](const ClockCollected& a, const ClockCollected& b) { return a.number < b.number; });
  return results;
}

}  // namespace lumen
