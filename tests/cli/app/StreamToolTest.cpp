// The tool on pipes and FIFOs: output as soon as the input's lines are
// complete, faults in the middle of a stream, and what still reads whole.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "BlankLineOperations.h"
#include "ToolProcess.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"
#include "StoredText.h"

namespace {

using clitest::TTempDir;
using clitest::TToolResult;
using testing::HasSubstr;
using namespace std::string_literals;

// The tool with its input written by the test while it runs: through a pipe
// on standard input, or through a FIFO named as its file.
class TPipedTool {
 public:
  TPipedTool(std::vector<std::string> args, const std::optional<std::string>& fifo = std::nullopt) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    if (fifo) args.push_back(*fifo);
    child_ = fork();
    if (child_ == 0) {
      dup2(fifo ? open("/dev/null", O_RDONLY) : in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      std::vector<char*> argv{const_cast<char*>(GAPWRIGHT_TOOL)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(GAPWRIGHT_TOOL, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (fifo) {
      close(in[1]);
      in_ = open(fifo->c_str(), O_WRONLY);  // waits for the tool to open it
    } else {
      in_ = in[1];
    }
  }
  ~TPipedTool() {
    if (child_ > 0) Finish();
  }

  void Send(const std::string& bytes) { ASSERT_EQ(write(in_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Standard output until it holds `count` bytes, or what came within ten
  // seconds (a generous bound: the bytes are due at once).
  std::string Read(std::size_t count) {
    std::string got;
    pollfd p{out_, POLLIN, 0};
    while (got.size() < count && poll(&p, 1, 10000) > 0) {
      char part[4096];
      const ssize_t n = read(out_, part, std::min(sizeof part, count - got.size()));
      if (n <= 0) break;
      got.append(part, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Ends the input and collects the rest of the run.
  TToolResult Finish() {
    signal(SIGPIPE, SIG_IGN);
    close(in_);
    TToolResult result;
    result.out = ReadToEnd(out_);
    result.err = ReadToEnd(err_);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

 private:
  static std::string ReadToEnd(int fd) {
    std::string all;
    char part[4096];
    for (ssize_t n; (n = read(fd, part, sizeof part)) > 0;) all.append(part, static_cast<std::size_t>(n));
    close(fd);
    return all;
  }

  pid_t child_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};

TEST(ToolStream, WritesEachFinishedStretchWhileTheWriterPauses) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::optional<std::string>& via : {std::optional<std::string>(), std::optional<std::string>(fifo)}) {
    SCOPED_TRACE(via ? "FIFO" : "standard input");
    TPipedTool tool({"collapse"}, via);
    tool.Send("a\n\n\nb\n");
    EXPECT_EQ(tool.Read(6), "a\n\r\nb\n");
    // A blank line waits for the line after it; a non-blank one goes at once.
    tool.Send("\n \nc");
    EXPECT_EQ(tool.Read(3), "\r\nc");
    tool.Send("\n");
    const TToolResult result = tool.Finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\n");
  }
}

// --lines streams too: the lines before the range, those of the range as
// their fate is known, and the lines after it, where a run is left as it is.
TEST(ToolStream, LinesWritesEachFinishedStretchWhileTheWriterPauses) {
  TPipedTool tool({"collapse", "--lines", "2:5"});
  tool.Send("a\n\n\nb\n");
  EXPECT_EQ(tool.Read(6), "a\n\r\nb\n");
  tool.Send("\n\n\nc\n");
  EXPECT_EQ(tool.Read(6), "\r\n\n\nc\n");
  const TToolResult result = tool.Finish();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
}

// What was written before a fault stays written; the fault names its offset.
TEST(ToolStream, FaultInTheMiddleStopsWithItsOffset) {
  struct TCase {
    const char* label;
    std::vector<std::string> args;
    std::string later;
    int exitCode;
    std::string rest;
    std::string message;
  };
  const TCase cases[] = {
      {"invalid UTF-8", {"collapse"}, "x\xFF\n", 2, "", "gapwright: <stdin>: invalid UTF-8 at byte offset 7"},
      {"NUL under automatic detection", {"collapse"}, "x\0\n"s, 2, "", "NUL byte"},
      {"NUL with the encoding given", {"collapse", "--encoding", "UTF-8"}, "x\0\n"s, 0, "x\0\n"s, ""},
      {"NUL inside --lines", {"collapse", "--encoding", "UTF-8", "--lines", "1:9"}, "x\0\n"s, 2, "",
       "--lines cannot work on lines that hold a NUL character"},
  };
  for (const TCase& c : cases) {
    TPipedTool tool(c.args);
    tool.Send("a\n\n\nb\n");
    EXPECT_EQ(tool.Read(6), "a\n\r\nb\n") << c.label;
    tool.Send(c.later);
    const TToolResult result = tool.Finish();
    EXPECT_EQ(result.exitCode, c.exitCode) << c.label << result.err;
    EXPECT_EQ(result.out, c.rest) << c.label;
    if (c.message.empty()) {
      EXPECT_EQ(result.err, "") << c.label;
    } else {
      EXPECT_THAT(result.err, HasSubstr(c.message)) << c.label;
      EXPECT_THAT(result.err, HasSubstr("at byte offset 7")) << c.label;
    }
  }
}

// UTF-16 streams unit by unit: what is complete goes out at once, and a
// fault stops the stream at its offset in the input, mark included.
TEST(ToolStream, Utf16StreamsAndStopsAtAFault) {
  TPipedTool tool({"collapse"});
  tool.Send("\xFE\xFF\0a\0\n\0\n\0\n\0b\0\r"s);
  EXPECT_EQ(tool.Read(10), "\xFE\xFF\0a\0\n\0\r\0\n"s);
  tool.Send("\0\n\xDC\x00\0\n"s);
  const TToolResult result = tool.Finish();
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "\0b\0\r"s);  // the LF came with the fault, which is found first
  EXPECT_EQ(result.err, "gapwright: <stdin>: unpaired UTF-16 surrogate at byte offset 16\n");
}

// Whole inputs through a pipe: marks, encodings read whole, --check.
TEST(ToolStream, PipedInputsAsFilesWouldBe) {
  struct TCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string out;
    std::string err;
  };
  const TCase cases[] = {
      {"UTF-8 mark kept", {"collapse"}, "\xEF\xBB\xBF" "a\n\n\nb", 0, "\xEF\xBB\xBF" "a\n\r\nb", ""},
      {"only a mark", {"delete"}, "\xEF\xBB\xBF", 0, "\xEF\xBB\xBF", ""},
      {"UTF-16LE streamed", {"delete"}, "\xFF\xFE" "a\0\n\0\n\0b\0"s, 0, "\xFF\xFE" "a\0\n\0b\0"s, ""},
      {"UTF-16LE under --lines: the run before the range stays", {"collapse", "--lines", "4:9"},
       "\xFF\xFE" "\n\0\n\0\n\0a\0\n\0\n\0\n\0"s, 0, "\xFF\xFE" "\n\0\n\0\n\0a\0\n\0\r\0\n\0"s, ""},
      {"empty input", {"double"}, "", 0, "", ""},
      {"check lists a change", {"collapse", "--check"}, "a\n\n\nb\n", 1, "<stdin>\n", ""},
      {"check with one CR LF run", {"collapse", "--check"}, "a\r\n\r\nb\n", 0, "", ""},
      {"not UTF-8 from the start", {"collapse"}, "a\n\xFF\n", 2, "",
       "gapwright: <stdin>: invalid UTF-8 at byte offset 2: not cp932 or EUC-JP either; give --encoding if you "
       "know it\n"},
  };
  for (const TCase& c : cases) {
    TPipedTool tool(c.args);
    tool.Send(c.input);
    const TToolResult result = tool.Finish();
    EXPECT_EQ(result.exitCode, c.exitCode) << c.label;
    EXPECT_EQ(result.out, c.out) << c.label;
    EXPECT_EQ(result.err, c.err) << c.label;
  }
}

// A stream stays undecided while it has seen only ASCII, which reads alike
// in UTF-8, cp932 and EUC-JP: the encoding is found at the first byte above
// 0x7F, however far in, on the bytes from there. cp932 and EUC-JP whose
// first such byte lies at 1 MiB, or in the last line of a long stream, come
// out as the same file given by name, every way of reading it.
TEST(ToolStream, EncodingIsFoundAtTheFirstByteAboveAscii) {
  const std::string sentence = "これは日本語の文章です。全角空白の行が続きます。";
  const std::string japanese = sentence + "\r\n\u3000\u3000\r\n" + sentence + "\r\n\r\n\r\n \u3000\t\r\n" + sentence;
  // ASCII lines with runs of blank lines and white-space lines, to `size` bytes.
  auto ascii = [](std::size_t size) {
    std::string text;
    for (int k = 0; text.size() < size; ++k) text += k % 7 == 0 ? "\r\n \r\n\t\r\n\r\n" : "ascii words, line " + std::to_string(k) + "\r\n";
    text.resize(size - 2);
    return text + "\r\n";
  };
  struct TPlace {
    const char* label;
    std::string before;
    std::string after;
  };
  const TPlace places[] = {
      {"at 1 MiB", ascii(std::size_t{1} << 20), "\r\n" + ascii(100000)},
      {"in the last line of 12 MiB", ascii(std::size_t{12} << 20), ""},
  };
  const std::vector<std::string> operations[] = {
      {"collapse"}, {"delete"}, {"empty-whitespace"}, {"empty-whitespace", "--lines", "3:99999999"}};
  for (const char* encoding : {"CP932", "EUC-JP"}) {
    const std::string encoded = cli::TIconv(encoding, "UTF-8").Convert(japanese);
    for (const TPlace& place : places) {
      TTempDir dir;
      const std::string file = dir.File("text.txt");
      const std::string text = place.before + encoded + place.after;
      clitest::WriteBytes(file, text);
      for (const auto& args : operations) {
        const std::string label = std::string(encoding) + " " + place.label + ", " + args[0] + " " +
                                  std::to_string(args.size());
        std::vector<std::string> named = args;
        named.push_back(file);
        const TToolResult byName = clitest::RunTool(named);
        ASSERT_EQ(byName.exitCode, 0) << label << byName.err;
        const TToolResult piped = clitest::RunPiped(args, text);
        EXPECT_EQ(piped.exitCode, 0) << label << piped.err;
        EXPECT_TRUE(piped.out == byName.out) << label << ": " << piped.out.size() << " bytes against " << byName.out.size();
      }
    }
  }
}

// -i rewrites files: standard input on a pipe, named as /dev/stdin, is none.
TEST(ToolStream, InPlaceOnAPipeSaysItIsNoRegularFile) {
  TPipedTool tool({"collapse", "-i", "/dev/stdin"});
  tool.Send("a\n\n\nb\n");
  const TToolResult result = tool.Finish();
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "gapwright: /dev/stdin: not a regular file; -i rewrites only regular files\n");
}

// UTF-16 as a file stores it, after its mark.
std::string Utf16File(std::u16string_view units, bool bigEndian) {
  return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + clitest::StoredUtf16(units, bigEndian);
}

// A file read in several parts (its size not a multiple of the part, U+3000,
// CR LF and runs falling across the cuts), in UTF-8 and in UTF-16 of either
// byte order: each operation as the plug-in's.
TEST(ToolStream, LargeFileReadInPartsIsThePluginOperation) {
  std::u16string text;
  for (int i = 0; text.size() < 700000; ++i) {
    text += u"\u7A7A\u767D " + std::u16string(static_cast<std::size_t>(i % 29), u'x') + u"\r\n";
    text += i % 3 == 0 ? u"\u3000 \r\n\r\n" : i % 3 == 1 ? u"\t\r\r\n\n" : u"\U0001F600\n";
  }
  using TStored = std::string (*)(std::u16string_view);
  const TStored forms[] = {
      [](std::u16string_view units) { return clitest::Utf16ToUtf8(units); },
      [](std::u16string_view units) { return Utf16File(units, false); },
      [](std::u16string_view units) { return Utf16File(units, true); },
  };
  TTempDir dir;
  const std::string file = dir.File("large.txt");
  for (TStored stored : forms) {
    clitest::WriteBytes(file, stored(text));
    for (std::uint8_t code = 1; code <= 6; ++code) {
      const TToolResult result = clitest::RunTool({std::to_string(code), file});
      EXPECT_EQ(result.exitCode, 0) << int(code) << result.err;
      EXPECT_TRUE(result.out == stored(ApplyOperation(text, code))) << int(code);
    }
  }
}

// A blank-looking line of megabytes in a file is not held: it is read again
// when it turns out to hold more, and dropped or kept whole otherwise.
TEST(ToolStream, LongBlankLineInAFileIsReadAgain) {
  const std::u16string text = u"a\r\n" + std::u16string(std::size_t{3} << 20, u' ') + u"x\r\n" +
                              std::u16string(std::size_t{3} << 20, u'\t') + u"\r\n\r\nb";
  TTempDir dir;
  const std::string file = dir.File("long.txt");
  clitest::WriteBytes(file, clitest::Utf16ToUtf8(text));
  for (std::uint8_t code : {2, 4, 6}) {
    const TToolResult result = clitest::RunTool({std::to_string(code), file});
    EXPECT_EQ(result.exitCode, 0) << int(code) << result.err;
    EXPECT_TRUE(result.out == clitest::Utf16ToUtf8(ApplyOperation(text, code))) << int(code);
  }
}

// A file large enough to be edited on several threads, with a byte-order
// mark: the parts joined are the plug-in's operation.
TEST(ToolStream, FileEditedOnThreadsIsThePluginOperation) {
  std::u16string text;
  for (int i = 0; text.size() < (std::size_t{15} << 20); ++i) {
    text += u"\u7A7A\u767D " + std::u16string(static_cast<std::size_t>(i % 37), u'x') + u"\r\n";
    text += i % 4 == 0 ? u"\u3000 \r\n\r\n" : i % 4 == 1 ? u"\t\r\r\n\n" : i % 4 == 2 ? u"\n" : u"";
  }
  TTempDir dir;
  const std::string file = dir.File("large.txt");
  const std::string bytes = "\xEF\xBB\xBF" + clitest::Utf16ToUtf8(text);
  ASSERT_GT(bytes.size(), std::size_t{16} << 20);
  clitest::WriteBytes(file, bytes);
  for (std::uint8_t code : {2, 4, 6}) {
    const TToolResult result = clitest::RunTool({std::to_string(code), file});
    EXPECT_EQ(result.exitCode, 0) << int(code) << result.err;
    EXPECT_TRUE(result.out == "\xEF\xBB\xBF" + clitest::Utf16ToUtf8(ApplyOperation(text, code))) << int(code);
  }
}

}  // namespace
