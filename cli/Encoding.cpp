/*
 * Maps an --encoding name to an encoding kind, detects the encoding and the byte-order mark length
 * of a file's bytes, and names an encoding for messages. Names are compared after Canonical folds
 * away case, '-' and '_', and only UTF-8 and the UTF-16 forms get a kind of their own. Every other
 * name goes to iconv as written. DetectEncoding lets a UTF-16 byte-order mark override the
 * requested byte order.
 */
#include "Encoding.h"

#include <cctype>

#include "Iconv.h"

namespace cli {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

// "utf_16-le" and "UTF16LE" are the same name.
std::string Canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    // "utf_16-le" becomes "UTF16LE".
    if (c != '-' && c != '_') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string_view BomOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Utf8: return kUtf8Bom;
    case TEncodingKind::Utf16LE: return kUtf16LEBom;
    case TEncodingKind::Utf16BE: return kUtf16BEBom;
    // Iconv encodings have no mark here: the empty view means no mark is ever split off.
    case TEncodingKind::Iconv: break;
  }
  return {};
}

}  // namespace

std::optional<TEncoding> EncodingByName(std::string_view name) {
  const std::string canonical = Canonical(name);
  if (canonical == "UTF8") return TEncoding{TEncodingKind::Utf8, {}};
  if (canonical == "UTF16LE") return TEncoding{TEncodingKind::Utf16LE, {}};
  // Plain UTF-16 is big-endian unless a byte-order mark says otherwise.
  if (canonical == "UTF16BE" || canonical == "UTF16") return TEncoding{TEncodingKind::Utf16BE, {}};
  // iconv gets the name as given, not the folded form.
  const std::string iconvName(name);
  if (iconvName.empty() || !IconvKnows(iconvName)) return std::nullopt;
  return TEncoding{TEncodingKind::Iconv, iconvName};
}

TDetectedEncoding DetectEncoding(std::string_view bytes, const std::optional<TEncoding>& requested) {
  const bool utf16 = requested && (requested->kind == TEncodingKind::Utf16LE ||
                                   requested->kind == TEncodingKind::Utf16BE);
  if (utf16) {
    // The byte-order mark decides the byte order.
    for (TEncodingKind kind : {TEncodingKind::Utf16LE, TEncodingKind::Utf16BE}) {
      const std::string_view bom = BomOf(kind);
      if (bytes.substr(0, bom.size()) == bom) return {{kind, {}}, bom.size()};
    }
  }
  if (requested) {
    const std::string_view bom = BomOf(requested->kind);
    // An empty mark would match every input, hence the empty check.
    const bool hasBom = !bom.empty() && bytes.substr(0, bom.size()) == bom;
    return {*requested, hasBom ? bom.size() : 0};
  }
  // The marks begin EF, FF and FE, so no two can match the same bytes.
  for (TEncodingKind kind : {TEncodingKind::Utf8, TEncodingKind::Utf16LE, TEncodingKind::Utf16BE}) {
    const std::string_view bom = BomOf(kind);
    if (bytes.substr(0, bom.size()) == bom) return {{kind, {}}, bom.size()};
  }
  // Without a request or a mark: UTF-8 with bomSize 0.
  return {};
}

std::string EncodingName(const TEncoding& encoding) {
  switch (encoding.kind) {
    case TEncodingKind::Utf8: return "UTF-8";
    case TEncodingKind::Utf16LE: return "UTF-16LE";
    case TEncodingKind::Utf16BE: return "UTF-16BE";
    case TEncodingKind::Iconv: break;
  }
  return encoding.iconvName;
}

}  // namespace cli
