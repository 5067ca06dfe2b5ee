/*
 * Reads and writes whole descriptors, opens files for reading, and replaces a file's content.
 * TFileDescriptor owns a descriptor. TTempFile owns a temporary file in the target's folder, which
 * its destructor removes unless Commit renamed it over the target. ReplaceFile resolves the path,
 * writes and syncs the temporary file with the target's mode and, where allowed, owner, then
 * renames it into place.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace cli {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A temporary file next to its target; removed unless renamed over it.
// Invariant: path_ names a file this object created, until Commit.
class TTempFile {
 public:
  // mkstemp fills in the XXXXXX inside path_'s buffer, so path_ must be built before file_, as the
  // member order makes sure. The same folder keeps rename on one file system.
  explicit TTempFile(const std::string& target)
      : path_(FolderOf(target) + ".gapwright-XXXXXX"), file_(mkstemp(path_.data())) {
    // created_ stays false on failure, so the destructor unlinks nothing.
    if (file_.Get() < 0) ThrowErrno("cannot create a temporary file in " + FolderOf(target));
    created_ = true;
  }
  ~TTempFile() {
    if (created_) unlink(path_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return file_.Get(); }

  // Closes the file and renames it over target.
  void Commit(const std::string& target) {
    // Closing first lets a failing close throw before the target is replaced.
    file_.Close();
    if (rename(path_.c_str(), target.c_str()) != 0) ThrowErrno("cannot rename the temporary file");
    // path_ now names the target, which must not be unlinked.
    created_ = false;
  }

 private:
  static std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // The slash stays in the result; a bare name gives an empty folder, the current directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  std::string path_;
  TFileDescriptor file_;
  bool created_ = false;
};

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath follows symbolic links, so the file a link points to is replaced, not the link.
  if (realpath(path.c_str(), resolved) == nullptr) ThrowErrno("cannot resolve the path");
  return resolved;
}

}  // namespace

TFileDescriptor::~TFileDescriptor() {
  // A destructor cannot report a failed close; Close does.
  if (fd_ >= 0) ::close(fd_);
}

void TFileDescriptor::Close() {
  const int fd = fd_;
  // fd_ is cleared first, so a failing close leaves nothing to close again.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) ThrowErrno("cannot close");
}

std::string ReadAll(int fd) {
  std::string bytes;
  std::size_t size = 0;
  for (;;) {
    // The buffer starts at 64 KiB and doubles whenever it fills.
    if (size == bytes.size()) bytes.resize(bytes.empty() ? 65536 : bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno("cannot read");
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  bytes.resize(size);
  return bytes;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowErrno("cannot write");
    // write may take fewer bytes than offered; the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

int OpenForReading(const std::string& path) {
  TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) ThrowErrno("cannot open");
  struct stat st {};
  // A directory opens for reading, so it is refused here with EISDIR.
  if (fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw std::system_error(EISDIR, std::generic_category(), "cannot read");
  }
  // The caller now owns the descriptor.
  return file.Release();
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = ResolvedPath(path);
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) ThrowErrno("cannot stat");
  TTempFile temp(target);
  WriteAll(temp.Fd(), bytes);
  // 07777 keeps permission, setuid, setgid and sticky bits and drops the file type bits.
  if (fchmod(temp.Fd(), st.st_mode & 07777) != 0) ThrowErrno("cannot set permissions");
  // The owner is kept where we may give the file away; elsewhere it becomes ours.
  [[maybe_unused]] const int ownerKept = fchown(temp.Fd(), st.st_uid, st.st_gid);
  // The new bytes reach the disk before the rename makes them the target.
  if (fsync(temp.Fd()) != 0) ThrowErrno("cannot write");
  temp.Commit(target);
}

}  // namespace cli
