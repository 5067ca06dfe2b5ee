// What the UTF-8 check costs --check's single read, and what it would cost
// fused into the classifier's masks. The texts are read from files (made
// by texts.py) and taken in parts of about 1 MiB, each ending after an LF,
// as --check cuts a file; per part:
//   Copy             the part copied into a buffer of its own, alone
//   Masks            the classifier's masks alone (MaskBlocks, 64 blocks a
//                    call, as the walk calls it)
//   CheckThenMasks   simdjson's validate_utf8 over the part, then the masks:
//                    what --check does today (simdjson picks its widest
//                    kernel; CheckThenMasksAvx2 runs its AVX2 kernel, what a
//                    processor without AVX-512 gets)
//   Fused            the masks and the UTF-8 check in one loop over the
//                    same loads (MaskBlocksCheckingUtf8)
//   Check            simdjson's validate_utf8 alone, for scale
// Each row runs twice: /read copies each part into a buffer first, as
// --check's read(2) leaves it in the caches (subtract Copy/read for the
// work alone); /memory takes the parts where the whole text lies, so that
// every load comes from memory. AVX2 width. Run it pinned to one core, with
// the texts named after the benchmark's own options:
//   python3 bench/texts.py lines mixed.txt 50
//   python3 bench/texts.py japanese japanese.txt 50
//   python3 bench/texts.py short short.txt
//   taskset -c 0 build/native/bench/fused_check_bench --benchmark_repetitions=11
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//     mixed=mixed.txt japanese=japanese.txt short=short.txt    (one command)
// ps/B (picoseconds a byte) and GB/s are the figures to read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/BlockMasks.h"
#include "scan/LineScan.h"
#include "scan/Utf8BlockCheck.h"

#include <simdjson.h>

namespace {

constexpr std::size_t kPart = std::size_t{1} << 20;
constexpr std::size_t kChunkBlocks = 64;  // blocks the walk masks a call

struct TText {
  std::string bytes;
  std::vector<std::string_view> parts;
};

// Parts of about kPart bytes, each ending just after an LF (or the text's end).
std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.size();
    if (text.size() - from > kPart) {
      const std::size_t lf = text.find('\n', from + kPart);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    parts.push_back(text.substr(from, end - from));
    from = end;
  }
  return parts;
}

