#include "input/HeldText.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "edit/BlankLineStream.h"
#include "edit/EncodedText.h"
#include "edit/ReadingDifference.h"
#include "encoding/ContentDetection.h"
#include "lines/LineRangeWalk.h"

namespace cli {
namespace {

// Where a stretch of bytes may end near `at`: just after an LF, which is
// never inside a character of the encodings edited as bytes.
std::size_t StretchEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const std::size_t lf = text.find('\n', at);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

// Feeds walk all of body, to sink. A sink that may stop takes stretches
// that double: a change near the start is found at once, a text that does
// not change costs few calls.
void Feed(TForwardWalk& walk, std::string_view body, TUnitLayout layout, TBufferedSink& sink) {
  const bool stretches = sink.MayStop() && layout == TUnitLayout::Bytes;
  std::size_t size = stretches ? std::size_t{1} << 10 : body.size();
  for (std::size_t at = 0;; size *= 2) {
    const std::size_t end = stretches ? StretchEnd(body, at + size) : body.size();
    const bool last = end == body.size();
    at += walk.Feed(body.substr(at, end - at), last, sink);
    sink.Flush();
    if (last || !sink.GoOn()) break;
  }
}

// Other encodings: decoded to UTF-8, edited, encoded back.
void EditThroughIconv(std::string_view bytes, const TDetectedEncoding& encoding, const TInputOptions& options,
                      TBufferedSink& sink) {
  const std::string& name = encoding.encoding.iconvName;
  const std::string utf8 = DecodeThroughIconv(bytes.substr(encoding.bomSize), encoding.bomSize, name);
  if (options.lines) RefuseNulInRange(utf8, TUnitLayout::Bytes, options.op, *options.lines);
  std::string edited;
  TStringOutput out(edited);
  MakeWalk(options, TUnitLayout::Bytes, TByteUnits::kFullWidthSpace, 0)->Feed(utf8, true, out);
  out.Flush();
  const std::string back = EncodeThroughIconv(edited, name);
  sink.Put(bytes.substr(0, encoding.bomSize));
  sink.Put(back);
  sink.Flush();
}

}  // namespace

TUnitLayout LayoutOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Utf16LE: return TUnitLayout::Utf16LE;
    case TEncodingKind::Utf16BE: return TUnitLayout::Utf16BE;
    default: return TUnitLayout::Bytes;
  }
}

std::unique_ptr<TForwardWalk> MakeWalk(const TInputOptions& options, TUnitLayout layout,
                                       std::string_view fullWidthSpace, std::size_t offset) {
  if (options.lines) return MakeLineRangeWalk(options.op, *options.lines, layout, offset, fullWidthSpace);
  return MakeBlankLineWalk(options.op, layout, fullWidthSpace);
}

void RefuseReadingDifference(std::string_view bytes, const TDetectedEncoding& encoding,
                             const TInputOptions& options) {
  if (!encoding.guessed) return;
  const TLineRange range = options.lines.value_or(TLineRange{1, INT32_MAX});
  TReadingDifference difference(options.op, range.first, range.last);
  if (!difference.Matters()) return;
  if (const std::uint64_t line = difference.Take(bytes)) throw std::runtime_error(ReadingDifferenceMessage(line));
}

TDetectedEncoding EditHeldText(std::string_view bytes, const std::optional<TDetectedEncoding>& known,
                               const TInputOptions& options, TBufferedSink& sink) {
  const TDetectedEncoding encoding = known ? *known : DetectByContent(bytes);
  sink.Against(0, bytes);
  if (encoding.encoding.kind == TEncodingKind::Iconv) {
    EditThroughIconv(bytes, encoding, options, sink);
    return encoding;
  }
  const std::string_view body = bytes.substr(encoding.bomSize);
  const TUnitLayout layout = LayoutOf(encoding.encoding.kind);
  if (!encoding.checked) CheckWellFormed(body, encoding.bomSize, encoding.encoding.kind);
  RefuseReadingDifference(body, encoding, options);
  if (options.lines) RefuseNulInRange(body, layout, options.op, *options.lines);
  sink.Put(bytes.substr(0, encoding.bomSize));
  // Refused above where it must be: a walk of lines finds no NUL to refuse.
  const auto walk = MakeWalk(options, layout, FullWidthSpaceOf(encoding.encoding.kind), encoding.bomSize);
  Feed(*walk, body, layout, sink);
  return encoding;
}

}  // namespace cli
