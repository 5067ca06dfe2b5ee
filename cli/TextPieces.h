// Where edited text goes, and how many threads the tool's checks use.
#pragma once

#include <functional>
#include <string_view>

#include "TextEdit.h"

namespace cli {

// Receives the output in order, piece by piece.
using TByteSink = std::function<void(std::string_view)>;

// How many parts of a text to work on at once on this machine.
unsigned PieceThreads();

}  // namespace cli
