#include "edit/WholeTextEdit.h"

#include "BlankLineEngine.h"
#include "edit/BlankLineStream.h"
#include "edit/BlankRunLimit.h"
#include "edit/StreamSink.h"

namespace cli {
namespace {

template <class Unit>
std::basic_string<Unit> Backwards(const TOperation& op, std::basic_string_view<Unit> text) {
  if (op.IsLimit()) return LimitBlankRuns(text, op.max);
  return units::ApplyOperationTo(text, op.code);
}

}  // namespace

std::string ApplyBackwards(const TOperation& op, std::string_view utf8) { return Backwards(op, utf8); }

std::u16string ApplyBackwards(const TOperation& op, std::u16string_view utf16) { return Backwards(op, utf16); }

void ApplyForwards(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out) {
  TStringSink sink(out);
  TBlankLineStream(op, fullWidthSpace).Feed(bytes, true, sink);
}

}  // namespace cli
