// Small freed heap blocks kept for the next allocation of their size, one
// cache per thread. The plug-in's line lists allocate and free a string and
// a cell per line, thousands per piece, many more of one size than the C
// library's own per-thread cache keeps, so most went through its slow bins.
// Invariant: list_[c] chains blocks from malloc, each with at
// least ClassBytes(c) usable bytes and owned by nothing else; bytes_ is the
// sum of their classes' sizes and stays at most kMaxBytes.
#pragma once

#include <cstddef>

namespace cli {

class TBlockCache {
 public:
  static constexpr std::size_t kClasses = 64;
  static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

  // Usable bytes of every block of class c.
  static constexpr std::size_t ClassBytes(std::size_t c) { return 24 + 16 * c; }
  static constexpr std::size_t kLargest = 24 + 16 * (kClasses - 1);

  // A kept block of at least `size` bytes, or null.
  void* Take(std::size_t size);
  // Keeps a block of `usable` bytes from malloc; false when it is not kept
  // (too large, cache full or closed) and the caller frees it.
  bool Keep(void* block, std::size_t usable);
  // Frees every kept block; later blocks are not kept.
  void Close();

 private:
  void* list_[kClasses];
  std::size_t bytes_;
  bool closed_;
};

}  // namespace cli
