/*
 * Decodes code page 932 bytes into UTF-8 with iconv; each call opens its own converter, and the
 * converter's destructor closes it when the call returns or when decoding throws.
 */
#include "Cp932.h"

#include <iconv.h>

#include <stdexcept>

namespace {

class Converter {
 public:
  Converter() : cd_(iconv_open("UTF-8", "CP932")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t Handle() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(const std::string& bytes) {
  Converter converter;
  std::string in = bytes;
  // One CP932 byte yields at most three UTF-8 bytes, so three per input byte is enough.
  std::string out(bytes.size() * 3 + 1, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  if (iconv(converter.Handle(), &inPtr, &inLeft, &outPtr, &outLeft) ==
      static_cast<std::size_t>(-1)) {
    throw std::runtime_error("not code page 932: " + bytes);
  }
  out.resize(out.size() - outLeft);
  return out;
}
