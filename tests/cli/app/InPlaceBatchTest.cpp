// -i on several files: each file ends as the tool leaves it file by file,
// and the disk sees every new text before its rename and every rename
// before the run ends well. The calls that order the disk are watched
// through a preloaded library that logs them (SyncLog.cpp).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace {

using clitest::ReadBytes;
using clitest::RunTool;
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
TEST(InPlaceDurability, EveryRenameFollowsItsSyncAndPrecedesItsFoldersSync) {
  std::string large;
  while (large.size() < (9u << 20)) large += "a line of text\n\n\n";
  struct TCase {
    const char* label;
    std::vector<std::string> files;  // under the test's folder; "sub/..." in a second one
    std::string text;
    std::vector<std::string> extra;  // arguments before the files
  };
  const TCase cases[] = {
      {"one file", {"a.txt"}, kText, {}},
      {"several files", {"a.txt", "b.txt", "c.txt"}, kText, {}},
      {"two folders", {"a.txt", "sub/b.txt", "c.txt", "sub/d.txt"}, kText, {}},
      {"read whole (cp932)", {"a.txt", "b.txt"}, "\x82\xA0\n\n\n", {"--encoding", "cp932"}},
      {"large, synced while written", {"a.txt"}, large, {}},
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

}  // namespace
