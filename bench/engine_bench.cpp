// The six blank-line operations and the line list's split on generated texts
// of 250,000, 1,000,000 and 4,000,000 lines: about 30% blank, terminators
// mixed, some blank lines holding spaces, tabs or U+3000. The time per line
// (counter per_line) should stay flat as the texts grow.
//
// Memory: glibc hands out blocks above 32 MB fresh from the kernel on every
// allocation, and blocks below it from warm heap memory, so by default the
// larger texts also pay a page fault for every 4 KiB of their result (about
// 2 ns a byte on a virtual machine), which is a step in the allocator and not
// part of the operations. Unless GAPWRIGHT_BENCH_DEFAULT_MALLOC is set, main()
// therefore keeps all blocks in the heap, so that every size is measured with
// warm memory.
#include <benchmark/benchmark.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <climits>
#include <cstdlib>
#include <map>
#include <random>

#include "BlankLineOperations.h"
#include "WideStringRecordList.h"

namespace {

const WideString& Text(std::int64_t lines) {
  static std::map<std::int64_t, WideString> cache;
  WideString& text = cache[lines];
  if (!text.empty()) return text;
  std::mt19937 rng(static_cast<unsigned>(lines));
  std::uniform_int_distribution<int> percent(0, 99);
  static const char16_t* const kTerminators[] = {u"\r\n", u"\r\n", u"\n", u"\r"};
  static const char16_t* const kBlank[] = {u"", u"", u"", u"  ", u"\t", u"\u3000", u" \u3000\t"};
  static const char16_t* const kWords[] = {u"空白行", u"line", u"テキスト 1", u"  indented x", u"a"};
  for (std::int64_t i = 0; i < lines; ++i) {
    if (percent(rng) < 30)
      text += kBlank[percent(rng) % 7];
    else
      for (int w = percent(rng) % 6; w >= 0; --w) text += kWords[percent(rng) % 5];
    text += kTerminators[percent(rng) % 4];
  }
  return text;
}

void SetCounters(benchmark::State& state, std::int64_t lines) {
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Operation(benchmark::State& state) {
  const auto code = static_cast<std::uint8_t>(state.range(0));
  const std::int64_t lines = state.range(1);
  const WideString& text = Text(lines);
  ApplyOperation(text, code);  // warms the heap to the result's size
  for (auto _ : state) {
    WideString result = ApplyOperation(text, code);
    benchmark::DoNotOptimize(result.data());
  }
  SetCounters(state, lines);
}

void BM_SetText(benchmark::State& state) {
  const std::int64_t lines = state.range(0);
  const WideString& text = Text(lines);
  TCommonStringRecordList warm;  // warms the heap to the list's size
  warm.SetText(text);
  warm.Clear();
  for (auto _ : state) {
    TCommonStringRecordList list;
    list.SetText(text);
    benchmark::DoNotOptimize(list.Count());
  }
  SetCounters(state, lines);
}

BENCHMARK(BM_Operation)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {250'000, 1'000'000, 4'000'000}})
    ->ArgNames({"op", "lines"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetText)
    ->Arg(250'000)->Arg(1'000'000)->Arg(4'000'000)
    ->ArgNames({"lines"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  if (!std::getenv("GAPWRIGHT_BENCH_DEFAULT_MALLOC")) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
  }
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
