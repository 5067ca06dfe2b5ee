#include "encoding/Encoding.h"
#include "encoding/Iconv.h"

#include <iconv.h>

#include <cerrno>
#include <type_traits>
#include <utility>

namespace cli {

static_assert(std::is_same_v<iconv_t, void*>, "TIconv keeps the descriptor as void*");

TIconv::TIconv(const std::string& to, const std::string& from)
    : handle_(iconv_open(to.c_str(), from.c_str())) {
  if (handle_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::invalid_argument("unknown encoding: " + from + " to " + to);
  }
}

TIconv::~TIconv() { iconv_close(handle_); }

TConversion TIconv::TryConvert(std::string_view in) {
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  TConversion result;
  std::string& out = result.out;
  // Converted a block at a time and appended: the room reserved is address
  // space only, its pages touched as the text fills them (fresh pages cost
  // more than the conversion here).
  out.reserve(in.size() * 2 + 16);
  char block[std::size_t{1} << 16];
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  bool flushing = false;
  for (;;) {
    char* outPtr = block;
    std::size_t outLeft = sizeof block;
    // The final call with no input writes the closing shift sequence.
    const std::size_t converted = flushing ? iconv(handle_, nullptr, nullptr, &outPtr, &outLeft)
                                           : iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(block, sizeof block - outLeft);
    if (converted != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno == E2BIG) continue;
    result.stoppedAt = in.size() - inLeft;
    result.incomplete = errno == EINVAL;
    break;
  }
  return result;
}

std::string WhyRefused(const std::string&) { return {}; }

std::string_view OtherEncodingsInWords() { return "any other name iconv knows"; }

bool IconvKnows(const std::string& name) {
  const iconv_t to = iconv_open(name.c_str(), "UTF-8");
  const iconv_t from = iconv_open("UTF-8", name.c_str());
  const bool known = to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1);
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
  if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
  return known;
}

}  // namespace cli
