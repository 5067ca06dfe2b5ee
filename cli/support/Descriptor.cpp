/*
 * Wraps POSIX descriptor calls so that each retries on EINTR and throws std::system_error naming
 * what failed. TFileDescriptor owns a descriptor, and the read and write helpers loop until the
 * request is met or the input ends. OpenForReading, MadeUpByKernel and SyncData serve the rewrite
 * and background-sync code.
 */
#include "support/Descriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <optional>

#include "support/BackgroundSync.h"

namespace cli {

void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

TFileDescriptor::~TFileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// fd_ is cleared before close, so a throw leaves the destructor nothing to close a second time.
void TFileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) ThrowErrno("cannot close");
}

bool SameState(const struct stat& a, const struct stat& b) {
  // Device and inode must match first; equal size and modification time, down to the nanosecond,
  // are then taken as unchanged.
  return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string ReadAll(int fd) {
  std::string bytes;
  std::size_t size = 0;
  for (;;) {
    // The buffer starts at 64 KiB and doubles whenever it is full: a 1 MiB input grows it to 2 MiB
    // before the read that returns 0, and it is then trimmed to 1 MiB.
    if (size == bytes.size()) bytes.resize(bytes.empty() ? 65536 : bytes.size() * 2);
    const std::size_t got = ReadSome(fd, bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    size += got;
  }
  bytes.resize(size);
  return bytes;
}

std::size_t ReadSome(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno("cannot read");
  }
}

std::size_t ReadAt(int fd, char* into, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno("cannot read");
    // A zero read means the end of the file, so the caller gets fewer than size bytes;
    // TFileRewrite::Start takes that as the file cut short.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowErrno("cannot write");
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void WriteAllPieces(int fd, iovec* left, std::size_t count) {
  std::size_t first = 0;
  while (first < count) {
    // writev accepts at most IOV_MAX pieces per call, so a longer list takes several calls.
    const int most = static_cast<int>(std::min<std::size_t>(count - first, IOV_MAX));
    ssize_t done = ::writev(fd, left + first, most);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) ThrowErrno("cannot write");
    // Pieces written in full are skipped. For example, with pieces of 10 and 20 bytes and 15
    // written, the first is dropped, done becomes 5, and the second is cut to its last 15 bytes.
    while (first < count && static_cast<std::size_t>(done) >= left[first].iov_len) {
      done -= static_cast<ssize_t>(left[first].iov_len);
      ++first;
    }
    if (done > 0) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= static_cast<std::size_t>(done);
    }
  }
}

int OpenForReading(const std::string& path, struct stat& st) {
  // The owner closes the descriptor if fstat fails or the path is a folder; it is released to the
  // caller only on success.
  TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) ThrowErrno("cannot open");
  if (fstat(file.Get(), &st) != 0) ThrowErrno("cannot stat");
  if (S_ISDIR(st.st_mode)) {
    throw std::system_error(EISDIR, std::generic_category(), "cannot read");
  }
  return file.Release();
}

namespace {

bool OnKernelFileSystem(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  // Any other type, or a failing fstatfs, counts as a file kept on disk.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case 0x62656570:  // configfs
      return true;
    default:
      return false;
  }
}

}  // namespace

bool MadeUpByKernel(int fd, const struct stat& st) {
  // Many files of one folder cost one look at their file system.
  static thread_local std::optional<dev_t> onDisk;
  // Once a device is found to be on disk, its later files skip fstatfs; a kernel file system is
  // never remembered, so each of its files is looked up again.
  if (onDisk == st.st_dev) return false;
  if (OnKernelFileSystem(fd)) return true;
  onDisk = st.st_dev;
  return false;
}

// Returns errno instead of throwing, so the sync thread can tell descriptors that cannot be synced
// from writes that failed.
int SyncData(int fd) { return fdatasync(fd) == 0 ? 0 : errno; }

}  // namespace cli
