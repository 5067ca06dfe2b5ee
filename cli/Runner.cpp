/*
 * Runs one edit over every input in turn; standard input, named "-", stands in when no file is
 * given. Run builds the edit once. Process reads each input, detects its encoding and edits it.
 * Under check it then lists the name, under in-place it rewrites the file only if it changed, and
 * otherwise it prints the result. A failing input is reported to err and the rest still run. Any
 * failure makes the exit an error, ahead of would-change.
 */
#include "Runner.h"

#include <unistd.h>

#include <memory>
#include <system_error>

#include "EncodedText.h"
#include "FileIo.h"
#include "TextEdit.h"

namespace cli {
namespace {

constexpr std::string_view kStdin = "-";

std::string DisplayName(const std::string& name) { return name == kStdin ? "<stdin>" : name; }

std::unique_ptr<TTextEdit> MakeEdit(const TRunOptions& options) {
  if (options.lines) return std::make_unique<TLineRangeEdit>(options.op, *options.lines);
  return std::make_unique<TWholeTextEdit>(options.op);
}

std::string ReadInput(const std::string& name) {
  return name == kStdin ? ReadAll(STDIN_FILENO) : ReadFile(name);
}

// One input: read, edit, then list, rewrite or print it. Throws on failure.
bool Process(const std::string& name, const TRunOptions& options, const TTextEdit& edit) {
  const std::string bytes = ReadInput(name);
  const TDetectedEncoding encoding = DetectEncoding(bytes, options.encoding);
  const std::string result = EditBytes(bytes, encoding, edit);
  // The whole output is compared byte for byte, so an edit that yields identical bytes counts as
  // no change and is never listed or rewritten.
  const bool changed = result != bytes;
  if (options.check) {
    if (changed) WriteAll(STDOUT_FILENO, DisplayName(name) + "\n");
  } else if (options.inPlace) {
    if (changed) ReplaceFile(name, result);
  } else {
    WriteAll(STDOUT_FILENO, result);
  }
  return changed;
}

}  // namespace

TExitCode Run(const TRunOptions& options, std::ostream& err) {
  const std::unique_ptr<TTextEdit> edit = MakeEdit(options);
  std::vector<std::string> inputs = options.files;
  if (inputs.empty()) inputs.emplace_back(kStdin);
  bool failed = false;
  bool anyChanged = false;
  for (const std::string& name : inputs) {
    try {
      // Process comes before || so it still runs once an earlier input has changed.
      anyChanged = Process(name, options, *edit) || anyChanged;
    } catch (const std::exception& e) {
      err << "gapwright: " << DisplayName(name) << ": " << e.what() << '\n';
      failed = true;
    }
  }
  if (failed) return exitError;
  return options.check && anyChanged ? exitWouldChange : exitOk;
}

}  // namespace cli
