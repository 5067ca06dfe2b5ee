// A conversion between two encodings through glibc iconv.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// The input could not be converted; offset is the input byte where it stopped.
struct TConversionError : std::runtime_error {
  TConversionError(const std::string& what, std::size_t offset)
      : std::runtime_error(what), offset(offset) {}
  std::size_t offset;
};

// Owns one iconv descriptor. Invariant: handle_ is a valid descriptor.
class TIconv {
 public:
  // Throws std::invalid_argument when iconv knows neither name.
  TIconv(const std::string& to, const std::string& from);
  ~TIconv();
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // The whole input converted, shift state closed. Throws TConversionError.
  std::string Convert(std::string_view in);

 private:
  iconv_t handle_;
};

// True when iconv can convert between the named encoding and UTF-8.
bool IconvKnows(const std::string& name);

}  // namespace cli
