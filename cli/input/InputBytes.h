// An input read whole into memory: a stretch of a file, up to the size it
// had when opened (what is appended meanwhile, the tool's own output among
// it, is never read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace cli {

// Invariant: View() is the stretch's bytes as read.
class TInputBytes {
 public:
  // Reads [start, end) of fd. Throws std::system_error, and
  // TChangedWhileRead when the file ends before end.
  TInputBytes(int fd, std::int64_t start, std::int64_t end);
  TInputBytes(const TInputBytes&) = delete;
  TInputBytes& operator=(const TInputBytes&) = delete;

  std::string_view View() const { return std::string_view(bytes_.get(), size_); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace cli
