#include "InputBytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIo.h"

namespace cli {

TInputBytes::TInputBytes(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && lseek(fd, 0, SEEK_CUR) == 0) {
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map != MAP_FAILED) {
      mapped_ = static_cast<char*>(map);
      mappedSize_ = static_cast<std::size_t>(st.st_size);
      return;
    }
  }
  read_ = ReadAll(fd);
}

TInputBytes::~TInputBytes() {
  if (mapped_) munmap(mapped_, mappedSize_);
}

}  // namespace cli
