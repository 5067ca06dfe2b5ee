// Any bytes in any encoding the command-line tool reads (found from the
// bytes, UTF-8 with or without byte-order mark, UTF-16LE/BE, cp932 and EUC-JP
// as bytes, EUC-JP-MS through iconv) either decode and encode back byte for
// byte, or give the decoding error at an offset inside the input. Text that
// decodes can be edited, and the edited bytes decode again. The UTF-8 check
// agrees with glibc's own decoder; the cp932, EUC-JP and UTF-8 checks give
// the same fault whole and in chunks; and the operations on well-formed
// cp932 or EUC-JP bytes agree with the UTF-16 engine on the text glibc
// decodes, where glibc gives the very bytes back.
//
// Input: first byte the encoding, second the operation, the rest the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BlankLineOperations.h"
#include "FuzzCheck.h"
#include "StoredText.h"
#include "edit/EncodedText.h"
#include "edit/WholeTextEdit.h"
#include "encoding/ByteCheck.h"
#include "encoding/ContentDetection.h"
#include "encoding/Iconv.h"
#include "encoding/Utf.h"
#include "input/HeldText.h"
#include "input/Sinks.h"

#include <simdjson.h>

namespace {

// What a text decoded to, when it did: UTF-8 for the iconv encodings and
// UTF-8 itself, the units for UTF-16.
struct TDecoded {
  std::optional<std::string> utf8;
  std::optional<std::u16string> utf16;
};

constexpr std::uint8_t kSelectors = 7;

std::optional<cli::TEncoding> Requested(std::uint8_t selector) {
  switch (selector % kSelectors) {
    case 0: return std::nullopt;  // by byte-order mark, else from the bytes
    case 1: return cli::EncodingByName("UTF-8");
    case 2: return cli::EncodingByName("UTF-16LE");
    case 3: return cli::EncodingByName("UTF-16BE");
    case 4: return cli::EncodingByName("CP932");
    case 5: return cli::EncodingByName("EUC-JP");
    default: return cli::EncodingByName("EUC-JP-MS");
  }
}

// Decodes and encodes back as the tool does (the encodings it edits as
// stored are only checked); nothing when the bytes give the decoding error.
std::optional<std::string> RoundTrip(std::string_view bytes, const cli::TDetectedEncoding& encoding,
                                     TDecoded& decoded) {
  const std::string_view bom = bytes.substr(0, encoding.bomSize);
  const std::string_view body = bytes.substr(encoding.bomSize);
  try {
    switch (encoding.encoding.kind) {
      case cli::TEncodingKind::Iconv: {
        decoded.utf8 = cli::DecodeThroughIconv(body, bom.size(), encoding.encoding.iconvName);
        return std::string(bom) + cli::EncodeThroughIconv(*decoded.utf8, encoding.encoding.iconvName);
      }
      case cli::TEncodingKind::Utf16LE:
      case cli::TEncodingKind::Utf16BE: {
        if (!encoding.checked) cli::CheckWellFormed(body, bom.size(), encoding.encoding.kind);
        const bool big = encoding.encoding.kind == cli::TEncodingKind::Utf16BE;
        std::u16string units(body.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
          const auto first = static_cast<unsigned char>(body[2 * i]), second = static_cast<unsigned char>(body[2 * i + 1]);
          units[i] = static_cast<char16_t>(big ? (first << 8) | second : (second << 8) | first);
        }
        decoded.utf16 = units;
        return std::string(bytes);
      }
      default:
        if (!encoding.checked) cli::CheckWellFormed(body, bom.size(), encoding.encoding.kind);
        if (encoding.encoding.kind == cli::TEncodingKind::Utf8) decoded.utf8 = std::string(body);
        return std::string(bytes);
    }
  } catch (const cli::TDecodeError& e) {
    FUZZ_CHECK(e.offset < bytes.size());
    return std::nullopt;
  }
}

// The tool's edit of a text held whole.
std::string Edited(std::string_view bytes, const cli::TDetectedEncoding& encoding, const cli::TOperation& op) {
  std::string out;
  cli::TStringOutput sink(out);
  cli::TInputOptions options;
  options.op = op;
  cli::TDetectedEncoding sure = encoding;
  sure.guessed = false;  // either reading is edited, as asked
  cli::EditHeldText(bytes, sure, options, sink);
  return out;
}

void CheckUtf8Text(const std::string& text) {
  const std::u16string units = cli::Utf8ToUtf16(text);
  FUZZ_CHECK(cli::FindUnpairedSurrogate(units) == cli::kAllValid);
  FUZZ_CHECK(clitest::Utf16ToUtf8(units) == text);
}

void CheckUtf16Text(const std::u16string& text) {
  const std::string bytes = clitest::Utf16ToUtf8(text);
  FUZZ_CHECK(cli::FindInvalidUtf8(bytes) == cli::kAllValid);
  FUZZ_CHECK(cli::Utf8ToUtf16(bytes) == text);
}

// glibc decodes exactly the bytes that the tool takes for UTF-8, to the same
// code units; the vector check agrees with the byte-by-byte one, with the
// kernel picked for this processor and with every other kernel it runs.
void CompareWithIconv(std::string_view bytes) {
  const std::size_t bad = cli::FindInvalidUtf8(bytes);
  FUZZ_CHECK(bad == cli::FindInvalidUtf8ByteWise(bytes));
  for (const simdjson::implementation* kernel : simdjson::get_available_implementations()) {
    if (kernel->supported_by_runtime_system()) {
      FUZZ_CHECK(kernel->validate_utf8(bytes.data(), bytes.size()) == (bad == cli::kAllValid));
    }
  }
  std::optional<std::string> converted;
  try {
    converted = cli::TIconv("UTF-16LE", "UTF-8").Convert(bytes);
  } catch (const cli::TConversionError& e) {
    FUZZ_CHECK(bad == e.offset);
  }
  if (converted) {
    FUZZ_CHECK(bad == cli::kAllValid);
    FUZZ_CHECK(*converted == clitest::StoredUtf16(cli::Utf8ToUtf16(bytes), false));
  }
}

// Checked in three parts at places the bytes choose, each part after the
// unfinished bytes of the one before (as a stream is checked), each checker
// finds the fault the whole check finds, and so do the byte loops behind
// the cp932 and EUC-JP vector checks.
std::size_t CheckInParts(const cli::TByteChecker& checker, std::string_view bytes, std::size_t a, std::size_t b) {
  std::string held;
  std::size_t heldAt = 0;
  const std::string_view parts[] = {bytes.substr(0, a), bytes.substr(a, b - a), bytes.substr(b)};
  for (std::size_t k = 0; k < 3; ++k) {
    held += parts[k];
    const cli::TChunkCheck found = checker.Check(held, k == 2);
    if (found.bad != cli::kAllValid) return heldAt + found.bad;
    heldAt += held.size() - found.unfinished;
    held.erase(0, held.size() - found.unfinished);
  }
  return cli::kAllValid;
}

void CompareChunkedChecks(std::string_view bytes) {
  const std::size_t a = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
  const std::size_t b = a + (bytes.size() - a) / 2;
  static const cli::TCp932Checker cp932;
  static const cli::TEucJpChecker eucJp;
  static const cli::TUtf8Checker utf8;
  for (const cli::TByteChecker* checker : {static_cast<const cli::TByteChecker*>(&cp932),
                                           static_cast<const cli::TByteChecker*>(&eucJp),
                                           static_cast<const cli::TByteChecker*>(&utf8)}) {
    FUZZ_CHECK(CheckInParts(*checker, bytes, a, b) == cli::FindInvalid(bytes, *checker));
  }
  // The vector checks agree with the byte loops.
  FUZZ_CHECK(cli::CheckCp932ByteWise(bytes, true).bad == cli::FindInvalid(bytes, cp932));
  FUZZ_CHECK(cli::CheckEucJpByteWise(bytes, true).bad == cli::FindInvalid(bytes, eucJp));
}

// cp932 and EUC-JP edited as bytes: exactly the well-formed inputs decode,
// and where glibc decodes them and gives the same bytes back, the edit is
// the UTF-16 engine's on glibc's text.
void CompareJapaneseEdit(std::string_view bytes, const cli::TDetectedEncoding& encoding,
                         const std::optional<std::string>& again, const cli::TOperation& op) {
  const bool cp932 = encoding.encoding.kind == cli::TEncodingKind::Cp932;
  if (!cp932 && encoding.encoding.kind != cli::TEncodingKind::EucJp) return;
  static const cli::TCp932Checker cp932Check;
  static const cli::TEucJpChecker eucJpCheck;
  const cli::TByteChecker& check = cp932 ? static_cast<const cli::TByteChecker&>(cp932Check) : eucJpCheck;
  FUZZ_CHECK(again.has_value() == (cli::FindInvalid(bytes, check) == cli::kAllValid));
  if (!again) return;
  // Opened once: each conversion starts from the initial state.
  static cli::TIconv cp932Decode("UTF-8", "CP932"), eucJpDecode("UTF-8", "EUC-JP");
  static cli::TIconv cp932Encode("CP932", "UTF-8"), eucJpEncode("EUC-JP", "UTF-8");
  const cli::TConversion utf8 = (cp932 ? cp932Decode : eucJpDecode).TryConvert(bytes);
  if (utf8.stoppedAt != std::string_view::npos) return;
  cli::TIconv& encode = cp932 ? cp932Encode : eucJpEncode;
  if (encode.TryConvert(utf8.out).out != bytes) return;
  const std::u16string decoded = cli::Utf8ToUtf16(utf8.out);
  const std::string expected = encode.Convert(clitest::Utf16ToUtf8(ApplyOperation(decoded, op.code)));
  FUZZ_CHECK(Edited(bytes, encoding, op) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::array<std::optional<cli::TEncoding>, kSelectors> kRequested = [] {
    std::array<std::optional<cli::TEncoding>, kSelectors> all;
    for (std::uint8_t i = 0; i < kSelectors; ++i) all[i] = Requested(i);
    return all;
  }();
  const std::optional<cli::TEncoding>& requested = kRequested[data[0] % kSelectors];
  FUZZ_CHECK(requested || data[0] % kSelectors == 0);  // iconv knows EUC-JP-MS
  const cli::TOperation op{static_cast<std::uint8_t>(data[1] % 6 + 1)};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  CompareWithIconv(bytes);
  CompareChunkedChecks(bytes);

  cli::TDetectedEncoding encoding;
  try {
    encoding = cli::DetectEncoding(bytes, requested);
  } catch (const cli::TDecodeError& e) {
    FUZZ_CHECK(!requested && e.offset < bytes.size());
    return 0;
  }
  TDecoded decoded;
  const std::optional<std::string> again = RoundTrip(bytes, encoding, decoded);
  CompareJapaneseEdit(bytes, encoding, again, op);
  if (!again) return 0;
  FUZZ_CHECK(*again == bytes);
  if (decoded.utf8) CheckUtf8Text(*decoded.utf8);
  if (decoded.utf16) CheckUtf16Text(*decoded.utf16);

  const std::string edited = Edited(bytes, encoding, op);
  cli::TDetectedEncoding unchecked = encoding;
  unchecked.checked = false;  // the edited bytes are checked afresh
  TDecoded again2;
  FUZZ_CHECK(RoundTrip(edited, unchecked, again2) == edited);
  return 0;
}
