// The tool's help: one document that --help prints as text and the build
// turns into the manual page, so the two never disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What an operation does to a tiny text, with \n, \r and \t written as escapes.
struct THelpExample {
  std::string_view options;  // besides the operation, such as "--max 1"
  std::string_view before;
  std::string_view after;
};

// One term of a section (an operation or an option) and what it means.
// Invariant: text holds at least one line.
struct THelpEntry {
  std::string_view term;
  std::vector<std::string_view> text;  // lines of one paragraph
  std::optional<THelpExample> example = std::nullopt;
};

// One section. An empty line in text starts a new paragraph; verbatim
// sections keep their lines as they are (commands, the synopsis).
struct THelpSection {
  std::string_view title;
  std::vector<std::string_view> text;
  std::vector<THelpEntry> entries = {};
  bool verbatim = false;
};

const std::vector<THelpSection>& HelpSections();

// --help and `gapwright help`.
std::string HelpAsText();
// `gapwright help OPERATION`: nothing when name is no operation.
std::optional<std::string> OperationHelpAsText(std::string_view name);
// The manual page, in roff.
std::string HelpAsManualPage(std::string_view version);

// "a\\n\\r\\n" to "a\n\r\n": the bytes an example stands for.
std::string UnescapeExample(std::string_view text);

}  // namespace cli
