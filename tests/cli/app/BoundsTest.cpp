// gapwright stays within the memory it may use: under an address-space
// limit (ulimit -v) a large file completes, or the run says in plain words
// that memory ran out and loses nothing; --lines holds no line whole.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;
using testing::Not;

constexpr long kMiB = 1L << 20;

// AddressSanitizer reserves terabytes of address space for its shadow
// memory and keeps freed memory in quarantine: neither a small address
// space nor the peak of a sanitizer build says anything of the tool's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
// `ulimit -v 65536`: the tool's code, its libraries and every thread's
// stack and heap must fit in it.
constexpr long kSmallAddressSpace = 64 * kMiB;

// About `size` bytes of text that collapse changes everywhere, enough lines
// to be cut into parts that threads edit.
std::string DenseText(std::size_t size) {
  const std::string block = "some words on a line\n\n\n\n";
  std::string text;
  text.reserve(size + block.size());
  while (text.size() < size) text += block;
  return text;
}

// A file of `size` bytes holding `head` and then NUL bytes, sparse where
// the file system allows: large without costing the disk.
void WriteSparse(const std::string& path, const std::string& head, off_t size) {
  WriteBytes(path, head);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

bool HasTemporaryFile(const TTempDir& dir) {
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".gapwright-", 0) == 0) return true;
  }
  return false;
}

// Under ulimit -v 65536 a UTF-8 file large enough for threads completes as
// without the limit, to standard output, under --check and with -i, and so
// does cp932 of 256 MB, read in parts. A text that must be read whole
// (UTF-32 of 256 MB, through iconv) cannot fit: the run says that memory
// ran out, exit 2, and loses nothing: standard output gets nothing, -i
// leaves the file as it was and no temporary file behind.
TEST(ToolBounds, AddressSpaceLimitCompletesOrSaysMemoryRanOut) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot start in 64 MiB of address space";
  TTempDir dir;
  const std::string utf8 = dir.File("utf8.txt"), cp932 = dir.File("cp932.txt"), utf32 = dir.File("utf32.txt");
  const std::string text = DenseText(48 * kMiB);
  WriteBytes(utf8, text);
  WriteSparse(cp932, "\x82\xA0\r\n\r\n\r\n", 256 * kMiB);
  WriteSparse(utf32, std::string("\xFF\xFE\0\0\x42\x30\0\0\r\0\0\0\n\0\0\0", 16), 256 * kMiB);
  const auto unlimited = RunTool({"collapse", utf8});
  ASSERT_EQ(unlimited.exitCode, 0) << unlimited.err;

  struct TCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    bool runsOut;  // the message says memory ran out
  };
  const TCase cases[] = {
      {"UTF-8 to standard output", {"collapse", utf8}, 0, false},
      {"UTF-8 under --check", {"collapse", "--check", utf8}, 1, false},
      {"UTF-8 with -i", {"collapse", "-i", utf8}, 0, false},
      {"cp932 in parts, to standard output", {"collapse", "--encoding", "cp932", cp932}, 0, false},
      {"UTF-32 read whole, to standard output", {"collapse", utf32}, 2, true},
      {"UTF-32 read whole, with -i", {"collapse", "-i", utf32}, 2, true},
  };
  for (const TCase& c : cases) {
    WriteBytes(utf8, text);
    struct stat before {};
    stat(utf32.c_str(), &before);
    clitest::TToolLaunch launch;
    launch.args = c.args;
    launch.addressSpaceLimit = kSmallAddressSpace;
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("bad_alloc"))) << c.label;
    if (c.runsOut) {
      EXPECT_THAT(result.err, HasSubstr("gapwright: " + utf32 + ": out of memory")) << c.label;
      EXPECT_EQ(result.out, "") << c.label;
      struct stat after {};
      stat(utf32.c_str(), &after);
      EXPECT_EQ(after.st_size, before.st_size) << c.label;
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.label;
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.label;
    } else if (c.exitCode == 0 && c.args.back() == utf8) {
      const std::string out = c.args[1] == "-i" ? ReadBytes(utf8) : result.out;
      EXPECT_TRUE(out == unlimited.out) << c.label;
    }
    EXPECT_FALSE(HasTemporaryFile(dir)) << c.label;
  }
}

// One line of 256 MiB of NUL bytes (taken by --encoding UTF-8) before,
// inside or after the range: the run holds no more of it than of a line of
// spaces. A NUL inside the range is refused before anything is written, at
// its offset; `limit` takes it.
TEST(ToolBounds, LinesHoldNoLongLineOfNulBytes) {
  TTempDir dir;
  const std::string file = dir.File("nul.txt");
  const std::string head = "a\n\n\nb\n";  // lines 1 to 4; the NUL line is line 5
  const off_t nulLine = 256 * kMiB;
  WriteSparse(file, head, static_cast<off_t>(head.size()) + nulLine);
  {
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string tail = "\nc\n\n\nd\n";  // lines 6 to 9
    ASSERT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  struct TCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // nullptr: the NUL line goes out as it is
  };
  const TCase cases[] = {
      {"before the range", {"collapse", "--lines", "7:9"}, 0, nullptr},
      {"after the range", {"collapse", "--lines", "1:3"}, 0, nullptr},
      {"inside the range", {"collapse", "--lines", "4:6"}, 2, ""},
      {"limit inside the range, the line blank to it", {"limit", "--max", "0", "--lines", "4:6"}, 0,
       "a\n\n\nb\nc\n\n\nd\n"},
  };
  for (const TCase& c : cases) {
    clitest::TToolLaunch launch;
    launch.args = c.args;
    launch.args.insert(launch.args.end(), {"--encoding", "UTF-8", file});
    const std::string out = dir.File("out");
    WriteBytes(out, "");
    launch.outputFile = out;
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.err;
    if (!kAddressSanitizer) {
      EXPECT_LT(result.peakKilobytes, 64 * 1024) << c.label;
    }
    if (c.exitCode == 2) {
      EXPECT_THAT(result.err, HasSubstr("NUL character (at byte offset 6)")) << c.label;
    }
    if (c.out != nullptr) {
      EXPECT_EQ(ReadBytes(out), c.out) << c.label;
    } else {
      struct stat written {};
      stat(out.c_str(), &written);
      EXPECT_GT(written.st_size, nulLine) << c.label;
    }
  }
}

}  // namespace
