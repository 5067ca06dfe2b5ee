// What the tool does to a decoded text: one edit, for UTF-8 bytes and for
// UTF-16 code units alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Operation.h"

namespace cli {

class TTextEdit {
 public:
  virtual ~TTextEdit() = default;
  virtual std::string Apply(std::string_view utf8) const = 0;
  virtual std::u16string Apply(std::u16string_view utf16) const = 0;
  // Appends the edited text to out.
  virtual void ApplyTo(std::string_view utf8, std::string& out) const { out += Apply(utf8); }
  // The same on bytes of an encoding that writes U+0000 to U+0020 as those
  // single bytes, never uses such a byte inside another character, and
  // writes U+3000 as fullWidthSpace: cp932 (81 40) and EUC-JP (A1 A1). By
  // default through Apply on UTF-16 stand-ins for the bytes (StandIns.h).
  virtual void ApplyTo(std::string_view bytes, std::string_view fullWidthSpace, std::string& out) const;
  // Hands the edited text to sink in order, as one piece or several.
  virtual void Emit(std::string_view utf8, const std::function<void(std::string_view)>& sink) const {
    sink(Apply(utf8));
  }
  // The same on bytes, as ApplyTo takes them.
  virtual void Emit(std::string_view bytes, std::string_view fullWidthSpace,
                    const std::function<void(std::string_view)>& sink) const {
    std::string out;
    ApplyTo(bytes, fullWidthSpace, out);
    sink(out);
  }
};

// The operation on the whole text. Every run of blank lines lies between
// non-blank lines and is edited on its own, so the text may come in pieces.
class TWholeTextEdit : public TTextEdit {
 public:
  explicit TWholeTextEdit(TOperation op) : op_(op) {}
  std::string Apply(std::string_view utf8) const override { return cli::Apply(op_, utf8); }
  std::u16string Apply(std::u16string_view utf16) const override { return cli::Apply(op_, utf16); }
  void ApplyTo(std::string_view utf8, std::string& out) const override { cli::ApplyTo(op_, utf8, out); }
  void ApplyTo(std::string_view bytes, std::string_view fullWidthSpace, std::string& out) const override {
    cli::ApplyTo(op_, bytes, fullWidthSpace, out);
  }
  // A forward walk whose output goes on as it is made: a long run of blank
  // lines that grows is never held whole.
  void Emit(std::string_view utf8, const std::function<void(std::string_view)>& sink) const override {
    cli::Emit(op_, utf8, sink);
  }
  void Emit(std::string_view bytes, std::string_view fullWidthSpace,
            const std::function<void(std::string_view)>& sink) const override {
    cli::Emit(op_, bytes, sink, fullWidthSpace);
  }

 private:
  TOperation op_;
};

}  // namespace cli
