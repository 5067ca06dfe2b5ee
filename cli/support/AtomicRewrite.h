// Replacing a file atomically with new contents: a temporary file beside it,
// written, then synced and renamed over it (TRewriteBatch). Failures throw
// std::system_error (or std::runtime_error) whose text says what failed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/Descriptor.h"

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
  const struct stat& State() const { return st_; }

 private:
  std::string target_;
  struct stat st_;
  TFileDescriptor fd_;
};

class TTempFile;
class TBackgroundSync;

// The new contents of a rewritable file, taken piece by piece into a
// temporary file beside it, which is created at the first byte that differs
// from the old contents (read from the file as they are compared).
// Invariant: without a temporary file, everything taken equals the file's
// bytes [0, matched_); with one, it holds everything taken but the buffered
// tail buffer_.
class TFileRewrite {
 public:
  explicit TFileRewrite(const TRewritableFile& file);
  ~TFileRewrite();
  TFileRewrite(const TFileRewrite&) = delete;
  TFileRewrite& operator=(const TFileRewrite&) = delete;

  void Take(std::string_view piece);
  bool Changed() const;
  // Gives the new file the old one's owner (where allowed), mode (without
  // set-user-ID and set-group-ID) and extended attributes, ACLs included,
  // where the file system keeps them, and hands it over, written in full
  // but not yet synced, to be renamed over the old one. On any failure the
  // file is as it was and the temporary file is gone.
  std::unique_ptr<TTempFile> Finish();

 private:
  bool OldHas(std::string_view piece);
  void Start();
  void Flush();
  void Write(std::string_view bytes);

  const TRewritableFile& file_;
  std::size_t matched_ = 0;
  std::unique_ptr<TTempFile> temp_;
  std::unique_ptr<TBackgroundSync> sync_;  // of temp_; stops before temp_ closes
  off_t written_ = 0;                      // into temp_
  std::string buffer_;
  std::string scratch_;  // old contents read back for comparing and copying
};

}  // namespace cli
