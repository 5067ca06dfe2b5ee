// The well-formedness checks the tool runs before editing a text as bytes:
// UTF-8 (the vector check), cp932 and EUC-JP (a byte loop that skips ASCII
// eight bytes at a time), on 16 MiB of Japanese text, mostly non-ASCII, and
// of English text, all ASCII. Bytes per second are the figure to read, next
// to the edit itself (engine_bench) and `cat -s` (cli_vs_peers.sh).
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "ByteCheck.h"
#include "Iconv.h"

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

void Check(benchmark::State& state, const char* encoding, cli::TChunkChecker check, bool ascii) {
  const std::string& text = Text(encoding, ascii);
  for (auto _ : state) benchmark::DoNotOptimize(cli::FindInvalid(text, check));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(Check, utf8_japanese, "UTF-8", cli::CheckUtf8Chunk, false);
BENCHMARK_CAPTURE(Check, cp932_japanese, "CP932", cli::CheckCp932Chunk, false);
BENCHMARK_CAPTURE(Check, eucjp_japanese, "EUC-JP", cli::CheckEucJpChunk, false);
BENCHMARK_CAPTURE(Check, utf8_english, "UTF-8", cli::CheckUtf8Chunk, true);
BENCHMARK_CAPTURE(Check, cp932_english, "CP932", cli::CheckCp932Chunk, true);

// cp932 on eight stretches at once, as the tool checks a text of 4 MiB and more.
void CheckOnThreads(benchmark::State& state) {
  const std::string& text = Text("CP932", false);
  for (auto _ : state) benchmark::DoNotOptimize(cli::FindInvalid(text, cli::CheckCp932Chunk, 8));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CheckOnThreads)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
