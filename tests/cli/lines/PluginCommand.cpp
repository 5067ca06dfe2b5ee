#include "PluginCommand.h"

#include "GapwrightControl.h"
#include "HostWindow.h"
#include "SimulatedHost.h"
#include "StandIn.h"

namespace clitest {

const char* const kNoPluginCommand = nullptr;

namespace {

// The menu answers `code` for as long as this object lives.
class TMenuChoice {
 public:
  explicit TMenuChoice(std::uint8_t code) { standin::SetMenuChoice(code); }
  ~TMenuChoice() { standin::Reset(); }
  TMenuChoice(const TMenuChoice&) = delete;
  TMenuChoice& operator=(const TMenuChoice&) = delete;
};

}  // namespace

std::u16string CommandOnLines(std::u16string_view text, std::uint8_t code, std::int32_t first, std::int32_t last) {
  SimulatedHost host(text);
  const std::int32_t lines = host.LineCount();  // a final line end opens an empty last line
  const std::int32_t top = first - 1;
  if (top >= lines || (top == lines - 1 && host.LineText(top).empty())) return std::u16string(text);
  // To column 0 of the line after the last, which leaves that line out, or
  // to the end of the text.
  const POINT end = last < lines ? POINT{0, last}
                                 : POINT{static_cast<LONG>(host.LineText(lines - 1).size()), lines - 1};
  host.Select(POINT{0, top}, end);
  HostWindow window(host);
  {
    TMenuChoice choice(code);
    OnCommand(window.Handle());
  }
  return host.Text();
}

}  // namespace clitest
