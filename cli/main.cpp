// gapwright OPERATION [options] [FILE...]: the plug-in's blank-line
// operations on files or standard input.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "Runner.h"

namespace {

// The parsed command line as CLI11 fills it; max stays empty unless --max is given, which lets
// OperationOf tell a missing --max from --max 0.
struct TArguments {
  std::string operation;
  std::optional<std::int64_t> max;
  std::string lines;
  std::string encoding;
  bool inPlace = false;
  bool check = false;
  std::vector<std::string> files;
};

// Binds each option to a field of args, so args must outlive the parse; --check excludes
// --in-place, so CLI11 refuses the pair before OptionsOf runs.
void DeclareArguments(CLI::App& app, TArguments& args) {
  app.add_option("operation", args.operation,
                 "delete, collapse, shrink, double, grow, empty-whitespace (or 1 to 6), or limit")
      ->required();
  app.add_option("files", args.files, "files to process; none or - for standard input");
  app.add_option("--max", args.max, "limit: lines kept of every run of blank lines");
  app.add_flag("-i,--in-place", args.inPlace, "rewrite the files instead of printing them");
  app.add_flag("--check", args.check, "write nothing; list the files that would change, exit 1 if any")
      ->excludes("--in-place");
  app.add_option("--lines", args.lines, "only lines A to B (1-based, inclusive), as A:B");
  app.add_option("--encoding", args.encoding,
                 "the files' encoding (cp932, EUC-JP, any iconv name); default: from the "
                 "byte-order mark, else UTF-8");
  app.set_version_flag("--version", "gapwright " GAPWRIGHT_VERSION);
}

// Thrown for arguments that parse but do not fit together.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Maps the name to an operation code, then checks --max against it: limit needs it and every other
// operation refuses it, so op.max stays 0 outside limit.
cli::TOperation OperationOf(const TArguments& args) {
  const auto code = cli::OperationCodeByName(args.operation);
  if (!code) throw TUsageError("unknown operation '" + args.operation + "' (one of " + cli::OperationNames() + ")");
  cli::TOperation op{*code, 0};
  if (op.IsLimit() != args.max.has_value()) {
    throw TUsageError(op.IsLimit() ? "limit needs --max N" : "--max goes only with limit");
  }
  // Negative values are refused before the cast to size_t, where -1 would become the largest size.
  if (args.max && *args.max < 0) throw TUsageError("--max takes a number of lines, 0 or more");
  if (args.max) op.max = static_cast<std::size_t>(*args.max);
  return op;
}

// Turns the parsed strings into run options, throwing TUsageError for the first that does not
// parse or fit; an empty --lines or --encoding leaves that option unset.
cli::TRunOptions OptionsOf(const TArguments& args) {
  cli::TRunOptions options;
  options.op = OperationOf(args);
  if (!args.lines.empty()) {
    options.lines = cli::ParseLineRange(args.lines);
    if (!options.lines) throw TUsageError("--lines takes A:B with 1 <= A <= B, not '" + args.lines + "'");
  }
  if (!args.encoding.empty()) {
    options.encoding = cli::EncodingByName(args.encoding);
    if (!options.encoding) throw TUsageError("unknown encoding '" + args.encoding + "'");
  }
  options.inPlace = args.inPlace;
  options.check = args.check;
  options.files = args.files;
  // Standard input cannot be rewritten, so --in-place is refused with no files or with - among
  // them.
  if (options.inPlace && (options.files.empty() || std::find(options.files.begin(), options.files.end(), "-") != options.files.end())) {
    throw TUsageError("--in-place needs files, not standard input");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Deletes, collapses, shrinks, doubles or grows the runs of blank lines of texts.",
               "gapwright");
  TArguments args;
  DeclareArguments(app, args);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, version or parse error and returns its exit code; 0, as for --help
    // and --version, maps to exitOk, any other to exitError.
    return app.exit(e) == 0 ? cli::exitOk : cli::exitError;
  }
  cli::TRunOptions options;
  try {
    options = OptionsOf(args);
  } catch (const TUsageError& e) {
    std::cerr << "gapwright: " << e.what() << "\nRun with --help for more information.\n";
    return cli::exitError;
  }
  return cli::Run(options, std::cerr);
}
