/*
 * Edits encoded bytes by passing them through ToStandIns, the UTF-8 Apply and FromStandIns in
 * turn.
 */
#include "edit/TextEdit.h"

#include "encoding/StandIns.h"

namespace cli {

void TTextEdit::ApplyTo(std::string_view bytes, std::string_view fullWidthSpace, std::string& out) const {
  out += FromStandIns(Apply(ToStandIns(bytes, fullWidthSpace)), fullWidthSpace);
}

}  // namespace cli
