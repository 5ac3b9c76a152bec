#pragma once
// A lock file that one run at a time holds, so an unattended collection that
// starts while another is still running is refused instead of fighting it for
// the ports. The lock is the operating system's own lock on the open file
// (flock on Unix, LockFileEx on Windows): the system drops it when the holder's
// process ends, however it ends (finished, crashed, killed), so a stale lock
// never blocks a later run and there is no process id to check for liveness or
// reuse. The file itself stays in the folder; it means nothing while nobody
// holds it. The holder writes a line about itself into the file, which a
// refused run shows.
#include <cstdint>
#include <string>

namespace lumen {

class RunLock {
 public:
  enum class Outcome {
    Taken,          // this run holds the lock now
    HeldElsewhere,  // another run holds it (Detail(): what it wrote about itself)
    Failed,         // the file could not be opened or locked (Detail(): why)
  };

  explicit RunLock(std::string fileName);
  ~RunLock();  // releases the lock when held
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Tries once, without waiting. When taken, `owner` becomes the file's contents.
  Outcome TryTake(const std::string& owner);
  void Release();
  bool Held() const { return held_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& Detail() const { return detail_; }

 private:
  std::string fileName_;
  std::intptr_t handle_ = -1;
  bool held_ = false;
  std::string detail_;
};

// The platform's side (runlock_unix.cpp, runlock_win.cpp).
namespace runlock {
enum class Attempt { Locked, Busy, Error };
// Opens (creating when missing) the lock file; -1 with the reason on failure.
std::intptr_t Open(const std::string& fileName, std::string& error);
// Tries the exclusive lock once without waiting.
Attempt TryLock(std::intptr_t handle, std::string& error);
// Replaces the file's contents (the lock held).
bool WriteOwner(std::intptr_t handle, const std::string& text);
// What the holder wrote (at most a few hundred bytes).
std::string ReadOwner(std::intptr_t handle);
// Closing releases the lock.
void Close(std::intptr_t handle);
}  // namespace runlock

}  // namespace lumen
