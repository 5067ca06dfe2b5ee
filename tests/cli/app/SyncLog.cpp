// Loaded into the tool with LD_PRELOAD: logs, one line each, the calls that
// make -i durable, with the paths they act on, to the file named by
// GAPWRIGHT_TEST_SYNC_LOG:
//   create PATH          a temporary file made by mkostemp
//   fsync PATH, fdatasync PATH, syncfs PATH
//   rename FROM TO       rename, renameat and renameat2
// (the fields apart by tabs)
// and, for the tests of what can go wrong while a batch is open:
//   GAPWRIGHT_TEST_FAIL_SYNC=TEXT  fsync and fdatasync of a file holding TEXT,
//                                  and every syncfs, fail with EIO
//   GAPWRIGHT_TEST_TOUCH_ON_SYNC=PATH  the first sync appends "x" to PATH
//   GAPWRIGHT_TEST_PAUSE_ON_SYNC=1     the first sync waits 30 s (for a signal)
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

namespace {

std::string FdPath(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  return size < 0 ? std::string("?") : std::string(path, static_cast<std::size_t>(size));
}

std::string AtPath(int dirfd, const char* path) {
  if (path[0] == '/') return path;
  if (dirfd != AT_FDCWD) return FdPath(dirfd) + "/" + path;
  char cwd[PATH_MAX];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "/" + path;
}

// One write per line, appended: lines from several threads stay whole.
void Log(const std::string& line) {
  const char* name = getenv("GAPWRIGHT_TEST_SYNC_LOG");
  if (name == nullptr) return;
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
}

bool Holds(int fd, const char* text) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  const ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
  return got > 0 && bytes.find(text) != std::string::npos;
}

// The faults a sync is asked to show; true when it must fail.
bool AtSync(int fd, bool anyFile) {
  static std::atomic<bool> first{true};
  if (first.exchange(false)) {
    if (const char* path = getenv("GAPWRIGHT_TEST_TOUCH_ON_SYNC")) {
      const int touched = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
      if (touched >= 0) {
        [[maybe_unused]] const ssize_t written = write(touched, "x", 1);
        close(touched);
      }
    }
    if (getenv("GAPWRIGHT_TEST_PAUSE_ON_SYNC") != nullptr) sleep(30);
  }
  const char* failing = getenv("GAPWRIGHT_TEST_FAIL_SYNC");
  return failing != nullptr && (anyFile || Holds(fd, failing));
}

template <class T>
T Real(const char* name) {
  return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

int Failed() {
  errno = EIO;
  return -1;
}

}  // namespace

extern "C" {

int mkostemp(char* pattern, int flags) {
  static const auto real = Real<int (*)(char*, int)>("mkostemp");
  const int fd = real(pattern, flags);
  if (fd >= 0) Log(std::string("create\t") + AtPath(AT_FDCWD, pattern));
  return fd;
}

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  Log("fsync\t" + FdPath(fd));
  return AtSync(fd, false) ? Failed() : real(fd);
}

int fdatasync(int fd) {
  static const auto real = Real<int (*)(int)>("fdatasync");
  Log("fdatasync\t" + FdPath(fd));
  return AtSync(fd, false) ? Failed() : real(fd);
}

int syncfs(int fd) {
  static const auto real = Real<int (*)(int)>("syncfs");
  Log("syncfs\t" + FdPath(fd));
  return AtSync(fd, true) ? Failed() : real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  const std::string line = "rename\t" + AtPath(AT_FDCWD, from) + "\t" + AtPath(AT_FDCWD, to);
  const int result = real(from, to);
  if (result == 0) Log(line);
  return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const std::string line = "rename\t" + AtPath(fromDir, from) + "\t" + AtPath(toDir, to);
  const int result = real(fromDir, from, toDir, to);
  if (result == 0) Log(line);
  return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const std::string line = "rename\t" + AtPath(fromDir, from) + "\t" + AtPath(toDir, to);
  const int result = real(fromDir, from, toDir, to, flags);
  if (result == 0) Log(line);
  return result;
}

}  // extern "C"
