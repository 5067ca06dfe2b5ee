#include "TextPieces.h"

#include <string>

#include "LineSplit.h"
#include "StringUnitLight.h"

namespace cli {

std::size_t NextCut(std::string_view text, std::size_t from, std::size_t minSize) {
  if (minSize >= text.size() - from) return text.size();
  // The end of the line holding from + minSize is a line end.
  std::size_t end = units::LineEnd(text, from + minSize);
  while (end < text.size()) {
    const std::size_t start = units::LineStart(text, end);
    if (!units::TrimsToEmpty(text.substr(start, end - start))) return end;
    end = units::LineEnd(text, end);
  }
  return text.size();
}

void EditInPieces(std::string_view text, const TTextEdit& edit, std::size_t pieceSize, const TByteSink& sink) {
  std::string out;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t cut = NextCut(text, from, pieceSize);
    out.clear();
    edit.ApplyTo(text.substr(from, cut - from), out);
    sink(out);
    from = cut;
  }
}

}  // namespace cli
