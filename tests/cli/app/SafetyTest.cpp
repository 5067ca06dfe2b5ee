// gapwright never damages a file: -i refuses what it cannot rewrite safely,
// keeps what the file carries, cleans up when interrupted, and nothing an
// input or a closed output does can crash the tool.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunningTool.h"
#include "ToolProcess.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
using clitest::TOutput;
using clitest::TRunningTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;

const std::string kText = "a\n\n\nb\n";

struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

bool IsRoot() { return geteuid() == 0; }

// A text of about `megabytes` MB that collapse changes everywhere: editing
// it takes long enough for the test to act while the tool works.
std::string LargeText(std::size_t megabytes) {
  const std::string block = "some words on a line\n\n\n\n";
  std::string text;
  text.reserve(megabytes << 20);
  while (text.size() < (megabytes << 20)) text += block;
  return text;
}

bool HasTemporaryFile(const TTempDir& dir) {
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".gapwright-", 0) == 0) return true;
  }
  return false;
}

// Waits until -i has started writing its temporary file in dir.
bool WaitForTemporaryFile(TRunningTool& tool, const TTempDir& dir) {
  while (tool.Running()) {
    if (HasTemporaryFile(dir)) return true;
  }
  return false;
}

// --- -i writes the pieces straight into the temporary file --------------

// The temporary file starts at the first byte that differs: the result may
// differ at once, only at the end, be a prefix of the text or be longer.
TEST(ToolSafety, InPlaceWritesWhatStandardOutputWould) {
  std::string lines;  // several pieces, no blank line, no final line end
  while (lines.size() < (5u << 20)) lines += "a line of text\n";
  lines.pop_back();
  struct TCase {
    const char* label;
    const char* op;
    std::string text;
  };
  const TCase cases[] = {
      {"blank lines first", "delete", "\n \n" + lines + "\nb\n"},
      {"blank lines last: a prefix", "delete", lines + "\nb\n\n\n"},
      {"longer", "double", "a\n\n" + lines + "\n\nb"},
      {"change in the middle", "collapse", lines + "\n\n\n\n" + lines},
      {"empty", "delete", ""},
      {"unchanged", "delete", lines + "\nb\n"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string file = dir.File("t.txt");
    WriteBytes(file, c.text);
    const ino_t inode = StatOf(file).st_ino;
    const auto printed = RunTool({c.op, file});
    const auto rewritten = RunTool({c.op, "-i", file});
    EXPECT_EQ(rewritten.exitCode, 0) << c.label << rewritten.err;
    EXPECT_TRUE(ReadBytes(file) == printed.out) << c.label;
    EXPECT_EQ(StatOf(file).st_ino == inode, printed.out == c.text) << c.label << ": rewritten only if changed";
    EXPECT_THAT(dir.Names(), testing::ElementsAre("t.txt")) << c.label;
  }
}

// --- Only regular files are rewritten -----------------------------------

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }

void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// A null device of its own, so that nothing real is at stake.
void MakeDevice(const std::string& path) { ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }

