// Telling cp932 from EUC-JP by what a text reads as in each, for bytes well
// formed in both that the statistical detector names neither (short texts,
// mostly: a changelog line holding 基本形, a comment holding ■).
#pragma once

#include <string_view>

#include "encoding/Encoding.h"

namespace cli {

// EucJp when every byte above 7F is in an EUC-JP pair of A1-FE: read as
// cp932, such bytes are half-width katakana and the rarest two-byte
// characters (level-2 kanji, user-defined and IBM ones). Else whichever
// reading holds more two-byte characters of ordinary Japanese text, the JIS
// X 0208 rows 1 to 5 (full-width space, punctuation, symbols, full-width
// letters and digits, hiragana, katakana) and 16 to 47 (level-1 kanji);
// Cp932 on a tie. Looks at each byte once; takes any bytes, but answers
// sensibly only for bytes well formed in both.
TEncodingKind JapaneseByText(std::string_view bytes);

}  // namespace cli
