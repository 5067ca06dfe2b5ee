#include "input/FileParts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "edit/BlankLineStream.h"
#include "encoding/ContentDetection.h"
#include "scan/Utf8BlockCheck.h"
#include "support/Descriptor.h"
#include "support/WorkerPool.h"

namespace cli {
namespace {

// A part's memory, used again for later parts.
struct TPartMemory {
  char* bytes = nullptr;  // room for capacity bytes: a slot of the pool's mapping, or own
  std::size_t capacity = 0;
  std::unique_ptr<char[]> own;  // for a part larger than a slot
  std::vector<std::string_view> pieces;  // the edited part: into bytes, or static
};

// Part memories not in use, each a slot of one mapping; outlives every part
// that holds one.
class TMemoryPool {
 public:
  TMemoryPool(std::size_t slots, std::size_t slotSize) : mapping_(slots, slotSize) {
    for (std::size_t k = 0; k < slots; ++k) {
      auto memory = std::make_unique<TPartMemory>();
      memory->bytes = mapping_.Slot(k);
      memory->capacity = slotSize;
      free_.push_back(std::move(memory));
    }
  }
  std::unique_ptr<TPartMemory> Get() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return std::make_unique<TPartMemory>();
    std::unique_ptr<TPartMemory> memory = std::move(free_.back());
    free_.pop_back();
    return memory;
  }
  void Put(std::unique_ptr<TPartMemory> memory) {
    memory->pieces.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(memory));
  }

 private:
  TSlotMemory mapping_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<TPartMemory>> free_;
};

// An edited part; its memory goes back to the pool on every way out.
class TEditedPart {
 public:
  TEditedPart(TMemoryPool& pool, std::unique_ptr<TPartMemory> memory, off_t begin, std::size_t size)
      : pool_(&pool), memory_(std::move(memory)), begin_(begin), size_(size) {}
  TEditedPart(TEditedPart&& other) noexcept = default;
  TEditedPart& operator=(TEditedPart&&) = delete;
  ~TEditedPart() {
    if (memory_) pool_->Put(std::move(memory_));
  }
  const std::vector<std::string_view>& Pieces() const { return memory_->pieces; }
  // Where the part lies in the file, and its bytes.
  off_t Begin() const { return begin_; }
  std::string_view Text() const { return std::string_view(memory_->bytes, size_); }

 private:
  TMemoryPool* pool_;
  std::unique_ptr<TPartMemory> memory_;
  off_t begin_;
  std::size_t size_;
};

// Keeps the pieces of an edit, which point into the part or at static text.
class TPieceList : public TStreamSink {
 public:
  explicit TPieceList(std::vector<std::string_view>& pieces) : pieces_(pieces) {}
  void Put(std::string_view piece) override {
    if (!piece.empty()) pieces_.push_back(piece);
  }

 private:
  std::vector<std::string_view>& pieces_;
};

// Reads the part [begin, end), hands its bytes to check (when given) and,
// while `walk`, edits them; with utf8Along the walk checks them as UTF-8 on
// its way, and check sees them after it.
TEditedPart EditPart(int fd, off_t begin, off_t end, bool last, const TOperation& op, std::string_view fullWidthSpace,
                     TMemoryPool& pool, const TPartCheck* check = nullptr, std::size_t k = 0, bool walk = true,
                     bool utf8Along = false) {
  std::unique_ptr<TPartMemory> memory = pool.Get();
  const auto size = static_cast<std::size_t>(end - begin);
  if (memory->capacity < size) {
    memory->own = std::make_unique_for_overwrite<char[]>(size);
    memory->bytes = memory->own.get();
    memory->capacity = size;
  }
  if (ReadAt(fd, memory->bytes, size, begin) != size) throw TChangedWhileRead();
  const std::string_view bytes(memory->bytes, size);
  const bool along = check != nullptr && walk && utf8Along && FusedUtf8CheckRuns();
  if (check != nullptr && !along) (*check)(k, static_cast<std::uint64_t>(begin), bytes, false);
  if (!walk) return TEditedPart(pool, std::move(memory), begin, 0);
  TBlankLineStream walker(op, fullWidthSpace);
  TUtf8BlockCheck utf8;
  utf8.refuseNul = true;
  if (along) walker.CheckUtf8Along(utf8);
  TPieceList pieces(memory->pieces);
  const std::size_t used = walker.Feed(bytes, last, pieces);
  if (along) (*check)(k, static_cast<std::uint64_t>(begin), bytes, utf8.Whole());
  // A cut leaves nothing over: the walk uses every part whole.
  if (used != size) throw std::logic_error("a part was not edited whole");
  return TEditedPart(pool, std::move(memory), begin, size);
}

}  // namespace

std::size_t FirstCut(std::string_view bytes) {
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
    std::size_t k = lf > 0 && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    bool aboveSpace = false;
    while (k > 0 && bytes[k - 1] != '\n' && bytes[k - 1] != '\r') {
      --k;
      aboveSpace = aboveSpace || static_cast<unsigned char>(bytes[k]) > 0x20;
    }
    // The line must start inside bytes for its start to be known.
    if (k > 0 && aboveSpace) return lf + 1;
  }
  return std::string_view::npos;
}

