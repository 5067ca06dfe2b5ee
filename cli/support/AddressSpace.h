// The address space the system leaves the process (RLIMIT_AS, `ulimit -v`)
// and how the tool's threads fit in it. By default each thread reserves a
// stack of RLIMIT_STACK (often 8 MiB) and may get a malloc arena of its own,
// which reserves 64 MiB: a few of them fill a small limit before any text
// is read. Under such a limit threads start with small stacks, malloc keeps
// one arena, and no more threads start than the room left allows.
#pragma once

#include <cstddef>

namespace cli {

// Invariant: fixed at the first call of AddressSpaceFit(), before any of the
// tool's threads starts; threads >= 1.
struct TAddressSpaceFit {
  unsigned threads;  // the most threads that may work on one text at once
  bool small;        // small stacks and one malloc arena are in force
};

// Settles the fit on the first call (setting the stack size of threads to
// come and malloc's arenas when the limit is low); the same answer after.
const TAddressSpaceFit& AddressSpaceFit();

// The fit for a limit of `limit` bytes with `inUse` bytes already mapped
// and `wanted` threads wished for; nothing is set. (Linux: Windows has no
// such limit.)
TAddressSpaceFit FitFor(std::size_t limit, std::size_t inUse, unsigned wanted);

}  // namespace cli
