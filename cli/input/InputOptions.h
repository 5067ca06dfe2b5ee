// What the input layer does to each input, as the tool's arguments asked.
#pragma once

#include <optional>

#include "edit/Operation.h"
#include "encoding/Encoding.h"
#include "lines/LineRange.h"

namespace cli {

struct TInputOptions {
  TOperation op;
  std::optional<TEncoding> encoding;  // nothing: from the byte-order mark or the bytes
  std::optional<TLineRange> lines;    // nothing: the whole text
  bool check = false;                 // only tell whether the text would change
};

}  // namespace cli
