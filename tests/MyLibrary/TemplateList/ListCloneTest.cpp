/*
 * Checks TListClone, a list of untyped pointers: how its capacity grows from empty and when full,
 * that index and capacity checks throw TListError and leave the list as it was, and that Notify
 * hears each non-null item added or removed.
 */
#include "ListClone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::ElementsAre;

// Records every Notify call, to check when the list reports additions and
// removals.
class RecordingList : public TListClone {
 public:
  // Clearing here lets the removals reach this override, because during the base destructor
  // virtual calls no longer do.
  ~RecordingList() override { Clear(); }
  void Notify(void* item, TListNotification action) override {
    events.push_back({item, action});
  }
  struct Event {
    void* item;
    TListNotification action;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
};

// Distinct non-null pointer values made from small numbers; the tests only store and compare them.
void* P(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

std::vector<void*> Contents(const TListClone& list) {
  std::vector<void*> items;
  for (std::int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
  return items;
}

TEST(ListCloneTest, NewListIsEmptyWithoutArray) {
  TListClone list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

// Up to 8 the capacity grows by 4, from 9 to 64 by 16, and above 64 by a quarter rounded down. So
// 8 gives 12, 12 gives 28, 76 gives 95 and 183 gives 228.
TEST(ListCloneTest, CapacitiesFollowTheGrowthRuleFromEmpty) {
  TListClone list;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 228; ++i) {
    EXPECT_EQ(list.Add(P(i + 1)), i);
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_THAT(capacities, ElementsAre(4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228));
}

TEST(ListCloneTest, CapacityAfterFiveAndThirteenAdds) {
  TListClone list;
  for (int i = 0; i < 5; ++i) list.Add(P(1));
  EXPECT_EQ(list.Capacity(), 8);
  for (int i = 5; i < 13; ++i) list.Add(P(1));
  EXPECT_EQ(list.Capacity(), 28);
}

// Cases on each side of the 8 and 64 boundaries of the growth rule.
TEST(ListCloneTest, FullListGrowsByTheRule) {
  struct Case {
    std::int32_t full;
    std::int32_t grown;
  };
  for (Case c : {Case{8, 12}, Case{9, 25}, Case{64, 80}, Case{65, 81}, Case{4, 8}, Case{100, 125}}) {
    TListClone list;
    list.SetCapacity(c.full);
    for (std::int32_t i = 0; i < c.full; ++i) list.Add(P(1));
    ASSERT_EQ(list.Capacity(), c.full);
    list.Add(P(2));
    EXPECT_EQ(list.Capacity(), c.grown) << "full at " << c.full;
  }
}

// Insert at Count appends, while index 0 moves every element up one.
TEST(ListCloneTest, InsertShiftsAndAppendsAtCount) {
  TListClone list;
  list.Add(P(1));
  list.Add(P(3));
  list.Insert(1, P(2));
  list.Insert(0, P(0));
  list.Insert(list.Count(), P(4));
  EXPECT_THAT(Contents(list), ElementsAre(P(0), P(1), P(2), P(3), P(4)));
}

TEST(ListCloneTest, DeleteMovesLaterElementsDownAndKeepsCapacity) {
  TListClone list;
  for (int i = 1; i <= 5; ++i) list.Add(P(i));
  const std::int32_t capacity = list.Capacity();
  list.Delete(1);
  list.Delete(list.Count() - 1);
  EXPECT_THAT(Contents(list), ElementsAre(P(1), P(3), P(4)));
  EXPECT_EQ(list.Capacity(), capacity);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

// Indices run from 0 to Count-1 for Get and Delete and from 0 to Count for Insert. A capacity
// below Count or above kMaxListCapacity is refused.
TEST(ListCloneTest, FailedChecksRaiseTheListErrorAndChangeNothing) {
  TListClone list;
  list.Add(P(1));
  list.Add(P(2));
  const std::int32_t capacity = list.Capacity();
  EXPECT_THROW(list.Insert(3, P(9)), TListError);
  EXPECT_THROW(list.Insert(-1, P(9)), TListError);
  EXPECT_THROW(list.Get(2), TListError);
  EXPECT_THROW(list.Get(-1), TListError);
  EXPECT_THROW(list.Delete(2), TListError);
  EXPECT_THROW(list.Delete(-1), TListError);
  EXPECT_THROW(list.SetCapacity(1), TListError);
  EXPECT_THROW(list.SetCapacity(kMaxListCapacity + 1), TListError);
  EXPECT_THAT(Contents(list), ElementsAre(P(1), P(2)));
  EXPECT_EQ(list.Capacity(), capacity);
}

TEST(ListCloneTest, CapacityLimitIsNotTheInt32Maximum) {
  TListClone list;
  EXPECT_THROW(list.SetCapacity(2147483647), TListError);
  EXPECT_EQ(list.Capacity(), 0);
}

// Adding to a full list of kMaxListCapacity-10 items would grow it by a quarter, past the limit.
// So Add throws, and neither count nor capacity moves.
TEST(ListCloneTest, GrowthPastTheLimitRaisesTheListError) {
  // A list just under the limit: growing by a quarter would pass it.
  TListClone list;
  const std::int32_t nearLimit = kMaxListCapacity - 10;
  list.SetCapacity(nearLimit);
  for (std::int32_t i = 0; i < nearLimit; ++i) list.Add(nullptr);
  EXPECT_THROW(list.Add(P(1)), TListError);
  EXPECT_EQ(list.Count(), nearLimit);
  EXPECT_EQ(list.Capacity(), nearLimit);
}

TEST(ListCloneTest, ErrorMessageNamesTextModuleAndLine) {
  try {
    TListClone list;
    list.Get(0);
    FAIL() << "no error";
  } catch (const TListError& e) {
    EXPECT_STREQ(e.what(),
                 "List\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC (MyLibrary\\TemplateList\\ListClone, line 127)");
  }
}

// The null Add sends nothing. After Insert the list is P2, P1, null, so Delete(1) removes P1 and
// Delete(0) removes P2. Clear then removes P3 but stays silent for the remaining null.
TEST(ListCloneTest, NotifyReportsNonNullAdditionsAndRemovals) {
  RecordingList list;
  list.Add(P(1));
  list.Add(nullptr);
  list.Insert(0, P(2));
  list.Delete(1);
  list.Delete(0);
  list.Add(P(3));
  list.Clear();  // removes from the last element to the first
  using E = RecordingList::Event;
  EXPECT_THAT(list.events,
              ElementsAre(E{P(1), TListClone::lnAdded}, E{P(2), TListClone::lnAdded},
                          E{P(1), TListClone::lnDeleted}, E{P(2), TListClone::lnDeleted},
                          E{P(3), TListClone::lnAdded}, E{P(3), TListClone::lnDeleted}));
}

}  // namespace
