// The whole contents of an input, read into memory: a file whose size is
// known up to the size it had when opened (what is appended meanwhile, the
// tool's own output among it, is never read), anything else to its end.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace cli {

// Invariant: View() is the input's complete contents as read.
class TInputBytes {
 public:
  // Reads the rest of fd. Throws std::system_error, and TChangedWhileRead
  // when a file ends before its size.
  explicit TInputBytes(int fd);
  TInputBytes(const TInputBytes&) = delete;
  TInputBytes& operator=(const TInputBytes&) = delete;

  std::string_view View() const { return read_ ? std::string_view(read_.get(), size_) : std::string_view(whole_); }

  // Throws TChangedWhileRead when a file whose size is known now differs
  // in size or modification time from when it was opened.
  void CheckUnchanged() const;

 private:
  int fd_;
  struct stat opened_ {};
  bool sized_ = false;
  std::unique_ptr<char[]> read_;  // a sized file's bytes, size_ of them
  std::size_t size_ = 0;
  std::string whole_;  // anything else
};

// Whether the kernel tells fd's length: a regular file, not empty, that is
// not made up as it is read. Anything else is read to its end as a stream.
bool SizeKnown(int fd, const struct stat& st);

}  // namespace cli
