// The tool's forward walk (the block classifier) on texts in memory, one
// core: the masks alone, the walk with output thrown away, and the walk
// handing its pieces to a gathering sink as standard output does, at every
// vector width this processor has; next to the UTF-8 check the tool runs
// before it (simdjson's), to weigh a check fused into the classifier.
// Texts: 1 MiB of mixed lines (CR LF, about 30% blank, words in Japanese
// and English) and of short lines (LF, a quarter empty, an eighth spaces or
// tabs, the rest 3 to 40 bytes), and the mixed lines as collapse leaves
// them. Read bytes per second, and for the walks
// the time per change of line type (per_change).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "edit/BlankLineStream.h"
#include "encoding/ByteCheck.h"
#include "scan/BlockMasks.h"
#include "scan/LineScan.h"

namespace {

constexpr std::size_t kSize = std::size_t{1} << 20;  // a part of the tool's size or two: it stays in the caches

const std::string& Mixed() {
  static std::string text;
  if (!text.empty()) return text;
  static const char* const kWords[] = {"空白行", "テキスト", "編集", "line", "blank", "text", "の", "data"};
  static const char* const kBlank[] = {"", "", "", " ", "  ", "\t", "\u3000", " \t"};
  std::mt19937 rng(1);
  while (text.size() < kSize) {
    if (rng() % 10 < 3) {
      text += kBlank[rng() % 8];
    } else {
      for (int w = 2 + static_cast<int>(rng() % 11); w > 0; --w) (text += kWords[rng() % 8]) += ' ';
    }
    text += "\r\n";
  }
  return text;
}

const std::string& Short() {
  static std::string text;
  if (!text.empty()) return text;
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> unit(0, 1);
  while (text.size() < kSize) {
    const double r = unit(rng);
    if (r < 0.25) {
    } else if (r < 0.375) {
      text.append(1 + rng() % 4, rng() % 2 ? ' ' : '\t');
    } else {
      const auto length = static_cast<std::size_t>(3 + 38 * std::pow(unit(rng), 2.3));
      for (std::size_t i = 0; i < length; ++i) text += i % 8 == 7 ? ' ' : static_cast<char>('a' + rng() % 26);
    }
    text += '\n';
  }
  return text;
}

// The mixed text as collapse leaves it: what --check of an unchanged text walks.
const std::string& MixedCollapsed() {
  static std::string text;
  if (!text.empty()) return text;
  cli::TBlankLineStream walk({2, 0});
  cli::TStringSink sink(text);
  walk.Feed(Mixed(), true, sink);
  return text;
}

const std::string& TextOf(int which) { return which == 0 ? Mixed() : which == 1 ? Short() : MixedCollapsed(); }

bool AtWidth(benchmark::State& state, cli::TVectorWidth width) {
  if (cli::UseVectorWidth(width) == width) return true;
  state.SkipWithError("the processor lacks this width");
  return false;
}

void SetBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Masks(benchmark::State& state, cli::TVectorWidth width) {
  const std::string& text = TextOf(static_cast<int>(state.range(0)));
  if (!AtWidth(state, width)) return;
  std::vector<cli::TUnitMasks> masks(64);
  const cli::TMaskKind kind;
  for (auto _ : state) {
    for (std::size_t at = 0; at + 64 * 64 <= text.size(); at += 64 * 64) {
      cli::MaskBlocks(text.data() + at, 64, kind, masks.data());
      benchmark::DoNotOptimize(masks.data());
    }
  }
  SetBytes(state, text);
}

// A sink that keeps nothing: what the walk itself costs.
class TCountingSink : public cli::TStreamSink {
 public:
  void Put(std::string_view piece) override { bytes_ += piece.size(); }
  std::size_t bytes_ = 0;
};

// Pieces gathered into a block that is reused, as standard output gathers them.
class TBlockSink : public cli::TStreamSink {
 public:
  void Put(std::string_view piece) override {
    if (block_.size() + piece.size() > kBlock) block_.clear();
    block_.append(piece);
  }
  static constexpr std::size_t kBlock = std::size_t{1} << 17;
  std::string block_;
};

// Changes of line type (blank: no byte above a space) from one line to the
// next: what the walk does work for beyond its blocks.
std::size_t ChangesOf(const std::string& text) {
  std::size_t changes = 0;
  bool lastBlank = false, blank = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      changes += i > 0 && blank != lastBlank ? 1 : 0;
      lastBlank = blank;
      blank = true;
    } else if (static_cast<unsigned char>(c) > 0x20) {
      blank = false;
    }
  }
  return changes;
}

template <class Sink>
void Walk(benchmark::State& state, cli::TVectorWidth width) {
  const std::string& text = TextOf(static_cast<int>(state.range(0)));
  const auto code = static_cast<std::uint8_t>(state.range(1));
  if (!AtWidth(state, width)) return;
  Sink sink;
  for (auto _ : state) {
    cli::TBlankLineStream walk({code, 1});
    // In parts of 512 KiB, as a file is read.
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.size(), at + (std::size_t{1} << 19));
      at += walk.Feed(std::string_view(text).substr(at, end - at), end == text.size(), sink);
    }
    benchmark::DoNotOptimize(sink);
  }
  SetBytes(state, text);
  // Time a change of line type: the walk's time over the changes it met.
  state.counters["per_change"] = benchmark::Counter(static_cast<double>(ChangesOf(text)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void Utf8Check(benchmark::State& state) {
  const std::string& text = TextOf(static_cast<int>(state.range(0)));
  const cli::TUtf8Checker checker;
  for (auto _ : state) benchmark::DoNotOptimize(checker.Check(text, true));
  SetBytes(state, text);
}

// Texts: 0 mixed, 1 short lines, 2 the mixed text collapsed (collapse
// alone: the walk of --check on a text it leaves). Codes: 2 collapse, 1
// delete, 6 empty-whitespace, 0 limit 1.
void Texts(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1); }
void TextsAndCodes(benchmark::internal::Benchmark* b) {
  for (int text : {0, 1}) {
    for (int code : {2, 1, 6, 0}) b->Args({text, code});
  }
  b->Args({2, 2});
}

BENCHMARK_CAPTURE(Masks, avx2, cli::TVectorWidth::Avx2)->Apply(Texts);
BENCHMARK_CAPTURE(Masks, sse2, cli::TVectorWidth::Sse2)->Apply(Texts);
BENCHMARK_CAPTURE(Masks, scalar, cli::TVectorWidth::Scalar)->Apply(Texts);
void WalkOnly(benchmark::State& state, cli::TVectorWidth width) { Walk<TCountingSink>(state, width); }
void WalkGathered(benchmark::State& state, cli::TVectorWidth width) { Walk<TBlockSink>(state, width); }

BENCHMARK_CAPTURE(WalkOnly, avx2, cli::TVectorWidth::Avx2)->Apply(TextsAndCodes);
BENCHMARK_CAPTURE(WalkOnly, sse2, cli::TVectorWidth::Sse2)->Apply(TextsAndCodes);
BENCHMARK_CAPTURE(WalkOnly, scalar, cli::TVectorWidth::Scalar)->Apply(TextsAndCodes);
BENCHMARK_CAPTURE(WalkGathered, avx2, cli::TVectorWidth::Avx2)->Apply(TextsAndCodes);
BENCHMARK(Utf8Check)->Apply(Texts);

}  // namespace

BENCHMARK_MAIN();
