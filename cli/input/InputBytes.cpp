#include "input/InputBytes.h"

#include <unistd.h>

#include <algorithm>

#include "support/Descriptor.h"
#include "support/Threads.h"
#include "support/WorkerPool.h"

namespace cli {
namespace {

// Files from this size on are read on several threads, each into a stretch
// of its own: on a virtual machine the pages of fresh memory, which the
// reads fill one by one, cost several times the copy into them.
constexpr std::size_t kThreadedRead = std::size_t{1} << 22;

// size bytes of fd from offset `at` into `into`; stretches of whole pages
// on up to `threads` threads, this one among them.
void ReadStretches(int fd, off_t at, char* into, std::size_t size, unsigned threads) {
  constexpr std::size_t kPage = 4096;
  const std::size_t stretch = std::max(kPage, (size / std::max(threads, 1U) + kPage - 1) / kPage * kPage);
  auto read = [=](std::size_t from) {
    const std::size_t length = std::min(stretch, size - from);
    // Ends early only when the file shrank under the reader.
    if (ReadAt(fd, into + from, length, at + static_cast<off_t>(from)) != length) throw TChangedWhileRead();
  };
  TOrderedPool<void> pool(threads - 1);
  for (std::size_t from = stretch; from < size; from += stretch) pool.Add([&read, from] { read(from); });
  read(0);
  while (pool.Waiting() > 0) pool.TakeOldest();
}

}  // namespace

TInputBytes::TInputBytes(int fd, std::int64_t start, std::int64_t end)
    : bytes_(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(end - start))),
      size_(static_cast<std::size_t>(end - start)) {
  ReadStretches(fd, static_cast<off_t>(start), bytes_.get(), size_, size_ >= kThreadedRead ? WorkerThreads() : 1);
  // As after read(2): whoever shares the descriptor goes on after the text.
  lseek(fd, static_cast<off_t>(end), SEEK_SET);
}

}  // namespace cli
