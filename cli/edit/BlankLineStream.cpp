#include "edit/BlankLineStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "scan/LineScan.h"
#include "support/ChangedWhileRead.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define GW_POPCNT_FORM 1
#endif

namespace cli {
namespace {

// A line let go of is read again in parts of this size.
constexpr std::size_t kReadAgainSize = std::size_t{1} << 19;

// Blocks masked at a time: the masks stay in the first level cache.
constexpr std::size_t kChunkBlocks = 64;

// a + b + carry, the carry out left in carry: one ADC where there is one.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
#if defined(__x86_64__)
  unsigned long long sum = 0;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
  return sum;
#else
  std::uint64_t sum = 0;
  const bool first = __builtin_add_overflow(a, b, &sum);
  const bool second = __builtin_add_overflow(sum, carry, &sum);
  carry = first || second ? 1 : 0;
  return sum;
#endif
}

// Set bits of x. std::popcount calls a library function unless the build
// may use the POPCNT instruction; these few operations beat that call.
inline std::uint64_t Ones(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (x * 0x0101010101010101ULL) >> 56;
}

// Set bits of x: by the POPCNT instruction when kPopcnt (only called where
// the processor has it), else by the additions above. The instruction is
// written out: a function the compiler takes for one without POPCNT would
// call a library routine for the built-in.
template <bool kPopcnt>
[[gnu::always_inline]] inline std::uint64_t Count(std::uint64_t x) {
#if defined(__x86_64__)
  if constexpr (kPopcnt) {
    std::uint64_t ones;
    __asm__("popcnt %1, %0" : "=r"(ones) : "r"(x) : "cc");
    return ones;
  }
#endif
  return Ones(x);
}

// Bits below bit `at`.
inline std::uint64_t Below(unsigned at) { return (std::uint64_t{1} << at) - 1; }

// One past the highest set bit of mask (not 0), counted from base.
inline std::size_t AfterHighest(std::uint64_t mask, std::size_t base) {
  return base + 64 - static_cast<std::size_t>(std::countl_zero(mask));
}

// The offset of the last LF or CR in [p, p + n), which holds one.
inline std::size_t LastLineBreak(const char* p, std::size_t n) {
  // A run of blank lines mostly ends in its last bytes: a look at them
  // spares two searches, one of which would find no LF in lone CRs.
  for (std::size_t k = n; k > 0 && n - k < 64; --k) {
    if (p[k - 1] == '\n' || p[k - 1] == '\r') return k - 1;
  }
#if defined(__GLIBC__)
  const auto* lf = static_cast<const char*>(memrchr(p, '\n', n));
  const auto* cr = static_cast<const char*>(memrchr(p, '\r', n));
  const std::size_t lfAt = lf != nullptr ? static_cast<std::size_t>(lf - p) : 0;
  const std::size_t crAt = cr != nullptr ? static_cast<std::size_t>(cr - p) : 0;
  return std::max(lfAt, crAt);
#else
  return std::string_view(p, n).find_last_of("\r\n");
#endif
}

// collapse leaves the block as it is: each of its line ends closes a line
// with a marked unit, or a blank line that is one CR LF after such a line
// (crTop, endsTop: the block before's last unit as a CR, its two last
// units as line ends).
inline bool KeptByCollapse(const TUnitMasks& m, std::uint64_t ends, std::uint64_t markedEnds,
                           std::uint64_t afterMarkedEnds, std::uint64_t crTop, std::uint64_t endsTop) {
  const std::uint64_t crLfLines = m.lf & ((m.cr << 1) | crTop) & ((ends << 2) | endsTop);
  return (ends & ~markedEnds & ~(afterMarkedEnds & crLfLines)) == 0;
}

// collapse over blocks whose blank lines are each one CR LF line after a
// line with a marked unit (what collapse leaves as it is): the sums'
// carries, the last two units' ends and CR, where lines start and whether
// the last line passed over is such a blank line (pending, at pendingAt).
struct TKeptBlocks {
  std::uint64_t markCarry;
  std::uint64_t typeCarry;
  std::uint64_t markedTop;
  std::uint64_t endsTop;
  std::uint64_t crTop;
  std::uint64_t pending;
  std::size_t pendingAt;
  std::size_t lineStart;
};

// Passes over `count` whole blocks of masks from base (at most a chunk),
// the unit after them an LF when nextLf, inside a stretch of lines that
// collapse leaves: true and `kept` moved on when every block keeps the
// pattern, else false and `kept` as it was. Per block only the sums and the
// test; where lines start and where the last change is are found once, from
// the blocks' ends and changes kept meanwhile. The loop --check of a text
// that collapse leaves as it is spends its time in.
template <bool kPopcnt>
[[gnu::always_inline]] inline bool PassKeptBlocks(const TUnitMasks* masks, std::size_t count, std::uint64_t nextLf,
                                                  std::size_t base, TKeptBlocks& kept) {
  std::uint64_t markCarry = kept.markCarry, typeCarry = kept.typeCarry, markedTop = kept.markedTop;
  std::uint64_t endsTop = kept.endsTop, crTop = kept.crTop;
  std::uint64_t parity = 0;  // the changes' masks added without carries: their count's parity
  std::uint64_t endsOf[kChunkBlocks];
  std::uint64_t changesOf[kChunkBlocks];
  for (std::size_t k = 0; k < count; ++k) {
    const TUnitMasks& m = masks[k];
    const std::uint64_t lfAfter = k + 1 < count ? masks[k + 1].lf & 1 : nextLf;
    const std::uint64_t ends = m.lf | (m.cr & ~((m.lf >> 1) | (lfAfter << 63)));
    const std::uint64_t markedEnds = AddWithCarry(~ends, m.mark, markCarry) & ends;
    const std::uint64_t afterMarkedEnds = AddWithCarry(~ends, (markedEnds << 1) | markedTop, typeCarry) & ends;
    markedTop = markedEnds >> 63;
    if (!KeptByCollapse(m, ends, markedEnds, afterMarkedEnds, crTop, endsTop)) return false;
    endsTop = ends >> 62;
    crTop = m.cr >> 63;
    const std::uint64_t changes = (markedEnds ^ afterMarkedEnds) & ends;
    parity ^= changes;
    endsOf[k] = ends;
    changesOf[k] = changes;
  }
  // Where the line after block k's last end starts, or the line start before.
  auto lineStartAfter = [&](std::size_t k) {
    while (k > 0 && endsOf[k - 1] == 0) --k;
    return k > 0 ? AfterHighest(endsOf[k - 1], base + (k - 1) * kBlockUnits) : kept.lineStart;
  };
  // The changes alternate from the type of the last line before.
  const std::uint64_t blank = kept.pending ^ (Count<kPopcnt>(parity) & 1);
  if (blank != 0) {
    std::size_t k = count;
    while (k > 0 && changesOf[k - 1] == 0) --k;
    if (k > 0) {
      // The last change starts the blank line that ends the blocks.
      --k;
      const auto last = static_cast<unsigned>(63 - std::countl_zero(changesOf[k]));
      const std::uint64_t before = endsOf[k] & Below(last);
      kept.pendingAt = before != 0 ? AfterHighest(before, base + k * kBlockUnits) : lineStartAfter(k);
    }
  }
  kept.lineStart = lineStartAfter(count);
  kept.pending = blank;
  kept.markCarry = markCarry;
  kept.typeCarry = typeCarry;
  kept.markedTop = markedTop;
  kept.endsTop = endsTop;
  kept.crTop = crTop;
  return true;
}

inline void TakeKept(const TKeptBlocks& kept, std::uint64_t& markCarry, std::uint64_t& typeCarry,
                     std::uint64_t& markedTop, std::uint64_t& endsTop, std::uint64_t& crTop, std::uint64_t& pending,
                     std::size_t& pendingAt, std::size_t& lineStart) {
  markCarry = kept.markCarry;
  typeCarry = kept.typeCarry;
  markedTop = kept.markedTop;
  endsTop = kept.endsTop;
  crTop = kept.crTop;
  pending = kept.pending;
  pendingAt = kept.pendingAt;
  lineStart = kept.lineStart;
}

template <class Units>
TMaskKind MaskKindOf(const TOperation& op, std::string_view fullWidthSpace) {
  TMaskKind kind;
  kind.unitSize = Units::kSize;
  kind.order = Units::kLayout == TUnitLayout::Utf16BE ? TByteOrder::Big : TByteOrder::Little;
  kind.whitespace = op.code == opEmptyWhitespaceLines;
  const std::size_t units = std::min<std::size_t>(fullWidthSpace.size() / Units::kSize, kind.wide.size());
  for (std::size_t i = 0; i < units; ++i) kind.wide[i] = Units::At(fullWidthSpace.data(), i);
  kind.wideCount = units;
  // Unused compare units repeat the first (or a space): they add nothing.
  for (std::size_t i = units; i < kind.wide.size(); ++i) kind.wide[i] = units > 0 ? kind.wide[0] : ' ';
  return kind;
}

}  // namespace

