/*
 * Takes and releases the run lock through the platform functions in runlock::. TryTake opens the
 * file, tries the lock once, and keeps the handle only when the lock was taken; on Busy and Error
 * it closes the handle again. Each refusal or failure leaves its text in detail_.
 */
#include "serial/core/runlock.h"

#include <utility>

namespace lumen {

RunLock::RunLock(std::string fileName) : fileName_(std::move(fileName)) {}

RunLock::~RunLock() { Release(); }

RunLock::Outcome RunLock::TryTake(const std::string& owner) {
  // A second TryTake while held reports Taken without reopening the file, so the held handle is
  // never replaced or leaked.
  if (held_) return Outcome::Taken;
  detail_.clear();
  std::string error;
  const std::intptr_t handle = runlock::Open(fileName_, error);
  if (handle == -1) {
    detail_ = fileName_ + ": " + error;
    return Outcome::Failed;
  }
  switch (runlock::TryLock(handle, error)) {
    case runlock::Attempt::Locked:
      handle_ = handle;
      held_ = true;
      // Only a courtesy for a refused run's message: the lock holds without it.
      runlock::WriteOwner(handle_, owner);
      return Outcome::Taken;
    case runlock::Attempt::Busy:
      detail_ = runlock::ReadOwner(handle);
      runlock::Close(handle);
      return Outcome::HeldElsewhere;
    case runlock::Attempt::Error:
      break;
  }
  detail_ = fileName_ + ": " + error;
  runlock::Close(handle);
  return Outcome::Failed;
}

void RunLock::Release() {
  if (!held_) return;
  runlock::Close(handle_);
  handle_ = -1;
  held_ = false;
}

}  // namespace lumen
