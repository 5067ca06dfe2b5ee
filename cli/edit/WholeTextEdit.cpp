/*
 * Routes a TOperation to one of two engines. Backwards, limit goes to LimitBlankRuns and the six
 * codes go to ApplyOperationTo; forwards, a single TBlankLineStream takes all the bytes at once.
 */
#include "edit/WholeTextEdit.h"

#include "BlankLineEngine.h"
#include "edit/BlankLineStream.h"
#include "edit/BlankRunLimit.h"
#include "edit/StreamSink.h"

namespace cli {
std::u16string ApplyBackwards(const TOperation& op, std::u16string_view utf16) {
  if (op.IsLimit()) return LimitBlankRuns(utf16, op.max);
  return units::ApplyOperationTo(utf16, op.code);
}

void ApplyForwards(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out) {
  TStringSink sink(out);
  // atEnd is true, so this one Feed uses every byte.
  TBlankLineStream(op, fullWidthSpace).Feed(bytes, true, sink);
}

}  // namespace cli
