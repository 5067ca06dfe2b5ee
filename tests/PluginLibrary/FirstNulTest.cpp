#include "FirstNul.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length up to a few vector blocks, a 0 at every position or none; the
// other units include ones with a 0 byte (0x0100, 0xFF00), which a byte-wise
// compare would take for a NUL.
TEST(FirstNul, FindsTheFirstZeroUnitAtEveryPositionAndLength) {
  const char16_t fillers[] = {u'a', char16_t(0x0100), char16_t(0xFF00), char16_t(0x0001), char16_t(0xFFFF)};
  for (std::size_t n = 0; n <= 40; ++n) {
    std::u16string units(n, u'a');
    for (std::size_t i = 0; i < n; ++i) units[i] = fillers[i % std::size(fillers)];
    ASSERT_EQ(FirstNul(units.data(), n), n) << "no NUL, length " << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::u16string withNul = units;
      withNul[at] = u'\0';
      if (at + 3 < n) withNul[at + 3] = u'\0';  // a later one must not count
      ASSERT_EQ(FirstNul(withNul.data(), n), at) << "length " << n;
      ASSERT_EQ(FirstNulPlain(withNul.data(), n), at) << "length " << n;
    }
  }
}

}  // namespace
