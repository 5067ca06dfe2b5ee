// gapwright OPERATION [options] [FILE...]: the plug-in's blank-line
// operations on files or standard input.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FailureText.h"
#include "app/HelpText.h"
#include "app/NearestWords.h"
#include "app/Runner.h"
#include "support/Entry.h"

namespace {

// The words as given. The parser only sorts them: it takes every option's
// value as a word and refuses nothing but options it does not know, so
// that each refusal below is in the tool's words.
struct TArguments {
  std::string operation;
  std::vector<std::string> files;
  CLI::Option* help = nullptr;
  CLI::Option* inPlace = nullptr;
  CLI::Option* check = nullptr;
  CLI::Option* version = nullptr;
  CLI::Option* max = nullptr;
  CLI::Option* lines = nullptr;
  CLI::Option* encoding = nullptr;
};

// An option that takes a value: given without one (at the end, before
// another option, or as --max=) its value is empty, as when given an empty
// word; given twice, it counts two.
CLI::Option* AddValueOption(CLI::App& app, const std::string& name) {
  return app.add_option(name)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void DeclareArguments(CLI::App& app, TArguments& args) {
  app.set_help_flag();
  // Options start with - on every system: the parser would take /tmp/a.txt
  // for an option on Windows, where / also starts a path.
  app.allow_windows_style_options(false);
  args.help = app.add_flag("-h,--help");
  app.add_option("operation", args.operation);
  app.add_option("files", args.files);
  args.max = AddValueOption(app, "--max");
  args.inPlace = app.add_flag("-i,--in-place");
  args.check = app.add_flag("--check");
  args.lines = AddValueOption(app, "--lines");
  args.encoding = AddValueOption(app, "--encoding");
  args.version = app.add_flag("--version");
}

// Thrown for arguments the tool refuses, with what it wants instead.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool Given(const CLI::Option* option) { return option->count() > 0; }

// "delete (1), collapse (2), ..." as the operation names take their codes.
std::string OperationList() {
  std::string list;
  const std::vector<std::string_view> names = cli::OperationNameList();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
    const auto code = cli::OperationCodeByName(names[i]);
    list += *code == cli::TOperation::kLimitCode ? " --max N" : " (" + std::to_string(*code) + ")";
  }
  return list;
}

// "; did you mean X?" when a known word is near the typed one.
std::string Suggestion(std::string_view typed, const std::vector<std::string_view>& known) {
  const std::vector<std::string_view> nearest = cli::NearestWords(typed, known);
  if (nearest.empty()) return "";
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    if (i > 0) text += " or ";
    text += nearest[i];
  }
  return text + "?";
}

// A word that names no operation, with the operations to choose from.
TUsageError NotAnOperation(const std::string& what, const std::string& word) {
  return TUsageError(what + Suggestion(word, cli::OperationNameList()) +
                     "\ngapwright: the operations are " + OperationList());
}

// The first word that looked like an option but is none (the parser keeps
// them in the order given).
std::string UnknownOption(const std::vector<std::string>& remaining) {
  const std::vector<std::string_view> options = {"--in-place", "--check", "--lines", "--encoding",
                                                 "--max",      "--help",  "--version"};
  for (const std::string& word : remaining) {
    if (word == "--") continue;
    return "unknown option '" + word + "'" + Suggestion(word.substr(0, word.find('=')), options);
  }
  return "unknown option";
}

// -i, --check, -h and --version go alone: --check=no would read as --check.
void CheckSwitch(const CLI::Option* option) {
  for (const std::string& value : option->results()) {
    if (value != "true") throw TUsageError(option->get_name() + " takes no value, not '" + value + "'");
  }
}

// The one value of an option that was given; `wants` says what it takes.
std::string ValueOf(const CLI::Option* option, const std::string& wants) {
  if (option->count() > 1) throw TUsageError(option->get_name() + " can be given only once");
  if (option->results().empty() || option->results().front().empty()) {
    throw TUsageError(option->get_name() + " needs " + wants);
  }
  return option->results().front();
}

// Invariant: the value of each option that was given is non-empty.
struct TValues {
  std::string max;
  std::string lines;
  std::string encoding;
};

