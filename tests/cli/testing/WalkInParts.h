// Drives a forward walk over a text given in parts, as a stream would feed
// it (the unused rest given again with the next part, blank line starts let
// go of and read again), and computes the reference result of the backward
// engine for the same text: bytes, or UTF-16 units as stored in either byte
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "BlankLineEngine.h"
#include "StoredText.h"
#include "WholeResult.h"
#include "edit/BlankLineStream.h"
#include "edit/LineStartSource.h"

namespace clitest {

// Bytes of the text let go of, read again from the whole text.
class TTextSource : public cli::TLineStartSource {
 public:
  TTextSource(std::string_view text, std::size_t from) : text_(text), from_(from) {}
  std::size_t ReadAgain(std::uint64_t at, char* into, std::size_t size) override {
    return text_.copy(into, size, from_ + static_cast<std::size_t>(at));
  }

 private:
  std::string_view text_;
  std::size_t from_;
};

struct TWalkResult {
  std::string out;
  bool changed = false;
};

// Feeds text to a fresh walk in parts of nextPart() units (at least 0),
// letting go of the spare line start whenever there is one when letGo.
inline TWalkResult WalkInParts(const cli::TOperation& op, cli::TUnitLayout layout, std::string_view text,
                               const std::function<std::size_t()>& nextPart, bool letGo,
                               std::string_view fullWidthSpace = cli::TByteUnits::kFullWidthSpace) {
  const std::size_t unit = layout == cli::TUnitLayout::Bytes ? 1 : 2;
  auto walk = cli::MakeBlankLineWalk(op, layout, fullWidthSpace);
  TWalkResult result;
  cli::TStringSink sink(result.out);
  std::string kept;
  std::size_t keptAt = 0;  // where kept starts in text
  std::size_t read = 0;
  std::unique_ptr<TTextSource> source;
  bool open = false;  // a line let go of is not complete yet
  while (read < text.size()) {
    const std::size_t part = std::min(text.size() - read, nextPart() * unit);
    kept.append(text.substr(read, part));
    read += part;
    const std::size_t used = walk->Feed(kept, false, sink);
    if (used > 0) open = false;
    kept.erase(0, used);
    keptAt += used;
    const std::size_t spare = walk->Spare();
    if (letGo && spare > 0) {
      if (!open) source = std::make_unique<TTextSource>(text, keptAt);
      open = true;
      walk->LetGo(std::string_view(kept).substr(0, spare), *source);
      kept.erase(0, spare);
      keptAt += spare;
    }
  }
  walk->Feed(kept, true, sink);
  result.changed = walk->Changed();
  return result;
}

// The units of bytes stored big-endian or little-endian (an odd last byte dropped).
inline std::u16string UnitsOf(std::string_view bytes, bool big) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(big ? (first << 8) | second : first | (second << 8));
  }
  return units;
}

// The reference for text stored in layout: WholeResult, with another U+3000
// (cp932's, EUC-JP's) for bytes when fullWidthSpace says so.
inline std::string Reference(const cli::TOperation& op, cli::TUnitLayout layout, std::string_view text,
                             std::string_view fullWidthSpace = cli::TByteUnits::kFullWidthSpace) {
  if (layout == cli::TUnitLayout::Bytes) {
    if (op.IsLimit() || fullWidthSpace == cli::TByteUnits::kFullWidthSpace) return WholeResult(op, text);
    std::string out;
    units::ApplyOperationTo(text, op.code, out, fullWidthSpace);
    return out;
  }
  const bool big = layout == cli::TUnitLayout::Utf16BE;
  return StoredUtf16(WholeResult(op, std::u16string_view(UnitsOf(text, big))), big);
}

}  // namespace clitest
