// Windows only: the tool's arguments from its wide command line, as UTF-8,
// with the wildcards that cmd.exe leaves alone expanded by the tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// wmain's arguments (the C runtime splits the command line), the program's
// name first, each as UTF-8 (an unpaired surrogate, which a Windows name
// may hold, as U+FFFD).
std::vector<std::string> ArgumentsOf(int argc, const wchar_t* const* argv);

// Each argument whose last part holds * or ? becomes the files it matches
// in that folder, as typed before the last part ("docs\*.txt" gives
// "docs\a.txt"), in the order of their names ignoring case; folders are
// not taken. No Windows name holds * or ?, so one that matches nothing
// stays as it is and the tool says it cannot open it. Options (from "-")
// stay as they are, up to an argument "--".
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

// Whether name matches pattern (* any run, ? one character), ignoring case
// as Windows names do; only the long name counts, never the 8.3 one.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);

}  // namespace cli
