#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PointMatchers.h"
#include "SimulatedHost.h"

namespace {

// Wrapped at 4: "abcdefghij" takes rows 0-2, the empty line row 3,
// "12345678" rows 4-5 and "xyz" row 6.
constexpr std::u16string_view kText = u"abcdefghij\r\n\r\n12345678\nxyz";

class WrapTest : public ::testing::Test {
 protected:
  WrapTest() { host.SetWrapWidth(4); }
  SimulatedHost host{kText};
};

TEST_F(WrapTest, MapsLogicalPointsToRows) {
  struct Case {
    POINT logical;
    POINT view;
  };
  const std::vector<Case> cases = {
      {{0, 0}, {0, 0}}, {{3, 0}, {3, 0}}, {{4, 0}, {0, 1}},  {{10, 0}, {2, 2}},
      {{0, 1}, {0, 3}}, {{4, 2}, {0, 5}}, {{8, 2}, {4, 5}},  // a full last row keeps its end
      {{3, 3}, {3, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.LogicalToView(c.logical), c.view);
    EXPECT_EQ(host.ViewToLogical(c.view), c.logical);
  }
}

TEST_F(WrapTest, ClampsViewPoints) {
  struct Case {
    POINT view;
    POINT logical;
  };
  const std::vector<Case> cases = {
      {{9, 0}, {4, 0}},    // past a row that continues: its end
      {{9, 2}, {10, 0}},   // past a line's last row: the line's end
      {{5, 3}, {0, 1}},    // past an empty line
      {{0, 99}, {0, 3}},   {{99, 99}, {3, 3}}, {{-1, -1}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(host.ViewToLogical(c.view), c.logical);
}

TEST_F(WrapTest, MessagesAnswerInTheKindAsked) {
  host.SetCaret({5, 0});
  POINT view{};
  POINT logical{};
  host.HandleMessage(HOSTMSG_GET_CARET_POS, POS_VIEW, reinterpret_cast<LPARAM>(&view));
  host.HandleMessage(HOSTMSG_GET_CARET_POS, POS_LOGICAL, reinterpret_cast<LPARAM>(&logical));
  EXPECT_EQ(view, (POINT{1, 1}));
  EXPECT_EQ(logical, (POINT{5, 0}));
  EXPECT_EQ(host.HandleMessage(HOSTMSG_GET_LINE_COUNT, POS_VIEW, 0), 7);
  EXPECT_EQ(host.HandleMessage(HOSTMSG_GET_LINE_COUNT, POS_LOGICAL, 0), 4);

  const POINT target{2, 5};
  host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_VIEW, reinterpret_cast<LPARAM>(&target));
  EXPECT_EQ(host.Caret(), (POINT{6, 2}));
  const POINT anchor{0, 1};
  const POINT caret{1, 4};
  host.HandleMessage(HOSTMSG_SET_SELECTION, reinterpret_cast<WPARAM>(&anchor),
                     reinterpret_cast<LPARAM>(&caret));
  EXPECT_EQ(host.Anchor(), (POINT{4, 0}));
  EXPECT_EQ(host.Caret(), (POINT{1, 2}));
}

// The row cache must follow every edit: after random edits, every line's
// start and end map as they do in a host built afresh from the same text.
TEST(WrapCache, FollowsEditsAsAFreshHostWould) {
  std::mt19937 random(7);
  const std::u16string alphabet = u"abcde\r\n\n";
  SimulatedHost host(u"");
  host.SetWrapWidth(3);
  for (int edit = 0; edit < 400; ++edit) {
    const std::int32_t line = static_cast<std::int32_t>(random() % host.LineCount());
    host.Select({static_cast<LONG>(random() % 5), line},
                {static_cast<LONG>(random() % 5), line + static_cast<LONG>(random() % 2)});
    // A view query between edits fills the cache that the edit must cut back.
    host.LogicalToView({0, host.LineCount() - 1});
    std::u16string text(random() % 6, u'a');
    for (char16_t& unit : text) unit = alphabet[random() % alphabet.size()];
    host.HandleMessage(HOSTMSG_INSERT_STRING, 0, reinterpret_cast<LPARAM>(text.c_str()));

    SimulatedHost fresh(host.Text());
    fresh.SetWrapWidth(3);
    ASSERT_EQ(host.HandleMessage(HOSTMSG_GET_LINE_COUNT, POS_VIEW, 0),
              fresh.HandleMessage(HOSTMSG_GET_LINE_COUNT, POS_VIEW, 0));
    for (std::int32_t i = 0; i < host.LineCount(); ++i) {
      const POINT end{static_cast<LONG>(host.LineText(i).size()), i};
      ASSERT_EQ(host.LogicalToView({0, i}), fresh.LogicalToView({0, i})) << "edit " << edit;
      ASSERT_EQ(host.LogicalToView(end), fresh.LogicalToView(end)) << "edit " << edit;
    }
  }
}

}  // namespace
