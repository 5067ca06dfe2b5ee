// gapwright OPERATION [options] [FILE...]: the plug-in's blank-line
// operations on files or standard input.
#include <CLI/CLI.hpp>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "app/FailureText.h"
#include "app/HelpText.h"
#include "app/Runner.h"

namespace {

// The words as given; an option that was given has a count above 0, also
// when its value is empty.
struct TArguments {
  std::string operation;
  std::string max;
  std::string lines;
  std::string encoding;
  bool inPlace = false;
  bool check = false;
  bool help = false;
  std::vector<std::string> files;
  CLI::Option* maxOption = nullptr;
  CLI::Option* linesOption = nullptr;
  CLI::Option* encodingOption = nullptr;
};

// Options are checked here, not by the parser: it would let " 2" or 0x2
// through as numbers and drop empty values.
void DeclareArguments(CLI::App& app, TArguments& args) {
  app.set_help_flag();
  app.add_flag("-h,--help", args.help);
  app.add_option("operation", args.operation);
  app.add_option("files", args.files);
  args.maxOption = app.add_option("--max", args.max);
  app.add_flag("-i,--in-place", args.inPlace);
  app.add_flag("--check", args.check)->excludes("--in-place");
  args.linesOption = app.add_option("--lines", args.lines);
  args.encodingOption = app.add_option("--encoding", args.encoding);
  app.set_version_flag("--version", "gapwright " GAPWRIGHT_VERSION);
}

// Thrown for arguments that parse but do not fit together.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool Given(const CLI::Option* option) { return option->count() > 0; }

// A plain decimal count that fits: no sign, no spaces, no base prefix.
std::optional<std::size_t> ParseCount(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return count;
}

cli::TOperation OperationOf(const TArguments& args) {
  if (args.operation.empty()) throw TUsageError("no operation given (one of " + cli::OperationNames() + ")");
  const auto code = cli::OperationCodeByName(args.operation);
  if (!code) throw TUsageError("unknown operation '" + args.operation + "' (one of " + cli::OperationNames() + ")");
  cli::TOperation op{*code, 0};
  if (op.IsLimit() != Given(args.maxOption)) {
    throw TUsageError(op.IsLimit() ? "limit needs --max N" : "--max goes only with limit");
  }
  if (op.IsLimit()) {
    const auto max = ParseCount(args.max);
    if (!max) throw TUsageError("--max takes a decimal count of lines, 0 or more, not '" + args.max + "'");
    op.max = *max;
  }
  return op;
}

cli::TRunOptions OptionsOf(const TArguments& args) {
  cli::TRunOptions options;
  cli::TInputOptions& input = options.input;
  input.op = OperationOf(args);
  if (Given(args.linesOption)) {
    input.lines = cli::ParseLineRange(args.lines);
    if (!input.lines) throw TUsageError("--lines takes A:B with 1 <= A <= B, not '" + args.lines + "'");
  }
  if (Given(args.encodingOption)) {
    if (args.encoding.empty()) throw TUsageError("--encoding needs a name, such as cp932");
    input.encoding = cli::EncodingByName(args.encoding);
    if (!input.encoding) throw TUsageError("unknown encoding '" + args.encoding + "'");
  }
  options.inPlace = args.inPlace;
  input.check = args.check;
  options.files = args.files;
  if (options.inPlace && (options.files.empty() || std::find(options.files.begin(), options.files.end(), "-") != options.files.end())) {
    throw TUsageError("--in-place needs files, not standard input");
  }
  return options;
}

// `gapwright --help [OPERATION]`, `gapwright OPERATION --help` and
// `gapwright help [OPERATION]`; the help asked for goes to standard output.
cli::TExitCode ShowHelp(const std::string& topic) {
  if (topic.empty()) {
    std::cout << cli::HelpAsText();
    return cli::exitOk;
  }
  const auto text = cli::OperationHelpAsText(topic);
  if (!text) throw TUsageError("no help on '" + topic + "': not an operation (one of " + cli::OperationNames() + ")");
  std::cout << *text;
  return cli::exitOk;
}

bool AsksForHelp(const TArguments& args) { return args.help || args.operation == "help"; }

std::string HelpTopic(const TArguments& args) {
  if (args.operation != "help") return args.operation;
  if (args.files.size() > 1) throw TUsageError("help takes one operation at most");
  return args.files.empty() ? "" : args.files.front();
}

int UsageError(const std::string& message) {
  std::cerr << "gapwright: " << message << "\nTry 'gapwright --help' for more information.\n";
  return cli::exitError;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("gapwright", "gapwright");
  TArguments args;
  DeclareArguments(app, args);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --version
    return UsageError(e.what());
  }
  cli::TRunOptions options;
  try {
    if (AsksForHelp(args)) return ShowHelp(HelpTopic(args));
    options = OptionsOf(args);
  } catch (const TUsageError& e) {
    return UsageError(e.what());
  }
  // A write past the file-size limit fails with "File too large" and is
  // reported like a full disk, instead of ending the run with the
  // temporary file of -i left behind.
  signal(SIGXFSZ, SIG_IGN);
  // A failure outside any one input (no memory for the run itself) ends
  // the run with a message, not with the runtime's.
  try {
    return cli::Run(options, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "gapwright: " << cli::FailureText(e) << '\n';
    return cli::exitError;
  }
}
