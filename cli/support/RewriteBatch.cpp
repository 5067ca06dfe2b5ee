#include "support/RewriteBatch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

namespace cli {
namespace {

// Each file of a batch holds one descriptor open until the batch is done.
std::size_t BatchCapacity() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMaxRemovedOnSignal;
  const rlim_t spare = limit.rlim_cur > 32 ? (limit.rlim_cur - 32) / 2 : 1;
  return static_cast<std::size_t>(std::clamp<rlim_t>(spare, 1, kMaxRemovedOnSignal));
}

// Where a folder cannot be opened or synced by itself (no right to read
// it, a file system that syncs no folders), syncing its whole file system
// keeps the renames too.
bool FolderUnsyncable(int error) { return error == EACCES || error == EINVAL || error == ENOTSUP; }

// Puts the renames into folder on the disk; file is one of them.
void SyncFolder(const std::string& folder, const std::string& file) {
  const TFileDescriptor dir(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0 && fsync(dir.Get()) == 0) return;
  if (!FolderUnsyncable(errno)) ThrowErrno("replaced, but cannot sync its folder");
  const TFileDescriptor any(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (any.Get() < 0 || syncfs(any.Get()) != 0) ThrowErrno("replaced, but cannot sync its folder");
}

}  // namespace

TRewriteBatch::TRewriteBatch() : capacity_(BatchCapacity()) {}

bool TRewriteBatch::Holds(const struct stat& file) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const std::unique_ptr<TTempFile>& held) { return SameFile(held->TargetState(), file); });
}

std::size_t TRewriteBatch::Add(std::unique_ptr<TTempFile> file) {
  files_.push_back(std::move(file));
  return files_.size() - 1;
}

std::vector<std::exception_ptr> TRewriteBatch::Commit() {
  std::vector<std::exception_ptr> failures(files_.size());
  Sync(failures);
  std::map<std::string, std::vector<std::size_t>> renamed;  // folder: the places renamed into it
  for (std::size_t k = 0; k < files_.size(); ++k) {
    if (failures[k]) continue;
    try {
      files_[k]->Replace();
      renamed[FolderOf(files_[k]->Target())].push_back(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  }
  for (const auto& [folder, places] : renamed) {
    try {
      SyncFolder(folder, files_[places.front()]->Target());
    } catch (...) {
      for (std::size_t k : places) failures[k] = std::current_exception();
    }
  }
  files_.clear();
  return failures;
}

// One file waits for its own data; several wait once per file system. Where
// that fails, each file's own sync tells which ones failed: the kernel
// reports a failed write-back to the descriptors that were open on the file.
void TRewriteBatch::Sync(std::vector<std::exception_ptr>& failures) {
  std::map<dev_t, std::vector<std::size_t>> devices;
  for (std::size_t k = 0; k < files_.size(); ++k) devices[files_[k]->TargetState().st_dev].push_back(k);
  for (const auto& [device, places] : devices) {
    if (places.size() > 1 && syncfs(files_[places.front()]->Fd()) == 0) continue;
    for (std::size_t k : places) {
      try {
        files_[k]->Sync();
      } catch (...) {
        failures[k] = std::current_exception();
      }
    }
  }
}

std::string_view InPlaceInWords() {
  return
      "Rewrites each file that changes instead of printing it, through a temporary file in the same"
      " folder and a rename; permissions and extended attributes stay, set-user-ID and set-group-ID"
      " bits go. Files go in batches of up to 256: their new texts reach the disk before any is "
      "renamed, and each folder is synced after its renames, so exit 0 means every new text and "
      "name is on the disk. Refuses (exit 2, file untouched) anything but a regular file, a file "
      "you may not write and a file with more than one hard link.";
}

}  // namespace cli
