/*
 * Answers the host's window messages against a HostDocument and a WrapLayout that reads it. Caret
 * and anchor are kept as text offsets and are turned into logical points (column, line) or view
 * points (x, row) only when a message asks. Pointer parameters are read straight out of wParam and
 * lParam. When logging is on, Dispatch fills in the message record as it decodes it. Every caret
 * change goes through PlaceCaret, so the scroll position follows the caret. An edit invalidates
 * the layout from its line before it changes the document.
 */
#include "SimulatedHost.h"

#include <algorithm>

// Answers: counts, sizes and the selection type as the host table gives them;
// 1 for every other message that did its work; 0 for a null pointer, an
// unknown command or an unknown message, which change nothing.

SimulatedHost::SimulatedHost(std::u16string_view text, Logging logging)
    : document_(text), logging_(logging == Logging::On) {}

// The answer is copied out before the record is moved into the log, so it is never read from a
// moved-from object.
LRESULT SimulatedHost::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  Message message;
  message.msg = msg;
  message.wParam = wParam;
  message.lParam = lParam;
  message.answer = Dispatch(message);
  const LRESULT answer = message.answer;
  if (logging_) log_.push_back(std::move(message));
  return answer;
}

namespace {

// Turns a message parameter back into the pointer the sender passed; Dispatch checks each result
// for null before using it.
template <typename T>
T* Pointer(std::uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

// Counts units up to the first NUL; text must be non-null and NUL-terminated, which the caller
// checks for null.
std::u16string_view ZeroTerminated(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return {text, length};
}

}  // namespace

LRESULT SimulatedHost::Dispatch(Message& message) {
  const WPARAM wParam = message.wParam;
  const LPARAM lParam = message.lParam;
  switch (message.msg) {
    case HOSTMSG_QUERY_STATUS:
      return queryStatusAnswer_;
    case HOSTMSG_HAND_BACK_VALUE:
      handedBack_.push_back(static_cast<std::uint32_t>(wParam));
      return 1;
    case HOSTMSG_GET_LINE_COUNT:
      // POS_LOGICAL asks for logical lines; any other kind answers the number of wrapped view
      // rows.
      return wParam == POS_LOGICAL ? LineCount() : layout_.RowCount();
    case HOSTMSG_GET_CARET_POS:
      return ReadPoint(message, &SimulatedHost::CaretIn);
    case HOSTMSG_GET_SEL_START:
      return ReadPoint(message, &SimulatedHost::SelStartIn);
    case HOSTMSG_GET_SEL_END:
      return ReadPoint(message, &SimulatedHost::SelEndIn);
    case HOSTMSG_GET_SCROLL_POS: {
      auto* out = Pointer<POINT>(static_cast<std::uintptr_t>(lParam));
      if (out == nullptr) return 0;
      *out = message.point = scroll_;
      return 1;
    }
    case HOSTMSG_SET_SCROLL_POS: {
      const auto* in = Pointer<const POINT>(static_cast<std::uintptr_t>(lParam));
      if (in == nullptr) return 0;
      message.point = *in;
      // The stored position is clamped, but the log keeps the point exactly as it came in.
      SetScrollPos(*in);
      return 1;
    }
    case HOSTMSG_LOGICAL_TO_VIEW: {
      // The plug-in passes one point as both: read it before writing.
      const auto* in = Pointer<const POINT>(wParam);
      auto* out = Pointer<POINT>(static_cast<std::uintptr_t>(lParam));
      if (in == nullptr || out == nullptr) return 0;
      message.point = *in;
      *out = message.point2 = LogicalToView(ToPoint(ToOffset(*in)));
      return 1;
    }
    case HOSTMSG_SET_CARET_POS: {
      const auto* in = Pointer<const POINT>(static_cast<std::uintptr_t>(lParam));
      if (in == nullptr) return 0;
      message.point = *in;
      // A logical point is used as given; any other kind is converted from view coordinates first,
      // and either way it is then clamped into the text.
      const std::int32_t offset = ToOffset(FromKind(wParam, *in));
      PlaceCaret(offset, offset);
      return 1;
    }
    case HOSTMSG_EXEC_COMMAND:
      switch (static_cast<UINT>(wParam)) {
        case HOSTCMD_SELECT_ALL:
          PlaceCaret(0, document_.Size());
          return 1;
        case HOSTCMD_CANCEL_SELECTION:
          // Drops the anchor onto the caret, so the selection is emptied where the caret stands.
          PlaceCaret(caret_, caret_);
          return 1;
        default:
          return 0;
      }
    case HOSTMSG_SET_SEL_LENGTH: {
      // Counted by text offset from the caret, a CR LF being two units.
      const auto count = static_cast<std::int32_t>(wParam);
      // Example: caret 5, size 8, count 10 gives min(10, 3) = 3, so end 8; a negative count
      // selects nothing.
      const std::int32_t end = caret_ + std::clamp(count, 0, document_.Size() - caret_);
      PlaceCaret(caret_, end);
      return 1;
    }
    case HOSTMSG_SET_SELECTION: {
      const auto* anchor = Pointer<const POINT>(wParam);
      const auto* caret = Pointer<const POINT>(static_cast<std::uintptr_t>(lParam));
      if (anchor == nullptr || caret == nullptr) return 0;
      message.point = *anchor;
      message.point2 = *caret;
      // Both view points become clamped offsets, and the anchor may end up after the caret.
      PlaceCaret(ToOffset(ViewToLogical(*anchor)), ToOffset(ViewToLogical(*caret)));
      return 1;
    }
    case HOSTMSG_SET_REDRAW:
      redraw_ = wParam != 0;
      return 1;
    case HOSTMSG_GET_SEL_TYPE:
      return HasSelection() ? 1 : 0;
    case HOSTMSG_GET_SEL_TEXT: {
      // The selection is taken in text order, whichever end the caret is on.
      const std::int32_t start = std::min(anchor_, caret_);
      return ReadText(start, std::max(anchor_, caret_) - start, static_cast<std::int32_t>(wParam),
                      Pointer<char16_t>(static_cast<std::uintptr_t>(lParam)), message);
    }
    case HOSTMSG_GET_LINE: {
      const auto* request = Pointer<const LineRequest>(wParam);
      if (request == nullptr) return 0;
      message.request = *request;
      // A line that is not there reads as empty.
      const std::int32_t line = request->line;
      const bool there = line >= 0 && line < LineCount();
      // A missing line reads from offset 0 with length 0: a buffer gets only a NUL, and a size
      // request answers 1 or 0.
      return ReadText(there ? document_.LineStart(line) : 0, there ? document_.LineLength(line) : 0,
                      request->cchBuffer, Pointer<char16_t>(static_cast<std::uintptr_t>(lParam)), message);
    }
    case HOSTMSG_INSERT_STRING: {
      const auto* text = Pointer<const char16_t>(static_cast<std::uintptr_t>(lParam));
      if (text == nullptr) return 0;
      // The text is copied into the record only while logging, because the log would otherwise
      // hold every inserted string.
      const std::u16string_view inserted = ZeroTerminated(text);
      if (logging_) message.text = inserted;
      InsertString(inserted);
      return 1;
    }
    default:
      return 0;
  }
}

// The shared path for the three position getters: the member passed in chooses the point, and
// wParam gives the coordinate kind.
LRESULT SimulatedHost::ReadPoint(Message& message, POINT (SimulatedHost::*read)(WPARAM) const) {
  auto* out = Pointer<POINT>(static_cast<std::uintptr_t>(message.lParam));
  if (out == nullptr) return 0;
  *out = message.point = (this->*read)(message.wParam);
  return 1;
}

// The document's units [at, at + length): without a buffer, the size needed;
// with one, at most `size` units and a NUL (the buffer holds size + 1),
// answering the number of units written. Copied straight from the document.
LRESULT SimulatedHost::ReadText(std::int32_t at, std::int32_t length, std::int32_t size, char16_t* buffer,
                                Message& message) const {
  // A size request: length + 1 when the host counts the NUL, else the length.
  if (buffer == nullptr) return sizeIncludesNul_ ? length + 1 : length;
  // Example: size 3 and length 5 write 3 units and put the NUL at buffer[3]; a negative size
  // writes only the NUL.
  const std::int32_t written = std::clamp(size, 0, length);
  document_.CopyOut(at, written, buffer);
  buffer[written] = u'\0';
  if (logging_) message.text.assign(buffer, written);
  return written;
}

void SimulatedHost::InsertString(std::u16string_view text) {
  const std::int32_t start = std::min(anchor_, caret_);
  const std::int32_t end = std::max(anchor_, caret_);
  // Wrapping is dropped from the line holding the start, which is looked up while the line starts
  // still describe the old text.
  layout_.Invalidate(document_.LineOf(start));
  document_.Replace(start, end - start, text);
  // The selection, when there is one, has been replaced; the caret lands right after the inserted
  // text with nothing selected.
  const auto after = static_cast<std::int32_t>(start + text.size());
  PlaceCaret(after, after);
}

std::u16string SimulatedHost::Text() const { return document_.Text(); }
bool SimulatedHost::TextEquals(std::u16string_view text) const { return document_.TextEquals(text); }

void SimulatedHost::SetText(std::u16string_view text) {
  document_.SetText(text);
  layout_.Invalidate(0);
  // The old offsets and scroll may lie beyond the new text, so both start over.
  anchor_ = caret_ = 0;
  scroll_ = {};
}

std::int32_t SimulatedHost::LineCount() const { return document_.LineCount(); }

std::u16string SimulatedHost::LineText(std::int32_t line) const {
  if (line < 0 || line >= LineCount()) return {};
  return document_.Substr(document_.LineStart(line), document_.LineLength(line));
}

POINT SimulatedHost::ToPoint(std::int32_t offset) const {
  const std::int32_t line = document_.LineOf(offset);
  // The column is the distance from the line's start, in UTF-16 units.
  return {offset - document_.LineStart(line), line};
}

std::int32_t SimulatedHost::ToOffset(POINT logical) const {
  const std::int32_t line = std::clamp<std::int32_t>(logical.y, 0, LineCount() - 1);
  const std::int32_t column = std::clamp<std::int32_t>(logical.x, 0, document_.LineLength(line));
  return document_.LineStart(line) + column;
}

POINT SimulatedHost::InKind(WPARAM kind, POINT logical) const {
  return kind == POS_LOGICAL ? logical : LogicalToView(logical);
}

POINT SimulatedHost::FromKind(WPARAM kind, POINT point) const {
  return kind == POS_LOGICAL ? point : ViewToLogical(point);
}

POINT SimulatedHost::CaretIn(WPARAM kind) const { return InKind(kind, Caret()); }
POINT SimulatedHost::SelStartIn(WPARAM kind) const {
  return InKind(kind, ToPoint(std::min(anchor_, caret_)));
}
POINT SimulatedHost::SelEndIn(WPARAM kind) const {
  return InKind(kind, ToPoint(std::max(anchor_, caret_)));
}

void SimulatedHost::PlaceCaret(std::int32_t anchor, std::int32_t caret) {
  anchor_ = anchor;
  caret_ = caret;
  KeepCaretVisible();
}

void SimulatedHost::KeepCaretVisible() {
  const POINT view = LogicalToView(Caret());
  // Moves the first shown row or column only as far as needed: with first 0, a page of 30 and the
  // caret on row 35, first becomes 6, showing rows 6 to 35.
  auto follow = [](LONG& first, LONG at, std::int32_t page) {
    if (at < first) first = at;
    if (at >= first + page) first = at - page + 1;
  };
  follow(scroll_.y, view.y, kPageRows);
  follow(scroll_.x, view.x, kPageColumns);
}

void SimulatedHost::Select(POINT anchor, POINT caret) { PlaceCaret(ToOffset(anchor), ToOffset(caret)); }

void SimulatedHost::SetCaret(POINT caret) {
  const std::int32_t offset = ToOffset(caret);
  PlaceCaret(offset, offset);
}

POINT SimulatedHost::Caret() const { return ToPoint(caret_); }
POINT SimulatedHost::Anchor() const { return ToPoint(anchor_); }
bool SimulatedHost::HasSelection() const { return anchor_ != caret_; }

std::u16string SimulatedHost::SelectedText() const {
  const std::int32_t start = std::min(anchor_, caret_);
  return document_.Substr(start, std::max(anchor_, caret_) - start);
}

// A new width moves the caret's view position, so the scroll position is brought back around it.
void SimulatedHost::SetWrapWidth(std::int32_t columns) {
  layout_.SetWidth(columns);
  KeepCaretVisible();
}

POINT SimulatedHost::LogicalToView(POINT logical) const {
  const std::int32_t line = std::clamp<std::int32_t>(logical.y, 0, LineCount() - 1);
  // The line is clamped and a negative column raised to 0; a column past the line's end is left
  // for the layout.
  const ViewPoint view = layout_.ToView({line, std::max<std::int32_t>(logical.x, 0)});
  return {view.x, view.row};
}

POINT SimulatedHost::ViewToLogical(POINT view) const {
  const LinePoint logical = layout_.ToLogical({view.y, view.x});
  return {logical.column, logical.line};
}

POINT SimulatedHost::ScrollPos() const { return scroll_; }

void SimulatedHost::SetScrollPos(POINT scroll) {
  scroll_.x = std::max<LONG>(scroll.x, 0);
  // Only the row has an upper bound, the last view row; the column just stays non-negative.
  scroll_.y = std::clamp<LONG>(scroll.y, 0, layout_.RowCount() - 1);
}

bool SimulatedHost::RedrawOn() const { return redraw_; }
void SimulatedHost::SetQueryStatusAnswer(LRESULT answer) { queryStatusAnswer_ = answer; }
void SimulatedHost::SetSelectionTextSizeIncludesNul(bool yes) { sizeIncludesNul_ = yes; }
const std::vector<SimulatedHost::Message>& SimulatedHost::Log() const { return log_; }
void SimulatedHost::ClearLog() { log_.clear(); }
void SimulatedHost::SetLogging(bool on) { logging_ = on; }
const std::vector<std::uint32_t>& SimulatedHost::HandedBackValues() const { return handedBack_; }
