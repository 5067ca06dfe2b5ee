// Cutting a text into pieces that an edit can take one at a time: each cut
// follows a non-blank line, so no run of blank lines is ever cut, and the
// memory used stays that of one piece.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "TextEdit.h"

namespace cli {

// Receives the output in order, piece by piece.
using TByteSink = std::function<void(std::string_view)>;

// The first cut at or after from + minSize (text.size() when there is none).
std::size_t NextCut(std::string_view text, std::size_t from, std::size_t minSize);

// edit.ApplyTo on pieces of about pieceSize bytes, up to `threads` pieces at
// a time, each result to sink in order.
void EditInPieces(std::string_view text, const TTextEdit& edit, std::size_t pieceSize, const TByteSink& sink,
                  unsigned threads = 1);

// How many pieces to edit at once on this machine.
unsigned PieceThreads();

}  // namespace cli
