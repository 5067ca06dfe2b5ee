// The tool's forward walk over input that arrives in parts gives exactly the
// backward walk's result on the whole text, wherever the parts are cut; bytes
// that are not UTF-8 stop it at the offset the whole-text check finds.
//
// Input: first byte the operation (and `limit`'s maximum), second the seed of
// the part sizes, the rest the input.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "BlankLineEngine.h"
#include "FuzzCheck.h"
#include "edit/BlankRunLimit.h"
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

std::string WholeResult(const cli::TOperation& op, std::string_view text) {
  return op.IsLimit() ? cli::LimitBlankRuns(text, op.max) : units::ApplyOperationTo(text, op.code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const cli::TOperation op = OperationOf(data[0]);
  std::minstd_rand parts(data[1]);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string out;
  cli::TStringSink sink(out);
  const cli::TUtf8Checker checker(false);
  cli::TStreamEditor editor(op, checker, sink);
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

  fuzz::CaseNote() = "code " + std::to_string(op.code) + " max " + std::to_string(op.max);
  FUZZ_CHECK(faultAt == cli::FindInvalidUtf8ByteWise(text));
  if (faultAt == cli::kAllValid) {
    const std::string whole = WholeResult(op, text);
    FUZZ_CHECK(out == whole);
    FUZZ_CHECK(editor.Changed() == (whole != text));
  }
  return 0;
}
