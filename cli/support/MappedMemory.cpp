#include "support/MappedMemory.h"

#include <sys/mman.h>

#include <new>

namespace cli {

TMappedMemory::TMappedMemory(std::size_t size) : size_(size) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<char*>(base);
  madvise(base_, size_, MADV_HUGEPAGE);        // fewer, larger pages where the kernel allows
  madvise(base_, size_, MADV_POPULATE_WRITE);  // where it fails, pages come on first touch
}

TMappedMemory::~TMappedMemory() { munmap(base_, size_); }

}  // namespace cli
