/*
 * Adapts QSettings to the core's SettingsStore interface, with one QSettings for the machine scope
 * and one for the user scope. Each is created by its Open call and dropped by CloseKeys. Reads
 * turn a QVariant into the core's StoredValue, a 64-bit integer or a text. Writes store an integer
 * as int and anything else as text. A read before its Open or after CloseKeys returns no value,
 * and a write then does nothing.
 */
#include "qtsettingsstore.h"

namespace lumen {
namespace {

std::optional<StoredValue> FromVariant(const QVariant& v) {
  // An absent key comes back as an invalid QVariant, which reads as no value.
  if (!v.isValid()) return std::nullopt;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      // All four integer kinds become the same 64-bit integer.
      return StoredValue{static_cast<std::int64_t>(v.toLongLong())};
    case QMetaType::QString:
      return StoredValue{v.toString().toStdString()};
    default:
      // A value of another kind (a binary blob, a list) cannot be a setting;
      // an empty text makes the reader raise its type error.
      return StoredValue{v.canConvert<QString>() ? v.toString().toStdString() : std::string("\x01")};
  }
}

}  // namespace

QtSettingsStore::QtSettingsStore() = default;

bool QtSettingsStore::OpenMachineKey() {
  machine_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                         QStringLiteral("Tarko"), QStringLiteral("LumenCerto"));
  // Without fallbacks, reads look only at this application's own location and not at the
  // organisation-wide one.
  machine_->setFallbacksEnabled(false);
  // An empty machine store counts as not opened, so ReadMachine then returns no value for every
  // name.
  if (machine_->status() != QSettings::NoError || machine_->allKeys().isEmpty()) {
    machine_.reset();
    return false;
  }
  return true;
}

std::optional<StoredValue> QtSettingsStore::ReadMachine(const std::string& name) {
  if (!machine_) return std::nullopt;
  return FromVariant(machine_->value(QString::fromStdString(name)));
}

bool QtSettingsStore::OpenUserKey() {
  user_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                      QStringLiteral("Tarko"), QStringLiteral("LumenCerto"));
  user_->setFallbacksEnabled(false);
  // Unlike the machine store, an empty user store still counts as open, so settings can be written
  // into it.
  return user_->status() == QSettings::NoError;
}

std::optional<StoredValue> QtSettingsStore::ReadUser(const std::string& name) {
  if (!user_) return std::nullopt;
  return FromVariant(user_->value(QString::fromStdString(name)));
}

void QtSettingsStore::WriteUser(const std::string& name, const StoredValue& value) {
  if (!user_) return;
  const QString key = QString::fromStdString(name);
  if (const auto* i = std::get_if<std::int64_t>(&value))
    user_->setValue(key, static_cast<int>(*i));  // a DWORD in the registry
  else
    user_->setValue(key, QString::fromStdString(std::get<std::string>(value)));
}

void QtSettingsStore::CloseKeys() {
  // sync writes out pending changes before the object is destroyed.
  if (user_) user_->sync();
  user_.reset();
  machine_.reset();
}

}  // namespace lumen
