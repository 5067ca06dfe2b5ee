// The block classifier (the tool's forward walk) against the backward
// engine, on any bytes: every operation, every vector width, bytes (with
// UTF-8's, cp932's or EUC-JP's U+3000) and UTF-16 in either byte order,
// given in parts with blank line starts let go of and read again.
//
// Input: first byte the operation (and `limit`'s maximum), second the
// layout, the width and whether line starts are let go of, third the seed
// of the part sizes and their bound (or the text repeated to 16 KiB), the
// rest the text.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "WalkInParts.h"
#include "scan/LineScan.h"

namespace {

cli::TOperation OperationOf(std::uint8_t selector) {
  const std::uint8_t code = selector % 7;
  if (code == 0) return {cli::TOperation::kLimitCode, static_cast<std::size_t>(selector / 7 % 4)};
  return {code, 0};
}

constexpr std::string_view kFullWidthSpaces[] = {"\xE3\x80\x80", "\x81\x40", "\xA1\xA1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const cli::TOperation op = OperationOf(data[0]);
  const std::uint8_t how = data[1];
  // 0 to 2: bytes with each U+3000; 3, 4: UTF-16LE, BE.
  const unsigned layoutPick = how % 5;
  const auto layout = layoutPick < 3 ? cli::TUnitLayout::Bytes
                                     : (layoutPick == 3 ? cli::TUnitLayout::Utf16LE : cli::TUnitLayout::Utf16BE);
  const std::string_view fullWidthSpace = kFullWidthSpaces[layoutPick < 3 ? layoutPick : 0];
  const auto width = static_cast<cli::TVectorWidth>(how / 5 % 3);
  const bool letGo = (how / 15) % 2 != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  if (layout != cli::TUnitLayout::Bytes) text = text.substr(0, text.size() / 2 * 2);
  // A third of the inputs: the text repeated to 16 KiB and more, given in
  // large parts, so that whole chunks of blocks (4 KiB) go through at once.
  std::string repeated;
  if (data[2] % 3 == 2 && !text.empty()) {
    while (repeated.size() < (std::size_t{1} << 14)) repeated += text;
    text = repeated;
  }

  std::minstd_rand parts(data[2] + 1);
  const std::size_t most = data[2] % 3 == 0 ? 8 : data[2] % 3 == 1 ? 300 : 20000;
  cli::UseVectorWidth(width);
  const clitest::TWalkResult got = clitest::WalkInParts(
      op, layout, text, [&] { return static_cast<std::size_t>(parts() % (most + 1)); }, letGo, fullWidthSpace);
  cli::UseVectorWidth(cli::TVectorWidth::Avx2);

  fuzz::CaseNote() = "code " + std::to_string(op.code) + " max " + std::to_string(op.max) + " layout " +
                     std::to_string(layoutPick) + " width " + std::to_string(static_cast<int>(width)) +
                     (letGo ? " let go" : "");
  const std::string expected = clitest::Reference(op, layout, text, fullWidthSpace);
  FUZZ_CHECK(got.out == expected);
  FUZZ_CHECK(got.changed == (expected != text));
  return 0;
}
