#include "SimulatedHost.h"

// First cut: links, answers nothing yet.
SimulatedHost::SimulatedHost(std::u16string_view text) : text_(text) {}
LRESULT SimulatedHost::HandleMessage(UINT, WPARAM, LPARAM) { return 0; }
std::u16string SimulatedHost::Text() const { return text_; }
void SimulatedHost::SetText(std::u16string_view text) { text_ = text; }
std::int32_t SimulatedHost::LineCount() const { return 1; }
std::u16string SimulatedHost::LineText(std::int32_t) const { return {}; }
void SimulatedHost::Select(POINT, POINT) {}
void SimulatedHost::SetCaret(POINT) {}
POINT SimulatedHost::Caret() const { return {}; }
POINT SimulatedHost::Anchor() const { return {}; }
bool SimulatedHost::HasSelection() const { return false; }
std::u16string SimulatedHost::SelectedText() const { return {}; }
void SimulatedHost::SetWrapWidth(std::int32_t) {}
POINT SimulatedHost::LogicalToView(POINT logical) const { return logical; }
POINT SimulatedHost::ViewToLogical(POINT view) const { return view; }
POINT SimulatedHost::ScrollPos() const { return {}; }
void SimulatedHost::SetScrollPos(POINT) {}
bool SimulatedHost::RedrawOn() const { return true; }
void SimulatedHost::SetQueryStatusAnswer(LRESULT) {}
void SimulatedHost::SetSelectionTextSizeIncludesNul(bool) {}
const std::vector<SimulatedHost::Message>& SimulatedHost::Log() const { return log_; }
void SimulatedHost::ClearLog() { log_.clear(); }
void SimulatedHost::SetLogging(bool) {}
const std::vector<std::uint32_t>& SimulatedHost::HandedBackValues() const { return handedBack_; }
