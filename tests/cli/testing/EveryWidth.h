// The vector widths a scan or walk test runs at, on any machine, with
// readable test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scan/LineScan.h"

namespace clitest {

inline const auto kEveryWidth =
    testing::Values(cli::TVectorWidth::Scalar, cli::TVectorWidth::Sse2, cli::TVectorWidth::Avx2);

inline std::string WidthName(const testing::TestParamInfo<cli::TVectorWidth>& info) {
  switch (info.param) {
    case cli::TVectorWidth::Scalar: return "Scalar";
    case cli::TVectorWidth::Sse2: return "Sse2";
    case cli::TVectorWidth::Avx2: break;
  }
  return "Avx2";
}

}  // namespace clitest
