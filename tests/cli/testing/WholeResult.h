// The reference the tool's walks are held against: the plug-in's engine on
// the whole text, from the last line up, or `limit` on the whole text.
#pragma once

#include <string>
#include <string_view>

#include "BlankLineEngine.h"
#include "edit/BlankRunLimit.h"
#include "edit/Operation.h"

namespace clitest {

template <class Unit>
std::basic_string<Unit> WholeResult(const cli::TOperation& op, std::basic_string_view<Unit> text) {
  return op.IsLimit() ? cli::LimitBlankRuns(text, op.max) : units::ApplyOperationTo(text, op.code);
}

inline std::string WholeResult(const cli::TOperation& op, std::string_view text) { return WholeResult<char>(op, text); }

inline std::u16string WholeResult(const cli::TOperation& op, std::u16string_view text) {
  return WholeResult<char16_t>(op, text);
}

}  // namespace clitest
