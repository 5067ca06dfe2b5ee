// The tool's operations: the plug-in's six by code, and `limit`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Invariant: code is 1 to 6, or kLimitCode with max set.
struct TOperation {
  static constexpr std::uint8_t kLimitCode = 0;
  std::uint8_t code = 0;
  std::size_t max = 0;  // lines kept of each run, for limit only

  bool IsLimit() const { return code == kLimitCode; }
};

// "delete" ... "empty-whitespace", "1" ... "6" or "limit"; nothing for other words.
std::optional<std::uint8_t> OperationCodeByName(std::string_view name);

// The names, in the order of their codes: delete (1) ... empty-whitespace
// (6), then limit.
std::vector<std::string_view> OperationNameList();

}  // namespace cli
