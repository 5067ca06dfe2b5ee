// The tool's operations as a forward walk over text that arrives in parts:
// what every operation needs is the current run of blank lines (a count, and
// for `limit` where it stands), never the text before it. One walk for each
// layout of code units (CodeUnits.h): bytes, and UTF-16 as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "edit/CodeUnits.h"
#include "edit/ForwardWalk.h"
#include "edit/Operation.h"
#include "edit/StreamSink.h"
#include "scan/BlockMasks.h"
#include "scan/Utf8BlockCheck.h"

namespace cli {

// Invariant: the units of the text not yet used are the start of one line,
// blank so far (white space so far for operation 6), after heldOut_ units of
// it that were let go of; run_ counts the complete blank lines before them,
// and every line before those has been sent on.
//
// The walk classifies the text 64 units at a time (scan/BlockMasks.h): from
// the masks of line feeds, carriage returns and marked units it finds the
// line ends, which lines hold a marked unit and where the line type changes,
// with a few additions per block and no step per line. Operations 1 to 5
// and `limit` act per run of blank lines, operation 6 per line that may be
// white space. collapse passes over whole chunks of blocks that it leaves
// as they are (blank lines each one CR LF line after a line with a marked
// unit) with the additions alone.
template <class Units>
class TBasicBlankLineStream final : public TForwardWalk {
 public:
  // fullWidthSpace: U+3000 in the text's encoding (for bytes, E3 80 80 in
  // UTF-8; an encoding edited as bytes gives its own).
  explicit TBasicBlankLineStream(const TOperation& op, std::string_view fullWidthSpace = Units::kFullWidthSpace);

  // One piece per unchanged stretch; added CR LFs as one piece per run.
  std::size_t Feed(std::string_view text, bool atEnd, TStreamSink& sink) override;
  bool Changed() const override { return changed_; }
  std::size_t Spare() const override { return !knownAbove_ && known_ > 1 ? (known_ - 1) * Units::kSize : 0; }
  void LetGo(std::string_view front, TLineStartSource& source) override;
  // check takes every byte the walk reads, on the masks' own loads: for a
  // walk of bytes given its whole text in one Feed, where
  // FusedUtf8CheckRuns().
  void CheckUtf8Along(TUtf8BlockCheck& check) { utf8_ = &check; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The walk compiled for the operation op_ holds, not for one given.
  static constexpr std::uint8_t kAnyCode = 0xFF;

  // Where a walk over the text starts: the line in progress there and what
  // its units so far held.
  struct TStart {
    std::size_t from = 0;       // first unit to classify
    std::size_t lineStart = 0;  // start of the line in progress
    bool marked = false;        // that line holds a marked unit
    bool white = false;         // operation 6: it holds space, tab or U+3000
    bool above = false;         // operation 6: it holds a unit above U+0020
    bool afterMarked = false;   // runs: the line before it holds one
  };

  unsigned At(std::size_t i) const { return Units::At(p_, i); }
  template <class Block>
  void ForEachBlock(std::size_t from, Block&& block);
  std::size_t MaskFrom(std::size_t base, TUnitMasks* masks);
  std::uint64_t EndsOf(const TUnitMasks& m, std::size_t base, std::size_t units) const;
  std::size_t WalkRuns(TStart start);
  std::size_t SkipBlankBlocks(std::size_t base, std::uint64_t& lines, std::size_t& lineStart) const;
  template <bool kPopcnt, std::uint8_t kCode>
  std::size_t WalkRunsWith(TStart start);
  template <bool kPopcnt>
  std::size_t WalkRunsFor(TStart start);
  std::size_t WalkWhitespace(TStart start);
  void OpenPendingRun(std::size_t& groupStart, bool& groupBlank, std::uint64_t& groupLines, std::size_t at);
  void CollapseRun(std::size_t from, std::size_t to);
  template <std::uint8_t kCode>
  void Group(std::size_t from, std::size_t to, bool blank, std::uint64_t lines, bool closed);
  bool IsWhiteLine(std::size_t start, std::size_t crAt) const;
  bool IsFullWidthSpaceAt(std::size_t k) const;
  std::size_t PassRest(std::size_t lineStart);
  std::size_t WaitForMore(std::size_t lineStart, std::size_t from, const TStart& start, bool white);
  std::size_t LineEndFrom(std::size_t start) const;
  template <std::uint8_t kCode = kAnyCode>
  void TakeBlankLines(std::size_t from, std::size_t to, std::uint64_t lines);
  template <std::uint8_t kCode = kAnyCode>
  void CloseRun(std::size_t end = kNone);
  template <std::uint8_t kCode>
  std::uint8_t Code() const { return kCode == kAnyCode ? op_.code : kCode; }
  void Pass(std::size_t from, std::size_t to);
  void PutCrLf(std::uint64_t times);
  void PutHeldOut();
  void FlushPass();

  TOperation op_;
  std::string_view fullWidthSpace_;
  TMaskKind kind_;
  // Across calls.
  std::uint64_t run_ = 0;        // complete blank lines in the current run
  bool runStartsCrLf_ = false;   // the run's first line is exactly CR LF
  bool inLine_ = false;          // inside a line already sent on in part
  bool afterCr_ = false;         // that line's CR was the last unit: an LF may follow
  std::size_t known_ = 0;        // leading units of the kept text classified, without line breaks
  bool knownWhite_ = false;      // operation 6: those hold space, tab or U+3000
  bool knownAbove_ = false;      // operation 6: those hold a unit above U+0020 (never let go of)
  std::uint64_t heldOut_ = 0;    // blank units of the line's start let go of, before the kept text
  bool heldOutWhite_ = true;     // those are all spaces and tabs
  TLineStartSource* source_ = nullptr;  // where they are read again
  bool changed_ = false;
  // Within one call.
  std::string_view text_;
  const char* p_ = nullptr;
  std::size_t n_ = 0;  // units in text_
  bool atEnd_ = false;
  TStreamSink* sink_ = nullptr;
  std::size_t passFrom_ = kNone;  // [passFrom_, passTo_): units passed on, not yet sent
  std::size_t passTo_ = kNone;
  TUtf8BlockCheck* utf8_ = nullptr;  // the check along, if any
};

using TBlankLineStream = TBasicBlankLineStream<TByteUnits>;

extern template class TBasicBlankLineStream<TByteUnits>;
extern template class TBasicBlankLineStream<TUtf16LEUnits>;
extern template class TBasicBlankLineStream<TUtf16BEUnits>;

// The walk for layout; fullWidthSpace as the constructor takes it (bytes
// only: UTF-16 has its own).
std::unique_ptr<TForwardWalk> MakeBlankLineWalk(const TOperation& op, TUnitLayout layout,
                                                std::string_view fullWidthSpace = TByteUnits::kFullWidthSpace);

}  // namespace cli