template <class Units>
TBasicBlankLineStream<Units>::TBasicBlankLineStream(const TOperation& op, std::string_view fullWidthSpace)
    : op_(op), fullWidthSpace_(fullWidthSpace), kind_(MaskKindOf<Units>(op, fullWidthSpace)) {}

template <class Units>
std::size_t TBasicBlankLineStream<Units>::Feed(std::string_view text, bool atEnd, TStreamSink& sink) {
  text_ = text;
  p_ = text.data();
  n_ = text.size() / Units::kSize;
  atEnd_ = atEnd;
  sink_ = &sink;
  const std::size_t n = n_;
  TStart start;
  if (afterCr_ && n > 0) {
    afterCr_ = false;
    if (At(0) == '\n') start.from = start.lineStart = 1, Pass(0, 1);
    start.afterMarked = true;
  }
  if (inLine_ && n > 0) {
    // The rest of a line that held a marked unit: it passes on.
    inLine_ = false;
    start.marked = start.afterMarked = true;
  } else if (known_ > 0 && start.from == 0) {
    start.from = std::min(known_, n);
    start.white = knownWhite_;
    start.above = knownAbove_;
  }
  known_ = 0;
  knownWhite_ = knownAbove_ = false;
  const std::size_t used = op_.code == opEmptyWhitespaceLines ? WalkWhitespace(start) : WalkRuns(start);
  // A line let go of has gone on (PutHeldOut) or was dropped with its line.
  if (used > 0) heldOut_ = 0;
  if (atEnd) {
    CloseRun(used == n ? n : kNone);
    inLine_ = afterCr_ = false;
  }
  FlushPass();
  sink_ = nullptr;
  return used * Units::kSize;
}

