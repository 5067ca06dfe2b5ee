/*
 * Std::bad_alloc gets plain words about memory limits; any other exception gets its own what().
 */
#include "app/FailureText.h"

#include <new>

namespace cli {

std::string FailureText(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    return "out of memory (the system refused more; an address-space limit, ulimit -v, may be too low)";
  }
  return failure.what();
}

}  // namespace cli
