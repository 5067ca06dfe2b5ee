#include "app/Runner.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "app/FailureText.h"
#include "app/ListedName.h"
#include "input/Input.h"
#include "input/Sinks.h"
#include "support/AtomicRewrite.h"
#include "support/FileState.h"
#include "support/ListedText.h"
#include "support/RewriteBatch.h"
#include "support/Threads.h"
#include "support/WorkerPool.h"

namespace cli {
namespace {

constexpr std::string_view kStdin = "-";

bool IsStdin(const std::string& name) { return name == kStdin; }

std::string DisplayName(const std::string& name) { return IsStdin(name) ? "<stdin>" : name; }

// One input to standard output (with check: nowhere). Throws on failure.
TEdited Process(const std::string& name, const TInputOptions& options, const std::optional<TFileState>& output) {
  const TInput input = IsStdin(name) ? TInput::Standard() : TInput::Named(name);
  if (!options.check) RefuseOutputAsInput(input, output);
  return EditToOutput(input, options);
}

// --check notes the encoding that the bytes told.
std::string Notes(const std::string& name, const TEdited& edited) {
  if (edited.detected.empty()) return "";
  return "gapwright: " + DisplayName(name) + ": checked as " + edited.detected + "\n";
}

// -i over the files, in batches made durable together. A file named again
// while the batch holds it waits for the batch, so that it is read as the
// batch leaves it, as file by file. Messages come in the order of the names.
class TInPlaceRun {
 public:
  TInPlaceRun(const TInputOptions& options, std::ostream& err) : options_(options), err_(err) {}

  void Take(const std::string& name) {
    TNamed named{name, kNone, nullptr};
    try {
      auto file = std::make_unique<TRewritableFile>(name);
      if (batch_.Holds(file->State())) {
        Commit();
        file = std::make_unique<TRewritableFile>(name);
      }
      if (std::unique_ptr<TTempFile> temp = EditInPlace(*file, options_)) named.place = batch_.Add(std::move(temp));
    } catch (const std::exception&) {
      named.failure = std::current_exception();
    }
    named_.push_back(std::move(named));
    if (batch_.Full()) Commit();
  }

  // Ends the batch: every file's message, in order. Whether all went well.
  bool Commit() {
    const std::vector<std::exception_ptr> failures = batch_.Commit();
    for (TNamed& named : named_) {
      if (named.place != kNone) named.failure = failures[named.place];
      if (!named.failure) continue;
      failed_ = true;
      try {
        std::rethrow_exception(named.failure);
      } catch (const std::exception& e) {
        err_ << "gapwright: " << named.name << ": " << FailureText(e) << '\n';
      }
    }
    named_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct TNamed {
    std::string name;
    std::size_t place;  // in the batch; kNone when nothing is to be renamed
    std::exception_ptr failure;
  };

  const TInputOptions& options_;
  std::ostream& err_;
  TRewriteBatch batch_;
  std::vector<TNamed> named_;  // since the batch began
  bool failed_ = false;
};

// What checking a file on a worker gave: whether it would change, and the
// notes it had for standard error, which wait to be written in order; or
// its failure; or nothing done, for the thread that lists the names.
struct TCheckedFile {
  bool done = false;
  bool changed = false;
  std::string notes;
  std::exception_ptr failure;
};

// --check on many names: regular files under kWorkerSize are read, checked
// and edited on worker threads, a group of names a job, ahead of the thread
// that lists them and in the order of the names; everything else (standard
// input, pipes, larger files, which have threads of their own) is left to
// that thread. Invariant: pool_ holds the groups added (names_[0, added_))
// and not yet taken, oldest first; group_[next_, end) are the answers taken
// and not yet given.
class TCheckAhead {
 public:
  static constexpr std::int64_t kWorkerSize = std::int64_t{4} << 20;
  // A job costs about as much as checking a small file: a job takes several.
  static constexpr std::size_t kGroup = 32;

