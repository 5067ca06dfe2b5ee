// What the tool does to a decoded text: one edit, for UTF-8 bytes and for
// UTF-16 code units alike.
#pragma once

#include <string>
#include <string_view>

#include "Operation.h"

namespace cli {

class TTextEdit {
 public:
  virtual ~TTextEdit() = default;
  virtual std::string Apply(std::string_view utf8) const = 0;
  virtual std::u16string Apply(std::u16string_view utf16) const = 0;
};

// The operation on the whole text.
class TWholeTextEdit : public TTextEdit {
 public:
  explicit TWholeTextEdit(TOperation op) : op_(op) {}
  std::string Apply(std::string_view utf8) const override { return cli::Apply(op_, utf8); }
  std::u16string Apply(std::u16string_view utf16) const override { return cli::Apply(op_, utf16); }

 private:
  TOperation op_;
};

}  // namespace cli
