#include "input/StreamEditor.h"

#include <cstring>

#include "encoding/DecodeError.h"

namespace cli {
namespace {

std::variant<TBlankLineStream, TByteRangeWalk> WalkFor(const TOperation& op, std::size_t offset,
                                                        const std::optional<TLineRange>& lines) {
  if (lines) return ByteRangeWalk(op, *lines, offset);
  return TBlankLineStream(op);
}

}  // namespace

TStreamEditor::TStreamEditor(const TOperation& op, const TByteChecker& checker, TStreamSink& sink,
                             std::size_t offset, const std::optional<TLineRange>& lines)
    : walk_(WalkFor(op, offset, lines)), checker_(checker), sink_(sink), offset_(offset) {}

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
  const std::size_t used =
      std::visit([&](auto& walk) { return walk.Feed(held.substr(0, checked_), last, sink_); }, walk_);
  sink_.Flush();
  if (used > 0 && used < held_) std::memmove(buffer_.data(), buffer_.data() + used, held_ - used);
  held_ -= used;
  checked_ -= used;
  offset_ += used;
}

}  // namespace cli