  TCheckAhead(const std::vector<std::string>& names, const TInputOptions& options, unsigned threads)
      : names_(names), options_(options), ahead_(2 * threads), pool_(threads) {}

  // The next name's answer.
  TCheckedFile Next() {
    if (next_ == group_.size()) {
      while (added_ < names_.size() && pool_.Waiting() < ahead_) Add();
      group_ = pool_.TakeOldest();
      next_ = 0;
    }
    return std::move(group_[next_++]);
  }

 private:
  void Add() {
    const std::size_t from = added_;
    added_ = std::min(names_.size(), added_ + kGroup);
    pool_.Add([this, from, to = added_] {
      std::vector<TCheckedFile> answers(to - from);
      for (std::size_t k = from; k < to; ++k) answers[k - from] = Check(names_[k]);
      return answers;
    });
  }

  TCheckedFile Check(const std::string& name) const {
    if (IsStdin(name)) return {};
    const std::optional<TFileState> state = StateOfPath(name);
    if (!state || state->kind != TFileKind::Regular || state->size >= kWorkerSize) return {};
    TCheckedFile answer;
    answer.done = true;
    try {
      const TEdited edited = Process(name, options_, std::nullopt);
      answer.changed = edited.changed;
      answer.notes = Notes(name, edited);
    } catch (const std::exception&) {
      answer.failure = std::current_exception();
    }
    return answer;
  }

  const std::vector<std::string>& names_;
  const TInputOptions& options_;
  const std::size_t ahead_;
  std::size_t added_ = 0;
  std::vector<TCheckedFile> group_;
  std::size_t next_ = 0;
  TOrderedPool<std::vector<TCheckedFile>> pool_;  // last: its jobs use the rest
};

// Worker threads for checking names ahead: one a group, at most as many
// as there are cores; fewer than two are not worth starting.
unsigned CheckWorkers(const std::vector<std::string>& names) {
  const std::size_t groups = names.size() / TCheckAhead::kGroup;
  return groups < 2 ? 0 : static_cast<unsigned>(std::min<std::size_t>(groups, WorkerThreads()));
}

}  // namespace

TExitCode Run(const TRunOptions& options, std::ostream& err) {
  if (options.inPlace) {
    TInPlaceRun run(options.input, err);
    for (const std::string& name : options.files) run.Take(name);
    return run.Commit() ? exitOk : exitError;
  }
  const std::optional<TFileState> output = OutputFileState();
  std::vector<std::string> inputs = options.files;
  if (inputs.empty()) inputs.emplace_back(kStdin);
  std::unique_ptr<TCheckAhead> ahead;
  const unsigned workers = options.input.check && !options.input.lines ? CheckWorkers(inputs) : 0;
  if (workers > 1) ahead = std::make_unique<TCheckAhead>(inputs, options.input, workers);
  bool failed = false;
  bool anyChanged = false;
  for (const std::string& name : inputs) {
    try {
      const TCheckedFile checked = ahead ? ahead->Next() : TCheckedFile{};
      if (checked.failure) std::rethrow_exception(checked.failure);
      bool changed = checked.changed;
      if (checked.done) {
        err << checked.notes;
      } else {
        const TEdited edited = Process(name, options.input, output);
        if (options.input.check) err << Notes(name, edited);
        changed = edited.changed;
      }
      if (options.input.check && changed) WriteOutput(ListedText(ListedName(DisplayName(name)) + "\n"));
      anyChanged = changed || anyChanged;
    } catch (const TOutputFailed& e) {
      // No reader left (as with cat, quietly), or no output at all: the
      // other inputs are not read.
      if (e.code() != std::errc::broken_pipe) err << "gapwright: standard output: " << e.what() << '\n';
      return exitError;
    } catch (const std::exception& e) {
      err << "gapwright: " << DisplayName(name) << ": " << FailureText(e) << '\n';
      failed = true;
    }
  }
  if (failed) return exitError;
  return options.input.check && anyChanged ? exitWouldChange : exitOk;
}

}  // namespace cli
