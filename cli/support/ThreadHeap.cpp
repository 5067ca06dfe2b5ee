// The tool's operator new and delete: small blocks go through a cache per
// thread (TBlockCache) before malloc and free. Linked into the tool only;
// left out where the C library cannot tell a block's size and under
// AddressSanitizer, whose checks need every block really freed.
#include <cstdlib>
#include <new>

#include "support/BlockCache.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAPWRIGHT_NO_BLOCK_CACHE
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
#define GAPWRIGHT_NO_BLOCK_CACHE
#endif

#ifndef GAPWRIGHT_NO_BLOCK_CACHE
#include <malloc.h>

namespace {

// Zero-initialised and trivially destructible: usable from the thread's
// first allocation to its last, also while other thread-local objects are
// destroyed.
thread_local cli::TBlockCache cache;

// Gives the kept blocks back when the thread ends.
struct TCloseAtThreadExit {
  ~TCloseAtThreadExit() { cache.Close(); }
};

void CloseAtThreadExit() {
  thread_local bool registered = false;
  if (registered) return;
  registered = true;
  thread_local TCloseAtThreadExit closer;
}

void* Allocate(std::size_t size) {
  if (void* block = cache.Take(size)) return block;
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  CloseAtThreadExit();
  if (!cache.Keep(block, malloc_usable_size(block))) std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
#endif
