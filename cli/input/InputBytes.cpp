#include "input/InputBytes.h"

#include <unistd.h>

#include "support/Descriptor.h"

namespace cli {

bool SizeKnown(int fd, const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size > 0 && !MadeUpByKernel(fd);
}

TInputBytes::TInputBytes(int fd) : fd_(fd) {
  sized_ = fstat(fd, &opened_) == 0 && SizeKnown(fd, opened_);
  const off_t at = sized_ ? lseek(fd, 0, SEEK_CUR) : -1;
  if (at < 0 || at > opened_.st_size) {
    whole_ = ReadAll(fd);
    return;
  }
  size_ = static_cast<std::size_t>(opened_.st_size - at);
  read_ = std::make_unique_for_overwrite<char[]>(size_);
  for (std::size_t done = 0; done < size_;) {
    const std::size_t got = ReadSome(fd, read_.get() + done, size_ - done);
    if (got == 0) throw TChangedWhileRead();  // shrank under the reader
    done += got;
  }
}

void TInputBytes::CheckUnchanged() const {
  struct stat now {};
  if (!sized_ || fstat(fd_, &now) != 0) return;
  if (!SameState(now, opened_)) throw TChangedWhileRead();
}

}  // namespace cli
