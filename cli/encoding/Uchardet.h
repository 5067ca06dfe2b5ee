// uchardet, Debian's statistical charset detector, opened at run time: a
// run that never has to tell cp932 from EUC-JP (any UTF-8 text, any named
// encoding, --version) does not load it.
#pragma once

#include <uchardet.h>

#include <string>
#include <string_view>

#include "support/SharedLibrary.h"

namespace cli {

// uchardet's functions from one library. Invariant: every function is set,
// or Error() says why none can be used.
class TUchardet {
 public:
  // library: a file name for the dynamic loader ("libuchardet.so.0").
  explicit TUchardet(const std::string& library);

  // Empty when the functions are there, else what is missing.
  const std::string& Error() const { return error_; }

  // The charset uchardet names for sample ("EUC-JP", "SHIFT_JIS", ...);
  // empty when it names none or cannot make a detector (no memory). Throws
  // std::runtime_error, naming the library and what to do, when Error() is
  // not empty.
  std::string Charset(std::string_view sample) const;

 private:
  TSharedLibrary library_;
  decltype(uchardet_new)* create_;
  decltype(uchardet_delete)* destroy_;
  decltype(uchardet_handle_data)* handle_;
  decltype(uchardet_data_end)* end_;
  decltype(uchardet_get_charset)* charset_;
  std::string error_;
};

// The library the tool was built with, opened at the first call.
const TUchardet& Uchardet();

}  // namespace cli
