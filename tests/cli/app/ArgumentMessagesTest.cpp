// Every refusal of the tool's arguments, word for word: the tool's name, the
// option or word at fault and what the tool wants instead, never the
// argument library's own wording.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/NearestWords.h"
#include "ToolProcess.h"

namespace {

using clitest::RunTool;

constexpr std::string_view kOperations =
    "gapwright: the operations are delete (1), collapse (2), shrink (3), double (4), grow (5), "
    "empty-whitespace (6) and limit --max N";

struct TRefusal {
  std::vector<std::string> args;
  std::string message;  // standard error before the line that points to --help
};

std::string WithOperations(const std::string& message) { return message + "\n" + std::string(kOperations); }

TEST(ToolArgumentMessages, EachRefusalSaysWhatIsWrongAndWhatTheToolWants) {
  const TRefusal refusals[] = {
      // An option's value missing: at the end, empty, or an option in its place.
      {{"limit", "--max"}, "gapwright: --max needs a number of lines"},
      {{"limit", "--max="}, "gapwright: --max needs a number of lines"},
      {{"limit", "--max", "--check", "x.txt"}, "gapwright: --max needs a number of lines"},
      {{"collapse", "--lines"}, "gapwright: --lines needs a range of lines, such as 3:10"},
      {{"collapse", "--lines", ""}, "gapwright: --lines needs a range of lines, such as 3:10"},
      {{"collapse", "--encoding="}, "gapwright: --encoding needs a name, such as cp932"},
      {{"collapse", "--encoding", ""}, "gapwright: --encoding needs a name, such as cp932"},
      {{"limit", "--max", "1", "--max", "2"}, "gapwright: --max can be given only once"},
      {{"collapse", "--lines", "1:2", "--lines"}, "gapwright: --lines can be given only once"},
      // Options the tool does not have: the first one, as typed.
      {{"collapse", "--foo", "--bar"}, "gapwright: unknown option '--foo'"},
      {{"collapse", "-ix", "x.txt"}, "gapwright: unknown option '-x'"},
      {{"collapse", "--lin=2:3", "x.txt"}, "gapwright: unknown option '--lin=2:3'; did you mean --lines?"},
      {{"collapse", "--Check", "x.txt"}, "gapwright: unknown option '--Check'; did you mean --check?"},
      // Switches take no value.
      {{"collapse", "--check=no", "x.txt"}, "gapwright: --check takes no value, not 'no'"},
      {{"collapse", "--in-place=yes", "x.txt"}, "gapwright: --in-place takes no value, not 'yes'"},
      {{"--version=2"}, "gapwright: --version takes no value, not '2'"},
      {{"collapse", "--check", "-i", "x.txt"}, "gapwright: --check and --in-place cannot be given together"},
      {{"collapse", "-i"}, "gapwright: --in-place needs files, not standard input"},
      // Operations: the names with their codes, and the nearest name.
      {{}, WithOperations("gapwright: no operation given")},
      {{"colapse", "x.txt"}, WithOperations("gapwright: unknown operation 'colapse'; did you mean collapse?")},
      {{"7", "x.txt"}, WithOperations("gapwright: unknown operation '7'")},
      {{"help", "grwo"}, WithOperations("gapwright: no help on 'grwo': not an operation; did you mean grow?")},
      {{"help", "grow", "shrink"}, "gapwright: help takes one operation at most"},
      {{"limit"}, "gapwright: limit needs --max N"},
      {{"collapse", "--max", "1"}, "gapwright: --max goes only with limit"},
      {{"limit", "--max", "0x2"}, "gapwright: --max takes a decimal count of lines, 0 or more, not '0x2'"},
      {{"collapse", "--lines", "3:2"}, "gapwright: --lines takes A:B with 1 <= A <= B, not '3:2'"},
      {{"collapse", "--encoding", "no-such-code"}, "gapwright: unknown encoding 'no-such-code'"},
  };
  for (const TRefusal& refusal : refusals) {
    const auto result = RunTool(refusal.args, "a\n\n\nb\n");
    const std::string shown = testing::PrintToString(refusal.args);
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err, refusal.message + "\nTry 'gapwright --help' for more information.\n") << shown;
  }
}

TEST(NearestWords, SuggestsOnlyWhatIsCloseAndNamesEveryTie) {
  struct TCase {
    std::string_view typed;
    std::vector<std::string_view> known;
    std::vector<std::string_view> nearest;
  };
  const std::vector<std::string_view> operations = {"delete", "collapse", "shrink", "double",
                                                    "grow",   "empty-whitespace", "limit"};
  const TCase cases[] = {
      {"colapse", operations, {"collapse"}},  // a letter missing
      {"dobule", operations, {"double"}},     // two letters swapped
      {"GROW", operations, {"grow"}},         // case
      {"empty", operations, {"empty-whitespace"}},  // the start of a name
      {"d", operations, {}},                  // one letter starts two names: too little to go on
      {"7", operations, {}},
      {"tidy", operations, {}},
      {"-x", {"-i", "-h"}, {}},               // one edit in two letters is no resemblance
      {"cat", {"bat", "cut", "dog"}, {"bat", "cut"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(cli::NearestWords(c.typed, c.known), c.nearest) << c.typed;
  }
}

}  // namespace
