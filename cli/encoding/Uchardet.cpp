/*
 * Finds uchardet's five functions by name in a shared library once, at construction, and records
 * why they cannot be used. Charset then makes a fresh detector for each call, feeds it the whole
 * sample and ends the data. It copies the name out before the detector is freed. Uchardet() keeps
 * one instance, built at its first call.
 */
#include "encoding/Uchardet.h"

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace cli {

TUchardet::TUchardet(const std::string& library)
    : library_(library),
      create_(library_.Find<decltype(uchardet_new)>("uchardet_new")),
      destroy_(library_.Find<decltype(uchardet_delete)>("uchardet_delete")),
      handle_(library_.Find<decltype(uchardet_handle_data)>("uchardet_handle_data")),
      end_(library_.Find<decltype(uchardet_data_end)>("uchardet_data_end")),
      charset_(library_.Find<decltype(uchardet_get_charset)>("uchardet_get_charset")) {
  // A library that failed to load is reported by the loader's own message, before any missing
  // function is blamed.
  if (!library_.Loaded()) {
    error_ = library_.Error();
  } else if (!create_ || !destroy_ || !handle_ || !end_ || !charset_) {
    error_ = library + ": not uchardet (its functions are missing)";
  }
}

std::string TUchardet::Charset(std::string_view sample) const {
  if (!error_.empty()) {
    throw std::runtime_error("cannot load uchardet to tell cp932 from EUC-JP (" + error_ +
                             "); install it (Debian: libuchardet0) or give --encoding cp932 or EUC-JP");
  }
  const auto destroy = [this](uchardet_t detector) { destroy_(detector); };
  // The deleter frees the detector on every return, the early empty one included.
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(destroy)> detector(create_(), destroy);
  if (!detector || handle_(detector.get(), sample.data(), sample.size()) != 0) return {};
  end_(detector.get());
  const char* charset = charset_(detector.get());  // freed with the detector
  // The name is copied into the std::string before the detector, which owns it, is deleted.
  return charset != nullptr ? charset : "";
}

const TUchardet& Uchardet() {
  // A function-local static: built once at the first call, and its initialization is thread-safe
  // by the language.
  static const TUchardet uchardet(GAPWRIGHT_UCHARDET_LIBRARY);
  return uchardet;
}

}  // namespace cli
