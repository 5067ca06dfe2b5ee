/*
 * Keeps freed blocks on per-size free lists whose link sits in each block's own first bytes: Keep
 * pushes a block onto the largest class it covers, Take pops one from the smallest class that
 * fits, and Close frees them all and turns later Keep calls away.
 */
#include "support/BlockCache.h"

#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

// The link is copied out with memcpy because the block's bytes hold no object of pointer type.
void* NextOf(void* block) {
  void* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

}  // namespace

void* TBlockCache::Take(std::size_t size) {
  // The smallest class whose blocks hold `size` bytes.
  const std::size_t c = size <= 24 ? 0 : (size - 24 + 15) / 16;
  if (c >= kClasses || list_[c] == nullptr) return nullptr;
  void* block = list_[c];
  list_[c] = NextOf(block);
  bytes_ -= ClassBytes(c);
  return block;
}

bool TBlockCache::Keep(void* block, std::size_t usable) {
  if (closed_ || usable < ClassBytes(0) || usable > kLargest) return false;
  // The largest class whose size the block covers.
  const std::size_t c = (usable - 24) / 16;
  if (bytes_ + ClassBytes(c) > kMaxBytes) return false;
  SetNext(block, list_[c]);
  list_[c] = block;
  bytes_ += ClassBytes(c);
  return true;
}

void TBlockCache::Close() {
  closed_ = true;
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (list_[c] != nullptr) {
      void* block = list_[c];
      list_[c] = NextOf(block);
      std::free(block);
    }
  }
  bytes_ = 0;
}

}  // namespace cli
