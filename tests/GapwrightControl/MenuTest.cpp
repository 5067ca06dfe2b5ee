// The operation menu as Windows receives it: UTF-16 texts for AppendMenuW.
#include <gtest/gtest.h>

#include "GapwrightControl.h"
#include "HostWindow.h"
#include "StandIn.h"

namespace {

struct ExpectedEntry {
  UINT flags;
  UINT_PTR id;
  const char16_t* text;
};

// The ten entries in menu order. The 0x800 rows, with id 0 and no text, are separators. The cancel
// entry also has id 0, the same answer a dismissed menu gives.
const ExpectedEntry kExpected[] = {
    {0, 1, u"空白行をすべて削除"},
    {0, 2, u"連続した空白行を1行にまとめる"},
    {0, 3, u"連続した空白行を1行減らす"},
    {0x800, 0, u""},
    {0, 4, u"連続した空白行の行数を2倍にする"},
    {0, 5, u"連続した空白行に1行追加"},
    {0x800, 0, u""},
    {0, 6, u"半角/全角スペースかタブだけの行を空行にする"},
    {0x800, 0, u""},
    {0, 0, u"キャンセル"},
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override { standin::Reset(); }

  SimulatedHost host{u"a\r\n\r\nb"};
  HostWindow window{host};
};

TEST_F(MenuTest, HasTheTenEntriesInOrder) {
  OnCommand(window.Handle());

  ASSERT_EQ(standin::Menus().size(), 1u);
  const auto& items = standin::Menus()[0].items;
  ASSERT_EQ(items.size(), std::size(kExpected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(items[i].flags, kExpected[i].flags);
    EXPECT_EQ(items[i].id, kExpected[i].id);
    EXPECT_EQ(items[i].text, kExpected[i].text);
  }
}

// The chooser runs while the menu is tracked. Seeing destroyed false there and true afterwards
// shows that destruction follows tracking. The negative y shows that the cursor position passes
// through unchanged.
TEST_F(MenuTest, TracksAtTheCursorOwnedByTheHostAndIsDestroyedAfter) {
  standin::SetCursorPos({321, -45});
  bool destroyedWhileTracked = true;
  standin::SetMenuChooser([&](const standin::MenuRecord& menu) {
    destroyedWhileTracked = menu.destroyed;
    return UINT_PTR{0};
  });

  OnCommand(window.Handle());

  ASSERT_EQ(standin::Menus().size(), 1u);
  const standin::MenuRecord& menu = standin::Menus()[0];
  EXPECT_TRUE(menu.tracked);
  // 0x100 is TPM_RETURNCMD, so the chosen identifier comes back as the call's result rather than
  // as a message.
  EXPECT_EQ(menu.trackFlags, 0x100u);
  EXPECT_EQ(menu.x, 321);
  EXPECT_EQ(menu.y, -45);
  EXPECT_EQ(menu.reserved, 0);
  EXPECT_EQ(menu.owner, window.Handle());
  EXPECT_FALSE(menu.rectGiven);
  EXPECT_FALSE(destroyedWhileTracked);
  EXPECT_TRUE(menu.destroyed);
}

// Two runs leave two records, so no menu is kept from one run to the next, and both are destroyed.
TEST_F(MenuTest, IsBuiltAnewForEveryRun) {
  OnCommand(window.Handle());
  OnCommand(window.Handle());

  ASSERT_EQ(standin::Menus().size(), 2u);
  EXPECT_EQ(standin::Menus()[1].items.size(), 10u);
  EXPECT_TRUE(standin::Menus()[0].destroyed);
  EXPECT_TRUE(standin::Menus()[1].destroyed);
}

}  // namespace