void SetFigures(benchmark::State& state, const TText& text) {
  const auto size = static_cast<double>(text.bytes.size());
  state.counters["GB/s"] = benchmark::Counter(size * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ps/B"] = benchmark::Counter(
      size * 1e-12, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The parts of text one after another, as the work sees them: copied into
// a buffer of their own first (read), or where the text lies (memory).
class TPartSource {
 public:
  TPartSource(const TText& text, bool read) : text_(text), read_(read) {
    std::size_t largest = 0;
    for (std::string_view part : text.parts) largest = std::max(largest, part.size());
    if (read_) buffer_ = std::make_unique_for_overwrite<char[]>(largest);
  }
  template <class Work>
  void ForEach(Work&& work) {
    for (std::string_view part : text_.parts) {
      if (read_) {
        std::memcpy(buffer_.get(), part.data(), part.size());
        part = std::string_view(buffer_.get(), part.size());
      }
      if (!work(part)) return;
    }
  }

 private:
  const TText& text_;
  bool read_;
  std::unique_ptr<char[]> buffer_;
};

bool AtAvx2(benchmark::State& state) {
  if (cli::UseVectorWidth(cli::TVectorWidth::Avx2) == cli::TVectorWidth::Avx2) return true;
  state.SkipWithError("the processor lacks AVX2");
  return false;
}

// The masks of a part, as the walk makes them.
void MaskPart(std::string_view part, const cli::TMaskKind& kind, cli::TUnitMasks* masks) {
  const std::size_t blocks = part.size() / 64;
  for (std::size_t b = 0; b < blocks; b += kChunkBlocks) {
    cli::MaskBlocks(part.data() + b * 64, std::min(kChunkBlocks, blocks - b), kind, masks);
    benchmark::DoNotOptimize(masks);
  }
  if (part.size() % 64 != 0) masks[0] = cli::MaskUnits(part.data() + blocks * 64, part.size() % 64, kind);
  benchmark::DoNotOptimize(masks);
}

bool FusedPart(std::string_view part, const cli::TMaskKind& kind, cli::TUnitMasks* masks) {
  cli::TUtf8BlockCheck check;
  const std::size_t blocks = part.size() / 64;
  for (std::size_t b = 0; b < blocks; b += kChunkBlocks) {
    cli::MaskBlocksCheckingUtf8(part.data() + b * 64, std::min(kChunkBlocks, blocks - b), kind, masks, check);
    benchmark::DoNotOptimize(masks);
  }
  if (part.size() % 64 != 0) {
    masks[0] = cli::MaskLastUnitsCheckingUtf8(part.data() + blocks * 64, part.size() % 64, kind, check);
  }
  benchmark::DoNotOptimize(masks);
  return check.Whole();
}

void Copy(benchmark::State& state, const TText* text, bool read) {
  TPartSource parts(*text, read);
  for (auto _ : state) {
    parts.ForEach([](std::string_view part) {
      benchmark::DoNotOptimize(part.data());
      return true;
    });
  }
  SetFigures(state, *text);
}

void Masks(benchmark::State& state, const TText* text, bool read) {
  if (!AtAvx2(state)) return;
  const cli::TMaskKind kind;
  cli::TUnitMasks masks[kChunkBlocks];
  TPartSource parts(*text, read);
  for (auto _ : state) {
    parts.ForEach([&](std::string_view part) {
      MaskPart(part, kind, masks);
      return true;
    });
  }
  SetFigures(state, *text);
}

template <class Validate>
void CheckThenMasksWith(benchmark::State& state, const TText* text, bool read, Validate validate) {
  if (!AtAvx2(state)) return;
  const cli::TMaskKind kind;
  cli::TUnitMasks masks[kChunkBlocks];
  TPartSource parts(*text, read);
  bool valid = true;
  for (auto _ : state) {
    parts.ForEach([&](std::string_view part) {
      valid = validate(part);
      MaskPart(part, kind, masks);
      return valid;
    });
    if (!valid) {
      state.SkipWithError("simdjson refused the text");
      return;
    }
  }
  SetFigures(state, *text);
}

void CheckThenMasks(benchmark::State& state, const TText* text, bool read) {
  state.SetLabel(simdjson::get_active_implementation()->name());
  CheckThenMasksWith(state, text, read,
                     [](std::string_view part) { return simdjson::validate_utf8(part.data(), part.size()); });
}

void CheckThenMasksAvx2(benchmark::State& state, const TText* text, bool read) {
  const simdjson::implementation* haswell = simdjson::get_available_implementations()["haswell"];
  if (haswell == nullptr || !haswell->supported_by_runtime_system()) {
    state.SkipWithError("simdjson's AVX2 kernel is not here");
    return;
  }
  CheckThenMasksWith(state, text, read,
                     [haswell](std::string_view part) { return haswell->validate_utf8(part.data(), part.size()); });
}

void Fused(benchmark::State& state, const TText* text, bool read) {
  if (!AtAvx2(state)) return;
  const cli::TMaskKind kind;
  cli::TUnitMasks masks[kChunkBlocks];
  TPartSource parts(*text, read);
  bool valid = true;
  for (auto _ : state) {
    parts.ForEach([&](std::string_view part) { return valid = FusedPart(part, kind, masks); });
    if (!valid) {
      state.SkipWithError("the fused check refused the text");
      return;
    }
  }
  SetFigures(state, *text);
}

void Check(benchmark::State& state, const TText* text, bool read) {
  state.SetLabel(simdjson::get_active_implementation()->name());
  TPartSource parts(*text, read);
  for (auto _ : state) {
    parts.ForEach([](std::string_view part) {
      benchmark::DoNotOptimize(simdjson::validate_utf8(part.data(), part.size()));
      return true;
    });
  }
  SetFigures(state, *text);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // What is left: NAME=PATH for each text.
  std::vector<std::unique_ptr<TText>> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    std::ifstream file(eq == std::string::npos ? "" : arg.substr(eq + 1), std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: not NAME=PATH of a readable text\n", argv[i]);
      return 2;
    }
    auto text = std::make_unique<TText>();
    text->bytes.assign(std::istreambuf_iterator<char>(file), {});
    text->parts = Parts(text->bytes);
    const std::string name = arg.substr(0, eq);
    const std::pair<const char*, void (*)(benchmark::State&, const TText*, bool)> rows[] = {
        {"Copy", Copy}, {"Masks", Masks}, {"CheckThenMasks", CheckThenMasks},
        {"CheckThenMasksAvx2", CheckThenMasksAvx2}, {"Fused", Fused}, {"Check", Check}};
    for (const auto& [row, function] : rows) {
      for (const char* mode : {"read", "memory"}) {
        benchmark::RegisterBenchmark((std::string(row) + "/" + name + "/" + mode).c_str(), function, text.get(),
                                     mode[0] == 'r');
      }
    }
    texts.push_back(std::move(text));
  }
  if (texts.empty()) {
    std::fprintf(stderr, "usage: %s [benchmark options] NAME=PATH... (texts from bench/texts.py)\n", argv[0]);
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