template <class Units>
void TBasicBlankLineStream<Units>::LetGo(std::string_view front, TLineStartSource& source) {
  const std::size_t units = front.size() / Units::kSize;
  if (heldOut_ == 0) heldOutWhite_ = true;
  // Operation 6 empties a line of spaces and tabs: whether these were is kept.
  for (std::size_t i = 0; i < units && heldOutWhite_ && op_.code == opEmptyWhitespaceLines; ++i) {
    const unsigned u = Units::At(front.data(), i);
    heldOutWhite_ = u == ' ' || u == '\t';
  }
  heldOut_ += units;
  known_ -= units;
  source_ = &source;
}

// Calls block(masks, base, ends) for each block of the text from
// `from`: 64 units, the last one fewer.
template <class Units>
template <class Block>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::ForEachBlock(std::size_t from, Block&& block) {
  TUnitMasks masks[kChunkBlocks];
  for (std::size_t base = from; base < n_;) {
    const std::size_t count = MaskFrom(base, masks);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t units = std::min(kBlockUnits, n_ - base);
      block(masks[k], base, EndsOf(masks[k], base, units));
      base += units;
    }
  }
}

// The masks of up to kChunkBlocks blocks from base (< n_), the last one
// short at the text's end; how many. The check along takes their bytes.
template <class Units>
[[gnu::always_inline]] inline std::size_t TBasicBlankLineStream<Units>::MaskFrom(std::size_t base,
                                                                                 TUnitMasks* masks) {
  const char* const p = p_ + base * Units::kSize;
  const std::size_t count = std::min((n_ - base) / kBlockUnits, kChunkBlocks);
  if (count == 0) {
    masks[0] = utf8_ != nullptr ? MaskLastUnitsCheckingUtf8(p, n_ - base, kind_, *utf8_)
                                : MaskUnits(p, n_ - base, kind_);
    return 1;
  }
  if (utf8_ != nullptr) {
    MaskBlocksCheckingUtf8(p, count, kind_, masks, *utf8_);
  } else {
    MaskBlocks(p, count, kind_, masks);
  }
  return count;
}

