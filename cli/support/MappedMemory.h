// Memory taken from the system at once and filled with pages before use
// where the system allows: on a virtual machine a page faulted in on first
// touch costs many times its copy.
#pragma once

#include <cstddef>

namespace cli {

// Invariant: base_ points to size_ bytes, readable and writable, until the
// object goes. Throws std::bad_alloc when the system has no room.
class TMappedMemory {
 public:
  explicit TMappedMemory(std::size_t size);
  ~TMappedMemory();
  TMappedMemory(const TMappedMemory&) = delete;
  TMappedMemory& operator=(const TMappedMemory&) = delete;
  char* At(std::size_t offset) const { return base_ + offset; }

 private:
  char* base_ = nullptr;
  std::size_t size_;
};

}  // namespace cli
