// Windows only: the new contents of a file on their way in, written beside
// it and put in its place with ReplaceFileW, the Windows side of
// TempFile.h. Failures throw std::system_error (TChangedWhileRead when the
// file changed since it was read).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/RemoveOnSignal.h"
#include "support/WindowsFile.h"
#include "support/WindowsFileState.h"

namespace cli {

// Invariant: path_ names a file this object created in target_'s folder,
// open in file_ with deleting shared (so that Ctrl+C's handler can remove
// it), until Replace puts it in target_'s place.
class TTempFile {
 public:
  // target: the file to replace, whose state was targetState when it was
  // read. As on Linux, a read-only target and one of several hard links
  // are refused (std::runtime_error, the Linux tool's words).
  TTempFile(const std::string& target, const TWindowsFileState& targetState);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  void* Handle() const { return file_.Get(); }
  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }
  const TWindowsFileState& TargetState() const { return targetState_; }

  // Waits until the contents are on the disk (FlushFileBuffers).
  void Sync();
  // Closes the file and puts it in the target's place, unless the target
  // changed since it was read. The new file takes the target's attributes
  // (hidden, system...); ReplaceFileW keeps its creation time, ACL and
  // alternate data streams. A target held open without sharing stays as
  // it was ("Device or resource busy").
  void Replace();

 private:
  void KeepAttributes();

  std::string target_;
  TWindowsFileState targetState_;
  std::string path_;
  TFileHandle file_;
  std::unique_ptr<TRemoveOnSignal> removeOnSignal_;
};

}  // namespace cli
