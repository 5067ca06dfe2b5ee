// `--lines A:B`: the operation on lines A to B only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "TextEdit.h"

namespace cli {

// 1-based, inclusive. Invariant: 1 <= first <= last.
struct TLineRange {
  std::int32_t first = 1;
  std::int32_t last = 1;
};

// "A:B" with 1 <= A <= B; nothing for anything else. Numbers above the
// largest line index stand for the end of the text.
std::optional<TLineRange> ParseLineRange(std::string_view text);

// The six operations run through the plug-in's own command on a simulated
// editor holding the text, with lines A to B selected as whole lines; `limit`
// runs on those lines directly. Lines past the end of the text are not there.
class TLineRangeEdit : public TTextEdit {
 public:
  TLineRangeEdit(TOperation op, TLineRange range) : op_(op), range_(range) {}
  std::string Apply(std::string_view utf8) const override;
  std::u16string Apply(std::u16string_view utf16) const override;

 private:
  TOperation op_;
  TLineRange range_;
};

}  // namespace cli
