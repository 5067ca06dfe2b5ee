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

// What a conversion gave. Invariant: stoppedAt is npos when it completed.
struct TConversion {
  std::string out;  // all of it, or what came before stoppedAt
  std::size_t stoppedAt = std::string_view::npos;
  bool incomplete = false;  // stopped at a character cut off by the input's end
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
  // The same, telling where it stopped instead of throwing.
  TConversion TryConvert(std::string_view in);

 private:
  iconv_t handle_;
};

// True when iconv can convert between the named encoding and UTF-8.
bool IconvKnows(const std::string& name);

}  // namespace cli
