// The Windows side of MappedMemory.h: committed at once; Windows gives the
// pages on first touch, and has no call that fills them in advance for a
// process's own memory.
#include <windows.h>

#include <new>

#include "support/MappedMemory.h"

namespace cli {

TMappedMemory::TMappedMemory(std::size_t size) : size_(size) {
  base_ = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base_ == nullptr) throw std::bad_alloc();
}

TMappedMemory::~TMappedMemory() { VirtualFree(base_, 0, MEM_RELEASE); }

}  // namespace cli
