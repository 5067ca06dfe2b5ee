// -i's rewrite on Windows: the new text beside the file, then in its place;
// what is refused, what stays as it was on a failure, and that no
// temporary file outlives the object.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ChildProcess.h"
#include "support/Descriptor.h"
#include "support/RewriteBatch.h"
#include "support/WindowsFile.h"
#include "support/WindowsTempFile.h"
#include "support/WindowsText.h"

namespace {

// Names the role this test program takes when it is started again as a child; ChildRole gives that
// role's path, or an empty string in the ordinary test run.
constexpr char kHoldChild[] = "GAPWRIGHT_HOLD_CHILD";

// The child: holds the file it is given open without sharing, says so, and
// lets go when its standard input ends.
const bool g_holdChild = [] {
  const std::string path = clitest::ChildRole(kHoldChild);
  // In the ordinary run the lambda returns false here and the tests go on; only a child runs past
  // this line.
  if (path.empty()) return false;
  // Share mode 0 means no other open of this file can succeed while the handle lives, and that
  // includes the one the replacement needs.
  const cli::TFileHandle held(CreateFileW(cli::WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  // If the open failed, the child exits with code 3 before writing "held", so the parent's Read
  // gets no "held" line.
  if (held.Get() == nullptr) ExitProcess(3);
  cli::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), "held\n");
  char byte;
  // The bytes read are thrown away; the loop only waits for standard input to end or fail, and
  // then exiting lets go of the file.
  while (cli::ReadSome(GetStdHandle(STD_INPUT_HANDLE), &byte, 1) > 0) {
  }
  ExitProcess(0);
}();

class WindowsTempFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps this folder apart from other runs going at the same time; the ASSERT
    // fails if the folder is already there.
    folder_ = "gapwright-rewrite-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(cli::WidePath(folder_).c_str(), nullptr));
    // The Japanese name sends every path through the UTF-8 to wide conversion.
    target_ = folder_ + "\\空白.txt";
    // This text differs from the "new\r\n" the rewrites write, so a Read shows whether the
    // replacement happened.
    Write(target_, "old\n\n\n");
  }
  void TearDown() override {
    for (const std::string& name : Names()) {
      const std::wstring path = cli::WidePath(folder_ + "\\" + name);
      // Attributes a test set are cleared first, because DeleteFileW fails on a read-only file.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(cli::WidePath(folder_).c_str());
  }

  static void Write(const std::string& path, const std::string& bytes) {
    const cli::TFileHandle file(CreateFileW(cli::WidePath(path).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(file.Get(), nullptr) << GetLastError();
    cli::WriteAll(file.Get(), bytes);
  }
  static std::string Read(const std::string& path) {
    cli::TWindowsFileState state;
    // The state that OpenForReading fills is dropped here; one ReadAt from offset 0 takes at most
    // 4096 bytes, which is enough for these small texts.
    const cli::TFileHandle file(cli::OpenForReading(path, state));
    std::string bytes(4096, '\0');
    bytes.resize(cli::ReadAt(file.Get(), bytes.data(), bytes.size(), 0));
    return bytes;
  }
  // Takes the target's state as the tool would take it when reading; the handle closes on return,
  // so later writes can make the file differ from this state.
  cli::TWindowsFileState State() const {
    cli::TWindowsFileState state;
    const cli::TFileHandle file(cli::OpenForReading(target_, state));
    return state;
  }
  // The names in the folder, the temporary files' included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The wildcard lists every entry, "." and ".." among them, which are skipped; if the search
    // fails, the list is empty.
    const HANDLE search = FindFirstFileW(cli::WidePath(folder_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = cli::Utf8FromWide(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }
  // Rewrites the target with "new" through a temporary file.
  void Rewrite(const cli::TWindowsFileState& state) {
    // The temporary file is written and flushed before Replace puts it in the target's place.
    cli::TTempFile temp(target_, state);
    cli::WriteAll(temp.Handle(), "new\r\n");
    temp.Sync();
    temp.Replace();
  }

  std::string folder_;
  std::string target_;
};

// -i's batch: each file flushed, then replaced; one that changed after it
// was read is reported at its place and left as it was, and the others are
// replaced all the same.
TEST_F(WindowsTempFile, ABatchReplacesEachFileAndReportsTheOneThatChanged) {
  const std::string other = folder_ + "\\other.txt";
  Write(other, "other\n\n\n");
  cli::TRewriteBatch batch;
  for (const std::string& path : {target_, other}) {
    cli::TWindowsFileState state;
    // A temporary handle that closes at once: only the state it fills is kept.
    cli::TFileHandle(cli::OpenForReading(path, state));
    // The batch holds a state only after the TTempFile made with it has been added.
    EXPECT_FALSE(batch.Holds(state)) << path;
    auto temp = std::make_unique<cli::TTempFile>(path, state);
    cli::WriteAll(temp->Handle(), "new\r\n");
    batch.Add(std::move(temp));
    EXPECT_TRUE(batch.Holds(state)) << path;
  }
  // Changing other after its state was taken makes its commit fail, while target_ is still
  // replaced.
  Write(other, "changed meanwhile\n");
  // Commit gives one entry for each file, in the order the files were added; a null exception_ptr
  // means the file was replaced.
  const std::vector<std::exception_ptr> failures = batch.Commit();
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_FALSE(failures[0]);
  EXPECT_THROW(std::rethrow_exception(failures[1]), cli::TChangedWhileRead);
  EXPECT_EQ(Read(target_), "new\r\n");
  EXPECT_EQ(Read(other), "changed meanwhile\n");
  std::vector<std::string> names = Names();
  // Sorting makes the check independent of the listing's order; with just these two names left, no
  // temporary file remains.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other.txt", "空白.txt"}));
}

TEST_F(WindowsTempFile, TheNewTextTakesTheFilesPlaceAndNothingIsLeftBeside) {
  const cli::TWindowsFileState before = State();
  Rewrite(before);
  EXPECT_EQ(Read(target_), "new\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"空白.txt"});
}

// The file's attributes come along (ReplaceFileW); archive is Windows' own
// "changed" mark, which it sets.
TEST_F(WindowsTempFile, TheFilesAttributesAreKept) {
  // Only hidden is set; the check masks it, because the replacement may also set archive.
  ASSERT_TRUE(SetFileAttributesW(cli::WidePath(target_).c_str(), FILE_ATTRIBUTE_HIDDEN));
  Rewrite(State());
  EXPECT_EQ(Read(target_), "new\r\n");
  const DWORD after = GetFileAttributesW(cli::WidePath(target_).c_str());
  EXPECT_NE(after & FILE_ATTRIBUTE_HIDDEN, 0U) << std::hex << after;
}

TEST_F(WindowsTempFile, ReadOnlyFilesAndHardLinksAreRefusedAsOnLinux) {
  // A read-only target is refused when TTempFile is constructed, before any temporary file exists.
  ASSERT_TRUE(SetFileAttributesW(cli::WidePath(target_).c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    cli::TTempFile temp(target_, State());
    ADD_FAILURE() << "a read-only file was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no permission to write (Permission denied); -i rewrites only files you may write");
  }
  SetFileAttributesW(cli::WidePath(target_).c_str(), FILE_ATTRIBUTE_NORMAL);
  // A second hard link gives the target two links, and that is refused as well.
  ASSERT_TRUE(CreateHardLinkW(cli::WidePath(folder_ + "\\link.txt").c_str(), cli::WidePath(target_).c_str(), nullptr));
  try {
    cli::TTempFile temp(target_, State());
    ADD_FAILURE() << "a file of two links was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "has 2 hard links, which rewriting would split; left as it is");
  }
  EXPECT_EQ(Read(target_), "old\n\n\n");
  // The two names are the target and link.txt.
  EXPECT_EQ(Names().size(), 2U);  // no temporary file
}

// Another program holds the file open without sharing: it stays as it was,
// under its name, and the temporary file goes.
TEST_F(WindowsTempFile, AFileHeldWithoutSharingIsLeftAsItWas) {
  // The state is taken before the holder opens the file, so only the sharing can stop the
  // replacement.
  const cli::TWindowsFileState before = State();
  {
    cli::TTempFile temp(target_, before);
    cli::WriteAll(temp.Handle(), "new\r\n");
    // The holder starts after the temporary file exists, and the test waits for "held", so Replace
    // surely meets the unshared handle.
    clitest::TChildProcess holder(kHoldChild, target_);
    ASSERT_EQ(holder.Read(5), "held\n");
    try {
      temp.Replace();
      ADD_FAILURE() << "replaced a file held without sharing";
    } catch (const std::system_error& e) {
      // The sharing violation is reported with the C library's EBUSY text.
      EXPECT_STREQ(e.what(), "cannot replace: Device or resource busy");
    }
  }
  // By now the holder and temp are both destroyed: the target keeps its old text, and the unused
  // temporary file is gone.
  EXPECT_EQ(Read(target_), "old\n\n\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"空白.txt"});
}

TEST_F(WindowsTempFile, AFileChangedSinceItWasReadIsLeftAsItIsNow) {
  const cli::TWindowsFileState before = State();
  {
    cli::TTempFile temp(target_, before);
    cli::WriteAll(temp.Handle(), "new\r\n");
    // Write changes the target after its state was taken, so Replace finds the change.
    Write(target_, "someone else's\n");
    EXPECT_THROW(temp.Replace(), cli::TChangedWhileRead);
  }
  EXPECT_EQ(Read(target_), "someone else's\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"空白.txt"});
}

TEST_F(WindowsTempFile, ATemporaryFileNotPutInPlaceIsRemoved) {
  {
    cli::TTempFile temp(target_, State());
    cli::WriteAll(temp.Handle(), "new\r\n");
    // While temp lives, its file sits in the target's folder under a name starting ".gapwright-".
    EXPECT_EQ(Names().size(), 2U);
    EXPECT_TRUE(temp.Path().starts_with(folder_ + "\\.gapwright-")) << temp.Path();
  }
  // Destroying temp without calling Replace removes the temporary file and leaves the target as it
  // was.
  EXPECT_EQ(Names(), std::vector<std::string>{"空白.txt"});
  EXPECT_EQ(Read(target_), "old\n\n\n");
}

// Alternate data streams ride along with ReplaceFileW on NTFS.
TEST_F(WindowsTempFile, AlternateDataStreamsAreKept) {
  // The ":note" suffix opens the target's alternate data stream named note.
  const HANDLE stream = CreateFileW(cli::WidePath(target_ + ":note").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system keeps no alternate data streams (Wine)";
  {
    const cli::TFileHandle file(stream);
    cli::WriteAll(file.Get(), "kept");
  }
  // A second name in the folder means the stream was stored as a file of its own, so there is
  // nothing to check.
  if (Names().size() != 1) GTEST_SKIP() << "the stream became a file of its own name (Wine)";
  Rewrite(State());
  // The stream can be read from the new file, so the replacement carried it along.
  EXPECT_EQ(Read(target_ + ":note"), "kept");
}

}  // namespace
