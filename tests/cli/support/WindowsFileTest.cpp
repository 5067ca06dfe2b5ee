// Files by handle on Windows: bytes read as they are from any offset, a
// file's identity by volume and index, and the failures users meet.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "support/WindowsFile.h"
#include "support/WindowsText.h"

namespace {

using namespace std::string_literals;

// A folder of its own under the current one, removed with what it holds.
class WindowsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = "gapwright-file-test-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(cli::WidePath(folder_).c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(cli::WidePath(folder_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW(cli::WidePath(folder_ + "\\" + cli::Utf8FromWide(found.cFileName)).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(cli::WidePath(folder_).c_str());
  }

  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const cli::TFileHandle file(CreateFileW(cli::WidePath(Path(name)).c_str(), GENERIC_WRITE, share, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_NE(file.Get(), nullptr) << name << ": " << GetLastError();
    cli::WriteAll(file.Get(), bytes);
    return Path(name);
  }

  static std::string Message(const std::string& path) {
    try {
      cli::TWindowsFileState state;
      cli::TFileHandle file(cli::OpenForReading(path, state));
    } catch (const std::system_error& e) {
      return e.what();
    }
    return "";
  }

  std::string folder_;
};

// CR LF, Ctrl+Z and NUL come back as written: nothing is text mode. A
// read at an offset takes no account of the position.
TEST_F(WindowsFile, ReadsTheBytesAsTheyAreFromAnyOffset) {
  const std::string bytes = "a\r\nb\x1A" "c\n\0d"s;
  cli::TWindowsFileState state;
  const cli::TFileHandle file(cli::OpenForReading(Write("bytes.txt", bytes), state));
  EXPECT_EQ(state.size, bytes.size());
  std::string start(2, '?');
  EXPECT_EQ(cli::ReadSome(file.Get(), start.data(), start.size()), 2U);
  EXPECT_EQ(start, "a\r");
  struct {
    std::uint64_t offset;
    std::size_t size;
    std::string want;
  } const cases[] = {
      {0, 100, bytes}, {3, 3, "b\x1A" "c"}, {7, 10, "\0d"s}, {9, 4, ""}, {1000, 4, ""},
  };
  for (const auto& c : cases) {
    std::string got(c.size, '?');
    got.resize(cli::ReadAt(file.Get(), got.data(), got.size(), c.offset));
    EXPECT_EQ(got, c.want) << "at " << c.offset;
  }
}

// Offsets past 4 GiB take both halves of the offset (a sparse file).
TEST_F(WindowsFile, ReadsPastFourGibibytes) {
  const std::string path = Path("sparse.bin");
  {
    const cli::TFileHandle file(CreateFileW(cli::WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(file.Get(), nullptr);
    DWORD ignored = 0;
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = (5LL << 30) + 1;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
    cli::WriteAll(file.Get(), "xyz");
  }
  cli::TWindowsFileState state;
  const cli::TFileHandle file(cli::OpenForReading(path, state));
  EXPECT_EQ(state.size, (5ULL << 30) + 4);
  std::string got(8, '?');
  got.resize(cli::ReadAt(file.Get(), got.data(), got.size(), (5ULL << 30)));
  EXPECT_EQ(got, "\0xyz"s);
}

TEST_F(WindowsFile, APipeEndsWhenItsWriterClosesIt) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const cli::TFileHandle reader(readEnd);
  {
    const cli::TFileHandle writer(writeEnd);
    cli::WriteAll(writer.Get(), "a\r\n\x1A");
  }
  std::string got(16, '?');
  got.resize(cli::ReadSome(reader.Get(), got.data(), got.size()));
  EXPECT_EQ(got, "a\r\n\x1A");
  EXPECT_EQ(cli::ReadSome(reader.Get(), got.data(), got.size()), 0U);
}

// "input file is output file" must hold through another name of the file
// and must not hold for a copy.
TEST_F(WindowsFile, OneFileIsKnownByVolumeAndIndexWhateverItsName) {
  const std::string original = Write("原本.txt", "same\n");
  const std::string copy = Write("copy.txt", "same\n");
  ASSERT_TRUE(CreateHardLinkW(cli::WidePath(Path("link.txt")).c_str(), cli::WidePath(original).c_str(), nullptr))
      << GetLastError();
  cli::TWindowsFileState first, second, linked, copied;
  const cli::TFileHandle a(cli::OpenForReading(original, first));
  const cli::TFileHandle b(cli::OpenForReading(original, second));
  const cli::TFileHandle c(cli::OpenForReading(Path("link.txt"), linked));
  const cli::TFileHandle d(cli::OpenForReading(copy, copied));
  EXPECT_TRUE(cli::SameFile(first, second));
  EXPECT_TRUE(cli::SameFile(first, linked));
  EXPECT_FALSE(cli::SameFile(first, copied));
  EXPECT_TRUE(cli::SameState(first, second));

  // Written meanwhile: the same file, no longer in the same state.
  Write("link.txt", "longer\n");
  EXPECT_TRUE(cli::SameFile(first, cli::StateOf(a.Get())));
  EXPECT_FALSE(cli::SameState(first, cli::StateOf(a.Get())));
}

// NUL, a pipe or the console: no identity, so never "the same file", and
// NUL reads as empty.
TEST_F(WindowsFile, WhatIsNotOnADiskIsNeverTheSameFile) {
  cli::TWindowsFileState first, second;
  const cli::TFileHandle a(cli::OpenForReading("NUL", first));
  const cli::TFileHandle b(cli::OpenForReading("nul", second));
  EXPECT_FALSE(first.disk);
  EXPECT_FALSE(cli::SameFile(first, second));
  char byte;
  EXPECT_EQ(cli::ReadSome(a.Get(), &byte, 1), 0U);
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const cli::TFileHandle reader(readEnd), writer(writeEnd);
  EXPECT_FALSE(cli::SameFile(cli::StateOf(reader.Get()), cli::StateOf(writer.Get())));
  cli::TWindowsFileState file;
  const cli::TFileHandle c(cli::OpenForReading(Write("a.txt", "a"), file));
  EXPECT_TRUE(file.disk);
  EXPECT_FALSE(cli::SameFile(file, first));
}

// The messages read as the Linux tool's.
TEST_F(WindowsFile, OpeningFailsWithTheLinuxToolsReasons) {
  Write("held.txt", "x");
  const cli::TFileHandle holder(CreateFileW(cli::WidePath(Path("held.txt")).c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(holder.Get(), nullptr);
  struct {
    std::string path;
    std::string message;
  } const cases[] = {
      {Path("missing.txt"), "cannot open: No such file or directory"},
      {Path("no-folder\\a.txt"), "cannot open: No such file or directory"},
      {folder_, "cannot read: Is a directory"},
      {Path("held.txt"), "cannot open: Device or resource busy"},  // held without sharing
  };
  for (const auto& c : cases) EXPECT_EQ(Message(c.path), c.message) << c.path;
}

}  // namespace
