#pragma once
#include <QString>

#include "app/core/messages.h"

namespace lumen {

// Message boxes and file dialogs as Qt widgets, parented to the active window.
class QtMessageService : public MessageService {
 public:
  int Show(const std::string& text, const BoxStyle& style) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  void ProcessEvents() override;
};

// "Description|*.ext" as a Qt name filter, "Description (*.ext)".
QString QtNameFilter(const std::string& filter);

}  // namespace lumen
