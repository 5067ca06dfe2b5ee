// Replacing a file atomically with new contents: a temporary file beside it,
// written, then synced and renamed over it (TRewriteBatch). Failures throw
// std::system_error (or std::runtime_error) whose text says what failed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/Descriptor.h"
#include "support/FileState.h"
#include "support/Pieces.h"
#include "support/SystemFileState.h"

namespace cli {

// A file that -i may replace: a regular file (through any symbolic links)
// with a single link, kept on a disk, which the real user may open for
// writing. Invariant: fd_ is open for reading on target_, whose state was st_.
class TRewritableFile {
 public:
  // Throws, naming the reason, for any other file.
  explicit TRewritableFile(const std::string& path);

  int Fd() const { return fd_.Get(); }
  const std::string& Target() const { return target_; }
  const TSystemFileState& State() const { return st_; }
  TFileState FileState() const;

 private:
  std::string target_;
  TSystemFileState st_;
  TFileDescriptor fd_;
};

class TTempFile;
class TBackgroundSync;

// The new contents of a rewritable file, written into a temporary file
// beside it once they are known to differ from the old contents: their
// unchanged start is copied from the file, the rest written as it comes.
// Invariant: temp_ holds the first written_ bytes of the new contents.
class TFileRewrite {
 public:
  explicit TFileRewrite(const TRewritableFile& file);
  ~TFileRewrite();
  TFileRewrite(const TFileRewrite&) = delete;
  TFileRewrite& operator=(const TFileRewrite&) = delete;

  // The new contents start with the file's first `same` bytes.
  void Start(std::uint64_t same);
  bool Started() const { return temp_ != nullptr; }
  // Appends the pieces, which are used up; after Start.
  void Write(iovec* pieces, std::size_t count);
  // After Start: gives the new file the old one's owner (where allowed), mode (without
  // set-user-ID and set-group-ID) and extended attributes, ACLs included,
  // where the file system keeps them, and hands it over, written in full
  // but not yet synced, to be renamed over the old one. On any failure the
  // file is as it was and the temporary file is gone.
  std::unique_ptr<TTempFile> Finish();

 private:
  void Grown(std::size_t bytes);

  const TRewritableFile& file_;
  std::unique_ptr<TTempFile> temp_;
  std::unique_ptr<TBackgroundSync> sync_;  // of temp_; stops before temp_ closes
  off_t written_ = 0;                      // into temp_
};

}  // namespace cli
