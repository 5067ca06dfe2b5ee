#include "support/AtomicRewrite.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include "support/BackgroundSync.h"
#include "support/TempFile.h"

namespace cli {
namespace {

constexpr const char* kNotRegular = "not a regular file; -i rewrites only regular files";

// The file the path leads to, through any symbolic links (the path itself
// when it names a regular file). What is not a regular file is refused
// first: /dev/stdin on a pipe leads to no path.
std::string ResolvedPath(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  if (stat(path.c_str(), &st) != 0) ThrowErrno("cannot stat");
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(kNotRegular);
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) ThrowErrno("cannot resolve the path");
  return resolved;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of fd's extended attributes; none where the file system has none.
std::set<std::string> AttributeNames(int fd) {
  std::string names;
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0 && Unsupported(errno)) return {};
    if (size < 0) ThrowErrno("cannot list extended attributes");
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) ThrowErrno("cannot list extended attributes");
  }
  std::set<std::string> result;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    result.insert(names.substr(at, end - at));
    at = end == std::string::npos ? names.size() : end + 1;
  }
  return result;
}

std::string AttributeValue(int fd, const std::string& name) {
  std::string value;
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) ThrowErrno("cannot read the extended attribute " + name);
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) return value.substr(0, static_cast<std::size_t>(got));
    if (errno != ERANGE) ThrowErrno("cannot read the extended attribute " + name);
  }
}

// File capabilities are privileges like set-user-ID: they are not carried over.
constexpr const char* kCapabilities = "security.capability";

// The new file gets from's attributes (an ACL is one) and only those: not
// a default ACL the folder handed to it.
void CopyExtendedAttributes(int from, int to) {
  const std::set<std::string> names = AttributeNames(from);
  for (const std::string& name : AttributeNames(to)) {
    if (names.count(name) == 0) fremovexattr(to, name.c_str());
  }
  for (const std::string& name : names) {
    if (name == kCapabilities) continue;
    const std::string value = AttributeValue(from, name);
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && !Unsupported(errno)) {
      ThrowErrno("cannot keep the extended attribute " + name);
    }
  }
}

// The state of a file -i may rewrite. Checked before opening it: opening a
// FIFO or a device may wait or act.
struct stat RewritableState(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) ThrowErrno("cannot stat");
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(kNotRegular);
  if (st.st_nlink > 1) {
    throw std::runtime_error("has " + std::to_string(st.st_nlink) +
                             " hard links, which rewriting would split; left as it is");
  }
  // access() asks for the real user, the one who runs the tool.
  if (access(target.c_str(), W_OK) != 0) {
    throw std::runtime_error(std::string("no permission to write (") + std::strerror(errno) +
                             "); -i rewrites only files you may write");
  }
  return st;
}

// Opens the very file that was checked.
int OpenChecked(const std::string& target, const struct stat& checked) {
  TFileDescriptor file(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) ThrowErrno("cannot open");
  struct stat opened {};
  if (fstat(file.Get(), &opened) != 0) ThrowErrno("cannot stat");
  if (!SameState(opened, checked)) throw TChangedWhileRead();
  if (MadeUpByKernel(file.Get(), opened)) {
    throw std::runtime_error(
        "made up by the kernel as it is read (its size is not its length); -i rewrites only files kept on a disk");
  }
  return file.Release();
}

// The unchanged start is copied in blocks of this size.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

}  // namespace

TRewritableFile::TRewritableFile(const std::string& path)
    : target_(ResolvedPath(path)), st_(RewritableState(target_)), fd_(OpenChecked(target_, st_)) {}

TFileState TRewritableFile::FileState() const { return StateFrom(st_); }

TFileRewrite::TFileRewrite(const TRewritableFile& file) : file_(file) {}

TFileRewrite::~TFileRewrite() = default;

void TFileRewrite::Start(std::uint64_t same) {
  temp_ = std::make_unique<TTempFile>(file_.Target(), file_.State());
  sync_ = std::make_unique<TBackgroundSync>(temp_->Fd());
  // The unchanged start, copied from the file itself.
  std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(same, kCopyBlock)), '\0');
  for (std::uint64_t done = 0; done < same;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(same - done, block.size()));
    if (ReadAt(file_.Fd(), block.data(), size, static_cast<off_t>(done)) != size) throw TChangedWhileRead();
    WriteAll(temp_->Fd(), std::string_view(block.data(), size));
    Grown(size);
    done += size;
  }
}

void TFileRewrite::Write(iovec* pieces, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) bytes += pieces[k].iov_len;
  WriteAllPieces(temp_->Fd(), pieces, count);
  Grown(bytes);
}

void TFileRewrite::Grown(std::size_t bytes) {
  written_ += static_cast<off_t>(bytes);
  sync_->Grown(written_);
}

std::unique_ptr<TTempFile> TFileRewrite::Finish() {
  const struct stat& st = file_.State();
  const int fd = temp_->Fd();
  // The owner is kept where we may give the file away; elsewhere it becomes ours.
  [[maybe_unused]] const int ownerKept = fchown(fd, st.st_uid, st.st_gid);
  if (fchmod(fd, st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) ThrowErrno("cannot set permissions");
  CopyExtendedAttributes(file_.Fd(), fd);
  sync_->Finish();
  sync_.reset();
  return std::move(temp_);
}

}  // namespace cli
