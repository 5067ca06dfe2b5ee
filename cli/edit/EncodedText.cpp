/*
 * Checks a text's bytes against its encoding, words each fault for the user, and carries
 * iconv-encoded text to UTF-8 and back. CheckWellFormed picks the checker by kind; for cp932 and
 * EUC-JP it hands the bytes at the fault to JapaneseDecodeError, which chooses the wording.
 * DecodeThroughIconv decodes, encodes the result again and compares it with the input, so a text
 * it returns comes back byte for byte; on a mismatch NotConvertingBack finds the character at
 * fault. Every offset reported is counted over the whole input, because each function adds base.
 */
#include "edit/EncodedText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "edit/CodeUnits.h"
#include "encoding/ByteCheck.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"

namespace cli {
namespace {

// One of the two encodings edited as bytes: its iconv name, which also appears in messages, its
// checker, and its full-width space bytes.
struct TJapaneseEncoding {
  const char* name;
  const TByteChecker& checker;
  std::string_view fullWidthSpace;
};

const TCp932Checker kCp932Checker;
const TEucJpChecker kEucJpChecker;
const TJapaneseEncoding kCp932{"cp932", kCp932Checker, "\x81\x40"};
const TJapaneseEncoding kEucJp{"EUC-JP", kEucJpChecker, "\xA1\xA1"};

constexpr const char* kNotBackHint =
    "editing would rewrite it; give --encoding cp932 or EUC-JP if the text is in one of them (edited byte "
    "for byte), or convert the file to UTF-8 first";

// Upper-case two-digit pairs with a space before every pair but the first, which is told by out
// still being empty: bytes 0D 0A give "0D 0A". digits holds exactly the space, two digits and the
// NUL.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", out.empty() ? "" : " ", b);
    out += digits;
  }
  return out;
}

// "U+2252 (AD F0)": the one character that utf8 holds and the bytes it came from.
std::string DescribeCharacter(std::string_view utf8, std::string_view bytes) {
  // The code point comes from the UTF-16 form; empty input gives U+0000.
  const std::u16string units = Utf8ToUtf16(utf8);
  char32_t code = units.empty() ? 0 : units[0];
  // A surrogate pair joins up, so D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  if (units.size() == 2) code = 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return std::string(name) + " (" + Hex(bytes) + ")";
}

// The character of body that holds byte `at`, where the text first fails to
// convert back, and what it converts back to.
TDecodeError NotConvertingBack(std::string_view body, std::size_t at, std::size_t base, const std::string& name) {
  // Decoding up to `at` stops at the start of the character that holds it.
  const TConversion before = TIconv("UTF-8", name).TryConvert(body.substr(0, at));
  // When the prefix decodes whole, `at` itself starts a character. When the bytes differ only past
  // the end of body, at equals body.size(), the loop below never runs, and the general message is
  // used.
  const std::size_t start = before.stoppedAt == std::string_view::npos ? at : before.stoppedAt;
  TIconv decode("UTF-8", name);
  // Shorter lengths fail as incomplete and are skipped until the first one that decodes to some
  // output. If none does within 8 bytes or the end of the text, the error falls back to `at`.
  for (std::size_t length = 1; length <= 8 && start + length <= body.size(); ++length) {
    const TConversion character = decode.TryConvert(body.substr(start, length));
    if (character.stoppedAt != std::string_view::npos || character.out.empty()) continue;
    // The character is encoded alone, which shows what it would turn into.
    const TConversion back = TIconv(name, "UTF-8").TryConvert(character.out);
    return TDecodeError(name + " character " + DescribeCharacter(character.out, body.substr(start, length)) +
                            " that would be written back as " + Hex(back.out),
                        base + start, kNotBackHint);
  }
  return TDecodeError("text that does not convert back to the same " + name + " bytes", base + at, kNotBackHint);
}

}  // namespace

