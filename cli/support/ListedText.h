// Text the tool prints for people on standard output (--check's list of
// names), in the bytes its reader expects: UTF-8 as it is on Linux; on
// Windows the console's output code page (the ANSI code page without a
// console), which the console shows and cmd.exe and PowerShell read, with
// "?" for characters the page lacks.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string ListedText(std::string_view utf8);

}  // namespace cli
