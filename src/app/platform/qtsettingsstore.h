#pragma once
// The settings store on QSettings: on Windows the registry key
// "Software\Tarko\LumenCerto" under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE;
// elsewhere the per-user and the machine-wide configuration files.
#include <QSettings>
#include <memory>

#include "app/core/settings.h"

namespace lumen {

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();
  bool OpenMachineKey() override;
  std::optional<StoredValue> ReadMachine(const std::string& name) override;
  bool OpenUserKey() override;
  std::optional<StoredValue> ReadUser(const std::string& name) override;
  void WriteUser(const std::string& name, const StoredValue& value) override;
  void CloseKeys() override;

 private:
  std::unique_ptr<QSettings> machine_;
  std::unique_ptr<QSettings> user_;
};

}  // namespace lumen
