// Files replaced together. On Linux their temporary files, written in
// full, are synced at once (one syncfs per file system), then renamed over
// their files, then each folder is synced once after its renames. Windows
// syncs neither a file system nor a folder: each file is flushed
// (FlushFileBuffers), then put in its file's place (ReplaceFileW). A file
// is never replaced before its new text is on the disk, and no replacement
// counts as done before its rename is.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "support/SystemFileState.h"
#ifdef _WIN32
#include "support/WindowsTempFile.h"
#else
#include "support/TempFile.h"
#endif

namespace cli {

// Invariant: files_ holds at most capacity_ temporary files, each written
// in full and neither synced nor renamed by the batch, for distinct files.
class TRewriteBatch {
 public:
  // The capacity keeps the batch's descriptors well within the process's limit.
  TRewriteBatch();

  bool Full() const { return files_.size() >= capacity_; }
  // Whether a file of the batch replaces the file in this state (one device
  // and inode; on Windows one volume and file identifier).
  bool Holds(const TSystemFileState& file) const;
  // Takes a temporary file to rename over its target; returns its place in the batch.
  std::size_t Add(std::unique_ptr<TTempFile> file);
  // Syncs, renames and syncs the folders, and empties the batch. Gives each
  // place's failure, null where the file was replaced and the rename is on
  // the disk; a file that failed before its rename is as it was, its
  // temporary file gone.
  std::vector<std::exception_ptr> Commit();

 private:
  void Sync(std::vector<std::exception_ptr>& failures);

  std::size_t capacity_;
  std::vector<std::unique_ptr<TTempFile>> files_;
};

}  // namespace cli
