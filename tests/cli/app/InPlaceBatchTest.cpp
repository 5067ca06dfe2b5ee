// -i on several files: each file ends as the tool leaves it file by file,
// and the disk sees every new text before its rename and every rename
// before the run ends well. The calls that order the disk are watched
// through a preloaded library that logs them (SyncLog.cpp).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunningTool.h"
#include "ToolProcess.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
using clitest::TRunningTool;
using clitest::TTempDir;
using clitest::WriteBytes;
using testing::HasSubstr;

const std::string kText = "a\n\n\nb\n";

// What the preloaded library saw, one call a line.
struct TSyncCall {
  std::string call;
  std::string path;
  std::string to;  // rename only
};

std::vector<TSyncCall> ReadLog(const std::string& path) {
  std::vector<TSyncCall> calls;
  std::istringstream lines(ReadBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    TSyncCall call;
    std::getline(fields, call.call, '\t');
    std::getline(fields, call.path, '\t');
    std::getline(fields, call.to, '\t');
    calls.push_back(call);
  }
  return calls;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The first call that breaks the order -i owes the disk, or "" when none
// does: a temporary file is synced (fsync or fdatasync of it, or a syncfs)
// after it was created and before it is renamed; after the last rename
// into a folder, the folder is synced (fsync of it, or a syncfs).
std::string DurabilityFault(const std::vector<TSyncCall>& calls) {
  std::map<std::string, bool> synced;  // temporary file: synced since created
  std::set<std::string> unsynced;      // folders renamed into since their last sync
  for (const TSyncCall& c : calls) {
    if (c.call == "create") {
      synced[c.path] = false;
    } else if (c.call == "syncfs") {
      for (auto& file : synced) file.second = true;
      unsynced.clear();
    } else if (c.call == "fsync" || c.call == "fdatasync") {
      if (synced.count(c.path) > 0) synced[c.path] = true;
      if (c.call == "fsync") unsynced.erase(c.path);
    } else if (c.call == "rename") {
      if (!synced[c.path]) return "renamed before its data was synced: " + c.path + " to " + c.to;
      synced.erase(c.path);
      unsynced.insert(FolderOf(c.to));
    }
  }
  return unsynced.empty() ? "" : "folder not synced after its renames: " + *unsynced.begin();
}

std::size_t Renames(const std::vector<TSyncCall>& calls) {
  std::size_t renames = 0;
  for (const TSyncCall& c : calls) renames += c.call == "rename";
  return renames;
}

clitest::TToolLaunch Logged(std::vector<std::string> args, const std::string& log,
                            std::vector<std::string> environment = {}) {
  clitest::TToolLaunch launch;
  launch.args = std::move(args);
  launch.environment = std::move(environment);
  launch.environment.push_back("LD_PRELOAD=" GAPWRIGHT_SYNC_LOG);
  launch.environment.push_back("GAPWRIGHT_TEST_SYNC_LOG=" + log);
  return launch;
}

// Each changed file reaches the disk before its rename, and each folder
// after its renames, before the run ends with 0: also the text that is read
// whole (another encoding) and the large one synced while it is written.
TEST(ToolInPlaceDurability, EveryRenameFollowsItsSyncAndPrecedesItsFoldersSync) {
  std::string large;
  while (large.size() < (9u << 20)) large += "a line of text\n\n\n";
  struct TCase {
    const char* label;
    std::vector<std::string> files;  // under the test's folder; "sub/..." in a second one
    std::string text;
    std::vector<std::string> extra;  // arguments before the files
  };
  std::vector<std::string> many;  // more than one batch holds
  for (int k = 0; k < 300; ++k) many.push_back((k % 2 ? "sub/" : "") + std::to_string(k) + ".txt");
  const TCase cases[] = {
      {"one file", {"a.txt"}, kText, {}},
      {"several files", {"a.txt", "b.txt", "c.txt"}, kText, {}},
      {"two folders", {"a.txt", "sub/b.txt", "c.txt", "sub/d.txt"}, kText, {}},
      {"read whole (cp932)", {"a.txt", "b.txt"}, "\x82\xA0\n\n\n", {"--encoding", "cp932"}},
      {"large, synced while written", {"a.txt"}, large, {}},
      {"several batches", many, kText, {}},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    std::vector<std::string> args = {"collapse", "-i"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    for (const std::string& name : c.files) {
      WriteBytes(dir.File(name), c.text);
      args.push_back(dir.File(name));
    }
    const std::string log = dir.File("sync.log");
    const auto result = RunTool(Logged(args, log));
    ASSERT_EQ(result.exitCode, 0) << c.label << result.err;
    const std::vector<TSyncCall> calls = ReadLog(log);
    EXPECT_EQ(DurabilityFault(calls), "") << c.label;
    EXPECT_EQ(Renames(calls), c.files.size()) << c.label;
  }
}

// --- Batches: each file as file by file ---------------------------------

const std::string kChanges = "a\n\n\nb\n";
const std::string kSame = "a\nb\n";
const std::string kBad = std::string("\xFF\xFE\x00\xD8", 4);  // UTF-16 with a lone surrogate

bool IsRoot() { return geteuid() == 0; }

bool HasTemporaryFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".gapwright-", 0) == 0) return true;
  }
  return false;
}

