#include "encoding/JapaneseText.h"

#include <cstddef>

namespace cli {
namespace {

// Rows 1 to 5 and 16 to 47 of JIS X 0208 (see JapaneseByText).
bool IsCommonRow(unsigned row) { return (row >= 1 && row <= 5) || (row >= 16 && row <= 47); }

// The JIS X 0208 row of a cp932 two-byte character. Each lead byte holds
// two rows, the second from trail 9F: 81-9F rows 1 to 62, E0-EF rows 63 to
// 94; F0-FC (user-defined and IBM) give rows past 94.
unsigned Cp932Row(unsigned char lead, unsigned char trail) {
  const unsigned pair = lead < 0xA0 ? lead - 0x81 : lead - 0xC1;
  return 2 * pair + 1 + (trail >= 0x9F ? 1 : 0);
}

// Two-byte characters of common rows, read as cp932; ASCII and half-width
// katakana (A1-DF) are single bytes.
std::size_t CommonAsCp932(std::string_view bytes) {
  std::size_t common = 0;
  for (std::size_t i = 0; i + 1 < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || (lead >= 0xA1 && lead <= 0xDF)) {
      ++i;
      continue;
    }
    common += IsCommonRow(Cp932Row(lead, static_cast<unsigned char>(bytes[i + 1])));
    i += 2;
  }
  return common;
}

// The text read as EUC-JP. Invariant: pairsOnly is false once a byte above
// 7F starts no pair of A1-FE (8E: half-width katakana; 8F: JIS X 0212).
struct TEucJpReading {
  std::size_t common = 0;  // two-byte characters of common rows
  bool pairsOnly = true;
};

TEucJpReading ReadAsEucJp(std::string_view bytes) {
  TEucJpReading reading;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
    } else if (lead < 0xA1) {
      reading.pairsOnly = false;
      i += lead == 0x8E ? 2 : lead == 0x8F ? 3 : 1;
    } else {
      reading.common += IsCommonRow(lead - 0xA0u);  // the row is the lead byte's
      i += 2;
    }
  }
  return reading;
}

}  // namespace

TEncodingKind JapaneseByText(std::string_view bytes) {
  const TEucJpReading eucJp = ReadAsEucJp(bytes);
  // Pairs of A1-FE never give cp932 a common character: its lead bytes
  // there are E0-FC, rows 63 and up.
  if (eucJp.pairsOnly) return TEncodingKind::EucJp;
  return eucJp.common > CommonAsCp932(bytes) ? TEncodingKind::EucJp : TEncodingKind::Cp932;
}

}  // namespace cli
