/*
 * Does the removal library's job away from Windows by writing a sysfs attribute of the USB device
 * behind the cartridge's tty. LookUpTty turns the port into a tty name and follows
 * <root>/class/tty/<name>/device. It then climbs to the first parent holding idVendor, never
 * leaving the canonical root. ReleaseUsbDeviceOfTty picks the remove or authorized attribute there
 * and writes it through the injected writer. SysfsRemovalLibrary maps each release result onto a
 * status and the result byte, and keeps the last release so StatusText and NotRemovedText can
 * explain the call just made.
 */
#include "usb/core/sysfsremoval.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/core/translation.h"

namespace lumen::usb {
namespace {

namespace fs = std::filesystem;

// The kernel's name of the tty: the last part of the port's path, after
// following a link such as /dev/serial/by-id/... to the device node.
std::string TtyName(const std::string& portName) {
  // A link is replaced by its target only when canonical succeeds; otherwise the link's own last
  // part becomes the name.
  fs::path path(portName);
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (!ec) path = target;
  }
  std::string name = path.filename().string();
  // A path ending in . or .. gives an empty name, which makes LookUpTty give up.
  if (name == "." || name == "..") name.clear();
  return name;
}

// True when path begins with every element of top and has at least one more. With top /sys,
// /sys/devices/x is inside, while /sys itself and /other are not.
bool IsInside(const fs::path& path, const fs::path& top) {
  auto p = path.begin();
  for (auto t = top.begin(); t != top.end(); ++t, ++p) {
    if (p == path.end() || *p != *t) return false;
  }
  return p != path.end();
}

// ttyHasDevice tells a tty with no device apart from one whose device has no USB parent.
struct TtyLookup {
  bool ttyHasDevice = false;
  std::string device;  // the USB device's folder, empty when there is none
};

TtyLookup LookUpTty(const std::string& portName, const std::string& root) {
  TtyLookup lookup;
  const std::string name = TtyName(portName);
  if (name.empty() || root.empty()) return lookup;
  std::error_code ec;
  // The root is made canonical so that IsInside can compare it element by element with the
  // canonical device path; a root that does not resolve ends the lookup.
  const fs::path top = fs::canonical(root, ec);
  if (ec) return lookup;
  const fs::path device = fs::canonical(top / "class" / "tty" / name / "device", ec);
  // A device link that resolves outside the root counts as no device.
  if (ec || !IsInside(device, top)) return lookup;
  lookup.ttyHasDevice = true;
  // The tty's device is a USB interface (ttyACM) or a port below one
  // (ttyUSB); the USB device is the first parent that carries a vendor id.
  for (fs::path p = device; IsInside(p, top); p = p.parent_path()) {
    // The loop stops at the root, since the root is not inside itself, so a chain without idVendor
    // leaves device empty.
    if (fs::is_regular_file(p / "idVendor", ec)) {
      lookup.device = p.string();
      break;
    }
    // A path that is its own parent ends the climb.
    if (p == p.parent_path()) break;
  }
  return lookup;
}

// Replaces the first %s of the translated text with the port; a text without %s is returned as
// translated.
std::string WithPort(const char* key, const std::string& port) {
  std::string text = Translate(key);
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, port);
  return text;
}

}  // namespace

std::string SysfsRoot() {
  const char* value = std::getenv(kSysfsRootVariable);
  // An unset or empty variable falls back to /sys.
  return value != nullptr && *value != '\0' ? std::string(value) : std::string("/sys");
}

