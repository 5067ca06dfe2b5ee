#include "TextPieces.h"

#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ByteScan.h"
#include "LineSplit.h"
#include "StringUnitLight.h"

namespace cli {

std::size_t NextCut(std::string_view text, std::size_t from, std::size_t minSize) {
  if (minSize >= text.size() - from) return text.size();
  // The end of the line holding from + minSize is a line end.
  const std::size_t end = units::LineEnd(text, from + minSize);
  const std::size_t start = units::LineStart(text, end);
  if (!units::TrimsToEmpty(text.substr(start, end - start))) return end;
  // Otherwise the end of the line holding the next byte above 0x20: the
  // lines before it are blank.
  const std::size_t above = end + FindAboveSpace(text.data() + end, text.size() - end);
  return above == text.size() ? text.size() : units::LineEnd(text, above);
}

namespace {

// Edits pieces[i] into outs[i], each on a thread of its own but the first.
void EditBatch(const std::vector<std::string_view>& pieces, const TTextEdit& edit, std::vector<std::string>& outs) {
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    workers.emplace_back([&, i] { edit.ApplyTo(pieces[i], outs[i]); });
  }
  edit.ApplyTo(pieces[0], outs[0]);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

void EditInPieces(std::string_view text, const TTextEdit& edit, std::size_t pieceSize, const TByteSink& sink,
                  unsigned threads) {
  std::vector<std::string> outs(std::max(threads, 1u));
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0; from < text.size();) {
    pieces.clear();
    while (pieces.size() < outs.size() && from < text.size()) {
      const std::size_t cut = NextCut(text, from, pieceSize);
      pieces.push_back(text.substr(from, cut - from));
      from = cut;
    }
    for (std::string& out : outs) out.clear();
    EditBatch(pieces, edit, outs);
    for (std::size_t i = 0; i < pieces.size(); ++i) sink(outs[i]);
  }
}

unsigned PieceThreads() {
  // The cores this process may run on (taskset), not all the machine's.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores)
                                                                    : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(count, 1, 8));
}

}  // namespace cli
