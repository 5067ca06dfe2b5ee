/*
 * Turns an --encoding name or a byte-order mark into an encoding and the length of the mark to
 * skip. Names are compared after Canonical drops '-' and '_' and upper-cases them. UTF-8, UTF-16
 * and the cp932 and EUC-JP alias lists map to the tool's own kinds; any other name goes to iconv
 * if IconvKnows it. EncodingByRequestOrMark prefers a requested encoding, and lets a mark choose
 * only the byte order of UTF-16 and UTF-32.
 */
#include "encoding/Encoding.h"

#include <array>
#include <cctype>

#include "encoding/Iconv.h"

namespace cli {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";
// These marks hold NUL bytes, so their length is given explicitly; a bare literal would end at the
// first NUL.
constexpr std::string_view kUtf32LEBom{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BEBom{"\0\0\xFE\xFF", 4};

// Names of the encodings edited as bytes, as Canonical spells them.
constexpr std::array kCp932Names = {"CP932", "WINDOWS31J", "MS932", "SHIFTJIS", "SJIS", "MSKANJI", "CSSHIFTJIS"};
constexpr std::array kEucJpNames = {"EUCJP", "UJIS", "CSEUCPKDFMTJAPANESE"};

// "utf_16-le" and "UTF16LE" are the same name.
std::string Canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Drops every '-' and '_' and upper-cases the rest, e.g. "Shift_JIS" becomes "SHIFTJIS", which
    // kCp932Names holds.
    if (c != '-' && c != '_') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

template <class Names>
bool IsOneOf(const std::string& canonical, const Names& names) {
  for (std::string_view name : names) {
    if (canonical == name) return true;
  }
  return false;
}

// Cp932, EucJp and Iconv get an empty view here, which Requested reads as no mark to look for.
std::string_view BomOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Utf8: return kUtf8Bom;
    case TEncodingKind::Utf16LE: return kUtf16LEBom;
    case TEncodingKind::Utf16BE: return kUtf16BEBom;
    default: break;
  }
  return {};
}

bool StartsWith(std::string_view bytes, std::string_view bom) { return bytes.substr(0, bom.size()) == bom; }

TDetectedEncoding Utf32(std::string_view name, std::size_t bomSize) {
  return {{TEncodingKind::Iconv, std::string(name)}, bomSize};
}

// UTF-32 goes through iconv; the mark decides the byte order, as for UTF-16.
std::optional<TDetectedEncoding> Utf32ByMark(std::string_view bytes) {
  if (StartsWith(bytes, kUtf32LEBom)) return Utf32("UTF-32LE", kUtf32LEBom.size());
  if (StartsWith(bytes, kUtf32BEBom)) return Utf32("UTF-32BE", kUtf32BEBom.size());
  return std::nullopt;
}

TDetectedEncoding Requested(std::string_view bytes, const TEncoding& requested) {
  const std::string canonical = Canonical(requested.iconvName);
  // For any UTF-32 name, a mark outranks the named byte order: "UTF-32LE" on bytes 00 00 FE FF
  // gives UTF-32BE with bomSize 4. Without a mark, only plain "UTF32" is set here; the others fall
  // through with bomSize 0.
  if (requested.kind == TEncodingKind::Iconv && canonical.starts_with("UTF32")) {
    if (const auto byMark = Utf32ByMark(bytes)) return *byMark;
    // Plain UTF-32 is big-endian unless a byte-order mark says otherwise.
    if (canonical == "UTF32") return Utf32("UTF-32BE", 0);
  }
  if (requested.kind == TEncodingKind::Utf16LE || requested.kind == TEncodingKind::Utf16BE) {
    // The mark outranks the name here too: UTF-16LE requested on bytes FE FF … gives UTF-16BE with
    // bomSize 2.
    for (TEncodingKind kind : {TEncodingKind::Utf16LE, TEncodingKind::Utf16BE}) {
      if (StartsWith(bytes, BomOf(kind))) return {{kind, {}}, BomOf(kind).size()};
    }
  }
  const std::string_view bom = BomOf(requested.kind);
  const bool hasBom = !bom.empty() && StartsWith(bytes, bom);
  return {requested, hasBom ? bom.size() : 0};
}

}  // namespace

std::optional<TEncoding> EncodingByName(std::string_view name) {
  const std::string canonical = Canonical(name);
  if (canonical == "UTF8") return TEncoding{TEncodingKind::Utf8, {}};
  if (canonical == "UTF16LE") return TEncoding{TEncodingKind::Utf16LE, {}};
  // Plain UTF-16 is big-endian unless a byte-order mark says otherwise.
  if (canonical == "UTF16BE" || canonical == "UTF16") return TEncoding{TEncodingKind::Utf16BE, {}};
  if (IsOneOf(canonical, kCp932Names)) return TEncoding{TEncodingKind::Cp932, {}};
  if (IsOneOf(canonical, kEucJpNames)) return TEncoding{TEncodingKind::EucJp, {}};
  const std::string iconvName(name);
  // An empty name is refused before iconv is asked.
  if (iconvName.empty() || !IconvKnows(iconvName)) return std::nullopt;
  return TEncoding{TEncodingKind::Iconv, iconvName};
}

std::optional<TDetectedEncoding> EncodingByRequestOrMark(std::string_view bytes,
                                                         const std::optional<TEncoding>& requested) {
  if (requested) return Requested(bytes, *requested);
  // UTF-32 marks are tested first because FF FE 00 00 also starts with the UTF-16LE mark FF FE,
  // and would otherwise be taken as UTF-16LE with a 2-byte mark.
  if (const auto byMark = Utf32ByMark(bytes)) return *byMark;
  for (TEncodingKind kind : {TEncodingKind::Utf8, TEncodingKind::Utf16LE, TEncodingKind::Utf16BE}) {
    if (StartsWith(bytes, BomOf(kind))) return TDetectedEncoding{{kind, {}}, BomOf(kind).size()};
  }
  return std::nullopt;
}

std::string EncodingName(const TEncoding& encoding) {
  switch (encoding.kind) {
    case TEncodingKind::Utf8: return "UTF-8";
    case TEncodingKind::Utf16LE: return "UTF-16LE";
    case TEncodingKind::Utf16BE: return "UTF-16BE";
    case TEncodingKind::Cp932: return "cp932";
    case TEncodingKind::EucJp: return "EUC-JP";
    case TEncodingKind::Iconv: break;
  }
  // Iconv encodings are named as the user spelled them, as EncodingByName stored them.
  return encoding.iconvName;
}

}  // namespace cli
