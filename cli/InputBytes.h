// The whole contents of an input: a regular file mapped into memory, or the
// bytes read from a pipe or terminal.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "MappingGuard.h"

namespace cli {

// Invariant: View() is the input's complete contents as first read; a
// mapping is guarded while it lives and released when the object goes.
class TInputBytes {
 public:
  // Reads the rest of fd (a regular file at offset 0 is mapped instead).
  // Throws std::system_error.
  explicit TInputBytes(int fd);
  TInputBytes(const TInputBytes&) = delete;
  TInputBytes& operator=(const TInputBytes&) = delete;

  std::string_view View() const { return mapped_ ? std::string_view(mapped_.get(), mappedSize_) : read_; }

  // Throw TChangedWhileRead when a read hit a page the file no longer has
  // (cheap enough for every piece); the second also when a regular file's
  // size or modification time differs from when it was opened.
  void CheckPages() const;
  void CheckUnchanged() const;

 private:
  int fd_;
  struct stat opened_ {};
  bool regular_ = false;
  // Unmaps the file when the object goes.
  struct TUnmap {
    std::size_t size;
    void operator()(char* data) const;
  };
  std::size_t mappedSize_ = 0;
  std::unique_ptr<char, TUnmap> mapped_{nullptr, TUnmap{0}};
  std::unique_ptr<TMappingGuard> guard_;  // goes before the mapping
  std::string read_;
};

}  // namespace cli