TEST(ToolSafety, InPlaceRefusesWhatIsNotARegularFile) {
  struct TCase {
    const char* label;
    void (*make)(const std::string&);
    mode_t type;
  };
  const TCase cases[] = {
      {"FIFO", MakeFifo, S_IFIFO},
      {"socket", MakeSocket, S_IFSOCK},
      {"device", MakeDevice, S_IFCHR},
  };
  for (const TCase& c : cases) {
    if (c.type == S_IFCHR && !IsRoot()) continue;
    TTempDir dir;
    const std::string path = dir.File("special");
    c.make(path);
    TRunningTool tool({"collapse", "-i", path});
    // A FIFO gets a writer for as long as the tool runs, so that a tool that
    // opens it reads a text instead of waiting.
    while (c.type == S_IFIFO && tool.Running()) {
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        [[maybe_unused]] const auto put = write(fd, kText.data(), kText.size());
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(tool.Wait(), 2) << c.label;
    EXPECT_THAT(tool.Err(), HasSubstr(path + ": not a regular file")) << c.label;
    EXPECT_EQ(StatOf(path).st_mode & S_IFMT, c.type) << c.label;
    EXPECT_THAT(dir.Names(), testing::ElementsAre("special")) << c.label;
  }
}

// --- Write permission and links -----------------------------------------

TEST(ToolSafety, InPlaceRefusesFilesTheUserMayNotWriteAndSharedLinks) {
  struct TCase {
    const char* label;
    mode_t mode;
    uid_t owner;       // of the file; the tool runs as nobody when root runs the test
    bool secondLink;
    const char* message;
  };
  const uid_t nobody = 65534;
  const TCase cases[] = {
      {"read-only file", 0444, nobody, false, "no permission to write"},
      {"another user's file", 0644, 0, false, "no permission to write"},
      {"two hard links", 0666, nobody, true, "has 2 hard links"},
  };
  for (const TCase& c : cases) {
    if (!IsRoot() && c.owner != nobody) continue;
    TTempDir dir;
    chmod(dir.Path().c_str(), 0777);  // the folder is writable: only the file's rights protect it
    const std::string file = dir.File("a.txt"), link = dir.File("b.txt");
    WriteBytes(file, kText);
    if (IsRoot()) {
      ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
    }
    chmod(file.c_str(), c.mode);
    if (c.secondLink) {
      ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    }
    const ino_t inode = StatOf(file).st_ino;

    const auto result = RunTool({{"delete", "-i", file}, {}, -1, IsRoot()});
    EXPECT_EQ(result.exitCode, 2) << c.label;
    EXPECT_THAT(result.err, HasSubstr(file + ": " + c.message)) << c.label << result.err;
    EXPECT_EQ(ReadBytes(file), kText) << c.label;
    EXPECT_EQ(StatOf(file).st_ino, inode) << c.label;
    EXPECT_EQ(StatOf(file).st_uid, IsRoot() ? c.owner : geteuid()) << c.label;
    if (c.secondLink) {
      EXPECT_EQ(StatOf(link).st_ino, inode) << c.label;
    }
  }
}

// The POSIX ACL "user::rw- user:nobody:r-- group::r-- mask::r-- other::---"
// in the kernel's attribute format.
std::string AclGivingNobodyRead() {
  struct TEntry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const TEntry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  const std::uint32_t version = 2;
  std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
  for (const TEntry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return value;
}

TEST(ToolSafety, InPlaceKeepsExtendedAttributesAndAclsAndDropsSetId) {
  TTempDir dir;
  const std::string file = dir.File("a.txt");
  WriteBytes(file, kText);
  chmod(file.c_str(), 06750);
  const std::string acl = AclGivingNobodyRead();
  if (setxattr(file.c_str(), "user.origin", "notes", 5, 0) != 0 ||
      setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system keeps no extended attributes or ACLs";
  }
  const mode_t mode = StatOf(file).st_mode & 07777;  // the ACL set the group bits to its mask
  ASSERT_EQ(mode & 06000, 06000u);
  const auto result = RunTool({"delete", "-i", file});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadBytes(file), "a\nb\n");
  EXPECT_EQ(Attribute(file, "user.origin"), "notes");
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
  EXPECT_EQ(StatOf(file).st_mode & 07777, mode & ~06000u) << "set-user-ID and set-group-ID are dropped";
}

// --- Interrupted runs ---------------------------------------------------

// Also under --lines, whose walk covers only part of the text.
TEST(ToolSafety, SignalDuringInPlaceRemovesTheTemporaryFile) {
  const std::string original = LargeText(64);
  const std::vector<std::string> runs[] = {{"collapse", "-i"}, {"collapse", "-i", "--lines", "2:99999999"}};
  for (const std::vector<std::string>& run : runs) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      TTempDir dir;
      const std::string file = dir.File("big.txt");
      WriteBytes(file, original);
      std::vector<std::string> args = run;
      args.push_back(file);
      TRunningTool tool(args);
      ASSERT_TRUE(WaitForTemporaryFile(tool, dir)) << "the tool ended before writing: " << tool.Err();
      tool.Signal(sig);
      EXPECT_EQ(tool.Wait(), -sig) << strsignal(sig) << " ends the tool as before, " << run.size();
      EXPECT_THAT(dir.Names(), testing::ElementsAre("big.txt")) << strsignal(sig) << ", " << run.size();
      EXPECT_TRUE(ReadBytes(file) == original) << strsignal(sig) << ", " << run.size();
    }
  }
}

// --- Input that changes while it is read --------------------------------

// The tool blocks on its full output pipe after the first bytes; the file
// then shrinks under it and the pages it has not read yet are gone. Also
// under --lines, whose walk covers only part of the text.
// The tool started on 64 MB of text in dir/log.txt, args before its name.
std::unique_ptr<TRunningTool> StartOnLog(const TTempDir& dir, std::vector<std::string> args) {
  WriteBytes(dir.File("log.txt"), LargeText(64));
  args.push_back(dir.File("log.txt"));
  return std::make_unique<TRunningTool>(args);
}

