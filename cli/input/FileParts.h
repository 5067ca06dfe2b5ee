// A large regular file checked and edited on several threads, part by part.
// Parts are cut where the forward walk carries nothing over: just after an
// LF that ends a line holding a byte above 0x20. There no run of blank lines
// is open, no line is half sent and no CR waits for its LF, so a new walk
// from the cut gives what the walk from the text's start gives.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "edit/Operation.h"
#include "encoding/ContentDetection.h"
#include "input/Sinks.h"
#include "support/MappedMemory.h"
#include "support/WorkerPool.h"

namespace cli {

// Sizes of the work: parts are about `part` bytes; a cut is looked for in
// the first `window` bytes from each multiple of `part`.
struct TPartSizes {
  std::size_t part = std::size_t{1} << 18;
  std::size_t window = std::size_t{1} << 16;
};

// Where in bytes a walk may start afresh: the first offset after an LF whose
// whole line lies in bytes and holds a byte above 0x20; npos when none does.
std::size_t FirstCut(std::string_view bytes);

// Memory filled with pages at once, in slots (support/MappedMemory.h).
// Invariant: memory_ holds slots * slotSize bytes, or is null when nothing
// was asked.
class TSlotMemory {
 public:
  TSlotMemory(std::size_t slots, std::size_t slotSize);
  char* Slot(std::size_t k) const { return memory_->At(k * slotSize_); }

 private:
  std::unique_ptr<TMappedMemory> memory_;
  std::size_t slotSize_;
};

// Reads the bytes of fd in [from, to) in blocks of up to `block` new bytes
// into buffer (room for block + TRunningChecks::kOverlap) and hands each to
// take(at, bytes, last): the input's bytes from offset `at`, the first
// block from `from`, each later one starting with the last kOverlap bytes
// of the one before; last with the block that reaches `to`.
void ReadThrough(int fd, off_t from, off_t to,
                 const std::function<void(std::uint64_t at, std::string_view bytes, bool last)>& take, char* buffer,
                 std::size_t block);

// Where a check may start near `at`: just after the first byte below 0x40
// in the window from `at` (no such byte is ever part of a character that
// started before it, in UTF-8, cp932 or EUC-JP); nothing when the window
// holds none. from itself for `at` at or before from.
std::optional<off_t> CheckStartNear(int fd, off_t from, off_t at, off_t end, std::size_t window);

// Runs checks (a TRunningChecks or TContentChecks, made afresh for each
// part) over [from, end) in parts of about sizes.part, each from a check
// start near a multiple of sizes.part (CheckStartNear, within sizes.window;
// a part with none there is taken by the part before it), on up to
// `threads` threads, this one among them, each taking the next part left
// and reading in blocks of `block` bytes into a slot of its own: each
// part's checks in order.
template <class Checks>
std::vector<Checks> CheckParts(int fd, off_t from, off_t end, unsigned threads, const std::function<Checks()>& make,
                               TPartSizes sizes = {}, std::size_t block = std::size_t{1} << 18) {
  threads = std::max(threads, 1U);
  const auto step = static_cast<off_t>(sizes.part);
  const std::size_t parts =
      threads == 1 ? 1 : std::max<std::size_t>(1, static_cast<std::size_t>((end - from + step - 1) / step));
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, parts));
  block = static_cast<std::size_t>(std::clamp<off_t>(std::min<off_t>(end - from, static_cast<off_t>(block)), 1,
                                                     static_cast<off_t>(block)));
  const std::size_t slotSize = block + TRunningChecks::kOverlap;
  const TSlotMemory memory(threads, slotSize);
  std::vector<Checks> results;
  for (std::size_t k = 0; k < parts; ++k) results.push_back(make());
  auto cut = [&](std::size_t k) { return CheckStartNear(fd, from, from + static_cast<off_t>(k) * step, end, sizes.window); };
  auto part = [&](std::size_t k, char* buffer) {
    const std::optional<off_t> begin = cut(k);
    if (!begin) return;
    off_t stop = end;
    for (std::size_t next = k + 1; next < parts; ++next) {
      if (const std::optional<off_t> start = cut(next)) {
        stop = *start;
        break;
      }
    }
    if (*begin >= stop) return;
    Checks& checks = results[k];
    ReadThrough(
        fd, *begin, stop, [&checks](std::uint64_t at, std::string_view bytes, bool last) { checks.Take(at, bytes, last); },
        buffer, block);
  };
  std::atomic<std::size_t> next{0};
  auto share = [&](unsigned t) {
    for (std::size_t k; (k = next.fetch_add(1)) < parts;) part(k, memory.Slot(t));
  };
  TOrderedPool<void> pool(threads - 1);
  for (unsigned t = 1; t < threads; ++t) pool.Add([&share, t] { share(t); });
  share(0);
  while (pool.Waiting() > 0) pool.TakeOldest();
  return results;
}

// The starts of the parts of [from, end): from, then each cut found; the
// last part runs to end. Looking stops where a part grows longer than
// EvenParts allows (text with nowhere to cut is not read through).
std::vector<off_t> CutIntoParts(int fd, off_t from, off_t end, TPartSizes sizes = {});

// Whether no part is longer than four times sizes.part: the memory of the
// parts in flight stays small.
bool EvenParts(const std::vector<off_t>& starts, off_t end, TPartSizes sizes = {});

// Edits the bytes of fd in [starts[0], end), already checked, on up to
// `threads` threads, and hands the result to sink in order (from this
// thread; Flush after each part), as long as the sink goes on.
// fullWidthSpace: U+3000 in the text's encoding. Throws TChangedWhileRead
// when a part reads short.
void EditInParts(int fd, const std::vector<off_t>& starts, off_t end, const TOperation& op,
                 std::string_view fullWidthSpace, TBufferedSink& sink, unsigned threads, TPartSizes sizes = {});

// The parts [from, end) is cut into before cuts are looked for: one from
// each multiple of sizes.part; a part with no cut near its start is taken
// by the part before it.
std::size_t PartsBeforeCuts(off_t from, off_t end, TPartSizes sizes = {});

// Sees the bytes of part k as they are read, on the thread that reads them:
// from the input's offset `at`, each stretch after the part's first
// starting TRunningChecks::kOverlap bytes before the one before ends, last
// with the part's end.
using TPartCheck = std::function<void(std::size_t k, std::uint64_t at, std::string_view bytes, bool last)>;

// --check's single read of [from, end): parts cut as CutIntoParts cuts them
// (a window longer than a part counts as long as the part), each cut found
// by the threads that read up to it and from it, on up to
// `threads` threads, this one among them. Each thread reads a part at a
// time in blocks of `block` bytes into memory of its own, hands every
// block to check (part k of PartsBeforeCuts) and walks it as long as no
// part has changed. With utf8Along, where FusedUtf8CheckRuns(), a part to
// be walked is read whole and walked in one go with the UTF-8 check (NUL
// refused) on the walk's own loads, and check sees it, whole, only when
// that found it not well formed; a part read once some part has changed is
// not walked and goes to check in blocks. Whether the text changes;
// nothing when a part is longer than EvenParts allows. Throws
// TChangedWhileRead when a part reads short.
std::optional<bool> CheckInParts(int fd, off_t from, off_t end, const TOperation& op, std::string_view fullWidthSpace,
                                 unsigned threads, const TPartCheck& check, TPartSizes sizes = {},
                                 std::size_t block = std::size_t{1} << 16, bool utf8Along = false);

}  // namespace cli
