// Windows: uchardet and simdjson are linked in, and the program exports the
// functions under the names the lookups use (LinkedLibraries.def). A name
// that missed would go unnoticed for simdjson: the byte-wise check would
// quietly do all the work.
#include <gtest/gtest.h>

#include <cstddef>

#include "support/SharedLibrary.h"

namespace {

TEST(LinkedLibraries, TheProgramExportsWhatTheLookupsFind) {
  const cli::TSharedLibrary self("");
  using TValidateUtf8 = bool(const char*, std::size_t) noexcept;
  const auto validate = self.Find<TValidateUtf8>("_ZN8simdjson13validate_utf8EPKcm");
  ASSERT_NE(validate, nullptr);
  EXPECT_TRUE(validate("\xE7\xA9\xBA", 3));
  EXPECT_FALSE(validate("\xE7\xA9", 2));
  for (const char* name : {"uchardet_new", "uchardet_delete", "uchardet_handle_data", "uchardet_data_end",
                           "uchardet_get_charset"}) {
    EXPECT_NE(self.Find<void()>(name), nullptr) << name;
  }
}

}  // namespace
