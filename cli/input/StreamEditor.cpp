#include "input/StreamEditor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "encoding/DecodeError.h"
#include "lines/LineRangeWalk.h"

namespace cli {

TStreamEditor::TStreamEditor(const TOperation& op, const TByteChecker& checker, TStreamSink& sink,
                             std::size_t offset, TUnitLayout layout, const std::optional<TLineRange>& lines)
    : walk_(lines ? MakeLineRangeWalk(op, *lines, layout, offset) : MakeBlankLineWalk(op, layout)),
      checker_(checker),
      sink_(sink),
      offset_(offset) {}

void TStreamEditor::ReadAgainThrough(TInputReadAt readAt, std::size_t letGoAt) {
  letGo_.readAt = std::move(readAt);
  letGoAt_ = std::max<std::size_t>(letGoAt, 1);
}

char* TStreamEditor::Reserve(std::size_t n) {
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

void TStreamEditor::Edit(bool last) {
  const std::string_view held(buffer_.data(), held_);
  const TChunkCheck check = checker_.Check(held.substr(checked_), last);
  if (check.bad != kAllValid) throw TDecodeError(check.what, offset_ + checked_ + check.bad);
  checked_ = held_ - check.unfinished;
  const std::size_t used = walk_->Feed(held.substr(0, checked_), last, sink_);
  sink_.Flush();
  // A line let go of ends within what the walk used.
  if (used > 0) letGo_.open = false;
  if (used > 0 && used < held_) std::memmove(buffer_.data(), buffer_.data() + used, held_ - used);
  held_ -= used;
  checked_ -= used;
  offset_ += used;
  if (letGo_.readAt && !last && walk_->Spare() >= letGoAt_) LetGoOfSpare();
}

void TStreamEditor::LetGoOfSpare() {
  const std::size_t spare = walk_->Spare();
  if (!letGo_.open) {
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
