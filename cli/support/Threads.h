// Starting the tool's threads: how many to use, and starting one in a way
// that neither takes the end signals nor ends the run when the system
// refuses it.
#pragma once

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "support/AddressSpace.h"
#include "support/RemoveOnSignal.h"

namespace cli {

// How many threads to work on parts of a text at once: the cores this
// process may run on (taskset), not all the machine's, at most eight, and
// no more than the address space leaves room for (AddressSpace.h).
unsigned WorkerThreads();

// Starts a thread that never takes SIGINT, SIGTERM or SIGHUP (it begins
// with them blocked), so that they reach the thread that blocks them only
// while it creates or renames the file they must remove. Nothing when the
// system refuses another thread (a process limit): the caller goes on
// without it. Threads start with the stack size the address space allows.
template <class Body>
std::optional<std::thread> TryStartThread(Body&& body) {
  AddressSpaceFit();
  const TBlockedEndSignals blocked;
  try {
    return std::thread(std::forward<Body>(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace cli
