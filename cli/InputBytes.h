// The whole contents of an input: a regular file mapped into memory, or the
// bytes read from a pipe or terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// Invariant: View() is the input's complete contents; a mapping is released
// when the object goes.
class TInputBytes {
 public:
  // Reads the rest of fd (a regular file at offset 0 is mapped instead).
  // Throws std::system_error.
  explicit TInputBytes(int fd);
  ~TInputBytes();
  TInputBytes(const TInputBytes&) = delete;
  TInputBytes& operator=(const TInputBytes&) = delete;

  std::string_view View() const { return mapped_ ? std::string_view(mapped_, mappedSize_) : read_; }

 private:
  char* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::string read_;
};

}  // namespace cli
