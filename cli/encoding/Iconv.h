// A conversion between two encodings: glibc iconv on Linux; on Windows,
// Windows' code pages and the tool's own UTF-16 and UTF-32 (IconvWindows.cpp).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

// Owns one converter. Invariant: handle_ is a valid iconv_t (on Windows,
// the converter IconvWindows.cpp made).
class TIconv {
 public:
  // Throws std::invalid_argument when either name is unknown.
  TIconv(const std::string& to, const std::string& from);
  ~TIconv();
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // The whole input converted, shift state closed. Throws TConversionError.
  std::string Convert(std::string_view in) {
    TConversion result = TryConvert(in);
    if (result.stoppedAt == std::string_view::npos) return std::move(result.out);
    throw TConversionError(result.incomplete ? "incomplete character" : "invalid or unconvertible character",
                           result.stoppedAt);
  }
  // The same, telling where it stopped instead of throwing.
  TConversion TryConvert(std::string_view in);

 private:
  void* handle_;
};

// True when the named encoding converts to and from UTF-8.
bool IconvKnows(const std::string& name);

}  // namespace cli
