#include "app/Runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/FailureText.h"
#include "app/ListedName.h"
#include "edit/EncodedText.h"
#include "edit/WholeTextEdit.h"
#include "encoding/ContentDetection.h"
#include "input/FileInput.h"
#include "input/InputBytes.h"
#include "input/OutputSinks.h"
#include "input/StreamInput.h"
#include "support/AtomicRewrite.h"
#include "support/RewriteBatch.h"
#include "support/Threads.h"
#include "support/WorkerPool.h"

namespace cli {
namespace {

constexpr std::string_view kStdin = "-";

std::string DisplayName(const std::string& name) { return name == kStdin ? "<stdin>" : name; }

std::unique_ptr<TTextEdit> MakeEdit(const TInputOptions& options) {
  if (options.lines) return std::make_unique<TLineRangeEdit>(options.op, *options.lines);
  return std::make_unique<TWholeTextEdit>(options.op);
}

// Compares the output, piece by piece, with the input it replaces.
class TChangeDetector {
 public:
  explicit TChangeDetector(std::string_view input) : input_(input) {}
  void Take(std::string_view piece) {
    changed_ = changed_ || input_.substr(taken_, piece.size()) != piece;
    taken_ += piece.size();
  }
  bool Changed() const { return changed_ || taken_ != input_.size(); }

 private:
  std::string_view input_;
  std::size_t taken_ = 0;
  bool changed_ = false;
};

// Hands the edited pieces to a rewrite.
class TRewriteSink : public TStreamSink {
 public:
  explicit TRewriteSink(TFileRewrite& rewrite) : rewrite_(rewrite) {}
  void Put(std::string_view piece) override { rewrite_.Take(piece); }

 private:
  TFileRewrite& rewrite_;
};

// Standard output when it is a regular file: an input that is the same file
// would read back what the run writes, and grow without end.
std::optional<struct stat> OutputFile() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

void RefuseOutputAsInput(const struct stat& input, const std::optional<struct stat>& output) {
  if (output && SameFile(input, *output)) {
    throw std::runtime_error("input file is output file; nothing written");
  }
}

// -i: the edited text goes straight into a temporary file, handed over to
// be renamed over the file when the text changed; nothing when it did not.
std::unique_ptr<TTempFile> Rewrite(const TRewritableFile& file, const TInputOptions& options, const TTextEdit& edit) {
  {
    // UTF-8 is read in parts, as for standard output.
    TFileRewrite rewrite(file);
    TRewriteSink sink(rewrite);
    if (EditFileInParts(file.Fd(), file.State(), options, sink)) {
      return rewrite.Changed() ? rewrite.Finish() : nullptr;
    }
  }
  const TInputBytes input(file.Fd());
  const std::string_view bytes = input.View();
  TFileRewrite rewrite(file);
  const TDetectedEncoding encoding = DetectEncoding(bytes, options.encoding);
  EditBytes(bytes, encoding, edit, [&](std::string_view piece) { rewrite.Take(piece); });
  input.CheckUnchanged();
  return rewrite.Changed() ? rewrite.Finish() : nullptr;
}

// The whole-text path: the input read into memory, its encoding detected.
bool EditWholeInput(int fd, const std::string& name, const TInputOptions& options, const TTextEdit& edit,
                    std::ostream& err) {
  const TInputBytes input(fd);
  const std::string_view bytes = input.View();
  TChangeDetector detector(bytes);
  const TDetectedEncoding encoding = DetectEncoding(bytes, options.encoding);
  if (options.check && encoding.byContent) {
    err << "gapwright: " << DisplayName(name) << ": checked as " << EncodingName(encoding.encoding) << '\n';
  }
  EditBytes(bytes, encoding, edit, [&](std::string_view piece) {
    detector.Take(piece);
    if (!options.check) WriteOutput(piece);
  });
  input.CheckUnchanged();
  return detector.Changed();
}

// One input: read, edit and print it (with check: nothing). Throws on
// failure; returns whether the text changed.
bool Process(const std::string& name, const TInputOptions& options, const TTextEdit& edit,
             const std::optional<struct stat>& output, std::ostream& err) {
  struct stat st {};
  const TFileDescriptor file(name == kStdin ? -1 : OpenForReading(name, st));
  const int fd = name == kStdin ? STDIN_FILENO : file.Get();
  if (name == kStdin && fstat(fd, &st) != 0) st.st_mode = 0;  // read as a stream
  if (!options.check) RefuseOutputAsInput(st, output);
  TTextOutput text(options.check);
  // Pipes, FIFOs and terminals stream; UTF-8 and UTF-16 files are read in
  // parts (a named file from its start, standard input from where it stands).
  if (!SizeKnown(fd, st)) return EditStream(fd, options, edit);
  if (const auto changed = name == kStdin ? EditFileInParts(fd, options, text.Sink())
                                          : EditFileInParts(fd, st, options, text.Sink())) {
    return *changed;
  }
  return EditWholeInput(fd, name, options, edit, err);
}

// -i over the files, in batches made durable together. A file named again
// while the batch holds it waits for the batch, so that it is read as the
// batch leaves it, as file by file. Messages come in the order of the names.
class TInPlaceRun {
 public:
  TInPlaceRun(const TInputOptions& options, const TTextEdit& edit, std::ostream& err)
      : options_(options), edit_(edit), err_(err) {}