// The checks the parser would make, in the tool's words.
TValues CheckedWords(const TArguments& args) {
  for (const CLI::Option* option : {args.help, args.inPlace, args.check, args.version}) CheckSwitch(option);
  TValues values;
  if (Given(args.max)) values.max = ValueOf(args.max, "a number of lines");
  if (Given(args.lines)) values.lines = ValueOf(args.lines, "a range of lines, such as 3:10");
  if (Given(args.encoding)) values.encoding = ValueOf(args.encoding, "a name, such as cp932");
  if (Given(args.check) && Given(args.inPlace)) throw TUsageError("--check and --in-place cannot be given together");
  return values;
}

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

cli::TOperation OperationOf(const TArguments& args, const TValues& values) {
  if (args.operation.empty()) throw NotAnOperation("no operation given", "");
  const auto code = cli::OperationCodeByName(args.operation);
  if (!code) throw NotAnOperation("unknown operation '" + args.operation + "'", args.operation);
  cli::TOperation op{*code, 0};
  if (op.IsLimit() != Given(args.max)) {
    throw TUsageError(op.IsLimit() ? "limit needs --max N" : "--max goes only with limit");
  }
  if (op.IsLimit()) {
    const auto max = ParseCount(values.max);
    if (!max) throw TUsageError("--max takes a decimal count of lines, 0 or more, not '" + values.max + "'");
    op.max = *max;
  }
  return op;
}

cli::TRunOptions OptionsOf(const TArguments& args, const TValues& values) {
  cli::TRunOptions options;
  cli::TInputOptions& input = options.input;
  input.op = OperationOf(args, values);
  if (Given(args.lines)) {
    input.lines = cli::ParseLineRange(values.lines);
    if (!input.lines) throw TUsageError("--lines takes A:B with 1 <= A <= B, not '" + values.lines + "'");
  }
  if (Given(args.encoding)) {
    input.encoding = cli::EncodingByName(values.encoding);
    if (!input.encoding) {
      const std::string why = cli::WhyRefused(values.encoding);
      if (!why.empty()) throw TUsageError("encoding '" + values.encoding + "' " + why);
      throw TUsageError("unknown encoding '" + values.encoding + "'");
    }
  }
  options.inPlace = Given(args.inPlace);
  input.check = Given(args.check);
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
  if (!text) throw NotAnOperation("no help on '" + topic + "': not an operation", topic);
  std::cout << *text;
  return cli::exitOk;
}

bool AsksForHelp(const TArguments& args) { return Given(args.help) || args.operation == "help"; }

std::string HelpTopic(const TArguments& args) {
  if (args.operation != "help") return args.operation;
  if (args.files.size() > 1) throw TUsageError("help takes one operation at most");
  return args.files.empty() ? "" : args.files.front();
}

int UsageError(const std::string& message, std::ostream& messages) {
  messages << "gapwright: " << message << "\nTry 'gapwright --help' for more information.\n";
  return cli::exitError;
}

}  // namespace

int cli::ToolMain(const std::vector<std::string>& arguments, std::ostream& messages) {
  CLI::App app("gapwright", "gapwright");
  TArguments args;
  DeclareArguments(app, args);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ExtrasError&) {
    return UsageError(UnknownOption(app.remaining()), messages);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what(), messages);  // none is known to come; in the parser's words then
  }
  cli::TRunOptions options;
  try {
    const TValues values = CheckedWords(args);
    if (Given(args.version)) {
      std::cout << "gapwright " GAPWRIGHT_VERSION "\n";
      return cli::exitOk;
    }
    if (AsksForHelp(args)) return ShowHelp(HelpTopic(args));
    options = OptionsOf(args, values);
  } catch (const TUsageError& e) {
    return UsageError(e.what(), messages);
  }
  // A failure outside any one input (no memory for the run itself) ends
  // the run with a message, not with the runtime's.
  try {
    return cli::Run(options, messages);
  } catch (const std::exception& e) {
    messages << "gapwright: " << cli::FailureText(e) << '\n';
    return cli::exitError;
  }
}
