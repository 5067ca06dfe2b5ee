// How the tool's threads fit the address space a limit leaves.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/AddressSpace.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// No limit, or one with room for every thread as it starts by default,
// changes nothing; a low limit takes small threads, as many as fit, and
// always leaves one to work with.
TEST(AddressSpaceFit, TakesSmallThreadsOnlyUnderALowLimit) {
  struct TCase {
    const char* label;
    std::size_t limit;
    std::size_t inUse;
    unsigned threads;
    bool small;
  };
  const TCase cases[] = {
      {"no limit", SIZE_MAX, 20 * kMiB, 8, false},
      {"room for the defaults", std::size_t{4} << 30, 20 * kMiB, 8, false},
      {"ulimit -v 65536", 64 * kMiB, 10 * kMiB, 6, true},
      {"a limit below what is in use", 16 * kMiB, 20 * kMiB, 1, true},
  };
  for (const TCase& c : cases) {
    const cli::TAddressSpaceFit fit = cli::FitFor(c.limit, c.inUse, 8);
    EXPECT_EQ(fit.threads, c.threads) << c.label;
    EXPECT_EQ(fit.small, c.small) << c.label;
  }
}

}  // namespace
