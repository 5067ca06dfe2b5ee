/*
 * Maps operation words to codes. The table lists the seven names in code order and serves both the
 * lookup and the list of names; the digits 1 to 6 also name the codes.
 */
#include "edit/Operation.h"

#include <array>

#include "BlankLineEngine.h"

namespace cli {
namespace {

struct TNamedCode {
  std::string_view name;
  std::uint8_t code;
};

constexpr std::array<TNamedCode, 7> kNames = {{
    {"delete", opDeleteBlankLines},
    {"collapse", opCollapseBlankRuns},
    {"shrink", opShrinkBlankRuns},
    {"double", opDoubleBlankRuns},
    {"grow", opGrowBlankRuns},
    {"empty-whitespace", opEmptyWhitespaceLines},
    {"limit", TOperation::kLimitCode},
}};

}  // namespace

std::optional<std::uint8_t> OperationCodeByName(std::string_view name) {
  for (const TNamedCode& named : kNames) {
    if (name == named.name) return named.code;
  }
  // A digit maps straight to its value, so "0" and "7" give nothing, and limit, whose code is 0,
  // can only be named by its word.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '6') {
    return static_cast<std::uint8_t>(name[0] - '0');
  }
  return std::nullopt;
}

std::vector<std::string_view> OperationNameList() {
  std::vector<std::string_view> names;
  for (const TNamedCode& named : kNames) names.push_back(named.name);
  return names;
}

}  // namespace cli