int WriteSysfsAttribute(const std::string& path, const std::string& value) {
  // The file is opened without creating it, and the value is written in one call that is retried
  // only when a signal interrupts it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int error = 0;
  ssize_t n;
  do {
    n = ::write(fd, value.data(), value.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) error = errno;
  else if (static_cast<std::size_t>(n) != value.size()) error = EIO;
  // A close error is reported only when the write succeeded and the error is not EINTR, so the
  // first error is the one returned.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

std::string UsbDeviceOfTty(const std::string& portName, const std::string& root) {
  return LookUpTty(portName, root).device;
}

UsbRelease ReleaseUsbDeviceOfTty(const std::string& portName, const std::string& root, const AttributeWriter& write) {
  UsbRelease release;
  // The device folder is recorded even when empty, and an empty one is sorted by ttyHasDevice into
  // NotUsb or NoTtyDevice.
  const TtyLookup lookup = LookUpTty(portName, root);
  release.device = lookup.device;
  if (lookup.device.empty()) {
    release.result = lookup.ttyHasDevice ? UsbRelease::Result::NotUsb : UsbRelease::Result::NoTtyDevice;
    return release;
  }

  // "remove" disables the device's port until it is unplugged, the nearest
  // thing to a safe removal; older kernels only offer "authorized".
  const fs::path device(lookup.device);
  std::error_code ec;
  std::string value;
  // remove is preferred and written "1"; otherwise authorized is written "0". exists reports false
  // on an error, so an unreadable folder falls through to NoAttribute.
  if (fs::exists(device / "remove", ec)) {
    release.attribute = (device / "remove").string();
    value = "1";
  } else if (fs::exists(device / "authorized", ec)) {
    release.attribute = (device / "authorized").string();
    value = "0";
  } else {
    release.result = UsbRelease::Result::NoAttribute;
    return release;
  }
  // The attribute's path stays recorded even when the write fails, for StatusText. The errno is
  // sorted into NotPermitted (EACCES, EPERM, EROFS) or Failed.
  release.error = write(release.attribute, value);
  if (release.error == 0) release.result = UsbRelease::Result::Released;
  else if (release.error == EACCES || release.error == EPERM || release.error == EROFS)
    release.result = UsbRelease::Result::NotPermitted;
  else
    release.result = UsbRelease::Result::Failed;
  return release;
}

SysfsRemovalLibrary::SysfsRemovalLibrary(std::string portName, std::string root, AttributeWriter write)
    : portName_(std::move(portName)), root_(std::move(root)), write_(std::move(write)) {}

std::int32_t SysfsRemovalLibrary::RemoverCartuchoTarko(std::uint8_t* removed) {
  // The byte is cleared and the last release reset first, so a call never reports an earlier one.
  // An empty port returns status 0 with the byte clear, which reads as not released.
  if (removed != nullptr) *removed = 0;
  last_ = {};
  if (portName_.empty()) return 0;
  last_ = ReleaseUsbDeviceOfTty(portName_, root_, write_);
  // Only failed writes give negative statuses. The lookup outcomes and a missing attribute give 0
  // with the byte clear, so CallRemovalLibrary asks NotRemovedText for the reason.
  switch (last_.result) {
    case UsbRelease::Result::Released:
      if (removed != nullptr) *removed = 1;
      return 0;
    case UsbRelease::Result::NotPermitted:
      return kStatusAccessDenied;
    case UsbRelease::Result::Failed:
      return kStatusFailed;
    case UsbRelease::Result::NoTtyDevice:
    case UsbRelease::Result::NotUsb:
    case UsbRelease::Result::NoAttribute:
      break;
  }
  return 0;
}

// Describes the latest call through last_. Access denied adds the attribute's path on its own
// line. Any other status gives the errno's text, EIO when none was kept, with the attribute in
// parentheses.
std::string SysfsRemovalLibrary::StatusText(std::int32_t status) const {
  if (status == kStatusAccessDenied)
    return Translate("O SISTEMA NÃO PERMITIU LIBERAR O CARTUCHO: SÓ O ADMINISTRADOR (ROOT) PODE FAZÊ-LO.") + "\r" +
           last_.attribute;
  std::string text = std::generic_category().message(last_.error != 0 ? last_.error : EIO);
  if (!last_.attribute.empty()) text += " (" + last_.attribute + ")";
  return text;
}

// An empty port has its own text, and so does NoAttribute. Every other result, NoTtyDevice and
// NotUsb among them, shares the no-device text, with the port named in it.
std::string SysfsRemovalLibrary::NotRemovedText() const {
  if (portName_.empty()) return Translate("NENHUM CARTUCHO USB CONECTADO.");
  if (last_.result == UsbRelease::Result::NoAttribute)
    return WithPort(LUMEN_KEY("O DISPOSITIVO USB DA PORTA %s NÃO PODE SER LIBERADO PELO PROGRAMA."), portName_);
  return WithPort(LUMEN_KEY("NENHUM DISPOSITIVO USB FOI ENCONTRADO NA PORTA %s."), portName_);
}

}  // namespace lumen::usb
