/*
 * Maps a nonempty regular file that is read from offset 0, populated up front, and registers the
 * mapping with a TMappingGuard. Any other input, or a failed mapping, is read whole through
 * ReadAll. CheckPages asks the guard whether a read faulted. CheckUnchanged also compares fstat
 * with the state recorded at opening.
 */
#include "InputBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include "FileIo.h"

namespace cli {

TInputBytes::TInputBytes(int fd) : fd_(fd) {
  regular_ = fstat(fd, &opened_) == 0 && S_ISREG(opened_.st_mode);
  // The mapping starts at byte 0, so it equals the rest of the input only when nothing has been
  // read yet.
  if (regular_ && opened_.st_size > 0 && lseek(fd, 0, SEEK_CUR) == 0) {
    const auto size = static_cast<std::size_t>(opened_.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map != MAP_FAILED) {
      mapped_ = std::unique_ptr<char, TUnmap>(static_cast<char*>(map), TUnmap{size});
      mappedSize_ = size;
      guard_ = std::make_unique<TMappingGuard>(mapped_.get(), mappedSize_);
      return;
    }
  }
  read_ = ReadAll(fd);
}

void TInputBytes::TUnmap::operator()(char* data) const { munmap(data, size); }

void TInputBytes::CheckPages() const {
  if (guard_ && guard_->Faulted()) throw TChangedWhileRead();
}

void TInputBytes::CheckUnchanged() const {
  CheckPages();
  struct stat now {};
  // Pipes, terminals and a failed fstat have nothing to compare.
  if (!regular_ || fstat(fd_, &now) != 0) return;
  if (!SameState(now, opened_)) throw TChangedWhileRead();
}

}  // namespace cli
