// Where a forward walk reads again the start of a line that it let go of
// (TForwardWalk::LetGo): the input itself, when it can be read twice.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cli {

class TLineStartSource {
 public:
  virtual ~TLineStartSource() = default;
  // Reads up to size bytes into `into`, from `at` counted from the first
  // byte let go of; returns how many (fewer only where the input ends).
  virtual std::size_t ReadAgain(std::uint64_t at, char* into, std::size_t size) = 0;
};

}  // namespace cli
