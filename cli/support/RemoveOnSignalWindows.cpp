#include <windows.h>

#include <array>
#include <mutex>
#include <stdexcept>

#include "support/RemoveOnSignal.h"
#include "support/WindowsText.h"

namespace cli {
namespace {

// The console calls its control handlers on a thread of its own, so the
// handler may take a lock: TBlockedEndSignals holds it while a file is
// created or renamed, the handler from its start until the process ends.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Guarded by Lock(); an empty path is a free place.
std::array<std::wstring, kMaxRemovedOnSignal>& Paths() {
  static std::array<std::wstring, kMaxRemovedOnSignal> paths;
  return paths;
}

// Ctrl+C, Ctrl+Break, the console closing, logging off, shutting down. A
// file still open (FILE_SHARE_DELETE) goes when the process's handles close.
BOOL WINAPI RemoveAndEnd(DWORD) {
  Lock().lock();  // kept: no file is created or renamed after this
  for (const std::wstring& path : Paths()) {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
  return FALSE;  // the next handler, the system's, ends the process
}

void InstallOnce() {
  // A process started with Ctrl+C ignored (start /b, a parent's
  // SetConsoleCtrlHandler(NULL, TRUE)) gets no call for it: it stays ignored.
  static const bool installed = SetConsoleCtrlHandler(RemoveAndEnd, TRUE) != 0;
  (void)installed;
}

}  // namespace

TRemoveOnSignal::TRemoveOnSignal(const std::string& path) {
  InstallOnce();
  std::wstring wide = WidePath(path);
  const std::lock_guard<std::recursive_mutex> hold(Lock());
  for (std::size_t k = 0; k < kMaxRemovedOnSignal; ++k) {
    if (Paths()[k].empty()) {
      Paths()[k] = std::move(wide);
      slot_ = k;
      return;
    }
  }
  throw std::length_error("too many files to remove on a signal");
}

TRemoveOnSignal::~TRemoveOnSignal() {
  const std::lock_guard<std::recursive_mutex> hold(Lock());
  Paths()[slot_].clear();
}

TBlockedEndSignals::TBlockedEndSignals() { Lock().lock(); }

TBlockedEndSignals::~TBlockedEndSignals() { Lock().unlock(); }

}  // namespace cli