  void Take(const std::string& name) {
    TNamed named{name, kNone, nullptr};
    try {
      auto file = std::make_unique<TRewritableFile>(name);
      if (batch_.Holds(file->State())) {
        Commit();
        file = std::make_unique<TRewritableFile>(name);
      }
      if (std::unique_ptr<TTempFile> temp = Rewrite(*file, options_, edit_)) named.place = batch_.Add(std::move(temp));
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
  const TTextEdit& edit_;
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
  static constexpr off_t kWorkerSize = off_t{4} << 20;
  // A job costs about as much as checking a small file: a job takes several.
  static constexpr std::size_t kGroup = 32;

  TCheckAhead(const std::vector<std::string>& names, const TInputOptions& options, const TTextEdit& edit,
              unsigned threads)
      : names_(names), options_(options), edit_(edit), ahead_(2 * threads), pool_(threads) {}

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
    struct stat st {};
    if (name == kStdin || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kWorkerSize) {
      return {};
    }
    TCheckedFile answer;
    answer.done = true;
    try {
      std::ostringstream notes;
      answer.changed = Process(name, options_, edit_, std::nullopt, notes);
      answer.notes = notes.str();
    } catch (const std::exception&) {
      answer.failure = std::current_exception();
    }
    return answer;
  }

  const std::vector<std::string>& names_;
  const TInputOptions& options_;
  const TTextEdit& edit_;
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
  const std::unique_ptr<TTextEdit> edit = MakeEdit(options.input);
  if (options.inPlace) {
    TInPlaceRun run(options.input, *edit, err);
    for (const std::string& name : options.files) run.Take(name);
    return run.Commit() ? exitOk : exitError;
  }
  const std::optional<struct stat> output = OutputFile();
  std::vector<std::string> inputs = options.files;
  if (inputs.empty()) inputs.emplace_back(kStdin);
  std::unique_ptr<TCheckAhead> ahead;
  const unsigned workers = options.input.check && !options.input.lines ? CheckWorkers(inputs) : 0;
  if (workers > 1) ahead = std::make_unique<TCheckAhead>(inputs, options.input, *edit, workers);
  bool failed = false;
  bool anyChanged = false;
  for (const std::string& name : inputs) {
    try {
      const TCheckedFile checked = ahead ? ahead->Next() : TCheckedFile{};
      if (checked.failure) std::rethrow_exception(checked.failure);
      err << checked.notes;
      const bool changed = checked.done ? checked.changed : Process(name, options.input, *edit, output, err);
      if (options.input.check && changed) WriteOutput(ListedName(DisplayName(name)) + "\n");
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
