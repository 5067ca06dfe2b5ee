/*
 * Wraps one iconv descriptor. The constructor opens it and throws when the encodings are unknown.
 * Convert resets the shift state and converts the whole input into a buffer that doubles whenever
 * it fills. A last call with no input then closes the shift state, and any other failure becomes a
 * TConversionError at the input offset. IconvKnows opens both directions against UTF-8 and closes
 * whichever opened.
 */
#include "Iconv.h"

#include <cerrno>

namespace cli {

TIconv::TIconv(const std::string& to, const std::string& from)
    : handle_(iconv_open(to.c_str(), from.c_str())) {
  if (handle_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::invalid_argument("unknown encoding: " + from + " to " + to);
  }
}

TIconv::~TIconv() { iconv_close(handle_); }

std::string TIconv::Convert(std::string_view in) {
  // The same handle serves every call, so a state left over from an earlier input is cleared
  // first.
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  // A first guess at the size, for example 36 bytes for 10 input bytes.
  std::string out(in.size() * 2 + 16, '\0');
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t written = 0;
  bool flushing = false;
  for (;;) {
    // Recomputed on each pass because a resize may move the buffer. inPtr and inLeft keep their
    // progress, so the retry resumes where the full buffer stopped.
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    // The final call with no input writes the closing shift sequence.
    const std::size_t result = flushing ? iconv(handle_, nullptr, nullptr, &outPtr, &outLeft)
                                        : iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
    written = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    const std::size_t offset = in.size() - inLeft;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if (errno == EINVAL) {
      throw TConversionError("incomplete character", offset);
    } else {
      throw TConversionError("invalid or unconvertible character", offset);
    }
  }
  out.resize(written);
  return out;
}

bool IconvKnows(const std::string& name) {
  const iconv_t to = iconv_open(name.c_str(), "UTF-8");
  const iconv_t from = iconv_open("UTF-8", name.c_str());
  const bool known = to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1);
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
  if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
  return known;
}

}  // namespace cli
