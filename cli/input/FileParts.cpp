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

// Reads the part [begin, end) and edits it.
TEditedPart EditPart(int fd, off_t begin, off_t end, bool last, const TOperation& op, std::string_view fullWidthSpace,
                     TMemoryPool& pool) {
  std::unique_ptr<TPartMemory> memory = pool.Get();
  const auto size = static_cast<std::size_t>(end - begin);
  if (memory->capacity < size) {
    memory->own = std::make_unique_for_overwrite<char[]>(size);
    memory->bytes = memory->own.get();
    memory->capacity = size;
  }
  if (ReadAt(fd, memory->bytes, size, begin) != size) throw TChangedWhileRead();
  const std::string_view bytes(memory->bytes, size);
  TBlankLineStream walker(op, fullWidthSpace);
  TPieceList pieces(memory->pieces);
  const std::size_t used = walker.Feed(bytes, last, pieces);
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

void EditInParts(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op,
                 std::string_view fullWidthSpace, TBufferedSink& sink, unsigned threads, TPartSizes sizes) {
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
    if (!sink.GoOn()) return;
    sink.Against(static_cast<std::uint64_t>(part.Begin()), part.Text());
    for (std::string_view piece : part.Pieces()) sink.Put(piece);
    sink.Flush();
  };
  for (std::size_t k = 0; k < starts.size() && sink.GoOn(); ++k) {
    const bool last = k + 1 == starts.size();
    const off_t partEnd = last ? end : starts[k + 1];
    work.Add([fd, begin = starts[k], partEnd, last, &op, fullWidthSpace, &pool] {
      return EditPart(fd, begin, partEnd, last, op, fullWidthSpace, pool);
    });
    while (work.Waiting() > threads * (kAhead + 1)) take();
  }
  while (work.Waiting() > 0 && sink.GoOn()) take();
}

namespace {

// One thread's memory for the blocks of --check, used again for every part
// it reads: a few pages that stay in the caches, where fresh pages for each
// part would cost more than reading them.
// Invariant: bytes_ holds capacity_ bytes, the first held_ of them the
// input's bytes from offset at_.
class TBlockBuffer {
 public:
  explicit TBlockBuffer(std::size_t capacity)
      : bytes_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

  void StartAt(off_t at) {
    at_ = at;
    held_ = 0;
  }
  off_t End() const { return at_ + static_cast<off_t>(held_); }
  // The input's bytes [from, to), held.
  std::string_view Bytes(off_t from, off_t to) const {
    return {bytes_.get() + (from - at_), static_cast<std::size_t>(to - from)};
  }
  // Reads the next size bytes of the input, which has them.
  void Read(int fd, std::size_t size) {
    Room(size);
    if (ReadAt(fd, bytes_.get() + held_, size, End()) != size) throw TChangedWhileRead();
    held_ += size;
  }
  // Forgets the bytes before offset `from`.
  void DropBefore(off_t from) {
    const auto drop = static_cast<std::size_t>(from - at_);
    std::memmove(bytes_.get(), bytes_.get() + drop, held_ - drop);
    held_ -= drop;
    at_ = from;
  }

