// Any text and any operation code (the first byte): the engine agrees with
// the literal in-place walk, operations 1 to 5 keep the non-blank lines in
// order, collapsing is idempotent, and the engine on UTF-8 bytes gives the
// UTF-8 bytes of the UTF-16 result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BlankLineOperations.h"
#include "FuzzCheck.h"
#include "LineSplit.h"
#include "ReferenceWalk.h"

namespace {

std::vector<WideView> NonBlankLines(WideView text) {
  std::vector<WideView> lines;
  units::ForEachLine(text, [&](WideView line) {
    if (!IsBlankLine(line)) lines.push_back(line);
  });
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t code = data[0];
  const WideString text = fuzz::WideFromBytes(data + 1, size - 1);

  const WideString result = ApplyOperation(text, code);
  FUZZ_CHECK(result == reference::Apply(text, code));

  if (code >= opDeleteBlankLines && code <= opGrowBlankRuns) {
    FUZZ_CHECK(NonBlankLines(result) == NonBlankLines(text));
  }

  const WideString collapsed = ApplyOperation(text, opCollapseBlankRuns);
  FUZZ_CHECK(ApplyOperation(collapsed, opCollapseBlankRuns) == collapsed);

  std::string bytes, expected;
  if (fuzz::EncodeUtf8(text, bytes)) {
    FUZZ_CHECK(fuzz::EncodeUtf8(result, expected));
    FUZZ_CHECK(units::ApplyOperationTo<char>(bytes, code) == expected);
  }
  return 0;
}
