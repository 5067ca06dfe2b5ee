/*
 * Returns the UTF-8 text unchanged, as the bytes the reader expects.
 */
#include "support/ListedText.h"

namespace cli {

std::string ListedText(std::string_view utf8) { return std::string(utf8); }

}  // namespace cli
