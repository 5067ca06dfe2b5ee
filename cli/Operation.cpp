/*
 * Names the operations and runs them. Apply dispatches limit to LimitBlankRuns and the six codes
 * to units::ApplyOperationTo. ApplyTo on bytes and Emit feed the whole input in one call to a
 * TBlankLineStream. That stream writes either straight into a string or through a gathering sink
 * that hands blocks to a callback.
 */
#include "Operation.h"

#include <array>

#include "BlankLineEngine.h"
#include "BlankLineStream.h"
#include "BlankRunLimit.h"

namespace cli {
namespace {

struct TNamedCode {
  std::string_view name;
  std::uint8_t code;
};

// Names are matched in this order, and OperationNames lists them in the same order.
constexpr std::array<TNamedCode, 7> kNames = {{
    {"delete", opDeleteBlankLines},
    {"collapse", opCollapseBlankRuns},
    {"shrink", opShrinkBlankRuns},
    {"double", opDoubleBlankRuns},
    {"grow", opGrowBlankRuns},
    {"empty-whitespace", opEmptyWhitespaceLines},
    {"limit", TOperation::kLimitCode},
}};

template <class Unit>
std::basic_string<Unit> ApplyTo(const TOperation& op, std::basic_string_view<Unit> text) {
  // Keeps op.max lines of each run.
  if (op.IsLimit()) return LimitBlankRuns(text, op.max);
  return units::ApplyOperationTo(text, op.code);
}

}  // namespace

std::optional<std::uint8_t> OperationCodeByName(std::string_view name) {
  for (const TNamedCode& named : kNames) {
    if (name == named.name) return named.code;
  }
  // Digits map straight to codes, for example "3" to 3. "0" and "7" give nothing, so limit is
  // reached only by its name.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '6') {
    return static_cast<std::uint8_t>(name[0] - '0');
  }
  return std::nullopt;
}

std::string OperationNames() {
  std::string names;
  for (const TNamedCode& named : kNames) {
    // A separator goes before every name but the first, giving "delete, collapse, …, limit".
    if (!names.empty()) names += ", ";
    names += named.name;
  }
  return names;
}

// The UTF-8 string result comes from the template path, not from the stream used by the byte
// overloads.
std::string Apply(const TOperation& op, std::string_view utf8) { return ApplyTo(op, utf8); }

void ApplyTo(const TOperation& op, std::string_view utf8, std::string& out) {
  // UTF-8 input writes U+3000 with the bytes of the default full-width space.
  ApplyTo(op, utf8, units::FullWidthSpace<char>(), out);
}

void ApplyTo(const TOperation& op, std::string_view bytes, std::string_view fullWidthSpace, std::string& out) {
  // The forward walk finds line ends and blank stretches with vector scans
  // and copies each unchanged stretch once.
  TStringSink sink(out);
  TBlankLineStream(op, fullWidthSpace).Feed(bytes, true, sink);
}

std::u16string Apply(const TOperation& op, std::u16string_view utf16) { return ApplyTo(op, utf16); }

void Emit(const TOperation& op, std::string_view bytes, const std::function<void(std::string_view)>& sink,
          std::string_view fullWidthSpace) {
  TGatheringSink gathering(sink);
  TBlankLineStream(op, fullWidthSpace).Feed(bytes, true, gathering);
  // Hands on the last gathered stretch, which would otherwise never reach the sink.
  gathering.Flush();
}

}  // namespace cli
