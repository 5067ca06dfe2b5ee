// What a user most likely meant by a word the tool does not know, for the
// "did you mean" of its messages.
#pragma once

#include <string_view>
#include <vector>

namespace cli {

// The known words closest to `typed`, ignoring ASCII case: those a few
// edits away (a letter missing, added, changed or two swapped), else those
// that `typed` begins; more than one on a tie, none when nothing is close.
std::vector<std::string_view> NearestWords(std::string_view typed, const std::vector<std::string_view>& known);

}  // namespace cli
