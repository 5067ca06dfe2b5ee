// The tool's forward walk over input that arrives in parts gives exactly the
// backward walk's result on the whole text, wherever the parts are cut and
// whether or not blank line starts are let go of and read again; bytes that
// are not UTF-8, or not UTF-16 when the input is taken for UTF-16 (either
// byte order, edited as stored), stop it at the offset the whole-text check
// finds.
//
// Input: first byte the operation (and `limit`'s maximum) and the code
// units, second the seed of the part sizes and whether line starts are let
// go of, the rest the input.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "StoredText.h"
#include "WholeResult.h"
#include "encoding/ByteCheck.h"
#include "encoding/DecodeError.h"
#include "encoding/Utf.h"
#include "input/StreamEditor.h"

namespace {

cli::TOperation OperationOf(std::uint8_t selector) {
  const std::uint8_t code = selector % 7;
  if (code == 0) return {cli::TOperation::kLimitCode, static_cast<std::size_t>(selector / 7 % 4)};
  return {code, 0};
}

std::u16string Units(std::string_view bytes, bool big) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(cli::Utf16Unit(bytes.data(), i / 2, big ? cli::TByteOrder::Big : cli::TByteOrder::Little));
  }
  return units;
}

// Where the whole-text check of UTF-16 refuses the bytes: a cut unit at the
// end first, then the first unpaired surrogate.
std::size_t Utf16FaultAt(std::string_view bytes, bool big) {
  if (bytes.size() % 2 != 0) return bytes.size() - 1;
  const std::size_t bad = cli::FindUnpairedSurrogate(Units(bytes, big));
  return bad == cli::kAllValid ? bad : 2 * bad;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const cli::TOperation op = OperationOf(data[0]);
  const auto layout = static_cast<cli::TUnitLayout>(data[0] / 28 % 3);
  const bool utf16 = layout != cli::TUnitLayout::Bytes;
  const bool big = layout == cli::TUnitLayout::Utf16BE;
  const bool letGo = (data[1] & 1) != 0;
  std::minstd_rand parts(data[1]);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string out;
  cli::TStringOutput sink(out);
  const cli::TUtf8Checker utf8(false);
  const cli::TUtf16Checker utf16Checker(big ? cli::TByteOrder::Big : cli::TByteOrder::Little);
  cli::TStreamEditor editor(op, utf16 ? static_cast<const cli::TByteChecker&>(utf16Checker) : utf8, sink, 0, layout);
  if (letGo) {
    editor.ReadAgainThrough(
        [text](std::uint64_t at, char* into, std::size_t n) { return text.copy(into, n, static_cast<std::size_t>(at)); },
        1);
  }
  // A stream finds a fault as it comes: the whole text's when it is the only one.
  const bool faultsInOrder = !utf16 || text.size() % 2 == 0;
  std::size_t faultAt = cli::kAllValid;
  try {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t part = std::min<std::size_t>(text.size() - at, parts() % 9);
      editor.Write(text.substr(at, part));
      at += part;
    }
    editor.Finish();
  } catch (const cli::TDecodeError& e) {
    faultAt = e.offset;
  }

  fuzz::CaseNote() = "code " + std::to_string(op.code) + " max " + std::to_string(op.max) + " layout " +
                     std::to_string(static_cast<int>(layout)) + (letGo ? " let go" : "");
  const std::size_t expectedFault = utf16 ? Utf16FaultAt(text, big) : cli::FindInvalidUtf8ByteWise(text);
  if (faultsInOrder) FUZZ_CHECK(faultAt == expectedFault);
  FUZZ_CHECK((faultAt == cli::kAllValid) == (expectedFault == cli::kAllValid));
  if (faultAt == cli::kAllValid) {
    const std::string whole = utf16 ? clitest::StoredUtf16(clitest::WholeResult<char16_t>(op, Units(text, big)), big)
                                    : clitest::WholeResult<char>(op, text);
    FUZZ_CHECK(out == whole);
    FUZZ_CHECK(editor.Changed() == (whole != text));
  }
  return 0;
}
