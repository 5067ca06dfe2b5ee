// The error of every layer that reads an input twice, or trusts a file to
// stay as it was read: the file rewritten or cut short under the reader
// (SameState tells), or a line read again that is not the line let go of.
#pragma once

#include <stdexcept>

namespace cli {

struct TChangedWhileRead : std::runtime_error {
  TChangedWhileRead() : std::runtime_error("changed while it was read") {}
};

}  // namespace cli