// The units of the block at base that end a line: every LF, and every CR
// that no LF follows. Before the end of input a CR as the text's last unit
// ends nothing yet: an LF may follow.
template <class Units>
inline std::uint64_t TBasicBlankLineStream<Units>::EndsOf(const TUnitMasks& m, std::size_t base,
                                                            std::size_t units) const {
  const std::uint64_t nextLf = base + units < n_ && At(base + units) == '\n' ? 1 : 0;
  std::uint64_t ends = m.lf | (m.cr & ~((m.lf >> 1) | (nextLf << 63)));
  if (base + units == n_ && !atEnd_) ends &= ~(m.cr & (std::uint64_t{1} << (units - 1)));
  return ends;
}

// A run of blank lines that goes on for a block or more from base, in a
// text of bytes: passed over by a search for the first marked byte and a
// count of the line ends before it, cheaper than the blocks' masks. Adds
// the run's lines to lines, moves lineStart past the last of them and
// answers the units passed over: never the text's last unit (the end of
// input decides about a CR there), nor a CR that an LF follows.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::SkipBlankBlocks(std::size_t base, std::uint64_t& lines,
                                                         std::size_t& lineStart) const {
  if constexpr (Units::kSize != 1) {
    return 0;
  } else {
    const std::size_t left = n_ - base;
    std::size_t units = std::min(Units::AboveSpace(p_ + base, left), left - 1);
    if (units < kBlockUnits) return 0;
    if (p_[base + units - 1] == '\r' && p_[base + units] == '\n') --units;
    if (utf8_ != nullptr) utf8_->PassBlank(p_ + base, units);
    const std::size_t ends = CountLineEnds(p_ + base, units);
    if (ends == 0) return units;
    lines += ends;
    // The last end is the last LF, or a later CR (one that no LF follows).
    lineStart = base + LastLineBreak(p_ + base, units) + 1;
    return units;
  }
}

