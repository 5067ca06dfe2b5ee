// `--lines A:B`: the operation on lines A to B only.
#pragma once

#include <cstddef>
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

// The six operations run through the plug-in's own command on a simulated
// editor, lines A to B selected as whole lines, a piece of the lines of about
// pieceUnits code units at a time (cut after non-blank lines, so the result
// is that of one command over all of them; pieces the operation leaves as
// they are skip the editor), on up to eight threads, each with editors of its
// own; `limit` runs on those lines directly. Lines past the end of the text
// are not there.
class TLineRangeEdit : public TTextEdit {
 public:
  static constexpr std::size_t kPieceUnits = std::size_t{1} << 16;
  TLineRangeEdit(TOperation op, TLineRange range, std::size_t pieceUnits = kPieceUnits)
      : op_(op), range_(range), pieceUnits_(pieceUnits) {}
  std::string Apply(std::string_view utf8) const override;
  std::u16string Apply(std::u16string_view utf16) const override;
  // Lines before A, every piece and the lines after B, each as it is done.
  void Emit(std::string_view utf8, const TByteSink& sink) const override;

 private:
  TOperation op_;
  TLineRange range_;
  std::size_t pieceUnits_;
};

// One piece of the selected lines (whole lines, cut after a non-blank line
// or before a line the operation leaves alone) through the plug-in's command
// on an editor of its own: the operation's result, checked against what the
// command made; a piece the operation leaves as it is skips the editor and
// comes back as it is. Throws when the piece holds a NUL character or the
// command did not complete.
// Invariant: changed tells whether text differs from the piece given.
struct TPieceResult {
  std::string text;
  bool changed = false;
};
TPieceResult EditPieceByCommand(std::string piece, const TOperation& op);

}  // namespace cli
