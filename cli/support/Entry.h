// The tool's entry point, each system's own (main on Linux, wmain on
// Windows), hands the tool its arguments as UTF-8 and says where its
// messages go; the tool's body is ToolMain (app/main.cpp).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// arguments: the program's name first; returns the exit code.
int ToolMain(const std::vector<std::string>& arguments, std::ostream& messages);

}  // namespace cli