// Operations 1 to 5 and `limit`. Per block: a line holds a marked unit
// (above U+0020) when the addition of the marks to the units that end no
// line carries into its end; the same addition of the marked ends, moved
// one unit on, carries into each end the type of the line before. Where the
// two differ a run of blank lines or a stretch of other lines ends. kCode:
// the operation the walk is compiled for (collapse and delete, the usual
// ones), or kAnyCode for the one op_ holds.
template <class Units>
template <bool kPopcnt, std::uint8_t kCode>
[[gnu::always_inline]] inline std::size_t TBasicBlankLineStream<Units>::WalkRunsWith(TStart start) {
  std::uint64_t markCarry = start.marked ? 1 : 0;
  std::uint64_t typeCarry = start.afterMarked ? 1 : 0;
  std::uint64_t markedTop = 0;  // the last block's last unit ended a marked line
  std::size_t lineStart = start.lineStart;
  std::size_t groupStart = lineStart;
  bool groupBlank = !start.afterMarked;
  std::uint64_t groupLines = 0;
  // collapse: the last block's two last units as line ends, and its last
  // unit as a CR; only after a block whose masks were taken (tops known).
  std::uint64_t endsTop = 0;
  std::uint64_t crTop = 0;
  bool topsKnown = false;
  // collapse: a CR LF line ended the blocks passed over and may start a
  // run (1), at pendingAt.
  std::uint64_t pending = 0;
  std::size_t pendingAt = 0;
  bool chunkKept = true;  // the last chunk's blocks all kept the pattern
  const std::size_t n = n_;
  if (start.from > lineStart && !start.marked && !atEnd_) {
    // A long blank line start read on: two searches tell that it grew
    // without ending, cheaper than its blocks' masks.
    const char* rest = p_ + start.from * Units::kSize;
    const std::size_t units = n - start.from;
    if (Units::AboveSpace(rest, units) == units && Units::LineBreak(rest, units) == units) {
      return WaitForMore(lineStart, start.from, start, false);
    }
  }
  // The blocks' loop written out (no lambda), so that the POPCNT form
  // compiles the counts with the instruction.
  TUnitMasks masks[kChunkBlocks];
  for (std::size_t base = start.from; base < n;) {
    if ((markCarry | typeCarry | markedTop) == 0 && groupBlank) {
      if (const std::size_t units = SkipBlankBlocks(base, groupLines, lineStart); units > 0) {
        base += units;
        topsKnown = false;
        continue;
      }
    }
    const std::size_t count = MaskFrom(base, masks);
    if constexpr (kCode == opCollapseBlankRuns) {
      // After a chunk that kept the pattern the next is tried whole, in one
      // tight loop; where it breaks, block by block.
      const std::size_t after = base + count * kBlockUnits;
      // A run open so far that is one CR LF line after a line with a
      // marked unit may end up left as it is too: it is taken as pending.
      // (A run open since the walk began may follow a blank line.)
      const bool openCrLf = groupBlank && groupLines == 1 && run_ == 0 && groupStart != start.lineStart &&
                            lineStart == groupStart + 2 && At(groupStart) == '\r' && At(groupStart + 1) == '\n';
      if (chunkKept && topsKnown && (!groupBlank || openCrLf) && count == kChunkBlocks && after < n) {
        TKeptBlocks kept{markCarry, typeCarry, markedTop, endsTop, crTop, openCrLf ? 1 : pending,
                         openCrLf ? groupStart : pendingAt, lineStart};
        if (PassKeptBlocks<kPopcnt>(masks, count, At(after) == '\n' ? 1 : 0, base, kept)) {
          TakeKept(kept, markCarry, typeCarry, markedTop, endsTop, crTop, pending, pendingAt, lineStart);
          groupBlank = false;
          base = after;
          continue;
        }
      }
      chunkKept = true;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const TUnitMasks& m = masks[k];
      const std::size_t units = std::min(kBlockUnits, n - base);
      const std::uint64_t ends = EndsOf(m, base, units);
      if ((m.mark | markCarry | typeCarry | markedTop) == 0 && groupBlank) {
        // Blank lines only, in a run: nothing changes type, the run grows.
        groupLines += Count<kPopcnt>(ends);
        if (ends != 0) lineStart = AfterHighest(ends, base);
        base += units;
        topsKnown = false;
        continue;
      }
      if constexpr (kCode == opCollapseBlankRuns) {
        // What the chunk passed over left open is taken up first.
        if (pending != 0) {
          OpenPendingRun(groupStart, groupBlank, groupLines, pendingAt);
          pending = 0;
        }
      }
      const std::uint64_t markedEnds = AddWithCarry(~ends, m.mark, markCarry) & ends;
      const std::uint64_t afterMarkedEnds = AddWithCarry(~ends, (markedEnds << 1) | markedTop, typeCarry) & ends;
      markedTop = markedEnds >> 63;
      std::uint64_t changes = (markedEnds ^ afterMarkedEnds) & ends;
      if constexpr (kCode == opCollapseBlankRuns) {
        // The next chunk is tried whole when every block of this one would
        // have kept the pattern: where blocks rarely do, a try would cost
        // more than it saves. The try looks at the last block's last units.
        chunkKept = chunkKept && KeptByCollapse(m, ends, markedEnds, afterMarkedEnds, crTop, endsTop);
        endsTop = ends >> 62;
        crTop = m.cr >> 63;
        topsKnown = true;
      }
      std::uint64_t counted = 0;
      while (changes != 0) {
        const auto at = static_cast<unsigned>(std::countr_zero(changes));
        changes &= changes - 1;
        const std::uint64_t before = ends & Below(at);
        const std::size_t changeAt = before != 0 ? AfterHighest(before, base) : lineStart;
        // Only a run of blank lines needs its count.
        if (groupBlank) groupLines += Count<kPopcnt>(before & ~counted);
        counted = before;
        Group<kCode>(groupStart, changeAt, groupBlank, groupLines, true);
        groupStart = changeAt;
        groupBlank = !groupBlank;
        groupLines = 0;
      }
      if (groupBlank) groupLines += Count<kPopcnt>(ends & ~counted);
      if (ends != 0) lineStart = AfterHighest(ends, base);
      base += units;
    }
  }
  if (pending != 0) OpenPendingRun(groupStart, groupBlank, groupLines, pendingAt);
  Group<kCode>(groupStart, lineStart, groupBlank, groupLines, false);
  if (lineStart == n) return n;
  if (markCarry != 0) {
    CloseRun<kCode>(lineStart);
    return PassRest(lineStart);
  }
  if (atEnd_) {
    TakeBlankLines<kCode>(lineStart, n, 1);  // the last line, without terminator
    return n;
  }
  return WaitForMore(lineStart, start.from, start, false);
}

// collapse: the CR LF line at `at`, which ended the blocks passed over,
// starts a run of blank lines; the stretch before it goes on.
template <class Units>
void TBasicBlankLineStream<Units>::OpenPendingRun(std::size_t& groupStart, bool& groupBlank, std::uint64_t& groupLines,
                                                  std::size_t at) {
  Group<opCollapseBlankRuns>(groupStart, at, false, 0, true);
  groupStart = at;
  groupBlank = true;
  groupLines = 1;
}