 private:
  void Room(std::size_t size) {
    if (held_ + size <= capacity_) return;
    // A long blank line start that the walk keeps: it grows with the part.
    const std::size_t capacity = std::max(2 * capacity_, held_ + size);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(bytes.get(), bytes_.get(), held_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  std::size_t held_ = 0;
  off_t at_ = 0;
};

// What the threads of one --check share.
struct TCheckRun {
  int fd;
  off_t from;
  off_t end;
  const TOperation& op;
  std::string_view fullWidthSpace;
  const TPartCheck& check;
  TPartSizes sizes;
  std::size_t block;
  bool utf8Along;  // a part walked is read whole and walked with the UTF-8 check along
  // A part changes, so the text does (an edit keeps every line that is not
  // blank, and puts blank lines only where blank lines were: no later part
  // undoes the change): no more walking.
  std::atomic<bool> changed{false};
  std::atomic<bool> uneven{false};   // a part is too long: the answer is left to two reads
  std::atomic<bool> stop{false};     // uneven, or a thread failed
};

// Reads the window at `at` into buffer, which ends there, a small read
// first, as CutIntoParts reads it; the cut in it, if there is one.
std::optional<off_t> ReadCut(const TCheckRun& run, TBlockBuffer& buffer, off_t at) {
  const off_t windowEnd = std::min<off_t>(run.end, at + static_cast<off_t>(run.sizes.window));
  const off_t firstEnd = std::min<off_t>(windowEnd, at + 4096);
  for (const off_t to : {firstEnd, windowEnd}) {
    if (to > buffer.End()) buffer.Read(run.fd, static_cast<std::size_t>(to - buffer.End()));
    const std::size_t cut = FirstCut(buffer.Bytes(at, to));
    if (cut != std::string_view::npos) {
      const off_t start = at + static_cast<off_t>(cut);
      return start < run.end ? std::optional<off_t>(start) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Reads on in the part whose next cut is looked for at `next`: up to
// `block` bytes, or at `next` the window there (`next` then moves on a
// part). The part's end once known.
std::optional<off_t> ReadOn(const TCheckRun& run, TBlockBuffer& buffer, off_t& next, std::size_t block) {
  const off_t held = buffer.End();
  if (held >= run.end) return run.end;
  if (held == next) {
    const std::optional<off_t> cut = ReadCut(run, buffer, next);
    next += static_cast<off_t>(run.sizes.part);
    return cut;
  }
  buffer.Read(run.fd, static_cast<std::size_t>(std::min({static_cast<off_t>(block), next - held, run.end - held})));
  return std::nullopt;
}

// Whether a part from `start` that reaches upTo is longer than EvenParts
// allows; if so the answer is left to two reads and every thread stops.
bool TooLong(TCheckRun& run, off_t start, off_t upTo) {
  if (upTo - start <= 4 * static_cast<off_t>(run.sizes.part)) return false;
  run.uneven = true;
  run.stop = true;
  return true;
}

// The walk of one part from `start`, its pieces compared with the part as
// they come; it stops at the part's first change.
class TPartWalk {
 public:
  TPartWalk(const TCheckRun& run, off_t start) : walk_(run.op, run.fullWidthSpace), start_(start), walked_(start) {
    sink_.InputFrom(static_cast<std::uint64_t>(start));
    // A piece beyond what is held (the output ahead of or behind the input)
    // is compared with the file.
    sink_.ReadAgainThrough([fd = run.fd, start, end = run.end](std::uint64_t at, char* into, std::size_t size) {
      const off_t from = start + static_cast<off_t>(at);
      if (from >= end) return std::size_t{0};
      return ReadAt(fd, into, static_cast<std::size_t>(std::min<off_t>(end - from, static_cast<off_t>(size))), from);
    });
  }
  // The walk needs the bytes from here on.
  off_t Walked() const { return walked_; }
  // check takes every byte walked: for a part walked in one Take.
  void CheckUtf8Along(TUtf8BlockCheck& check) { walk_.CheckUtf8Along(check); }
  // Walks the held bytes up to upTo, the part's end with last (the text's
  // with atEnd); whether the part changed.
  bool Take(const TBlockBuffer& buffer, off_t upTo, bool last, bool atEnd) {
    const std::string_view text = buffer.Bytes(walked_, upTo);
    sink_.Against(static_cast<std::uint64_t>(walked_), text);
    walked_ += static_cast<off_t>(walk_.Feed(text, atEnd, sink_));
    // A cut leaves nothing over: the walk uses every part whole.
    if (last && walked_ != upTo) throw std::logic_error("a part was not walked whole");
    return sink_.ChangedSoFar() || (last && sink_.Changed(static_cast<std::uint64_t>(upTo - start_)));
  }

 private:
  TBlankLineStream walk_;
  TCheckSink sink_;
  off_t start_;
  off_t walked_;
};

// Where part k of PartsBeforeCuts starts, reading the window at its
// multiple of the part size into buffer; nothing when the part before
// takes it. `next` is where the part's end is looked for.
std::optional<off_t> PartStart(const TCheckRun& run, std::size_t k, TBlockBuffer& buffer, off_t& next) {
  const auto step = static_cast<off_t>(run.sizes.part);
  next = run.from + static_cast<off_t>(k) * step;
  buffer.StartAt(next);
  std::optional<off_t> start = run.from;
  if (k > 0) start = ReadCut(run, buffer, next);
  next += step;
  return start;
}

// Reads part k from `start` into buffer block by block: every byte goes to
// the check, and to the walk until some part changes.
void CheckPartInBlocks(TCheckRun& run, std::size_t k, TBlockBuffer& buffer, off_t start, off_t next) {
  TPartWalk walk(run, start);
  bool walking = true;
  off_t checked = start;  // the check has seen the bytes before
  for (std::optional<off_t> stop; !stop && !run.stop.load(std::memory_order_relaxed);) {
    stop = ReadOn(run, buffer, next, run.block);
    const off_t upTo = stop.value_or(buffer.End());
    if (TooLong(run, start, upTo)) return;
    // Each stretch after the first takes the last bytes of the one before again.
    const off_t from = checked - std::min<off_t>(TRunningChecks::kOverlap, checked - start);
    run.check(k, static_cast<std::uint64_t>(from), buffer.Bytes(from, upTo), stop.has_value());
    checked = upTo;
    walking = walking && !run.changed.load(std::memory_order_relaxed);
    if (walking && walk.Take(buffer, upTo, stop.has_value(), upTo == run.end)) {
      run.changed = true;
      walking = false;
    }
    const off_t keep = checked - std::min<off_t>(TRunningChecks::kOverlap, checked - start);
    buffer.DropBefore(walking ? std::min(keep, walk.Walked()) : keep);
  }
}

// Reads part k from `start` whole into buffer and walks it in one go with
// the UTF-8 check on the walk's own loads: the check of the run sees the
// part only when that did not find it well formed, or when the part is not
// walked (some part changed before it was read).
void CheckPartWhole(TCheckRun& run, std::size_t k, TBlockBuffer& buffer, off_t start, off_t next) {
  std::optional<off_t> stop;
  while (!stop) {
    if (run.stop.load(std::memory_order_relaxed)) return;
    stop = ReadOn(run, buffer, next, run.sizes.part);
    if (TooLong(run, start, stop.value_or(buffer.End()))) return;
  }
  bool wellFormed = false;
  if (!run.changed.load(std::memory_order_relaxed)) {
    TUtf8BlockCheck utf8;
    utf8.refuseNul = true;  // detection tells NUL from UTF-8
    TPartWalk walk(run, start);
    walk.CheckUtf8Along(utf8);
    // A change does not stop the walk within the part: the check sees it whole.
    if (walk.Take(buffer, *stop, true, *stop == run.end)) run.changed = true;
    wellFormed = utf8.Whole();
  }
  if (!wellFormed) run.check(k, static_cast<std::uint64_t>(start), buffer.Bytes(start, *stop), true);
}

// Part k of PartsBeforeCuts: whole with the UTF-8 check along while the
// walk goes on, else block by block.
void CheckPart(TCheckRun& run, std::size_t k, TBlockBuffer& buffer) {
  off_t next = 0;
  const std::optional<off_t> start = PartStart(run, k, buffer, next);
  if (!start) return;
  if (run.utf8Along && !run.changed.load(std::memory_order_relaxed)) {
    CheckPartWhole(run, k, buffer, *start, next);
  } else {
    CheckPartInBlocks(run, k, buffer, *start, next);
  }
}

}  // namespace

std::size_t PartsBeforeCuts(off_t from, off_t end, TPartSizes sizes) {
  const auto step = static_cast<off_t>(sizes.part);
  return static_cast<std::size_t>(std::max<off_t>(1, (end - from + step - 1) / step));
}

std::optional<bool> CheckInParts(int fd, off_t from, off_t end, const TOperation& op, std::string_view fullWidthSpace,
                                 unsigned threads, const TPartCheck& check, TPartSizes sizes, std::size_t block,
                                 bool utf8Along) {
  // A window within its part: every cut lies before the next part's.
  sizes.window = std::min(sizes.window, sizes.part);
  block = std::max<std::size_t>(block, 1);
  const std::size_t parts = PartsBeforeCuts(from, end, sizes);
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, parts));
  utf8Along = utf8Along && FusedUtf8CheckRuns();
  TCheckRun run{fd, from, end, op, fullWidthSpace, check, sizes, block, utf8Along};
  std::atomic<std::size_t> next{0};
  auto share = [&run, &next, parts] {
    // A part read whole reaches at most the window after the next part's start.
    const std::size_t reach = run.utf8Along ? std::max(run.block, run.sizes.part) : run.block;
    TBlockBuffer buffer(reach + run.sizes.window + TRunningChecks::kOverlap);
    try {
      for (std::size_t k; !run.stop.load(std::memory_order_relaxed) && (k = next.fetch_add(1)) < parts;) {
        CheckPart(run, k, buffer);
      }
    } catch (...) {
      run.stop = true;
      throw;
    }
  };
  TOrderedPool<void> pool(threads - 1);
  for (unsigned t = 1; t < threads; ++t) pool.Add(share);
  pool.Close();
  share();
  while (pool.Waiting() > 0) pool.TakeOldest();
  if (run.uneven) return std::nullopt;
  return run.changed.load();
}

}  // namespace cli
