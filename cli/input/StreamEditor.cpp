/*
 * Input bytes enter buffer_ through Reserve and Commit, or through Write; each Edit checks the new
 * bytes, shows them to the guard, feeds the walk every checked byte, flushes the sink and drops
 * the bytes the walk used, advancing offset_ by as many. After ReadOnAs the current walk still
 * gets the rest of its line, and then a new walk takes over, with the --lines range shifted by the
 * lines counted so far. A long blank line start can be let go of and read again later through
 * readAt, so it need not stay in memory.
 */
#include "input/StreamEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "encoding/DecodeError.h"
#include "lines/LineRangeWalk.h"

namespace cli {

TStreamEditor::TStreamEditor(const TOperation& op, const TByteChecker& checker, TBufferedSink& sink,
                             std::size_t offset, TUnitLayout layout, const std::optional<TLineRange>& lines,
                             std::string_view fullWidthSpace)
    : op_(op), layout_(layout), lines_(lines), checker_(&checker), sink_(sink), offset_(offset) {
  walk_ = MakeWalk(fullWidthSpace, 0, offset_);
}

std::unique_ptr<TForwardWalk> TStreamEditor::MakeWalk(std::string_view fullWidthSpace, std::uint64_t linesDone,
                                                      std::uint64_t offset) const {
  if (!lines_) return MakeBlankLineWalk(op_, layout_, fullWidthSpace);
  // The range as seen from a walk that starts after linesDone lines.
  constexpr std::int64_t kNever = std::numeric_limits<std::int32_t>::max();
  const auto done = static_cast<std::int64_t>(std::min<std::uint64_t>(linesDone, kNever));
  const std::int64_t first = lines_->first - done;
  const std::int64_t last = lines_->last - done;
  TLineRange range{static_cast<std::int32_t>(std::max<std::int64_t>(first, 1)), static_cast<std::int32_t>(last)};
  if (last < 1) range = {static_cast<std::int32_t>(kNever), static_cast<std::int32_t>(kNever)};
  return MakeLineRangeWalk(op_, range, layout_, offset, fullWidthSpace);
}

void TStreamEditor::ReadAgainThrough(TInputReadAt readAt, std::size_t letGoAt) {
  letGo_.readAt = std::move(readAt);
  // Raised to 1 so that a walk holding no spare bytes never lets go.
  letGoAt_ = std::max<std::size_t>(letGoAt, 1);
}

// Lines are counted only when a later walk for a line range may need them: for the same operation
// code that ReadOnAs switches for.
void TStreamEditor::MayReadOnAs() { countLines_ = lines_ && op_.code == 6; }

void TStreamEditor::ReadOnAs(const TByteChecker& checker, std::string_view fullWidthSpace) {
  checker_ = &checker;
  // Only empty-whitespace reads the full-width space; a walk of lines
  // counts the lines that the next walk must skip.
  if (op_.code != 6) return;
  next_ = true;
  nextFullWidthSpace_ = fullWidthSpace;
}

char* TStreamEditor::Reserve(std::size_t n) {
  // Growing to at least twice the size keeps many small Reserve calls from copying the buffer each
  // time.
  if (buffer_.size() < held_ + n) buffer_.resize(std::max(held_ + n, 2 * buffer_.size()));
  return buffer_.data() + held_;
}

void TStreamEditor::Commit(std::size_t n) {
  held_ += n;
  Edit(false);
}

void TStreamEditor::Write(std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
  Commit(bytes.size());
}

void TStreamEditor::Finish() { Edit(true); }

// Where the line the walk is in ends within the checked bytes: 0 when the
// walk stands at a line's start; npos when the end is not known yet.
std::size_t TStreamEditor::LineEnd(bool last) const {
  const std::string_view checked(buffer_.data(), checked_);
  // After a CR, a leading LF still belongs to that line; with nothing checked and more input to
  // come, the end is not known.
  if (afterCr_) return !checked.empty() && checked[0] == '\n' ? 1 : checked.empty() && !last ? std::string_view::npos : 0;
  if (atLineStart_) return 0;
  const std::size_t b = checked.find_first_of("\r\n");
  if (b == std::string_view::npos) return last ? checked.size() : b;
  if (checked[b] == '\n') return b + 1;
  // A CR as the last checked byte may yet be followed by its LF, so the end stays unknown until
  // the input ends.
  if (b + 1 < checked.size()) return checked[b + 1] == '\n' ? b + 2 : b + 1;
  return last ? checked.size() : std::string_view::npos;
}

// Feeds the walk the checked bytes [from, to); how many it used.
std::size_t TStreamEditor::Feed(std::size_t from, std::size_t to, bool last) {
  const std::string_view text(buffer_.data() + from, to - from);
  sink_.Against(offset_ + from, text);
  const std::size_t used = walk_->Feed(text, last, sink_);
  // When nothing was used, the line state stays as it was.
  if (used == 0) return used;
  const char end = text[used - 1];
  atLineStart_ = end == '\n' || end == '\r';
  afterCr_ = end == '\r';
  if (!countLines_) return used;
  // Line ends so far, a CR LF once, for a walk that may come next.
  for (std::size_t i = 0; i < used; ++i) {
    const char c = text[i];
    // An LF right after a counted CR ends the same line: "a\r\nb\n" counts 2.
    if (std::exchange(countedCr_, false) && c == '\n') continue;
    countedCr_ = c == '\r';
    linesDone_ += c == '\r' || c == '\n';
  }
  return used;
}

void TStreamEditor::Edit(bool last) {
  const std::string_view held(buffer_.data(), held_);
  const TChunkCheck check = checker_->Check(held.substr(checked_), last);
  if (check.bad != kAllValid) {
    const std::size_t bad = checked_ + check.bad;
    // The fault's offset counts from the start of the input, not from the buffer.
    if (!describe_) throw TDecodeError(check.what, offset_ + bad);
    throw describe_(held.substr(bad, 3), offset_ + bad, last ? held_ - bad : UINT64_MAX);
  }
  // A code unit cut off at the end of the bytes held stays unchecked until more input arrives.
  const std::size_t checked = held_ - check.unfinished;
  if (guard_ && checked > checked_) guard_(held.substr(checked_, checked - checked_));
  checked_ = checked;
  std::size_t used = 0;
  if (next_) {
    const std::size_t end = LineEnd(last);
    if (end != std::string_view::npos) {
      // The old walk gets only the bytes up to its line's end, and hears that the input is over
      // only when that end is also the end of the checked bytes; the new walk starts right there,
      // with the lines counted so far.
      used = end > 0 ? Feed(0, end, last && end == checked_) : 0;
      changedBefore_ = changedBefore_ || walk_->Changed();
      walk_ = MakeWalk(nextFullWidthSpace_, linesDone_, offset_ + used);
      next_ = false;
    }
  }
  used += Feed(used, checked_, last);
  sink_.Flush();
  // A line let go of ends within what the walk used.
  if (used > 0) letGo_.open = false;
  // Moving the unused bytes to the front keeps buffer_[0] at input offset offset_.
  if (used > 0 && used < held_) std::memmove(buffer_.data(), buffer_.data() + used, held_ - used);
  held_ -= used;
  checked_ -= used;
  offset_ += used;
  if (letGo_.readAt && !last && walk_->Spare() >= letGoAt_) LetGoOfSpare();
}

void TStreamEditor::LetGoOfSpare() {
  const std::size_t spare = walk_->Spare();
  if (!letGo_.open) {
    // The first let-go of a line fixes where it starts, so ReadAgain offsets count from there
    // across later let-gos of the same line.
    letGo_.from = offset_;
    letGo_.open = true;
  }
  walk_->LetGo(std::string_view(buffer_.data(), spare), letGo_);
  std::memmove(buffer_.data(), buffer_.data() + spare, held_ - spare);
  held_ -= spare;
  checked_ -= spare;
  offset_ += spare;
}

}  // namespace cli
