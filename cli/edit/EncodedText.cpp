#include "edit/EncodedText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "encoding/ByteCheck.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"

namespace cli {
namespace {

void EditUtf8(std::string_view bom, std::string_view body, bool checked, const TTextEdit& edit,
              const TByteSink& sink) {
  const std::size_t bad = checked ? kAllValid : FindInvalid(body, TUtf8Checker(), CheckThreads(body.size()));
  if (bad != kAllValid) throw TDecodeError("invalid UTF-8", bom.size() + bad);
  // The mark goes out with the first piece: an edit that refuses the text
  // (--lines on lines holding NUL) leaves nothing written.
  bool marked = false;
  edit.Emit(body, [&](std::string_view piece) {
    if (!std::exchange(marked, true)) sink(bom);
    sink(piece);
  });
  if (!marked) sink(bom);
}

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

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", out.empty() ? "" : " ", b);
    out += digits;
  }
  return out;
}

// Why the bytes at offset start no character: a lead byte with a bad trail
// byte or cut off by the end, or a byte that leads nothing.
TDecodeError JapaneseError(std::string_view body, std::size_t offset, std::size_t base,
                           const TJapaneseEncoding& encoding) {
  const std::string name = encoding.name;
  const std::string_view rest = body.substr(offset, 3);
  if (encoding.checker.Check(rest.substr(0, 1), false).bad != kAllValid) {
    return TDecodeError("byte " + Hex(rest.substr(0, 1)) + " that starts no " + name + " character", base + offset);
  }
  if (encoding.checker.Check(rest, false).unfinished == body.size() - offset) {
    return TDecodeError(name + " character cut off by the end of the text", base + offset);
  }
  return TDecodeError(name + " lead byte without a valid trail byte (" + Hex(rest) + ")", base + offset);
}

void EditJapanese(std::string_view body, std::size_t base, bool checked, const TJapaneseEncoding& encoding,
                  const TTextEdit& edit, const TByteSink& sink) {
  const std::size_t bad = checked ? kAllValid : FindInvalid(body, encoding.checker, CheckThreads(body.size()));
  if (bad != kAllValid) throw JapaneseError(body, bad, base, encoding);
  edit.Emit(body, encoding.fullWidthSpace, sink);
}

// Code units in the file's byte order, whatever the machine's.
std::u16string ReadUnits(std::string_view body, bool bigEndian) {
  std::u16string units(body.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto lo = static_cast<unsigned char>(body[2 * i + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(body[2 * i + (bigEndian ? 0 : 1)]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return units;
}

// The units in the file's byte order, handed to sink a block at a time
// from one buffer: no copy of the whole text in fresh memory.
void EmitUnits(std::u16string_view units, bool bigEndian, const TByteSink& sink) {
  constexpr std::size_t kBlockUnits = std::size_t{1} << 15;
  std::string bytes;
  for (std::size_t from = 0; from < units.size(); from += kBlockUnits) {
    const std::u16string_view block = units.substr(from, kBlockUnits);
    bytes.resize(block.size() * 2);
    for (std::size_t i = 0; i < block.size(); ++i) {
      bytes[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(block[i] & 0xFF);
      bytes[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(block[i] >> 8);
    }
    sink(bytes);
  }
}

std::u16string EditUtf16(std::string_view body, std::size_t base, bool bigEndian, const TTextEdit& edit) {
  if (body.size() % 2 != 0) throw TDecodeError("truncated UTF-16 code unit", base + body.size() - 1);
  const std::u16string text = ReadUnits(body, bigEndian);
  const std::size_t bad = FindUnpairedSurrogate(text);
  if (bad != kAllValid) throw TDecodeError("unpaired UTF-16 surrogate", base + 2 * bad);
  return edit.Apply(text);
}

// "U+2252 (AD F0)": the one character that utf8 holds and the bytes it came from.
std::string DescribeCharacter(std::string_view utf8, std::string_view bytes) {
  const std::u16string units = Utf8ToUtf16(utf8);
  char32_t code = units.empty() ? 0 : units[0];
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
  const std::size_t start = before.stoppedAt == std::string_view::npos ? at : before.stoppedAt;
  TIconv decode("UTF-8", name);
  for (std::size_t length = 1; length <= 8 && start + length <= body.size(); ++length) {
    const TConversion character = decode.TryConvert(body.substr(start, length));
    if (character.stoppedAt != std::string_view::npos || character.out.empty()) continue;
    const TConversion back = TIconv(name, "UTF-8").TryConvert(character.out);
    return TDecodeError(name + " character " + DescribeCharacter(character.out, body.substr(start, length)) +
                            " that would be written back as " + Hex(back.out),
                        base + start, kNotBackHint);
  }
  return TDecodeError("text that does not convert back to the same " + name + " bytes", base + at, kNotBackHint);
}

std::string EditThroughIconv(std::string_view body, std::size_t base, const std::string& name,
                             const TTextEdit& edit) {
  const TConversion decoded = TIconv("UTF-8", name).TryConvert(body);
  if (decoded.stoppedAt != std::string_view::npos) {
    throw TDecodeError(std::string(decoded.incomplete ? "incomplete character" : "invalid or unconvertible character") +
                           " in " + name,
                       base + decoded.stoppedAt);
  }
  const std::string& utf8 = decoded.out;
  TIconv back(name, "UTF-8");
  // Bytes that do not come back from UTF-8 unchanged would be rewritten
  // even on lines the edit leaves alone.
  const std::string again = back.Convert(utf8);
  if (again != body) {
    const auto diff = std::mismatch(body.begin(), body.end(), again.begin(), again.end());
    throw NotConvertingBack(body, static_cast<std::size_t>(diff.first - body.begin()), base, name);
  }
  return back.Convert(edit.Apply(utf8));
}

// The BOM goes out only once the body is known to decode.
void EditBody(std::string_view bom, std::string_view body, const TDetectedEncoding& detected, const TTextEdit& edit,
              const TByteSink& sink) {
  const TEncoding& encoding = detected.encoding;
  const std::size_t base = bom.size();
  switch (encoding.kind) {
    case TEncodingKind::Utf8: return EditUtf8(bom, body, detected.checked, edit, sink);
    case TEncodingKind::Cp932: return EditJapanese(body, base, detected.checked, kCp932, edit, sink);
    case TEncodingKind::EucJp: return EditJapanese(body, base, detected.checked, kEucJp, edit, sink);
    case TEncodingKind::Iconv: {
      const std::string edited = EditThroughIconv(body, base, encoding.iconvName, edit);
      sink(bom);
      return sink(edited);
    }
    case TEncodingKind::Utf16LE:
    case TEncodingKind::Utf16BE: break;
  }
  const bool bigEndian = encoding.kind == TEncodingKind::Utf16BE;
  const std::u16string edited = EditUtf16(body, base, bigEndian, edit);
  sink(bom);
  EmitUnits(edited, bigEndian, sink);
}

}  // namespace

void EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit,
               const TByteSink& sink) {
  EditBody(bytes.substr(0, encoding.bomSize), bytes.substr(encoding.bomSize), encoding, edit, sink);
}

std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit) {
  std::string out;
  EditBytes(bytes, encoding, edit, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace cli