// The walk compiled for the usual operations, which then carry no switch
// per run; the others share one form.
template <class Units>
template <bool kPopcnt>
std::size_t TBasicBlankLineStream<Units>::WalkRunsFor(TStart start) {
  switch (op_.code) {
    case opCollapseBlankRuns: return WalkRunsWith<kPopcnt, opCollapseBlankRuns>(start);
    case opDeleteBlankLines: return WalkRunsWith<kPopcnt, opDeleteBlankLines>(start);
    default: return WalkRunsWith<kPopcnt, kAnyCode>(start);
  }
}

// The processors with AVX2 have POPCNT (VectorWidth asks for both): there
// the walk counts the lines of a run with it, a long run of empty lines
// costing a few instructions a block.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::WalkRuns(TStart start) {
#ifdef GW_POPCNT_FORM
  if (VectorWidth() == TVectorWidth::Avx2) return WalkRunsFor<true>(start);
#endif
  return WalkRunsFor<false>(start);
}

// Operation 6. A line is looked at only when it ends in CR LF, holds a
// space, a tab or U+3000's first unit and no other marked unit; it is
// emptied when it reads as spaces, tabs and U+3000 from its start.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::WalkWhitespace(TStart start) {
  std::uint64_t markCarry = start.marked ? 1 : 0;
  std::uint64_t whiteCarry = start.white ? 1 : 0;
  std::uint64_t crTop = 0;  // the last block's last unit is a CR
  std::size_t lineStart = start.lineStart;
  std::size_t sent = lineStart;  // units before it are sent on or dropped
  ForEachBlock(start.from, [&](const TUnitMasks& m, std::size_t base, std::uint64_t ends) {
    const std::uint64_t markedEnds = AddWithCarry(~ends, m.mark, markCarry) & ends;
    const std::uint64_t whiteEnds = AddWithCarry(~ends, m.white, whiteCarry) & ends;
    const std::uint64_t crLfEnds = ends & m.lf & ((m.cr << 1) | crTop);
    crTop = m.cr >> 63;
    std::uint64_t candidates = crLfEnds & whiteEnds & ~markedEnds;
    while (candidates != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(candidates));
      candidates &= candidates - 1;
      const std::uint64_t before = ends & Below(at);
      const std::size_t from = before != 0 ? AfterHighest(before, base) : lineStart;
      if (IsWhiteLine(from, base + at - 1)) {
        Pass(sent, from);
        PutCrLf(1);
        changed_ = true;
        sent = base + at + 1;
      }
    }
    if (ends != 0) lineStart = AfterHighest(ends, base);
  });
  Pass(sent, lineStart);
  const std::size_t n = n_;
  if (lineStart == n) return n;
  if (atEnd_) {
    Pass(lineStart, n);  // the last line, without terminator: never CR LF
    return n;
  }
  if (markCarry != 0) return PassRest(lineStart);
  return WaitForMore(lineStart, start.from, start, whiteCarry != 0);
}

// Hands on a group of lines of one type: blank lines join the run, others
// close it and pass on. A group without a complete line is nothing.
// lines: the count of a blank group; closed: a line with a marked unit
// follows it.
template <class Units>
template <std::uint8_t kCode>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::Group(std::size_t from, std::size_t to, bool blank,
                                                                       std::uint64_t lines, bool closed) {
  if (from == to) return;
  if (Code<kCode>() == opCollapseBlankRuns) {
    // The usual run: whole between two passed stretches of this text.
    if (blank && closed && run_ == 0 && from == passTo_ && !(from == 0 && heldOut_ > 0)) return CollapseRun(from, to);
    // One test for the common case, which the processor then predicts.
    const bool oneShortLine = (run_ == 0) & (lines == 1) & (to - from == 2) & blank & closed;
    if (oneShortLine && At(from) == '\r' && At(from + 1) == '\n' && !(from == 0 && heldOut_ > 0)) {
      // collapse leaves a run of one CR LF line as it is: it passes on with
      // the lines around it, one piece for an unchanged stretch.
      Pass(from, to);
      return;
    }
  }
  if (blank) {
    TakeBlankLines<kCode>(from, to, lines);
  } else {
    CloseRun<kCode>(from);
    Pass(from, to);
  }
}

