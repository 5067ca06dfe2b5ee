/*
 * Splits a byte range of an open file into pieces that end where CutAt finds a line end, then
 * checks or edits the pieces on several threads. Reads use pread at explicit offsets, so threads
 * share one descriptor without a shared file position. CheckPieces stops early once any piece
 * fails. EditPieces runs the pieces in batches of `threads` and passes each batch's outputs to the
 * sink in file order before the next batch starts.
 */
#include "FileInParts.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BlankLineStream.h"
#include "ByteScan.h"

namespace cli {
namespace {

// Returns less than size only when the file ends first.
std::size_t ReadAt(int fd, char* into, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot read");
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ReadRange(int fd, off_t from, off_t to, std::string& out) {
  out.resize(static_cast<std::size_t>(to - from));
  // Shrinks to what was read if the file ended early.
  out.resize(ReadAt(fd, out.data(), out.size(), from));
}

// The boundaries of pieces of about pieceSize bytes; first start, last size.
std::vector<off_t> Cuts(int fd, off_t start, off_t size, std::size_t pieceSize) {
  std::vector<off_t> cuts{start};
  // x advances by pieceSize until the last cut reaches size. CutAt returns size when no line end
  // remains, so the loop ends.
  for (off_t x = start + static_cast<off_t>(pieceSize); cuts.back() < size; x += static_cast<off_t>(pieceSize)) {
    const off_t cut = CutAt(fd, std::max(x, cuts.back()), start, size);
    // A line longer than a piece repeats the last cut. With pieceSize 10 and a line from 0 to 25,
    // x = 10 gives 26, then x = 20 starts at max(20, 26) = 26.
    if (cut > cuts.back()) cuts.push_back(cut);
  }
  return cuts;
}

// Runs work(i) for i in [0, count) on up to `threads` threads.
template <class Work>
void ForEachIndex(std::size_t count, unsigned threads, Work&& work) {
  // Each index in [0, count) is handed out exactly once, to whichever thread asks next.
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> workers;
  // The calling thread also runs loop, so t starts at 1, and no thread is started without an index
  // for it.
  for (unsigned t = 1; t < threads && t < count; ++t) workers.emplace_back(loop);
  loop();
  // Joining before returning keeps the references that work captured alive while it runs.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

off_t CutAt(int fd, off_t x, off_t start, off_t size) {
  if (x <= start) return start;
  // 64 KiB on the stack; the file is read one buffer at a time.
  char buffer[1 << 16];
  bool inLine = false;  // the first byte above 0x20 has been seen: look for its line's end
  for (off_t at = x; at < size;) {
    const std::size_t got = ReadAt(fd, buffer, std::min<off_t>(sizeof buffer, size - at), at);
    if (got == 0) break;
    std::size_t pos = 0;
    if (!inLine) {
      // Blank bytes (0x20 and below) before the first line with content are skipped.
      pos = FindAboveSpace(buffer, got);
      inLine = pos < got;
    }
    if (inLine) {
      const std::size_t b = pos + FindLineBreak(buffer + pos, got - pos);
      if (b < got) {
        const off_t end = at + static_cast<off_t>(b) + 1;
        if (buffer[b] == '\n') return end;
        char next = 0;  // CR: an LF after it is part of the line's end
        // A CR that ends the buffer needs one more byte read at end to see whether an LF follows.
        const bool haveNext = b + 1 < got ? (next = buffer[b + 1], true) : ReadAt(fd, &next, 1, end) == 1;
        // A CR LF pair is never split: the cut goes after the LF.
        return haveNext && next == '\n' ? end + 1 : end;
      }
    }
    at += static_cast<off_t>(got);
  }
  return size;
}

bool CheckPieces(int fd, off_t start, off_t size, const TByteChecker& checker, unsigned threads) {
  const std::vector<off_t> cuts = Cuts(fd, start, size, std::size_t{1} << 21);
  std::atomic<bool> valid{true};
  // With start at or past size, cuts is just {start}, no piece runs, and the answer is true.
  ForEachIndex(cuts.size() - 1, threads, [&](std::size_t i) {
    // After one fault, indices still handed out return without reading.
    if (!valid) return;
    std::string piece;
    ReadRange(fd, cuts[i], cuts[i + 1], piece);
    // Pieces start at line starts, so each is whole characters.
    if (checker.Check(piece, true).bad != kAllValid) valid = false;
  });
  return valid;
}

bool EditPieces(int fd, off_t start, off_t size, const TOperation& op, TStreamSink& sink, unsigned threads,
                std::size_t pieceSize) {
  const std::vector<off_t> cuts = Cuts(fd, start, size, pieceSize);
  const std::size_t count = cuts.size() - 1;
  // One buffer per slot in a batch, reused across batches.
  std::vector<std::string> pieces(threads), outs(threads);
  // vector<char>, not vector<bool>, so each thread writes its own byte rather than a bit shared
  // with others.
  std::vector<char> changed(threads, 0);
  bool anyChanged = false;
  for (std::size_t first = 0; first < count; first += threads) {
    const std::size_t batch = std::min<std::size_t>(threads, count - first);
    ForEachIndex(batch, threads, [&](std::size_t k) {
      ReadRange(fd, cuts[first + k], cuts[first + k + 1], pieces[k]);
      outs[k].clear();
      TStringSink out(outs[k]);
      // A fresh engine per piece: a piece starts after a line with content, so no state carries
      // over.
      TBlankLineStream engine(op);
      engine.Feed(pieces[k], true, out);
      changed[k] = engine.Changed();
    });
    // Outputs go out in piece order, whatever order the threads finished in.
    for (std::size_t k = 0; k < batch; ++k) {
      sink.Put(outs[k]);
      anyChanged = anyChanged || changed[k];
    }
    sink.Flush();
  }
  return anyChanged;
}

}  // namespace cli
