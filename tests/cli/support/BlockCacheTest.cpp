#include "support/BlockCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using cli::TBlockCache;

// A block of at least `usable` bytes from malloc, as operator delete passes
// it on (the cache is told `usable`, which may be less than malloc gave).
void* Block(std::size_t usable) { return std::malloc(usable); }

struct TTakeCase {
  std::size_t usable;  // of the kept block
  std::size_t asked;
  bool given;
};

TEST(BlockCache, GivesAKeptBlockOnlyForSizesItHolds) {
  const TTakeCase cases[] = {
      {24, 1, true},   {24, 24, true},  {24, 25, false},  // the smallest class
      {40, 25, true},  {40, 40, true},  {40, 41, false},
      {50, 40, true},  {50, 41, false},  // counted in the class below its size
      {TBlockCache::kLargest, TBlockCache::kLargest, true},
  };
  for (const TTakeCase& c : cases) {
    TBlockCache cache{};
    void* block = Block(c.usable);
    ASSERT_TRUE(cache.Keep(block, c.usable)) << c.usable;
    EXPECT_EQ(cache.Take(c.asked), c.given ? block : nullptr) << c.usable << " asked " << c.asked;
    EXPECT_EQ(cache.Take(c.asked), nullptr) << "given once only";
    cache.Close();  // frees the block when it was not given
    if (c.given) std::free(block);
  }
}

TEST(BlockCache, LeavesBlocksOutsideItsClassesToTheCaller) {
  TBlockCache cache{};
  for (std::size_t usable : {std::size_t{0}, std::size_t{16}, TBlockCache::kLargest + 1, std::size_t{1} << 20}) {
    void* block = Block(usable);
    EXPECT_FALSE(cache.Keep(block, usable)) << usable;
    std::free(block);
  }
  EXPECT_EQ(cache.Take(8), nullptr);
  EXPECT_EQ(cache.Take(TBlockCache::kLargest + 1), nullptr);
  cache.Close();
}

TEST(BlockCache, KeepsUpToItsByteLimitAndNothingOnceClosed) {
  TBlockCache cache{};
  const std::size_t usable = TBlockCache::kLargest;
  std::size_t kept = 0;
  for (;;) {
    void* block = Block(usable);
    if (!cache.Keep(block, usable)) {
      std::free(block);
      break;
    }
    ++kept;
  }
  EXPECT_EQ(kept, TBlockCache::kMaxBytes / usable);
  // A taken block makes room for one more.
  void* taken = cache.Take(usable);
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(cache.Keep(taken, usable));
  cache.Close();  // frees them all (the sanitizer build reports any leak)
  EXPECT_EQ(cache.Take(1), nullptr);
  void* late = Block(64);
  EXPECT_FALSE(cache.Keep(late, 64));
  std::free(late);
}

}  // namespace
