// The simulated host on a document of a million lines: what the write-back
// costs it, a caret placement per unchanged line and line edits top-down,
// reading the selection, and edits at the end of one very long line. The
// host logs nothing unless asked.
#include <benchmark/benchmark.h>

#include <string>

#include "SimulatedHost.h"

namespace {

constexpr std::int32_t kLines = 1'000'000;

std::u16string MillionLines() {
  std::u16string text;
  text.reserve(kLines * 12);
  for (std::int32_t i = 0; i < kLines; ++i) {
    text += (i % 3 == 0) ? u"\r\n" : u"some text\r\n";
  }
  return text;
}

const std::u16string& Document() {
  static const std::u16string text = MillionLines();
  return text;
}

LPARAM At(const POINT& point) { return reinterpret_cast<LPARAM>(&point); }

// One HOSTMSG_SET_CARET_POS to every line start, top down.
void BM_CaretWalk(benchmark::State& state) {
  SimulatedHost host(Document());
  for (auto _ : state) {
    for (std::int32_t line = 0; line < kLines; ++line) {
      const POINT point{0, line};
      host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_LOGICAL, At(point));
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CaretWalk)->Unit(benchmark::kMillisecond);

// Every `spacing`-th line's content replaced and every blank line in
// between removed, top down, as the write-back sends it: placement, length,
// insertion, placement.
void BM_LineEditsTopDown(benchmark::State& state) {
  const auto edits = static_cast<std::int32_t>(state.range(0));
  const std::int32_t spacing = kLines / edits / 2;
  for (auto _ : state) {
    state.PauseTiming();
    SimulatedHost host(Document());
    state.ResumeTiming();
    std::int32_t line = 0;
    for (std::int32_t i = 0; i < edits; ++i, line += spacing) {
      const POINT start{0, line};
      const POINT next{0, line + 1};
      host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_LOGICAL, At(start));
      host.HandleMessage(HOSTMSG_SET_SEL_LENGTH, static_cast<WPARAM>(host.LineText(line).size()), 0);
      host.HandleMessage(HOSTMSG_INSERT_STRING, 0, reinterpret_cast<LPARAM>(u"edited"));
      host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_LOGICAL, At(next));
      if (line % 3 == 0) {  // a blank line goes: the line count changes
        host.HandleMessage(HOSTMSG_SET_SEL_LENGTH, 2, 0);
        host.HandleMessage(HOSTMSG_INSERT_STRING, 0, reinterpret_cast<LPARAM>(u""));
      }
    }
    benchmark::DoNotOptimize(host.LineCount());
  }
  state.SetItemsProcessed(state.iterations() * edits);
}
BENCHMARK(BM_LineEditsTopDown)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same walk with soft wrap, where view positions need the row cache.
void BM_CaretWalkWrapped(benchmark::State& state) {
  SimulatedHost host(Document());
  host.SetWrapWidth(4);
  for (auto _ : state) {
    for (std::int32_t line = 0; line < kLines; ++line) {
      const POINT point{0, line};
      host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_LOGICAL, At(point));
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CaretWalkWrapped)->Unit(benchmark::kMillisecond);

// The plug-in's two-call read of a selection of the whole document: the size
// is answered without a copy, the text copied once, straight into the buffer.
void BM_ReadSelection(benchmark::State& state) {
  SimulatedHost host(Document());
  host.HandleMessage(HOSTMSG_EXEC_COMMAND, HOSTCMD_SELECT_ALL, 0);
  std::u16string buffer(Document().size() + 1, u'\0');
  for (auto _ : state) {
    const LRESULT size = host.HandleMessage(HOSTMSG_GET_SEL_TEXT, 0, 0);
    host.HandleMessage(HOSTMSG_GET_SEL_TEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer.data()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Document().size() * 2));
}
BENCHMARK(BM_ReadSelection)->Unit(benchmark::kMillisecond);

// One line of ten million units, its end edited a thousand times as a
// write-back does: no line starts to move, and the gap grows by an eighth of
// the text, not by copying it for each edit.
void BM_LongLineEdits(benchmark::State& state) {
  const std::u16string line(10'000'000, u'x');
  for (auto _ : state) {
    state.PauseTiming();
    SimulatedHost host(line);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      const POINT end{static_cast<LONG>(line.size()) + i * 4, 0};
      host.HandleMessage(HOSTMSG_SET_CARET_POS, POS_LOGICAL, At(end));
      host.HandleMessage(HOSTMSG_INSERT_STRING, 0, reinterpret_cast<LPARAM>(u"more"));
    }
    benchmark::DoNotOptimize(host.LineCount());
  }
}
BENCHMARK(BM_LongLineEdits)->Unit(benchmark::kMillisecond);

// Loading the document: the line starts found in one pass.
void BM_SetText(benchmark::State& state) {
  SimulatedHost host;
  for (auto _ : state) host.SetText(Document());
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
