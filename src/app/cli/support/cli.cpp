#include "cli.h"

#include <algorithm>
#include <iostream>

namespace lumen::cli {

void Registry::Add(Command command) {
  const std::string name = command.name;
  commands_[name] = std::move(command);
}

const Command* Registry::Find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

Args::Args(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
           const std::vector<std::string>& switches) {
  auto known = [](const std::vector<std::string>& list, const std::string& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      std::optional<std::string> inlineValue;
      if (auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
      if (known(valueOptions, name)) {
        if (inlineValue) {
          values_[name] = *inlineValue;
        } else {
          if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
          values_[name] = args[++i];
        }
      } else if (known(switches, name) && !inlineValue) {
        switches_.push_back(name);
      } else {
        throw UsageError("unknown option --" + name);
      }
    } else {
      positionals_.push_back(a);
    }
  }
}

bool Args::Has(const std::string& name) const {
  return std::find(switches_.begin(), switches_.end(), name) != switches_.end() ||
         values_.count(name) > 0;
}

std::optional<std::string> Args::Value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int RunCommand(const Registry& registry, const std::string& name, const std::vector<std::string>& args) {
  const Command* command = registry.Find(name);
  if (!command) {
    std::cerr << "lumencerto-cli: unknown command '" << name << "' (try --help)\n";
    return kExitUsage;
  }
  try {
    return command->run(args);
  } catch (const UsageError& e) {
    std::cerr << "lumencerto-cli " << name << ": " << e.what() << " (try --help)\n";
    return kExitUsage;
  }
}

void PrintStatus(const std::string& text) {
  std::string line = text;
  for (auto& ch : line)
    if (ch == '\r') ch = '\n';
  std::cerr << line << '\n';
}

}  // namespace lumen::cli
