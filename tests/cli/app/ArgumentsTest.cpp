// The tool's arguments as a user types them: values that must be refused,
// counts that must be plain decimal numbers, and messages that all start
// with the tool's name.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace {

using clitest::RunTool;
using testing::StartsWith;

TEST(ToolArguments, RefusedArgumentsExitTwoWithAMessageNamingTheTool) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                              // no operation
      {"tidy"},                                        // unknown operation
      {"collapse", "--lines", ""},                     // empty values are not "absent"
      {"collapse", "--encoding", ""},
      {"limit", "--max", ""},
      {"limit", "--max", "0x2"},                       // only plain decimal counts
      {"limit", "--max", " 2"},
      {"limit", "--max", "2 "},
      {"limit", "--max", "+2"},
      {"limit", "--max", "-1"},
      {"limit", "--max", "2.0"},
      {"limit", "--max", "1e3"},
      {"limit", "--max", "99999999999999999999"},      // does not fit: not "unlimited"
      {"collapse", "--no-such-option"},                // the parser's own messages
      {"collapse", "--lines"},
      {"collapse", "--check", "-i", "x.txt"},
      {"0"},                                           // no operation has code 0 or 7
      {"7"},
      {"limit"},                                       // limit without --max, --max without limit
      {"collapse", "--max", "2"},
      {"collapse", "--lines", "3:2"},                  // not 1 <= A <= B
      {"collapse", "--lines", "0:2"},
      {"collapse", "--lines", "two"},
      {"collapse", "--encoding", "NO-SUCH-ENCODING"},
      {"collapse", "-i"},                              // -i needs files
      {"collapse", "-i", "-"},
  };
  for (const auto& args : cases) {
    const auto result = RunTool(args, "a\n\n\nb\n");
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "") << testing::PrintToString(args);
    EXPECT_THAT(result.err, StartsWith("gapwright: ")) << testing::PrintToString(args);
  }
}

TEST(ToolArguments, MaxTakesAnyDecimalCountThatFits) {
  struct TCase {
    const char* max;
    const char* expected;
  };
  const TCase cases[] = {
      {"0", "a\nb\n"},
      {"1", "a\n\nb\n"},
      {"007", "a\n\n\n\nb\n"},
      {"18446744073709551615", "a\n\n\n\nb\n"},  // the largest count
  };
  for (const TCase& c : cases) {
    const auto result = RunTool({"limit", "--max", c.max}, "a\n\n\n\nb\n");
    EXPECT_EQ(result.exitCode, 0) << c.max << result.err;
    EXPECT_EQ(result.out, c.expected) << c.max;
  }
}

}  // namespace
