// The plug-in's own command on the simulated host editor, as a user runs it
// on a selection of whole lines: the reference that --lines gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clitest {

// The document after the user selects lines first to last (1-based; last
// past the end: to the end) of text and picks the operation `code` from the
// menu. A range that holds no character selects nothing, which the command
// would take for the whole document: the text comes back as it is.
std::u16string CommandOnLines(std::u16string_view text, std::uint8_t code, std::int32_t first, std::int32_t last);

// Null where CommandOnLines runs; else why it cannot, for the tests that
// need it to skip with.
extern const char* const kNoPluginCommand;

}  // namespace clitest
