/*
 * Builds the port lists: on Windows from the values under SERIALCOMM, elsewhere from
 * QSerialPortInfo. Both lists then have the names from an environment variable, split by
 * SplitPortList, appended after the system's own ports. Duplicates are kept.
 */
#include "app/device/portnames.h"

#include <QSerialPortInfo>
#include <QtGlobal>

#include "app/core/registry.h"

namespace lumen {
namespace {

// An unset variable reads as an empty string, which splits into no names, so nothing is appended.
void AppendNamedPorts(const char* variable, std::vector<std::string>& ports) {
  for (std::string& name : SplitPortList(qEnvironmentVariable(variable).toStdString())) ports.push_back(std::move(name));
}

#if !defined(Q_OS_WIN)
// Prefers the full system location, such as /dev/ttyUSB0, and falls back to the bare port name
// when Qt reports no location.
std::string DevicePath(const QSerialPortInfo& info) {
  const QString location = info.systemLocation();
  return (location.isEmpty() ? info.portName() : location).toStdString();
}

bool IsUsbPort(const QSerialPortInfo& info) {
  if (info.hasVendorIdentifier()) return true;
  const QString name = info.portName();
  return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}
#endif

}  // namespace

// Example: " a, ,b " gives "a" and "b"; the middle piece is all blanks, so find_first_not_of
// returns npos and it is dropped. Because the loop runs while start <= size, the empty piece after
// a trailing comma is still visited (and dropped), and an empty list runs once and yields nothing.
std::vector<std::string> SplitPortList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
    start = end + 1;
  }
  return names;
}

std::vector<std::string> SystemSerialPorts() {
  std::vector<std::string> ports;
#if defined(Q_OS_WIN)
  ports = RegistryValueStrings(RegistryRoot::LocalMachine, kSerialCommKey);
#else
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) ports.push_back(DevicePath(info));
#endif
  AppendNamedPorts(kSerialPortsVariable, ports);
  return ports;
}

std::vector<std::string> UsbCandidatePorts() {
  std::vector<std::string> ports;
#if defined(Q_OS_WIN)
  ports = RegistryValueStrings(RegistryRoot::LocalMachine, kSerialCommKey);
#else
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    if (IsUsbPort(info)) ports.push_back(DevicePath(info));
#endif
  AppendNamedPorts(kUsbPortsVariable, ports);
  return ports;
}

std::optional<std::string> LegacyCartridgePortName() {
  return RegistryString(RegistryRoot::LocalMachine, kLegacyCartridgeKey, kLegacyCartridgeValue);
}

}  // namespace lumen
