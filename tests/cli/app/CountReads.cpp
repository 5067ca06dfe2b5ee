// Loaded into the tool with LD_PRELOAD: counts its calls that read a file
// (read, pread) and the bytes they gave, and writes "calls bytes" to the
// file named by GAPWRIGHT_TEST_READ_COUNT when the tool ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> reads{0};
std::atomic<long> bytes{0};

ssize_t Counted(ssize_t got) {
  ++reads;
  if (got > 0) bytes += got;
  return got;
}

template <class Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

struct TReport {
  ~TReport() {
    const char* path = getenv("GAPWRIGHT_TEST_READ_COUNT");
    if (path == nullptr) return;
    if (FILE* file = fopen(path, "w")) {
      fprintf(file, "%ld %ld\n", reads.load(), bytes.load());
      fclose(file);
    }
  }
} report;

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static auto* next = Next<ssize_t(int, void*, size_t)>("read");
  return Counted(next(fd, buffer, size));
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static auto* next = Next<ssize_t(int, void*, size_t, off_t)>("pread");
  return Counted(next(fd, buffer, size, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  static auto* next = Next<ssize_t(int, void*, size_t, off64_t)>("pread64");
  return Counted(next(fd, buffer, size, offset));
}

}  // extern "C"