// A folder for a batch: "changes*" files hold kChanges, "same*" kSame,
// "bad*" kBad; "link" leads to changes1; "missing" is not there; "sub/" is
// a second folder and "locked/" one that nobody may not write into.
class TBatchFolder {
 public:
  explicit TBatchFolder(const std::vector<std::string>& names) {
    for (const char* folder : {"sub", "locked"}) mkdir(dir_.File(folder).c_str(), 0755);
    chmod(dir_.Path().c_str(), 0777);
    chmod(dir_.File("sub").c_str(), 0777);
    for (const std::string& name : names) {
      const std::string base = name.substr(name.rfind('/') + 1);
      const std::string path = dir_.File(name);
      if (base == "link") {
        symlink(dir_.File("changes1").c_str(), path.c_str());
        continue;
      }
      if (base == "missing" || texts_.count(path) > 0) continue;
      const std::string text = base.rfind("changes", 0) == 0 ? kChanges : base.rfind("same", 0) == 0 ? kSame : kBad;
      WriteBytes(path, text);
      if (IsRoot()) chown(path.c_str(), 65534, 65534);
      texts_[path] = text;
    }
  }

  std::string File(const std::string& name) const { return dir_.File(name); }
  // The path a name leads to.
  std::string Target(const std::string& name) const { return name == "link" ? File("changes1") : File(name); }
  const std::map<std::string, std::string>& Texts() const { return texts_; }

  bool HasTemporaryFiles() const {
    return HasTemporaryFile(dir_.Path()) || HasTemporaryFile(File("sub")) || HasTemporaryFile(File("locked"));
  }

 private:
  TTempDir dir_;
  std::map<std::string, std::string> texts_;  // path: what it held before the run
};

// Files that change, do not, fail to decode, are missing, lie in two
// folders, are named twice or by a link beside their own name, or lie in a
// folder the user may not write into: each ends as `double` on standard
// output leaves it, name after name; the others of the batch go on.
TEST(ToolInPlaceBatch, EachFileEndsAsFileByFile) {
  struct TCase {
    const char* label;
    std::vector<std::string> names;
    bool asNobody;
  };
  const TCase cases[] = {
      {"all change", {"changes1", "changes2", "changes3"}, false},
      {"some unchanged", {"changes1", "same1", "changes2", "same2"}, false},
      {"one fails to decode", {"changes1", "bad", "changes2"}, false},
      {"one is missing", {"changes1", "missing", "changes2"}, false},
      {"two folders", {"changes1", "sub/changes1", "changes2", "sub/same"}, false},
      {"named twice", {"changes1", "changes2", "changes1"}, false},
      {"a link and its target", {"changes1", "link", "same1", "link"}, false},
      {"a folder not writable", {"changes1", "locked/changes1", "changes2"}, true},
  };
  for (const TCase& c : cases) {
    if (c.asNobody && !IsRoot()) continue;
    const TBatchFolder folder(c.names);
    chmod(folder.File("locked").c_str(), 0555);
    std::map<std::string, std::string> expected = folder.Texts();
    std::size_t failures = 0;
    std::vector<std::string> args = {"double", "-i"};
    for (const std::string& name : c.names) {
      args.push_back(folder.File(name));
      const std::string target = folder.Target(name);
      const bool fails = expected.count(target) == 0 || expected[target] == kBad || name.rfind("locked/", 0) == 0;
      if (fails) {
        ++failures;
      } else {
        expected[target] = RunTool({"double"}, expected[target]).out;
      }
    }
    const auto result = RunTool({args, {}, -1, c.asNobody});
    EXPECT_EQ(result.exitCode, failures > 0 ? 2 : 0) << c.label << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), static_cast<long>(failures)) << c.label
                                                                                                   << result.err;
    for (const auto& [path, text] : expected) EXPECT_EQ(ReadBytes(path), text) << c.label << ": " << path;
    EXPECT_FALSE(folder.HasTemporaryFiles()) << c.label;
  }
}

