// libgapwright-simdjson.so: simdjson's UTF-8 validator under a C name of
// the tool's own. The tool opens this small library at its first check
// (starting without simdjson and the C++ runtime it links) and finds the
// function by a name that no size_t, compiler or simdjson release changes;
// were simdjson's function renamed, this file would not build.
#include <simdjson.h>

#include <cstddef>

extern "C" __attribute__((visibility("default"))) bool gapwright_validate_utf8(const char* bytes,
                                                                                std::size_t size) noexcept {
  return simdjson::validate_utf8(bytes, size);
}