void ReadThrough(int fd, off_t from, off_t to,
                 const std::function<void(std::uint64_t at, std::string_view bytes, bool last)>& take, char* buffer,
                 std::size_t block) {
  constexpr std::size_t kOverlap = TRunningChecks::kOverlap;
  std::size_t kept = 0;  // bytes of the block before, moved to the front
  for (off_t at = from;;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(block)));
    const std::size_t got = ReadAt(fd, buffer + kept, wanted, at);
    if (got != wanted) throw TChangedWhileRead();
    at += static_cast<off_t>(got);
    const bool last = at == to;
    take(static_cast<std::uint64_t>(at) - got - kept, std::string_view(buffer, kept + got), last);
    if (last) return;
    const std::size_t keep = std::min(kOverlap, kept + got);
    std::memmove(buffer, buffer + kept + got - keep, keep);
    kept = keep;
  }
}

TSlotMemory::TSlotMemory(std::size_t slots, std::size_t slotSize) : slotSize_(slotSize) {
  if (slots * slotSize > 0) memory_ = std::make_unique<TMappedMemory>(slots * slotSize);
}

std::optional<off_t> CheckStartNear(int fd, off_t from, off_t at, off_t end, std::size_t window) {
  if (at <= from) return from;
  char bytes[4096];
  for (const off_t last = std::min<off_t>(end, at + static_cast<off_t>(window)); at < last;) {
    const std::size_t got = ReadAt(fd, bytes, static_cast<std::size_t>(std::min<off_t>(last - at, sizeof bytes)), at);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x40) return at + static_cast<off_t>(i) + 1;
    }
    at += static_cast<off_t>(got);
  }
  return std::nullopt;
}

std::vector<off_t> CutIntoParts(int fd, off_t from, off_t end, TPartSizes sizes) {
  std::vector<off_t> starts{from};
  std::vector<char> window(sizes.window);
  // Most text has a cut within a few lines: a small read first.
  const std::size_t first = std::min<std::size_t>(sizes.window, 4096);
  for (off_t at = from + static_cast<off_t>(sizes.part); at < end; at += static_cast<off_t>(sizes.part)) {
    // A part already too long for EvenParts: the rest is not looked at.
    if (at - starts.back() > static_cast<off_t>(4 * sizes.part)) break;
    std::size_t cut = std::string_view::npos;
    for (std::size_t size : {first, sizes.window}) {
      const std::size_t got = ReadAt(fd, window.data(), static_cast<std::size_t>(std::min<off_t>(end - at, size)), at);
      cut = FirstCut(std::string_view(window.data(), got));
      if (cut != std::string_view::npos || got < size) break;
    }
    if (cut != std::string_view::npos && at + static_cast<off_t>(cut) > starts.back() &&
        at + static_cast<off_t>(cut) < end) {
      starts.push_back(at + static_cast<off_t>(cut));
    }
  }
  return starts;
}

bool EvenParts(const std::vector<off_t>& starts, off_t end, TPartSizes sizes) {
  const auto most = static_cast<off_t>(4 * sizes.part);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if ((k + 1 < starts.size() ? starts[k + 1] : end) - starts[k] > most) return false;
  }
  return true;
}

namespace {

// EditInParts, and with check the single read of --check (CheckAndEditInParts).
void EditPartsOnThreads(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op,
                        std::string_view fullWidthSpace, TBufferedSink& sink, unsigned threads, TPartSizes sizes,
                        const TPartCheck* check, bool utf8Along) {
  threads = std::max(threads, 1U);
  // Parts in flight: per thread one edited and `ahead` waiting, and the one
  // being written. A part longer than a slot (no cut in a window) takes
  // memory of its own.
  constexpr std::size_t kAhead = 1;
  // The pool comes before the work, whose unfinished parts give their memory back.
  TMemoryPool pool(threads * (kAhead + 1) + 1, sizes.part + sizes.window);
  TOrderedPool<TEditedPart> work(threads);
  auto take = [&] {
    const TEditedPart part = work.TakeOldest();
    if (!sink.GoOn()) return;  // a part only checked, or edited before the sink stopped
    sink.Against(static_cast<std::uint64_t>(part.Begin()), part.Text());
    for (std::string_view piece : part.Pieces()) sink.Put(piece);
    sink.Flush();
  };
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const bool last = k + 1 == starts.size();
    const off_t partEnd = last ? end : starts[k + 1];
    // Once the sink wants no more, parts are still read for the check, not edited.
    const bool walk = sink.GoOn();
    if (!walk && check == nullptr) return;  // the parts not started are dropped
    work.Add([fd, begin = starts[k], partEnd, last, &op, fullWidthSpace, &pool, check, k, walk, utf8Along] {
      return EditPart(fd, begin, partEnd, last, op, fullWidthSpace, pool, check, k, walk, utf8Along);
    });
    while (work.Waiting() > threads * (kAhead + 1)) take();
  }
  while (work.Waiting() > 0 && (check != nullptr || sink.GoOn())) take();
}

}  // namespace

void EditInParts(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op,
                 std::string_view fullWidthSpace, TBufferedSink& sink, unsigned threads, TPartSizes sizes) {
  EditPartsOnThreads(fd, starts, end, op, fullWidthSpace, sink, threads, sizes, nullptr, false);
}

void CheckAndEditInParts(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op,
                         std::string_view fullWidthSpace, TBufferedSink& sink, unsigned threads,
                         const TPartCheck& check, TPartSizes sizes, bool utf8Along) {
  EditPartsOnThreads(fd, starts, end, op, fullWidthSpace, sink, threads, sizes, &check, utf8Along);
}

}  // namespace cli
