// Any bytes in any encoding the command-line tool reads (UTF-8 with or
// without byte-order mark, UTF-16LE/BE, CP932 through iconv) either decode and
// encode back byte for byte, or give the decoding error at an offset inside
// the input. Text that decodes can be edited, and the edited bytes decode
// again. The UTF-8 check agrees with glibc's own decoder.
//
// Input: first byte the encoding, second the operation, the rest the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "EncodedText.h"
#include "FuzzCheck.h"
#include "Iconv.h"
#include "Utf.h"
#include "Utf8Simd.h"

namespace {

// Leaves the text alone, remembering what it was given.
class TIdentityEdit : public cli::TTextEdit {
 public:
  mutable std::optional<std::string> utf8;
  mutable std::optional<std::u16string> utf16;

  std::string Apply(std::string_view text) const override { return *(utf8 = std::string(text)); }
  std::u16string Apply(std::u16string_view text) const override {
    return *(utf16 = std::u16string(text));
  }
};

std::optional<cli::TEncoding> Requested(std::uint8_t selector) {
  switch (selector % 5) {
    case 0: return std::nullopt;  // by byte-order mark, else UTF-8
    case 1: return cli::EncodingByName("UTF-8");
    case 2: return cli::EncodingByName("UTF-16LE");
    case 3: return cli::EncodingByName("UTF-16BE");
    default: return cli::EncodingByName("CP932");
  }
}

std::string LittleEndianBytes(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Decodes and encodes back; nothing when the bytes give the decoding error.
std::optional<std::string> RoundTrip(std::string_view bytes, const cli::TDetectedEncoding& encoding,
                                     const TIdentityEdit& edit) {
  try {
    return cli::EditBytes(bytes, encoding, edit);
  } catch (const cli::TDecodeError& e) {
    FUZZ_CHECK(e.offset < bytes.size());
    return std::nullopt;
  }
}

void CheckUtf8Text(const std::string& text) {
  const std::u16string units = cli::Utf8ToUtf16(text);
  FUZZ_CHECK(cli::FindUnpairedSurrogate(units) == cli::kAllValid);
  FUZZ_CHECK(cli::Utf16ToUtf8(units) == text);
}

void CheckUtf16Text(const std::u16string& text) {
  const std::string bytes = cli::Utf16ToUtf8(text);
  FUZZ_CHECK(cli::FindInvalidUtf8(bytes) == cli::kAllValid);
  FUZZ_CHECK(cli::Utf8ToUtf16(bytes) == text);
}

// glibc decodes exactly the bytes that the tool takes for UTF-8, to the same
// code units; the wide check agrees with the byte-by-byte one.
void CompareWithIconv(std::string_view bytes) {
  const std::size_t bad = cli::FindInvalidUtf8(bytes);
  if (cli::Utf8SimdAvailable()) FUZZ_CHECK(cli::IsValidUtf8Simd(bytes) == (bad == cli::kAllValid));
  std::optional<std::string> converted;
  try {
    converted = cli::TIconv("UTF-16LE", "UTF-8").Convert(bytes);
  } catch (const cli::TConversionError& e) {
    FUZZ_CHECK(bad == e.offset);
  }
  if (converted) {
    FUZZ_CHECK(bad == cli::kAllValid);
    FUZZ_CHECK(*converted == LittleEndianBytes(cli::Utf8ToUtf16(bytes)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::optional<cli::TEncoding> requested = Requested(data[0]);
  FUZZ_CHECK(requested || data[0] % 5 == 0);  // iconv knows CP932
  const cli::TOperation op{static_cast<std::uint8_t>(data[1] % 6 + 1)};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const cli::TDetectedEncoding encoding = cli::DetectEncoding(bytes, requested);

  CompareWithIconv(bytes);

  const TIdentityEdit identity;
  const std::optional<std::string> again = RoundTrip(bytes, encoding, identity);
  if (!again) return 0;
  FUZZ_CHECK(*again == bytes);
  if (identity.utf8) CheckUtf8Text(*identity.utf8);
  if (identity.utf16) CheckUtf16Text(*identity.utf16);

  const std::string edited = cli::EditBytes(bytes, encoding, cli::TWholeTextEdit(op));
  FUZZ_CHECK(RoundTrip(edited, encoding, TIdentityEdit()) == edited);
  return 0;
}
