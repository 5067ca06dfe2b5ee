#include "EncodedText.h"

#include <algorithm>

#include "Iconv.h"
#include "Utf.h"

namespace cli {
namespace {

std::string EditUtf8(std::string_view body, std::size_t base, const TTextEdit& edit) {
  const std::size_t bad = FindInvalidUtf8(body);
  if (bad != kAllValid) throw TDecodeError("invalid UTF-8", base + bad);
  return edit.Apply(body);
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

std::string WriteUnits(std::u16string_view units, bool bigEndian) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

std::string EditUtf16(std::string_view body, std::size_t base, bool bigEndian, const TTextEdit& edit) {
  if (body.size() % 2 != 0) throw TDecodeError("truncated UTF-16 code unit", base + body.size() - 1);
  const std::u16string text = ReadUnits(body, bigEndian);
  const std::size_t bad = FindUnpairedSurrogate(text);
  if (bad != kAllValid) throw TDecodeError("unpaired UTF-16 surrogate", base + 2 * bad);
  return WriteUnits(edit.Apply(text), bigEndian);
}

std::string EditThroughIconv(std::string_view body, std::size_t base, const std::string& name,
                             const TTextEdit& edit) {
  std::string utf8;
  try {
    utf8 = TIconv("UTF-8", name).Convert(body);
  } catch (const TConversionError& e) {
    throw TDecodeError(std::string(e.what()) + " in " + name, base + e.offset);
  }
  TIconv back(name, "UTF-8");
  // Bytes that do not come back from UTF-8 unchanged would be rewritten
  // even on lines the edit leaves alone.
  const std::string again = back.Convert(utf8);
  if (again != body) {
    const auto diff = std::mismatch(body.begin(), body.end(), again.begin(), again.end());
    throw TDecodeError("text that does not convert back to the same " + name + " bytes",
                       base + static_cast<std::size_t>(diff.first - body.begin()));
  }
  return back.Convert(edit.Apply(utf8));
}

std::string EditBody(std::string_view body, std::size_t base, const TEncoding& encoding,
                     const TTextEdit& edit) {
  switch (encoding.kind) {
    case TEncodingKind::Utf8: return EditUtf8(body, base, edit);
    case TEncodingKind::Utf16LE: return EditUtf16(body, base, false, edit);
    case TEncodingKind::Utf16BE: return EditUtf16(body, base, true, edit);
    case TEncodingKind::Iconv: break;
  }
  return EditThroughIconv(body, base, encoding.iconvName, edit);
}

}  // namespace

std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit) {
  const std::size_t base = encoding.bomSize;
  const std::string_view body = bytes.substr(base);
  std::string out = EditBody(body, base, encoding.encoding, edit);
  out.insert(0, bytes.substr(0, base));
  return out;
}

}  // namespace cli
