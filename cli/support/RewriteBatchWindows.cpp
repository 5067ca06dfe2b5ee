// The Windows side of RewriteBatch.h: no syncfs and no folder to sync, so
// each file is flushed and then replaced, one after the other.
#include <algorithm>

#include "support/RemoveOnSignal.h"
#include "support/RewriteBatch.h"

namespace cli {

// Handles are not scarce on Windows: the batch is as large as Ctrl+C's
// handler can clean up after.
TRewriteBatch::TRewriteBatch() : capacity_(kMaxRemovedOnSignal) {}

bool TRewriteBatch::Holds(const TSystemFileState& file) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const std::unique_ptr<TTempFile>& held) { return SameFile(held->TargetState(), file); });
}

std::size_t TRewriteBatch::Add(std::unique_ptr<TTempFile> file) {
  files_.push_back(std::move(file));
  return files_.size() - 1;
}

std::vector<std::exception_ptr> TRewriteBatch::Commit() {
  std::vector<std::exception_ptr> failures(files_.size());
  Sync(failures);
  for (std::size_t k = 0; k < files_.size(); ++k) {
    if (failures[k]) continue;
    try {
      files_[k]->Replace();
    } catch (...) {
      failures[k] = std::current_exception();
    }
  }
  files_.clear();
  return failures;
}

void TRewriteBatch::Sync(std::vector<std::exception_ptr>& failures) {
  for (std::size_t k = 0; k < files_.size(); ++k) {
    try {
      files_[k]->Sync();
    } catch (...) {
      failures[k] = std::current_exception();
    }
  }
}

std::string_view InPlaceInWords() {
  return
      "Rewrites each file that changes instead of printing it, through a temporary file in the same"
      " folder, flushed to the disk and put in the file's place with ReplaceFileW, which keeps its "
      "attributes, ACL and alternate data streams; so exit 0 means every new text is on the disk. "
      "Refuses (exit 2, file untouched) anything but a regular file, a read-only file, a file "
      "another program holds open without sharing and a file with more than one hard link.";
}

}  // namespace cli