TEST(ToolSafety, FileTruncatedWhilePrintedIsReportedNotACrash) {
  const std::vector<std::string> runs[] = {{"collapse"}, {"collapse", "--lines", "1:99999999"}};
  for (const std::vector<std::string>& run : runs) {
    TTempDir dir;
    const std::string file = dir.File("log.txt");
    const auto started = StartOnLog(dir, run);
    TRunningTool& tool = *started;
    ASSERT_EQ(tool.Read(1), "s") << run.size();
    ASSERT_EQ(truncate(file.c_str(), 100), 0);
    const std::string printed = tool.ReadAll();
    EXPECT_EQ(tool.Wait(), 2) << run.size();
    EXPECT_THAT(tool.Err(), HasSubstr(file + ": changed while it was read"));
    EXPECT_EQ(printed.find('\0'), std::string::npos) << "no byte of a missing page is printed";
  }
}

TEST(ToolSafety, FileTruncatedDuringInPlaceIsNotReplaced) {
  const std::vector<std::string> runs[] = {{"collapse", "-i"}, {"collapse", "-i", "--lines", "2:99999999"}};
  for (const std::vector<std::string>& run : runs) {
    TTempDir dir;
    const std::string file = dir.File("log.txt");
    const auto started = StartOnLog(dir, run);
    TRunningTool& tool = *started;
    ASSERT_TRUE(WaitForTemporaryFile(tool, dir)) << "the tool ended before writing: " << tool.Err();
    ASSERT_EQ(truncate(file.c_str(), 0), 0);
    EXPECT_EQ(tool.Wait(), 2) << run.size();
    EXPECT_THAT(tool.Err(), HasSubstr(file + ": changed while it was read"));
    EXPECT_EQ(StatOf(file).st_size, 0) << "the truncated file is not replaced";
    EXPECT_THAT(dir.Names(), testing::ElementsAre("log.txt"));
  }
}

// --- A closed standard output -------------------------------------------

TEST(ToolSafety, ClosedStandardOutputEndsTheRunQuietly) {
  TTempDir dir;
  const std::string big = dir.File("big.txt");
  WriteBytes(big, LargeText(8));
  struct TCase {
    const char* label;
    TOutput output;
    int exit;
    const char* err;
  };
  const TCase cases[] = {
      {"reader gone", TOutput::Pipe, -SIGPIPE, ""},
      {"reader gone, SIGPIPE ignored", TOutput::PipeIgnoringEpipe, 2, ""},
      {"no standard output", TOutput::Closed, 2, "gapwright: standard output: cannot write"},
  };
  for (const TCase& c : cases) {
    // The missing file would give a message if it were still read.
    TRunningTool tool({"collapse", big, big, dir.File("missing.txt")}, c.output);
    if (c.output != TOutput::Closed) {
      ASSERT_EQ(tool.Read(1), "s") << c.label;
    }
    tool.CloseOutput();
    EXPECT_EQ(tool.Wait(), c.exit) << c.label;
    const std::string err = tool.Err();
    if (*c.err == '\0') {
      EXPECT_EQ(err, "") << c.label;
    } else {
      EXPECT_THAT(err, testing::StartsWith(c.err)) << c.label;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.label << ": one message, no other file read";
    }
  }
}

// --- The run's own output, the system's limits, the kernel's files --------

// Standard output appended to an input would be read back and grow the file
// without end: refused before anything is written, as cat refuses it.
TEST(ToolSafety, OutputThatIsAnInputIsRefused) {
  TTempDir dir;
  const std::string file = dir.File("t.txt"), other = dir.File("other.txt");
  WriteBytes(other, kText);
  struct TCase {
    const char* label;
    std::vector<std::string> args;
    bool fromStandardInput;
    std::string written;  // what reaches the file before the refusal
  };
  const TCase cases[] = {
      {"named", {"collapse", file}, false, ""},
      {"standard input", {"collapse"}, true, ""},
      {"second of two", {"collapse", other, file}, false, "a\n\r\nb\n"},
      {"a file of another encoding", {"collapse", "--encoding", "cp932", file}, false, ""},
      {"--lines", {"collapse", "--lines", "1:2", file}, false, ""},
  };
  for (const TCase& c : cases) {
    WriteBytes(file, kText);
    clitest::TToolLaunch launch;
    launch.args = c.args;
    launch.outputFile = file;
    launch.fileSizeLimit = 1 << 20;  // a tool that reads its own output stops here
    if (c.fromStandardInput) launch.inputFile = file;
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, 2) << c.label;
    EXPECT_THAT(result.err, HasSubstr(": input file is output file")) << c.label;
    EXPECT_EQ(ReadBytes(file), kText + c.written) << c.label;
  }
}

