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
#include "edit/CodeUnits.h"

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

// Throws std::runtime_error when lines A to B of text hold a NUL character
// that op refuses; text: bytes, or UTF-16 units as stored (layout). For a
// text held whole, checked before anything goes out, so that a file gets
// nothing written (a stream's walk refuses the NUL as it comes).
void RefuseNulInRange(std::string_view text, TUnitLayout layout, const TOperation& op, TLineRange range);

}  // namespace cli
