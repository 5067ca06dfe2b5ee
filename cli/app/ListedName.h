// How --check lists a name: as it is, unless it holds a control character
// (a newline would make the list ambiguous); then quoted as the shell reads
// it back and as ls quotes it on a terminal: 'a'$'\n''b.txt'.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string ListedName(std::string_view name);

}  // namespace cli