// collapse: the run of blank lines [from, to), which lines with a marked
// unit close on both sides, right after the stretch passed on. A run of one
// CR LF line passes on with it; any other goes as one CR LF, its own last
// two units where they are one (then they start the next stretch).
template <class Units>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::CollapseRun(std::size_t from, std::size_t to) {
  // A line follows the run: the units read are in the text.
  const std::size_t tail = to - from >= 2 ? to - 2 : from;
  const bool endsCrLf = (to - from >= 2) & (At(tail) == '\r') & (At(tail + 1) == '\n');
  if ((to - from == 2) & endsCrLf) {
    passTo_ = to;
    return;
  }
  changed_ = true;
  FlushPass();
  if (!endsCrLf) PutCrLf(1);
  passFrom_ = endsCrLf ? tail : to;
  passTo_ = to;
}

// The line at lineStart, not complete, holds a marked unit: what came of it
// passes on, and so does the rest when it comes.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::PassRest(std::size_t lineStart) {
  const std::size_t n = n_;
  Pass(lineStart, n);
  if (At(n - 1) == '\r') {
    afterCr_ = true;  // the CR ends the line, unless an LF follows
  } else {
    inLine_ = true;
  }
  return n;
}

// The text from lineStart on is the start of a line not complete yet, with
// no marked unit: it is given again with more input, its units up to a CR
// at the very end (an LF may yet follow) not classified again.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::WaitForMore(std::size_t lineStart, std::size_t from, const TStart& start,
                                                     bool white) {
  const std::size_t n = n_;
  known_ = n - lineStart - (At(n - 1) == '\r' ? 1 : 0);
  knownWhite_ = white;
  if (op_.code == opEmptyWhitespaceLines) {
    // Units above U+0020 (U+3000's) are white space here but never let go of.
    const std::size_t newFrom = lineStart == 0 ? std::max(from, lineStart) : lineStart;
    knownAbove_ = (lineStart == 0 && start.above) ||
                  Units::AboveSpace(p_ + newFrom * Units::kSize, n - newFrom) != n - newFrom;
  }
  return lineStart;
}

template <class Units>
bool TBasicBlankLineStream<Units>::IsFullWidthSpaceAt(std::size_t k) const {
  const std::size_t at = k * Units::kSize;
  return text_.size() - at >= fullWidthSpace_.size() &&
         std::memcmp(p_ + at, fullWidthSpace_.data(), fullWidthSpace_.size()) == 0;
}

// Whether the line from start to its CR at crAt is spaces, tabs and U+3000,
// at least one, read from its start a character at a time (never a trail
// byte taken for U+3000's start).
template <class Units>
bool TBasicBlankLineStream<Units>::IsWhiteLine(std::size_t start, std::size_t crAt) const {
  const bool heldOut = start == 0 && heldOut_ > 0;
  if (heldOut && !heldOutWhite_) return false;
  if (crAt == start && !heldOut) return false;
  for (std::size_t k = start; k < crAt;) {
    const unsigned u = At(k);
    if (u == ' ' || u == '\t') {
      ++k;
    } else if (IsFullWidthSpaceAt(k)) {
      k += fullWidthSpace_.size() / Units::kSize;
    } else {
      return false;
    }
  }
  return true;
}

// One past the end of the line at start (< n_), or n_.
template <class Units>
std::size_t TBasicBlankLineStream<Units>::LineEndFrom(std::size_t start) const {
  const std::size_t b = start + Units::LineBreak(p_ + start * Units::kSize, n_ - start);
  if (b == n_) return n_;
  return At(b) == '\r' && b + 1 < n_ && At(b + 1) == '\n' ? b + 2 : b + 1;
}

template <class Units>
template <std::uint8_t kCode>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::TakeBlankLines(std::size_t from, std::size_t to,
                                                                                std::uint64_t lines) {
  if (lines == 0) return;
  if (run_ == 0 && Code<kCode>() == opCollapseBlankRuns) {
    // A line with a start let go of is never exactly CR LF.
    runStartsCrLf_ = !(from == 0 && heldOut_ > 0) && to - from >= 2 && At(from) == '\r' && At(from + 1) == '\n';
  }
  switch (Code<kCode>()) {
    case opDoubleBlankRuns:
    case opGrowBlankRuns:
      Pass(from, to);  // the run stays; lines are added when it closes
      break;
    case TOperation::kLimitCode: {
      const std::uint64_t room = op_.max > run_ ? op_.max - run_ : 0;
      if (room >= lines) {
        Pass(from, to);
      } else {
        std::size_t end = from;
        for (std::uint64_t k = 0; k < room; ++k) end = LineEndFrom(end);
        Pass(from, end);
        changed_ = true;
      }
      break;
    }
    default:
      break;  // dropped; the run's close puts back what the operation keeps
  }
  run_ += lines;
}

