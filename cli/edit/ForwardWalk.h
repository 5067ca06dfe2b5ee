// The operations as a forward walk over text that arrives in parts, seen
// from whoever feeds it, whatever the text's code units (BlankLineStream.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "edit/LineStartSource.h"
#include "edit/StreamSink.h"

namespace cli {

class TForwardWalk {
 public:
  virtual ~TForwardWalk() = default;

  // Edits the lines that text completes and sends the result to sink.
  // Returns how many bytes of text it used: the rest must be given again,
  // followed by the input after text. With atEnd nothing follows and all is
  // used. text is whole code units.
  virtual std::size_t Feed(std::string_view text, bool atEnd, TStreamSink& sink) = 0;

  // Whether the output differs from the input so far.
  virtual bool Changed() const = 0;

  // How many bytes at the front of the unused text the walk can do without:
  // the blank start of a line not complete yet (less its last unit), which
  // is dropped or passed on whole once the line ends.
  virtual std::size_t Spare() const = 0;

  // The caller drops `front`, the first bytes of Spare(), from the text it
  // gives again; should the line pass on, they are read again from source,
  // which must outlive the line.
  virtual void LetGo(std::string_view front, TLineStartSource& source) = 0;
};

}  // namespace cli
