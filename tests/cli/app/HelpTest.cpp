// The help a user reads: its examples are what the tool does, and every way
// of asking for help leads to it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/HelpText.h"
#include "ToolProcess.h"

namespace {

using clitest::RunTool;
using testing::HasSubstr;
using testing::Not;

// Splits text on runs of whitespace through stream extraction, so text with no words gives an
// empty vector.
std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(ToolHelp, EveryExampleIsWhatTheToolDoes) {
  int examples = 0;
  for (const cli::THelpSection& section : cli::HelpSections()) {
    for (const cli::THelpEntry& entry : section.entries) {
      if (!entry.example) continue;
      // The operation's name is the entry term's first word, with a trailing comma dropped, so
      // "grow," becomes "grow"; the example's options follow it.
      std::vector<std::string> args{Words(entry.term).front()};
      if (args.front().back() == ',') args.front().pop_back();
      for (const std::string& word : Words(entry.example->options)) args.push_back(word);
      // The example's before and after texts are stored escaped: the unescaped before is fed on
      // standard input, and standard output must equal the unescaped after.
      const auto result = RunTool(args, cli::UnescapeExample(entry.example->before));
      EXPECT_EQ(result.exitCode, 0) << entry.term << result.err;
      EXPECT_EQ(result.out, cli::UnescapeExample(entry.example->after)) << entry.term;
      ++examples;
    }
  }
  // Seven examples, one for each operation named in the full help below.
  EXPECT_EQ(examples, 7) << "each operation shows an example";
}

TEST(ToolHelp, EveryWayOfAskingLeadsToTheHelp) {
  const auto full = RunTool({"--help"});
  EXPECT_EQ(full.exitCode, 0);
  EXPECT_EQ(full.err, "");
  for (const char* word : {"delete", "collapse", "shrink", "double", "grow", "empty-whitespace", "limit",
                           "--in-place", "--check", "--lines", "--encoding", "--max", "CR LF", "U+0020"}) {
    EXPECT_THAT(full.out, HasSubstr(word));
  }
  // "help" and "-h" must print the same full text as "--help".
  EXPECT_EQ(RunTool({"help"}).out, full.out);
  EXPECT_EQ(RunTool({"-h"}).out, full.out);

  // Grow is asked for by name or by its number 5, before or after the help word, even with a file
  // name after -h; each gives grow's section alone, without delete's.
  const std::vector<std::vector<std::string>> askingForGrow = {
      {"help", "grow"}, {"help", "5"}, {"grow", "--help"}, {"--help", "grow"}, {"grow", "-h", "file.txt"}};
  for (const auto& args : askingForGrow) {
    const auto result = RunTool(args);
    EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(args) << result.err;
    EXPECT_THAT(result.out, HasSubstr("adds one empty line")) << testing::PrintToString(args);
    EXPECT_THAT(result.out, Not(HasSubstr("Deletes every blank line"))) << testing::PrintToString(args);
  }

  // An unknown topic exits 2 with nothing on standard output, whether asked with help or --help.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "tidy"}, {"--help", "tidy"}}) {
    const auto result = RunTool(args);
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, testing::StartsWith("gapwright: no help on 'tidy'"));
  }
}

}  // namespace
