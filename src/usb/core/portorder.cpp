/*
 * Normalises port lists for the cartridge finder and picks its answer. OrderPortList splits,
 * trims, de-duplicates and sorts names with the case-insensitive PortNameLess. PlanPortSearch
 * chooses that list or, on older systems, the single legacy name without probing. ChooseFoundPort
 * takes the first port that reported a cartridge.
 */
#include "usb/core/portorder.h"

#include <algorithm>

namespace lumen::usb {
namespace {

// Only ASCII a..z are raised; every other byte passes unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool PortNameLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(Upper(a[i]));
    const auto cb = static_cast<unsigned char>(Upper(b[i]));
    // Compared as unsigned bytes, so bytes above 0x7F sort after ASCII.
    if (ca != cb) return ca < cb;
  }
  // On a common prefix, the shorter name comes first: "COM1" before "COM10".
  return a.size() < b.size();
}

bool PortNamesEqual(const std::string& a, const std::string& b) {
  // Equal means same length and neither name orders before the other, so "com3" equals "COM3".
  return a.size() == b.size() && !PortNameLess(a, b) && !PortNameLess(b, a);
}

std::vector<std::string> OrderPortList(const std::vector<std::string>& ports) {
  // Joined and split again: a registry value that holds several names
  // separated by commas gives several ports.
  std::string joined;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) joined += ',';
    joined += ports[i];
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  // The <= lets the piece after the last comma be split off; an empty joined string yields one
  // empty name, which is then dropped.
  while (start <= joined.size()) {
    std::size_t end = joined.find(',', start);
    if (end == std::string::npos) end = joined.size();
    std::string name = Trimmed(joined.substr(start, end - start));
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return PortNamesEqual(n, name); });
    if (!name.empty() && !seen) names.push_back(std::move(name));
    start = end + 1;
  }
  // The stable sort keeps input order among names that compare equal.
  std::stable_sort(names.begin(), names.end(), PortNameLess);
  return names;
}

PortSearch PlanPortSearch(const PortSource& source) {
  PortSearch search;
  if (source.VersionCode() < kFirstProbingVersion) {
    search.probe = false;
    // The legacy name is used only when present and non-empty, and nothing is probed.
    if (auto name = source.LegacyPortName(); name && !name->empty()) search.ports.push_back(*name);
    return search;
  }
  search.ports = OrderPortList(source.CandidatePorts());
  return search;
}

std::string ChooseFoundPort(const std::vector<std::string>& ports, const std::vector<bool>& found) {
  // Only the common length is read, so mismatched vectors never index past either end.
  const std::size_t n = std::min(ports.size(), found.size());
  for (std::size_t i = 0; i < n; ++i)
    if (found[i]) return ports[i];
  return {};
}

}  // namespace lumen::usb
