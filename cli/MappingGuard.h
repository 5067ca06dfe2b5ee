// Keeps a file mapping from crashing the process when the file shrinks
// while it is read (log rotation by copy and truncate): touching a page past
// the new end raises SIGBUS, which the guard answers with a page of zeros
// and a note that the file changed.
#pragma once

#include <cstddef>

namespace cli {

// Invariant: while the object lives, [data, data + size) is a mapping the
// SIGBUS handler knows; every thread reading it is covered.
class TMappingGuard {
 public:
  TMappingGuard(const char* data, std::size_t size);
  ~TMappingGuard();
  TMappingGuard(const TMappingGuard&) = delete;
  TMappingGuard& operator=(const TMappingGuard&) = delete;

  // True once a read has hit a page the file no longer has.
  bool Faulted() const;

 private:
  std::size_t slot_;
};

}  // namespace cli
