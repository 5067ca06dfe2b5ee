/*
 * Creates the temporary file beside the target and registers it for removal, with the end signals
 * blocked throughout. Sync waits for its data. Replace renames it over the target only when a
 * fresh stat still matches the state recorded at reading, then drops the registration so that the
 * destructor no longer unlinks it.
 */
#include "support/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace cli {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // For example "a/b.txt" gives "a/" and "b.txt" gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

TTempFile::TTempFile(const std::string& target, const struct stat& targetState)
    : target_(target), targetState_(targetState), path_(FolderOf(target) + ".gapwright-XXXXXX") {
  const TBlockedEndSignals blocked;  // created and registered as one step
  file_ = std::make_unique<TFileDescriptor>(mkostemp(path_.data(), O_CLOEXEC));
  if (file_->Get() < 0) {
    ThrowErrno("cannot create a temporary file in " + (FolderOf(target).empty() ? "./" : FolderOf(target)));
  }
  try {
    removeOnSignal_ = std::make_unique<TRemoveOnSignal>(path_);
  } catch (...) {
    unlink(path_.c_str());
    throw;
  }
}

TTempFile::~TTempFile() {
  if (removeOnSignal_) unlink(path_.c_str());
}

void TTempFile::Sync() {
  if (fsync(file_->Get()) != 0) ThrowErrno("cannot write");
}

void TTempFile::Replace() {
  struct stat now {};
  // A target that can no longer be stat'ed counts as changed too.
  if (stat(target_.c_str(), &now) != 0 || !SameState(now, targetState_)) throw TChangedWhileRead();
  file_->Close();
  const TBlockedEndSignals blocked;  // renamed and forgotten as one step
  if (rename(path_.c_str(), target_.c_str()) != 0) ThrowErrno("cannot rename the temporary file");
  removeOnSignal_.reset();
}

}  // namespace cli
