// The Windows side of AtomicRewrite.h: the file is read through a handle
// that lets others read, write and delete it; the new contents go into a
// temporary file beside it (WindowsTempFile.h), which takes the file's
// place with ReplaceFileW, keeping its attributes, ACL and streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/AtomicRewrite.h"
#include "support/BackgroundSync.h"
#include "support/WindowsFile.h"
#include "support/WindowsTempFile.h"
#include "support/WindowsText.h"

namespace cli {
namespace {

constexpr const char* kNotRegular = "not a regular file; -i rewrites only regular files";

// The state of a file -i may rewrite, in the Linux tool's words; folders
// and devices (NUL, CON) are refused before they are opened.
void CheckRewritable(const std::string& target) {
  const DWORD attributes = GetFileAttributesW(WidePath(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError("cannot stat");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw std::runtime_error(kNotRegular);
}

// The file the open handle reads, through any symbolic links and
// junctions, as a full path: the temporary file goes beside it, and the
// link stays a link. The path as given where Windows tells none.
std::string FinalPath(void* handle, const std::string& given) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return given;
    if (length < path.size()) {
      path.resize(length);
      return Utf8FromWide(path);
    }
    path.resize(length);
  }
}

int OpenChecked(std::string& target, TWindowsFileState& state) {
  CheckRewritable(target);
  TFileHandle file(OpenForReading(target, state));
  target = FinalPath(file.Get(), target);
  if (!state.disk || state.folder) throw std::runtime_error(kNotRegular);
  if (state.links > 1) {
    throw std::runtime_error("has " + std::to_string(state.links) +
                             " hard links, which rewriting would split; left as it is");
  }
  if (state.readOnly) {
    throw std::runtime_error("no permission to write (Permission denied); -i rewrites only files you may write");
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open");
  file.Release();
  return fd;
}

// The unchanged start is copied in blocks of this size.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

}  // namespace

TRewritableFile::TRewritableFile(const std::string& path) : target_(path), st_(), fd_(OpenChecked(target_, st_)) {}

TFileState TRewritableFile::FileState() const { return PortableState(st_); }

TFileRewrite::TFileRewrite(const TRewritableFile& file) : file_(file) {}

TFileRewrite::~TFileRewrite() = default;

void TFileRewrite::Start(std::uint64_t same) {
  temp_ = std::make_unique<TTempFile>(file_.Target(), file_.State());
  sync_ = std::make_unique<TBackgroundSync>(temp_->Handle());
  std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(same, kCopyBlock)), '\0');
  for (std::uint64_t done = 0; done < same;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(same - done, block.size()));
    if (ReadAt(file_.Fd(), block.data(), size, static_cast<off_t>(done)) != size) throw TChangedWhileRead();
    WriteAll(temp_->Handle(), std::string_view(block.data(), size));
    Grown(size);
    done += size;
  }
}

void TFileRewrite::Write(iovec* pieces, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    bytes += pieces[k].iov_len;
    WriteAll(temp_->Handle(), std::string_view(static_cast<const char*>(pieces[k].iov_base), pieces[k].iov_len));
  }
  Grown(bytes);
}

void TFileRewrite::Grown(std::size_t bytes) {
  written_ += static_cast<off_t>(bytes);
  sync_->Grown(written_);
}

// The attributes come with the replacement (TTempFile::Replace).
std::unique_ptr<TTempFile> TFileRewrite::Finish() {
  sync_->Finish();
  sync_.reset();
  return std::move(temp_);
}

}  // namespace cli
