// What the tool says about a failure, after "gapwright: NAME: ": the
// exception's own words, except where those are the runtime's and mean
// nothing to a user.
#pragma once

#include <exception>
#include <string>

namespace cli {

// Out of memory comes out in plain words, never as "std::bad_alloc".
std::string FailureText(const std::exception& failure);

}  // namespace cli
