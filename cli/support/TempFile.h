// The new contents of a file on their way in: a temporary file beside it,
// removed unless renamed over it (also on SIGINT, SIGTERM and SIGHUP).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "support/Descriptor.h"
#include "support/RemoveOnSignal.h"

namespace cli {

// Invariant: path_ names a file this object created in target_'s folder,
// until Replace renames it over target_.
class TTempFile {
 public:
  // target: the file to replace, whose state was targetState when it was read.
  TTempFile(const std::string& target, const struct stat& targetState);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return file_->Get(); }
  const std::string& Target() const { return target_; }
  const struct stat& TargetState() const { return targetState_; }

  // Waits until the contents are on the disk (fsync).
  void Sync();
  // Closes the file and renames it over the target, unless the target
  // changed since it was read (TChangedWhileRead).
  void Replace();

 private:
  std::string target_;
  struct stat targetState_;
  std::string path_;
  std::unique_ptr<TFileDescriptor> file_;
  std::unique_ptr<TRemoveOnSignal> removeOnSignal_;
};

// The folder part of a path, up to and with its last slash ("" for none).
std::string FolderOf(const std::string& path);

}  // namespace cli
