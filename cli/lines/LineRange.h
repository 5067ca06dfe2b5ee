// `--lines A:B`: the operation on lines A to B only, as the plug-in's command
// gives it on a selection of those whole lines: the operation applied to the
// text of lines A to B (line B with its line end; B past the end means to
// the end), the rest of the text untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "edit/Operation.h"
#include "edit/TextEdit.h"

namespace cli {

// 1-based, inclusive. Invariant: 1 <= first <= last.
struct TLineRange {
  std::int32_t first = 1;
  std::int32_t last = 1;
};

// "A:B" with 1 <= A <= B; nothing for anything else. Numbers above the
// largest line index stand for the end of the text.
std::optional<TLineRange> ParseLineRange(std::string_view text);

// Whether lines A to B may not hold a NUL character under op. The plug-in's
// command works on the editor's text, which ends at the first NUL, so it
// cannot do the six operations on such lines: --lines refuses them, as it
// always has. `limit` is the tool's own and takes them.
inline bool RefusesNul(const TOperation& op) { return !op.IsLimit(); }

// The whole-text form, for texts read whole (other encodings, UTF-8 that
// falls back to the whole-text path): bytes by the forward walk over the
// range (LineRangeWalk.h), UTF-16 by the engine on the range's lines. A NUL
// that RefusesNul refuses throws before anything reaches a sink.
class TLineRangeEdit : public TTextEdit {
 public:
  TLineRangeEdit(TOperation op, TLineRange range) : op_(op), range_(range) {}
  std::string Apply(std::string_view utf8) const override;
  std::u16string Apply(std::u16string_view utf16) const override;
  void Emit(std::string_view utf8, const TByteSink& sink) const override;
  void Emit(std::string_view bytes, std::string_view fullWidthSpace, const TByteSink& sink) const override;

 private:
  TOperation op_;
  TLineRange range_;
};

}  // namespace cli