// Output that reaches the input's file by another way (here: appended by
// the reader of standard output) is never read back: the file is read up
// to the size it had when opened.
TEST(ToolSafety, AFileIsNotReadPastItsSizeWhenOpened) {
  TTempDir dir;
  const std::string file = dir.File("log.txt");
  const std::string original = LargeText(8);
  WriteBytes(file, original);
  const std::string expected = RunTool({"collapse", file}).out;
  TRunningTool tool({"collapse", file});
  std::string printed;
  for (std::string part; !(part = tool.Read(1 << 16)).empty();) {
    printed += part;
    std::ofstream(file, std::ios::binary | std::ios::app) << part;
    ASSERT_LE(printed.size(), expected.size()) << "the tool reads back what it wrote";
  }
  EXPECT_EQ(tool.Wait(), 2);
  EXPECT_THAT(tool.Err(), HasSubstr(file + ": changed while it was read"));
  // All but the end of the last run, which the failed run does not close.
  EXPECT_GE(printed.size(), expected.size() - 2);
  EXPECT_TRUE(expected.compare(0, printed.size(), printed) == 0);
}

// The system refuses threads after the first few: the run goes on with the
// threads it has (or none) and gives the same result.
TEST(ToolSafety, RefusedThreadsChangeNothingButTheSpeed) {
  TTempDir dir;
  const std::string utf8 = dir.File("utf8.txt"), cp932 = dir.File("cp932.txt");
  WriteBytes(utf8, LargeText(17));
  std::string japanese;  // well formed in cp932, not UTF-8: checked on threads
  while (japanese.size() < (13u << 20)) japanese += "\x82\xA0\x82\xA2 words\r\n\r\n\r\n";
  WriteBytes(cp932, japanese);
  std::vector<std::string> checkMany = {"collapse", "--check"};  // enough names for workers
  for (int k = 0; k < 70; ++k) {
    checkMany.push_back(dir.File(std::to_string(k) + ".txt"));
    WriteBytes(checkMany.back(), k % 3 ? "a\nb\n" : "a\n\n\nb\n");
  }
  const std::vector<std::string> runs[] = {
      {"collapse", utf8},
      {"collapse", cp932},
      {"collapse", "--lines", "2:99999999", utf8},
      checkMany,
  };
  for (const std::vector<std::string>& args : runs) {
    const auto expected = RunTool(args);
    ASSERT_LT(expected.exitCode, 2) << expected.err;
    for (const char* allowed : {"0", "1", "3"}) {
      clitest::TToolLaunch launch;
      launch.args = args;
      launch.environment = {"LD_PRELOAD=" GAPWRIGHT_REFUSE_THREADS, std::string("GAPWRIGHT_TEST_THREADS=") + allowed};
      const auto result = RunTool(launch);
      EXPECT_EQ(result.exitCode, expected.exitCode) << args[1] << " with " << allowed << " threads: " << result.err;
      EXPECT_TRUE(result.out == expected.out) << args[1] << " with " << allowed << " threads";
    }
  }
  // -i syncs the temporary file on a thread of its own while it grows.
  const std::string rewritten = RunTool({"double", utf8}).out;
  for (const char* allowed : {"0", "1"}) {
    WriteBytes(utf8, LargeText(17));
    clitest::TToolLaunch launch;
    launch.args = {"double", "-i", utf8};
    launch.environment = {"LD_PRELOAD=" GAPWRIGHT_REFUSE_THREADS, std::string("GAPWRIGHT_TEST_THREADS=") + allowed};
    const auto result = RunTool(launch);
    EXPECT_EQ(result.exitCode, 0) << "-i with " << allowed << " threads: " << result.err;
    EXPECT_TRUE(ReadBytes(utf8) == rewritten) << "-i with " << allowed << " threads";
  }
}

// Files the kernel makes up as they are read: their size (0 or a page) is
// not their length, and they are not changing.
TEST(ToolSafety, KernelFilesReadAsTheyComeOut) {
  for (const char* path : {"/proc/version", "/proc/cpuinfo", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    const std::string text = ReadBytes(path);
    if (text.empty()) continue;  // not on this machine
    const auto result = RunTool({"collapse", path});
    EXPECT_EQ(result.exitCode, 0) << path << result.err;
    EXPECT_EQ(result.err, "") << path;
    // The processors' clock may differ from one read to the next.
    auto steady = [](const std::string& bytes) {
      std::string kept;
      std::istringstream lines(bytes);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("cpu MHz", 0) != 0) kept += line + "\n";
      }
      return kept;
    };
    EXPECT_EQ(steady(result.out), steady(RunTool({"collapse"}, text).out)) << path;
  }
  const auto inPlace = RunTool({"collapse", "-i", "/proc/self/comm"});
  EXPECT_EQ(inPlace.exitCode, 2);
  EXPECT_THAT(inPlace.err, HasSubstr("/proc/self/comm: made up by the kernel as it is read"));
}

}  // namespace
