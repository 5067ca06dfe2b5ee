/*
 * Turns a file's bytes into edited bytes in the same encoding, with the byte-order mark in front.
 * EditBytes splits off the mark, and EditBody sends UTF-8 down a byte path and everything else
 * through a decode, edit and encode step. Every path checks the whole body before anything reaches
 * the sink, and TDecodeError offsets count the mark's bytes. UTF-8 alone goes to the sink in
 * pieces. The other paths build the whole edited body first.
 */
#include "EncodedText.h"

#include <algorithm>

#include "Iconv.h"
#include "Utf.h"

namespace cli {
namespace {

// Pieces of a few MiB stay in the processor's caches and bound the memory.
constexpr std::size_t kPieceSize = std::size_t{1} << 21;

void EditUtf8(std::string_view bom, std::string_view body, const TTextEdit& edit, const TByteSink& sink) {
  // Threads pay off only with at least two pieces, i.e. 4 MiB of body.
  const unsigned threads = body.size() >= 2 * kPieceSize ? PieceThreads() : 1;
  const std::size_t bad = FindInvalidUtf8(body, threads);
  // bad is counted within the body, so adding the mark's length makes it a file offset.
  if (bad != kAllValid) throw TDecodeError("invalid UTF-8", bom.size() + bad);
  sink(bom);
  if (edit.WorksOnPieces()) {
    EditInPieces(body, edit, kPieceSize, sink, threads);
  } else {
    edit.Emit(body, sink);
  }
}

// Code units in the file's byte order, whatever the machine's.
std::u16string ReadUnits(std::string_view body, bool bigEndian) {
  // An odd last byte would be dropped here; EditUtf16 refuses odd sizes first.
  std::u16string units(body.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // For big-endian the first byte of a pair is the high one: bytes 00 41 give 0x0041, while
    // little-endian reads them as 0x4100.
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
  // The offset names the lone last byte.
  if (body.size() % 2 != 0) throw TDecodeError("truncated UTF-16 code unit", base + body.size() - 1);
  const std::u16string text = ReadUnits(body, bigEndian);
  const std::size_t bad = FindUnpairedSurrogate(text);
  // bad counts code units; two bytes each gives the byte offset.
  if (bad != kAllValid) throw TDecodeError("unpaired UTF-16 surrogate", base + 2 * bad);
  return WriteUnits(edit.Apply(text), bigEndian);
}

std::string EditThroughIconv(std::string_view body, std::size_t base, const std::string& name,
                             const TTextEdit& edit) {
  std::string utf8;
  try {
    // The converter goes from name to UTF-8, as back goes the other way; e.offset is made a file
    // offset by adding the mark's length.
    utf8 = TIconv("UTF-8", name).Convert(body);
  } catch (const TConversionError& e) {
    throw TDecodeError(std::string(e.what()) + " in " + name, base + e.offset);
  }
  TIconv back(name, "UTF-8");
  // Bytes that do not come back from UTF-8 unchanged would be rewritten
  // even on lines the edit leaves alone.
  const std::string again = back.Convert(utf8);
  if (again != body) {
    // The first byte where the round trip differs; if one string is a prefix of the other, this
    // stops at the end of the shorter.
    const auto diff = std::mismatch(body.begin(), body.end(), again.begin(), again.end());
    throw TDecodeError("text that does not convert back to the same " + name + " bytes",
                       base + static_cast<std::size_t>(diff.first - body.begin()));
  }
  // The same converter that passed the round-trip check encodes the edited text.
  return back.Convert(edit.Apply(utf8));
}

// The BOM goes out only once the body is known to decode.
void EditBody(std::string_view bom, std::string_view body, const TEncoding& encoding, const TTextEdit& edit,
              const TByteSink& sink) {
  // The UTF-8 path writes to the sink itself, mark included.
  if (encoding.kind == TEncodingKind::Utf8) return EditUtf8(bom, body, edit, sink);
  const std::size_t base = bom.size();
  const std::string edited =
      encoding.kind == TEncodingKind::Iconv
          ? EditThroughIconv(body, base, encoding.iconvName, edit)
          : EditUtf16(body, base, encoding.kind == TEncodingKind::Utf16BE, edit);
  // Both calls above throw on bad input before anything is written here.
  sink(bom);
  sink(edited);
}

}  // namespace

void EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit,
               const TByteSink& sink) {
  // bomSize splits off the mark, so the body never holds it.
  EditBody(bytes.substr(0, encoding.bomSize), bytes.substr(encoding.bomSize), encoding.encoding, edit, sink);
}

std::string EditBytes(std::string_view bytes, const TDetectedEncoding& encoding, const TTextEdit& edit) {
  std::string out;
  // Gathers every piece the sink receives into one string.
  EditBytes(bytes, encoding, edit, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace cli
