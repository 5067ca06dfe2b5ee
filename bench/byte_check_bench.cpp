// The well-formedness checks the tool runs before editing a text as bytes:
// UTF-8, cp932 and EUC-JP (blocks of 64 bytes with SSE2, and the byte loops
// alone), on 16 MiB of Japanese text, mostly non-ASCII, and of English text,
// all ASCII. Bytes per second are the figure to read, next to the edit
// itself (engine_bench) and `cat -s` (cli_vs_peers.sh).
//
// The UTF-8 validators are measured one by one as well: simdjson's kernels
// (each one this processor runs, and the one it picks for the tool) and the
// byte-wise check that finds a fault's offset.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "encoding/ByteCheck.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"

#include <simdjson.h>

namespace {

constexpr std::size_t kSize = std::size_t{16} << 20;

// Lines of words in UTF-8, converted to the encoding named; ascii: English only.
const std::string& Text(const std::string& encoding, bool ascii) {
  static std::map<std::pair<std::string, bool>, std::string> cache;
  std::string& text = cache[{encoding, ascii}];
  if (!text.empty()) return text;
  static const char* const kJapanese[] = {"空白行の", "テキスト、", "ｶﾀｶﾅ", "\u3000", "漢字です。", "abc "};
  static const char* const kEnglish[] = {"blank ", "lines ", "text, ", "  ", "words. ", "abc "};
  std::mt19937 rng(7);
  std::string utf8;
  while (utf8.size() < kSize) {
    for (int i = 0; i < 8; ++i) utf8 += (ascii ? kEnglish : kJapanese)[rng() % 6];
    utf8 += rng() % 3 == 0 ? "\r\n\r\n" : "\r\n";
  }
  text = encoding == "UTF-8" ? utf8 : cli::TIconv(encoding, "UTF-8").Convert(utf8);
  return text;
}

void SetBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The checks as the tool calls them (one thread).
const cli::TUtf8Checker kUtf8;
const cli::TCp932Checker kCp932;
const cli::TEucJpChecker kEucJp;

void Check(benchmark::State& state, const char* encoding, const cli::TByteChecker* checker, bool ascii) {
  const std::string& text = Text(encoding, ascii);
  for (auto _ : state) benchmark::DoNotOptimize(cli::FindInvalid(text, *checker));
  SetBytes(state, text);
}

BENCHMARK_CAPTURE(Check, utf8_japanese, "UTF-8", &kUtf8, false);
BENCHMARK_CAPTURE(Check, cp932_japanese, "CP932", &kCp932, false);
BENCHMARK_CAPTURE(Check, eucjp_japanese, "EUC-JP", &kEucJp, false);
BENCHMARK_CAPTURE(Check, utf8_english, "UTF-8", &kUtf8, true);
BENCHMARK_CAPTURE(Check, cp932_english, "CP932", &kCp932, true);

// The cp932 and EUC-JP byte loops alone, what the vector checks stand on.
void CheckByteWise(benchmark::State& state, const char* encoding, cli::TChunkCheck (*check)(std::string_view, bool)) {
  const std::string& text = Text(encoding, false);
  for (auto _ : state) benchmark::DoNotOptimize(check(text, true));
  SetBytes(state, text);
}
BENCHMARK_CAPTURE(CheckByteWise, cp932_japanese, "CP932", cli::CheckCp932ByteWise);
BENCHMARK_CAPTURE(CheckByteWise, eucjp_japanese, "EUC-JP", cli::CheckEucJpByteWise);

// cp932 on eight stretches at once, as the tool checks a text of 4 MiB and more.
void CheckOnThreads(benchmark::State& state) {
  const std::string& text = Text("CP932", false);
  for (auto _ : state) benchmark::DoNotOptimize(cli::FindInvalid(text, kCp932, 8));
  SetBytes(state, text);
}
BENCHMARK(CheckOnThreads)->UseRealTime();

// One UTF-8 validator on valid text: all of it is read, as in the tool.
template <class TValidate>
void Validate(benchmark::State& state, bool ascii, TValidate validate) {
  const std::string& text = Text("UTF-8", ascii);
  if (!validate(text)) {
    state.SkipWithError("the validator refused valid UTF-8");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(validate(text));
  SetBytes(state, text);
}

void ValidateByteWise(benchmark::State& state, bool ascii) {
  Validate(state, ascii, [](const std::string& text) { return cli::FindInvalidUtf8ByteWise(text) == cli::kAllValid; });
}
BENCHMARK_CAPTURE(ValidateByteWise, japanese, false);
BENCHMARK_CAPTURE(ValidateByteWise, english, true);

// simdjson's kernel of that name (icelake: AVX-512; haswell: AVX2;
// westmere: SSE4.2; fallback: portable), and `simdjson::validate_utf8`,
// which runs the one picked for this processor, as the tool does.
void ValidateSimdjson(benchmark::State& state, const char* kernel, bool ascii) {
  const simdjson::implementation* impl = simdjson::get_available_implementations()[kernel];
  if (impl == nullptr || !impl->supported_by_runtime_system()) {
    state.SkipWithError("kernel not built or not run by this processor");
    return;
  }
  Validate(state, ascii, [impl](const std::string& text) { return impl->validate_utf8(text.data(), text.size()); });
}
BENCHMARK_CAPTURE(ValidateSimdjson, icelake_japanese, "icelake", false);
BENCHMARK_CAPTURE(ValidateSimdjson, icelake_english, "icelake", true);
BENCHMARK_CAPTURE(ValidateSimdjson, haswell_japanese, "haswell", false);
BENCHMARK_CAPTURE(ValidateSimdjson, haswell_english, "haswell", true);
BENCHMARK_CAPTURE(ValidateSimdjson, westmere_japanese, "westmere", false);
BENCHMARK_CAPTURE(ValidateSimdjson, westmere_english, "westmere", true);
BENCHMARK_CAPTURE(ValidateSimdjson, fallback_japanese, "fallback", false);
BENCHMARK_CAPTURE(ValidateSimdjson, fallback_english, "fallback", true);

void ValidateSimdjsonPicked(benchmark::State& state, bool ascii) {
  state.SetLabel(simdjson::get_active_implementation()->name());
  Validate(state, ascii, [](const std::string& text) { return simdjson::validate_utf8(text); });
}
BENCHMARK_CAPTURE(ValidateSimdjsonPicked, japanese, false);
BENCHMARK_CAPTURE(ValidateSimdjsonPicked, english, true);

}  // namespace

BENCHMARK_MAIN();
