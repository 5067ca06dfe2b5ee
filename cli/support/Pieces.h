// iovec: where a piece of output starts and how long it is, for writing
// several at once, and IOV_MAX, how many one write takes. The system's own
// on Linux; Windows has neither, so they are declared here (WriteAllPieces
// writes the pieces there one after the other).
#pragma once

#ifdef _WIN32
#include <cstddef>

struct iovec {
  void* iov_base;
  std::size_t iov_len;
};

#ifndef IOV_MAX
#define IOV_MAX 1024
#endif
#else
#include <limits.h>
#include <sys/uio.h>
#endif