// What goes wrong once a batch's files are written costs only the file it
// concerns: a failed sync (found again by the file's own fsync when the
// batch's syncfs fails), a file written to by another while the batch is
// open. The file is then as it was, its temporary file gone.
TEST(ToolInPlaceBatch, AFailureAtTheEndOfABatchCostsOnlyItsFile) {
  const std::string kMarked = "marked\n\n\n";
  const std::string kFailSync = "GAPWRIGHT_TEST_FAIL_SYNC=marked", kTouch = "GAPWRIGHT_TEST_TOUCH_ON_SYNC=";
  struct TCase {
    const char* label;
    std::vector<std::string> names;  // b.txt is the one that fails
    std::string environment;         // its value names b.txt's path or text
    const char* message;
  };
  const TCase cases[] = {
      {"sync fails, batch", {"a.txt", "b.txt", "c.txt"}, kFailSync, "cannot write: Input/output error"},
      {"sync fails, one file", {"b.txt"}, kFailSync, "cannot write: Input/output error"},
      {"written to meanwhile", {"a.txt", "b.txt", "c.txt"}, kTouch, "changed while it was read"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    std::vector<std::string> args = {"collapse", "-i"};
    for (const std::string& name : c.names) {
      WriteBytes(dir.File(name), name == "b.txt" ? kMarked : kText);
      args.push_back(dir.File(name));
    }
    std::string environment = c.environment;
    if (environment.back() == '=') environment += dir.File("b.txt");
    const auto result = RunTool(Logged(args, dir.File("sync.log"), {environment}));
    EXPECT_EQ(result.exitCode, 2) << c.label;
    EXPECT_EQ(result.err, "gapwright: " + dir.File("b.txt") + ": " + c.message + "\n") << c.label;
    const std::string touched = environment.rfind("GAPWRIGHT_TEST_TOUCH", 0) == 0 ? "x" : "";
    EXPECT_EQ(ReadBytes(dir.File("b.txt")), kMarked + touched) << c.label;
    for (const std::string& name : c.names) {
      if (name == "b.txt") continue;
      EXPECT_EQ(ReadBytes(dir.File(name)), "a\n\r\nb\n") << c.label << ": " << name;
    }
    EXPECT_FALSE(HasTemporaryFile(dir.Path())) << c.label;
  }
}

// A signal while a batch waits for the disk removes every temporary file of
// the batch, and the files stay as they were.
TEST(ToolInPlaceBatch, SignalDuringABatchRemovesAllItsTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TTempDir dir;
    const std::string log = dir.File("sync.log");
    std::vector<std::string> args = {"collapse", "-i"};
    for (int k = 0; k < 20; ++k) {
      const std::string file = dir.File(std::to_string(k) + ".txt");
      WriteBytes(file, kText);
      args.push_back(file);
    }
    const std::vector<std::string> environment = {"LD_PRELOAD=" GAPWRIGHT_SYNC_LOG, "GAPWRIGHT_TEST_SYNC_LOG=" + log,
                                                  "GAPWRIGHT_TEST_PAUSE_ON_SYNC=1"};
    TRunningTool tool(args, clitest::TOutput::Pipe, false, environment);
    while (tool.Running() && ReadBytes(log).find("syncfs") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(HasTemporaryFile(dir.Path())) << strsignal(sig) << ": the batch's files are written";
    tool.Signal(sig);
    EXPECT_EQ(tool.Wait(), -sig) << strsignal(sig);
    EXPECT_FALSE(HasTemporaryFile(dir.Path())) << strsignal(sig);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(ReadBytes(dir.File(std::to_string(k) + ".txt")), kText) << strsignal(sig);
  }
}

}  // namespace