// end: where the run ends in the text, when it ends in it.
template <class Units>
template <std::uint8_t kCode>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::CloseRun(std::size_t end) {
  if (run_ == 0) return;
  switch (Code<kCode>()) {
    case opCollapseBlankRuns:
      // A run that ends in CR LF gives its own last two units: the piece
      // they start goes on with the lines after the run.
      if (end != kNone && end >= 2 && (end > 2 || heldOut_ == 0) && At(end - 2) == '\r' && At(end - 1) == '\n') {
        Pass(end - 2, end);
      } else {
        PutCrLf(1);
      }
      changed_ = changed_ || run_ != 1 || !runStartsCrLf_;
      break;
    case opShrinkBlankRuns:
      PutCrLf(run_ - 1);
      changed_ = true;
      break;
    case opDoubleBlankRuns:
      PutCrLf(run_);
      changed_ = true;
      break;
    case opGrowBlankRuns:
      PutCrLf(1);
      changed_ = true;
      break;
    case opDeleteBlankLines:
      changed_ = true;
      break;
    default:
      break;  // limit decides line by line
  }
  run_ = 0;
}

template <class Units>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::Pass(std::size_t from, std::size_t to) {
  if (from == to) return;
  if (from == 0 && heldOut_ > 0) PutHeldOut();
  if (from == passTo_) {
    passTo_ = to;
    return;
  }
  FlushPass();
  passFrom_ = from;
  passTo_ = to;
}

template <class Units>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::PutCrLf(std::uint64_t times) {
  FlushPass();
  // Added lines go out as slices of a block of CR LF pairs.
  const std::string_view block = Units::CrLfPairs();
  const std::uint64_t most = block.size() / (2 * Units::kSize);
  while (times > 0) {
    const std::uint64_t pairs = std::min(times, most);
    sink_->Put(block.substr(0, pairs * 2 * Units::kSize));
    times -= pairs;
  }
}

// The line's start that was let go of goes on as it is read again: still
// blank, without line breaks and as long, or the input changed meanwhile.
template <class Units>
void TBasicBlankLineStream<Units>::PutHeldOut() {
  FlushPass();
  const std::uint64_t total = heldOut_ * Units::kSize;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(total, kReadAgainSize)));
  for (std::uint64_t at = 0; at < total;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(total - at, buffer.size()));
    const std::size_t got = source_->ReadAgain(at, buffer.data(), wanted);
    const std::size_t units = got / Units::kSize;
    if (got != wanted || Units::AboveSpace(buffer.data(), units) != units ||
        Units::LineBreak(buffer.data(), units) != units) {
      throw TChangedWhileRead();
    }
    sink_->Put(std::string_view(buffer.data(), got));
    sink_->Flush();
    at += got;
  }
  heldOut_ = 0;
}

template <class Units>
[[gnu::always_inline]] inline void TBasicBlankLineStream<Units>::FlushPass() {
  if (passFrom_ != kNone) sink_->Put(text_.substr(passFrom_ * Units::kSize, (passTo_ - passFrom_) * Units::kSize));
  passFrom_ = passTo_ = kNone;
}

template class TBasicBlankLineStream<TByteUnits>;
template class TBasicBlankLineStream<TUtf16LEUnits>;
template class TBasicBlankLineStream<TUtf16BEUnits>;

std::unique_ptr<TForwardWalk> MakeBlankLineWalk(const TOperation& op, TUnitLayout layout,
                                                std::string_view fullWidthSpace) {
  return WithUnits(layout, [&](auto units) -> std::unique_ptr<TForwardWalk> {
    using Units = decltype(units);
    if constexpr (Units::kSize == 1) {
      return std::make_unique<TBasicBlankLineStream<Units>>(op, fullWidthSpace);
    } else {
      return std::make_unique<TBasicBlankLineStream<Units>>(op);
    }
  });
}

}  // namespace cli
