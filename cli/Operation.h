// The tool's operations: the plug-in's six by code, and `limit`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Invariant: code is 1 to 6, or kLimitCode with max set.
struct TOperation {
  static constexpr std::uint8_t kLimitCode = 0;
  std::uint8_t code = 0;
  std::size_t max = 0;  // lines kept of each run, for limit only

  bool IsLimit() const { return code == kLimitCode; }
};

// "delete" ... "empty-whitespace", "1" ... "6" or "limit"; nothing for other words.
std::optional<std::uint8_t> OperationCodeByName(std::string_view name);

// The names, for the help text.
std::string OperationNames();

std::string Apply(const TOperation& op, std::string_view utf8);
// Appends the result to out.
void ApplyTo(const TOperation& op, std::string_view utf8, std::string& out);
// The same on bytes that write U+3000 as fullWidthSpace (cp932, EUC-JP).
void ApplyTo(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out);
std::u16string Apply(const TOperation& op, std::u16string_view utf16);
// Hands the result to sink in order while it is made, small stretches
// gathered into blocks; bytes and fullWidthSpace as for ApplyTo.
void Emit(const TOperation& op, std::string_view bytes, const std::function<void(std::string_view)>& sink,
          std::string_view fullWidthSpace = "\xE3\x80\x80");

}  // namespace cli
