// Libraries opened at run time: a function found by name, and a missing
// library or symbol told apart from a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "support/SharedLibrary.h"

namespace {

TEST(SharedLibrary, FindsAFunctionByItsName) {
  const cli::TSharedLibrary libc("libc.so.6");
  ASSERT_TRUE(libc.Loaded()) << libc.Error();
  const auto length = libc.Find<decltype(std::strlen)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("three"), 5U);
  EXPECT_EQ(libc.Find<void()>("no_such_function_here"), nullptr);
}

TEST(SharedLibrary, AMissingLibraryIsNotLoadedAndSaysWhy) {
  const cli::TSharedLibrary missing("libgapwright-missing.so.1");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_NE(missing.Error().find("libgapwright-missing.so.1"), std::string::npos) << missing.Error();
  EXPECT_EQ(missing.Find<void()>("strlen"), nullptr);
}

}  // namespace
