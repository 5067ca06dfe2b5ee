// Any text and any operation code (the first byte): the engine agrees with
// the literal in-place walk, operations 1 to 5 keep the non-blank lines in
// order, collapsing is idempotent, and the engine on UTF-8, cp932-like and
// EUC-JP-like bytes (given their full-width space) gives those bytes of the
// UTF-16 result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BlankLineOperations.h"
#include "FuzzCheck.h"
#include "LineSplit.h"
#include "ReferenceWalk.h"

namespace {

std::vector<WideView> NonBlankLines(WideView text) {
  std::vector<WideView> lines;
  units::ForEachLine(text, [&](WideView line) {
    if (!Trim(line).empty()) lines.push_back(line);  // nothing above U+0020: blank
  });
  return lines;
}

// The text in a cp932-like (or EUC-JP-like) encoding: U+3000 as the
// encoding's full-width space, units below 0x80 as that byte, every other
// unit as a character of the encoding's shape, never the full-width space
// itself, whose trail bytes include the full-width space's first byte, so
// that "81 40" and "A1 A1" also turn up inside characters.
std::string EncodeJapanese(WideView text, bool eucJp) {
  std::string bytes;
  for (char16_t u : text) {
    if (u == u'\u3000') {
      bytes += eucJp ? "\xA1\xA1" : "\x81\x40";
    } else if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (eucJp) {
      // Three bytes (JIS X 0212, which may end in A1 A1) or two not led by A1.
      if (u & 1) bytes += '\x8F';
      bytes += static_cast<char>((u & 1 ? 0xA1 : 0xA2) + (u >> 1) % 93);
      bytes += static_cast<char>(0xA1 + (u >> 8) % 94);
    } else {
      const unsigned trail = 0x40 + (u >> 5) % 188;  // 40-7E, 80-FC
      bytes += static_cast<char>(0x82 + u % 30);  // 82-9F: not led by 81
      bytes += static_cast<char>(trail < 0x7F ? trail : trail + 1);
    }
  }
  return bytes;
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
  for (bool eucJp : {false, true}) {
    std::string edited;
    units::ApplyOperationTo<char>(EncodeJapanese(text, eucJp), code, edited, eucJp ? "\xA1\xA1" : "\x81\x40");
    FUZZ_CHECK(edited == EncodeJapanese(result, eucJp));
  }
  return 0;
}