void CheckWellFormed(std::string_view body, std::size_t base, TEncodingKind kind) {
  // CheckThreads gives one thread below 4 MiB.
  const unsigned threads = CheckThreads(body.size());
  switch (kind) {
    case TEncodingKind::Utf8: {
      const std::size_t bad = FindInvalid(body, TUtf8Checker(), threads);
      if (bad != kAllValid) throw TDecodeError("invalid UTF-8", base + bad);
      return;
    }
    case TEncodingKind::Cp932:
    case TEncodingKind::EucJp: {
      const TJapaneseEncoding& encoding = kind == TEncodingKind::Cp932 ? kCp932 : kEucJp;
      const std::size_t bad = FindInvalid(body, encoding.checker, threads);
      // rest is clipped to three bytes by substr, and toEnd lets JapaneseDecodeError tell a
      // character cut off by the end from a bad trail byte.
      if (bad != kAllValid) throw JapaneseDecodeError(kind, body.substr(bad, 3), body.size() - bad, base + bad);
      return;
    }
    case TEncodingKind::Utf16LE:
    case TEncodingKind::Utf16BE: {
      // One pass: a cut unit at the end is told before any other fault.
      const TUtf16Checker checker(kind == TEncodingKind::Utf16BE ? TByteOrder::Big : TByteOrder::Little);
      // Checked in one call with last set, so no threads are used for UTF-16.
      const TChunkCheck check = checker.Check(body, true);
      if (check.bad != kAllValid) throw TDecodeError(check.what, base + check.bad);
      return;
    }
    // Texts handled by iconv are checked by DecodeThroughIconv when they are decoded.
    case TEncodingKind::Iconv: return;
  }
}

TDecodeError JapaneseDecodeError(TEncodingKind kind, std::string_view rest, std::uint64_t toEnd, std::uint64_t offset) {
  const TJapaneseEncoding& encoding = kind == TEncodingKind::Cp932 ? kCp932 : kEucJp;
  const std::string name = encoding.name;
  // The first byte alone is checked with last false, so a lead byte counts as unfinished, not bad,
  // and only a byte that starts no character fails here.
  if (encoding.checker.Check(rest.substr(0, 1), false).bad != kAllValid) {
    return TDecodeError("byte " + Hex(rest.substr(0, 1)) + " that starts no " + name + " character", offset);
  }
  // The character is cut off only when everything left is unfinished. For example, a lead byte as
  // the last byte of the text gives rest holding that byte alone, toEnd 1, and 1 unfinished byte.
  if (encoding.checker.Check(rest, false).unfinished == toEnd) {
    return TDecodeError(name + " character cut off by the end of the text", offset);
  }
  return TDecodeError(name + " lead byte without a valid trail byte (" + Hex(rest) + ")", offset);
}

std::string DecodeThroughIconv(std::string_view body, std::size_t base, const std::string& name) {
  TConversion decoded = TIconv("UTF-8", name).TryConvert(body);
  if (decoded.stoppedAt != std::string_view::npos) {
    // incomplete separates a character cut off by the end from bytes that do not decode.
    throw TDecodeError(std::string(decoded.incomplete ? "incomplete character" : "invalid or unconvertible character") +
                           " in " + name,
                       base + decoded.stoppedAt);
  }
  // Bytes that do not come back from UTF-8 unchanged would be rewritten
  // even on lines the edit leaves alone.
  const std::string again = TIconv(name, "UTF-8").Convert(decoded.out);
  if (again != body) {
    // The first byte where body and the round trip differ.
    const auto diff = std::mismatch(body.begin(), body.end(), again.begin(), again.end());
    throw NotConvertingBack(body, static_cast<std::size_t>(diff.first - body.begin()), base, name);
  }
  return std::move(decoded.out);
}

std::string EncodeThroughIconv(std::string_view utf8, const std::string& name) {
  return TIconv(name, "UTF-8").Convert(utf8);
}

std::string_view FullWidthSpaceOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Cp932: return kCp932.fullWidthSpace;
    case TEncodingKind::EucJp: return kEucJp.fullWidthSpace;
    // UTF-8 and every other kind get the UTF-8 bytes.
    default: return TByteUnits::kFullWidthSpace;
  }
}

}  // namespace cli
