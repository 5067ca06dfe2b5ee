/*
 * Holds the help as one table of sections and renders it three ways: plain text for --help, one
 * operation's entry for `gapwright help OPERATION`, and a roff manual page. The text path wraps
 * entry paragraphs with Wrapped and sets each term beside its text at a fixed column; section text
 * is printed as written. The roff path escapes every line through Roff, turns empty lines into
 * paragraph breaks and entries into tagged paragraphs, and puts verbatim sections in no-fill
 * blocks. UnescapeExample turns an example's escapes into the bytes they stand for.
 */
#include "app/HelpText.h"

#include <algorithm>

#include "input/InputOptions.h"

namespace cli {
namespace {

// The encodings --encoding takes differ by system (iconv, Windows' code pages).
const std::string kOtherEncodings = std::string(OtherEncodingsInWords()) + ". Overrides detection.";

// Section text is wrapped here for an 80-column terminal, indented by 2;
// entry text is wrapped when it is printed.
const std::vector<THelpSection> kSections = {
    {"Usage",
     {"gapwright OPERATION [options] [FILE...]",
      "gapwright help [OPERATION]"},
     {},
     true},
    {"Description",
     {"Tidies the blank lines of texts, as the Gapwright Control plug-in does in",
      "its editor: deletes them, collapses, shrinks, doubles or grows their runs,",
      "or empties the lines that hold only white space. With no FILE, or with -,",
      "it reads standard input. Results go to standard output in the order of",
      "the files, or back into the files with -i.",
      "",
      "A blank line holds nothing but characters at or below U+0020 (spaces,",
      "tabs, control characters) besides its line end; a line with a full-width",
      "space (U+3000) is not blank, except for empty-whitespace. A run is a",
      "stretch of k consecutive blank lines.",
      "",
      "Every line that an operation adds or rewrites ends in CR LF, also in a",
      "text whose lines end in LF; every other line keeps its own line end",
      "(CR LF, CR or LF). The examples below write LF as \\n and CR LF as \\r\\n."}},
    {"Operations",
     {},
     {{"delete, 1", {"Deletes every blank line."}, THelpExample{"", "a\\n\\n\\nb\\n", "a\\nb\\n"}},
      {"collapse, 2",
       {"Replaces each run with one empty line."},
       THelpExample{"", "a\\n\\n\\nb\\n", "a\\n\\r\\nb\\n"}},
      {"shrink, 3",
       {"Replaces each run of k lines with k-1 empty lines."},
       THelpExample{"", "a\\n\\n\\n\\nb\\n", "a\\n\\r\\n\\r\\nb\\n"}},
      {"double, 4",
       {"Keeps each run of k lines, adds k empty lines after it."},
       THelpExample{"", "a\\n\\n\\nb\\n", "a\\n\\n\\n\\r\\n\\r\\nb\\n"}},
      {"grow, 5",
       {"Keeps each run and adds one empty line after it."},
       THelpExample{"", "a\\n\\n\\nb\\n", "a\\n\\n\\n\\r\\nb\\n"}},
      {"empty-whitespace, 6",
       {"Empties each line made only of spaces, full-width spaces and tabs that",
        "ends in CR LF; lines ending in LF or CR alone stay as they are."},
       THelpExample{"", "a\\r\\n \\t\\r\\nb", "a\\r\\n\\r\\nb"}},
      {"limit --max N",
       {"Keeps the first N lines of each run, deletes the rest."},
       THelpExample{"--max 1", "a\\n\\n\\nb\\n", "a\\n\\nb\\n"}}}},
    {"Options",
     {},
     {{"-i, --in-place",
       {"Rewrites each file that changes instead of printing it, through a",
        "temporary file in the same folder and a rename; permissions and",
        "extended attributes stay, set-user-ID and set-group-ID bits go. Files",
        "go in batches of up to 256: their new texts reach the disk before any",
        "is renamed, and each folder is synced after its renames, so exit 0",
        "means every new text and name is on the disk. Refuses (exit 2, file",
        "untouched) anything but a regular file, a file you may not write and",
        "a file with more than one hard link."}},
      {"--check",
       {"Writes nothing: lists the files that would change (<stdin> for",
        "standard input; a name holding a newline or another control",
        "character quoted as ls quotes it) and exits 1 if any would, or 2 if",
        "an input could not be read, whatever the others showed. Each file is",
        "checked whole and edited up to its first change; of many files,",
        "several are read at once, ahead of the list, on threads."}},
      {"--lines A:B",
       {"Works on lines A to B only (1-based, inclusive), exactly as the plug-in",
        "does on a selection of whole lines; B past the end means to the end."}},
      {"--encoding NAME",
       {"Reads and writes the input in NAME: UTF-8, UTF-16, UTF-16LE, UTF-16BE,",
        "cp932, EUC-JP or", kOtherEncodings}},
      {"--max N",
       {"For limit: lines kept of each run, a decimal count."}},
      {"-h, --help",
       {"Shows this help, or one operation's."}},
      {"--version", {"Shows the version."}}}},
    {"Encodings",
     {"Without --encoding the encoding is detected: a byte-order mark shows",
      "UTF-8, UTF-32LE/BE or UTF-16LE/BE; else bytes that are valid UTF-8 are",
      "UTF-8; else text holding NUL bytes is refused with the --encoding to",
      "give; else well-formed cp932 (Shift_JIS) or EUC-JP is taken as whichever",
      "fits better; anything else is an error. --check and errors name the",
      "encoding used.",
      "",
      "The output keeps the input's encoding and byte-order mark. cp932 and",
      "EUC-JP are edited as bytes, so every well-formed file comes back byte for",
      "byte; other encodings are converted and must convert back to the same",
      "bytes. The operations read the same in every encoding except for the",
      "full-width space of empty-whitespace."}},
    {"Input and output",
     {"Standard input and other inputs that are not regular files are read as",
      "a stream in bounded memory, and what is done is written as soon as the",
      "input pauses; an error in the middle of a stream stops the run with its",
      "byte offset, and what was written stays written. UTF-8 and UTF-16",
      "stream, with --lines too; cp932, EUC-JP and other encodings are read",
      "whole from a pipe. --lines refuses lines holding NUL, but for limit.",
      "",
      "A file that cannot be read or decoded gives an error naming the file and",
      "the byte offset and is left as it was; the other files are still done.",
      "A file that changes while it is read gives an error, and -i leaves it",
      "as it is. A file is never read past the size it had when opened, and",
      "an input that is also standard output is refused. Files the kernel",
      "makes up as they are read (/proc, /sys) are read as streams."}},
    {"Exit status",
     {},
     {{"0", {"Done; with --check, nothing would change."}},
      {"1", {"--check: some input would change."}},
      {"2", {"An error: bad arguments, or an input that could not be read,",
             "decoded or written back. It wins over 1: with --check, an error",
             "in one input gives 2 even when others would change."}}}},
    {"Examples",
     {"gapwright collapse notes.txt > tidy.txt",
      "gapwright delete -i *.txt",
      "gapwright collapse --check docs/*.txt || echo 'needs tidying'",
      "tail -f app.log | gapwright collapse",
      "gapwright empty-whitespace --encoding cp932 -i memo.txt",
      "gapwright help limit"},
     {},
     true},
};

// Only ASCII a to z are raised and every other byte passes through, so "Exit status" becomes "EXIT
// STATUS".
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// With options "--max 1", the limit example comes out as "with --max 1:  a\n\n\nb\n  ->
// a\n\nb\n". The escapes stay as written because the text is for display. An example without
// options has no prefix.
std::string ExampleAsText(const THelpExample& example) {
  std::string options = example.options.empty() ? "" : "with " + std::string(example.options) + ":  ";
  return options + std::string(example.before) + "  ->  " + std::string(example.after);
}

// Entries: the term, then its text from column kTextColumn, wrapped to
// kWidth; a term too long for its column gets a line of its own.
constexpr std::size_t kTextColumn = 23;
// Entry text therefore gets 79 - 23 = 56 columns. With two columns of gap required, a term longer
// than 19 characters goes on a line of its own.
constexpr std::size_t kWidth = 79;

// Joins all given lines into one paragraph and refills it greedily, word by word. The result
// starts as one empty string, so empty input still yields one (empty) line. A word longer than
// width is never split and sits alone on its line.
std::vector<std::string> Wrapped(const std::vector<std::string_view>& lines, std::size_t width) {
  std::vector<std::string> out{""};
  for (std::string_view line : lines) {
    for (std::size_t start = 0; start < line.size();) {
      // Find returns npos for the last word and min clamps it to the line's end. start = end + 1
      // then passes the size and ends the loop.
      const std::size_t end = std::min(line.find(' ', start), line.size());
      const std::string_view word = line.substr(start, end - start);
      // Width 56, a 50-column line and a 7-character word: 50 + 1 + 7 = 58 > 56, so the word
      // starts a new line. A word never breaks an empty line.
      if (!out.back().empty() && out.back().size() + 1 + word.size() > width) out.emplace_back();
      if (!out.back().empty()) out.back() += ' ';
      out.back() += word;
      start = end + 1;
    }
  }
  return out;
}

// The first line of text shares the term's line when the term fits. Because Wrapped always returns
// at least one line, the term is printed even for an empty text. The example is added as one
// unwrapped line, which may run past column 79.
void AppendEntryAsText(const THelpEntry& entry, std::string& out) {
  std::string line = "  " + std::string(entry.term);
  // "  empty-whitespace, 6" is 21 columns, and 21 + 2 = 23 is not over 23. Its text therefore
  // starts on the same line at column 23, two spaces after the term.
  if (line.size() + 2 > kTextColumn) {
    out += line + "\n";
    line.clear();
  }
  std::vector<std::string> text = Wrapped(entry.text, kWidth - kTextColumn);
  if (entry.example) text.push_back(ExampleAsText(*entry.example));
  for (const std::string& part : text) {
    // Pads the term line, or an empty one on later lines, with spaces to column 23. line is at
    // most 21 long here, so nothing is cut.
    line.resize(kTextColumn, ' ');
    out += line + part + "\n";
    line.clear();
  }
}

void AppendLines(const std::vector<std::string_view>& lines, std::string& out) {
  // An empty line stays empty instead of becoming two trailing spaces, so paragraphs are separated
  // by a truly blank line.
  for (std::string_view line : lines) out += line.empty() ? "\n" : "  " + std::string(line) + "\n";
}

// The one call here passes "Operations", a title kSections holds.
const THelpSection& SectionTitled(std::string_view title) {
  for (const THelpSection& section : kSections) {
    if (section.title == title) return section;
  }
  // Falls back to the first section when no title matches.
  return kSections.front();
}

// The operation an entry's term names: its first word.
std::optional<std::uint8_t> OperationOfTerm(std::string_view term) {
  // Cuts the term at its first comma or space: "delete, 1" gives "delete" and "limit --max N"
  // gives "limit". A term with neither is passed whole.
  return OperationCodeByName(term.substr(0, term.find_first_of(", ")));
}

// roff: a backslash is \e, a minus sign \-, and a line must not start with
// a control character. Spaces in examples must not break the line.
std::string Roff(std::string_view text, bool keepSpaces = false) {
  // \& is roff's zero-width character. Placed first, it keeps a leading . or ' from being read as
  // a request.
  std::string out;
  if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out += "\\&";
  for (char c : text) {
    if (c == '\\') {
      // A backslash prints through \e, so the example text a\n becomes a\en in the page and still
      // reads a\n.
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == ' ' && keepSpaces) {
      out += "\\ ";
    } else {
      out += c;
    }
  }
  return out;
}

// .nf and .fi switch filling off and back on, so verbatim lines such as the usage keep their own
// breaks. In every section an empty line becomes .PP, a new paragraph.
void AppendLinesAsRoff(const THelpSection& section, std::string& out) {
  if (section.verbatim) out += ".nf\n";
  for (std::string_view line : section.text) out += line.empty() ? ".PP\n" : Roff(line) + "\n";
  if (section.verbatim) out += ".fi\n";
}

void AppendEntryAsRoff(const THelpEntry& entry, std::string& out) {
  // .TP starts a tagged paragraph whose tag is the next line, here the term in bold; the entry's
  // text lines follow unfilled by hand and are filled by roff.
  out += ".TP\n.B " + Roff(entry.term) + "\n";
  for (std::string_view line : entry.text) out += Roff(line) + "\n";
  if (entry.example) {
    const THelpExample& example = *entry.example;
    // .br puts the example on a line of its own. \fB and \fR switch to bold and back, and \(->
    // draws an arrow between the before and after texts.
    out += ".br\n";
    if (!example.options.empty()) out += "with \\fB" + Roff(example.options, true) + "\\fR: ";
    out += "\\fB" + Roff(example.before, true) + "\\fR \\(-> \\fB" + Roff(example.after, true) + "\\fR\n";
  }
}

}  // namespace

const std::vector<THelpSection>& HelpSections() { return kSections; }

// Sections are separated by one empty line; each starts with its title and a colon, then its text
// indented by 2, then its entries.
std::string HelpAsText() {
  std::string out;
  for (const THelpSection& section : kSections) {
    if (!out.empty()) out += "\n";
    out += std::string(section.title) + ":\n";
    AppendLines(section.text, out);
    for (const THelpEntry& entry : section.entries) AppendEntryAsText(entry, out);
  }
  return out;
}

// Returns nothing both for a name that is no operation and for an operation code that no
// Operations entry carries.
std::optional<std::string> OperationHelpAsText(std::string_view name) {
  const auto code = OperationCodeByName(name);
  if (!code) return std::nullopt;
  for (const THelpEntry& entry : SectionTitled("Operations").entries) {
    if (OperationOfTerm(entry.term) != code) continue;
    // The name is echoed as given, and " --max N" is added only for limit's code, whose run needs
    // it. The entry is followed by a short reminder of the blank-line and line-end rules.
    std::string out = "Usage: gapwright " + std::string(name) +
                      (*code == TOperation::kLimitCode ? " --max N" : "") + " [options] [FILE...]\n\n";
    AppendEntryAsText(entry, out);
    out += "\nBlank lines hold only characters at or below U+0020; added lines end in CR LF.\n"
           "All options and rules: gapwright --help\n";
    return out;
  }
  return std::nullopt;
}

// .TH gets the page name, section 1, an empty third field, then the source with its version and
// the manual's title. Roff escapes any minus signs in the version.
std::string HelpAsManualPage(std::string_view version) {
  std::string out = ".TH GAPWRIGHT 1 \"\" \"gapwright " + Roff(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\ngapwright \\- tidy the blank lines of text files and pipes\n";
  for (const THelpSection& section : kSections) {
    // Usage is printed as SYNOPSIS and every other title in capitals, so "Input and output"
    // becomes ".SH INPUT AND OUTPUT".
    out += ".SH " + Roff(Upper(section.title == "Usage" ? "Synopsis" : section.title)) + "\n";
    AppendLinesAsRoff(section, out);
    for (const THelpEntry& entry : section.entries) AppendEntryAsRoff(entry, out);
  }
  return out;
}

std::string UnescapeExample(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return out;
}

}  // namespace cli
