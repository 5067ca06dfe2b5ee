#include "support/WindowsTempFile.h"

#include <windows.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/Descriptor.h"
#include "support/WindowsText.h"

namespace cli {
namespace {

// The folder part of a path, up to and with its last separator ("" for none).
std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string RandomName() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device seed;
  std::mt19937 random(seed());
  std::string name = ".gapwright-";
  for (int k = 0; k < 6; ++k) name += kDigits[random() % 36];
  return name;
}

}  // namespace

TTempFile::TTempFile(const std::string& target, const TWindowsFileState& targetState)
    : target_(target), targetState_(targetState) {
  if (targetState.readOnly) {
    throw std::runtime_error("no permission to write (Permission denied); -i rewrites only files you may write");
  }
  if (targetState.links > 1) {
    throw std::runtime_error("has " + std::to_string(targetState.links) +
                             " hard links, which rewriting would split; left as it is");
  }
  const TBlockedEndSignals blocked;  // created and registered as one step
  for (int attempt = 0; attempt < 100 && file_.Get() == nullptr; ++attempt) {
    path_ = FolderOf(target) + RandomName();
    file_.Reset(CreateFileW(WidePath(path_).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file_.Get() == nullptr && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file_.Get() == nullptr) {
    ThrowLastError("cannot create a temporary file in " + (FolderOf(target).empty() ? ".\\" : FolderOf(target)));
  }
  try {
    removeOnSignal_ = std::make_unique<TRemoveOnSignal>(path_);
  } catch (...) {
    file_.Close();
    DeleteFileW(WidePath(path_).c_str());
    throw;
  }
}

TTempFile::~TTempFile() {
  if (!removeOnSignal_) return;
  if (file_.Get() != nullptr) CloseHandle(file_.Release());
  DeleteFileW(WidePath(path_).c_str());
}

void TTempFile::Sync() {
  if (!FlushFileBuffers(file_.Get())) ThrowLastError("cannot write");
}

// ReplaceFileW keeps the target's creation time, ACL and streams, not its
// attributes (hidden, system, not indexed): the new file takes them here.
void TTempFile::KeepAttributes() {
  constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                              FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_SYSTEM;
  const DWORD attributes = GetFileAttributesW(WidePath(target_).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError("cannot stat");
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = (attributes & kSettable) != 0 ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof basic)) {
    ThrowLastError("cannot set attributes");
  }
}

void TTempFile::Replace() {
  {
    TWindowsFileState now;
    try {
      TFileHandle target(OpenForReading(target_, now));
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::device_or_resource_busy) throw TChangedWhileRead();
      throw std::system_error(error.code(), "cannot replace");
    }
    if (!SameState(now, targetState_)) throw TChangedWhileRead();
  }
  KeepAttributes();
  file_.Close();
  const TBlockedEndSignals blocked;  // put in place and forgotten as one step
  const std::wstring target = WidePath(target_), temp = WidePath(path_);
  if (!ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    // The target is gone and the new file kept its own name: it only has
    // to be renamed (the target's ACL and streams are lost then).
    if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
        !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      ThrowLastError("cannot replace");
    }
  }
  removeOnSignal_.reset();
}

}  // namespace cli
