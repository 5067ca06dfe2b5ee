// Texts held whole: UTF-16 goes through the forward walk on its units as
// stored, in either byte order, on the whole text and under --lines, and
// gives what the plug-in's engine gives on the decoded text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BlankLineEngine.h"
#include "RandomText.h"
#include "edit/BlankRunLimit.h"
#include "input/HeldText.h"
#include "input/Sinks.h"

namespace {

std::string Stored(std::u16string_view units, bool big) {
  std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += big ? high : low;
    bytes += big ? low : high;
  }
  return bytes;
}

std::u16string Expected(const cli::TOperation& op, std::u16string_view text) {
  return op.IsLimit() ? cli::LimitBlankRuns(text, op.max) : units::ApplyOperationTo(text, op.code);
}

TEST(HeldText, Utf16IsWalkedAsStoredInEitherByteOrder) {
  std::mt19937 rng(8);
  for (int i = 0; i < 200; ++i) {
    std::u16string text = testsupport::RandomText(rng, 40);
    if (i % 20 == 0) while (text.size() < 70000) text += testsupport::RandomText(rng, 30) + u"\u7A7A\U0001F600\r\n";
    for (const bool big : {false, true}) {
      const cli::TEncodingKind kind = big ? cli::TEncodingKind::Utf16BE : cli::TEncodingKind::Utf16LE;
      for (std::uint8_t code = 0; code <= 6; ++code) {
        cli::TInputOptions options;
        options.op = {code, 1};
        std::string out;
        cli::TStringOutput sink(out);
        const std::string bytes = Stored(text, big);
        cli::EditHeldText(bytes, cli::TDetectedEncoding{{kind, {}}, 2}, options, sink);
        ASSERT_EQ(out, Stored(Expected(options.op, text), big)) << "code " << int(code) << (big ? " BE" : " LE");
        ASSERT_EQ(sink.Changed(bytes.size()), out != bytes);
      }
      // Under --lines: lines before the range and after it stay as they are.
      cli::TInputOptions lines;
      lines.op = {2, 0};
      lines.lines = cli::TLineRange{2, 3};
      std::string out;
      cli::TStringOutput sink(out);
      cli::EditHeldText(Stored(u"a\n\n\n\nb\n\n\nc", big), cli::TDetectedEncoding{{kind, {}}, 2}, lines, sink);
      ASSERT_EQ(out, Stored(u"a\n\r\n\nb\n\n\nc", big));
    }
  }
}

}  // namespace
