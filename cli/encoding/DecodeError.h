// The bytes do not form text in their encoding.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace cli {

// offset counts from the file's first byte; hint, when there is one, says
// what to do and follows the offset in the message.
struct TDecodeError : std::runtime_error {
  TDecodeError(const std::string& what, std::size_t offset, const std::string& hint = {})
      : std::runtime_error(what + " at byte offset " + std::to_string(offset) + (hint.empty() ? "" : ": " + hint)),
        offset(offset) {}
  std::size_t offset;
};

}  // namespace cli
