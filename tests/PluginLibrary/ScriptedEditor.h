// A scripted editor window for the answers the simulated host never gives:
// sizes of 0 or less, NULs inside a text, odd line counts, a host that writes
// into the line request. It answers from fixed values and records every
// message with the records as they arrived.
// Invariant: Handle() routes to this object for its whole lifetime.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostMessages.h"
#include "StandIn.h"

class ScriptedEditor {
 public:
  struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LineRequest request{};   // HOSTMSG_GET_LINE
    POINT point{};           // the point read or passed in
    POINT point2{};          // the second point of HOSTMSG_SET_SELECTION
    char16_t firstUnit = 0;  // the first unit of a buffer passed in
  };

  // Texts and answers; every field may be changed between calls.
  std::u16string selectedText;
  std::optional<std::int32_t> sizeAnswer;  // else the text's length
  std::map<std::int32_t, std::u16string> lines;
  std::int32_t lineCount = 0;
  POINT logicalStart{}, logicalEnd{};
  POINT viewStart{}, viewEnd{}, viewCaret{};
  bool scribbleOnRequest = false;  // the host writes into the line request

  ScriptedEditor()
      : handle_(standin::RegisterWindow(
            [this](UINT msg, WPARAM w, LPARAM l) { return Handle(msg, w, l); })) {}
  ~ScriptedEditor() { standin::UnregisterWindow(handle_); }
  ScriptedEditor(const ScriptedEditor&) = delete;
  ScriptedEditor& operator=(const ScriptedEditor&) = delete;

  HWND Handle() const { return handle_; }
  const std::vector<Received>& Log() const { return log_; }
  std::vector<UINT> Messages() const {
    std::vector<UINT> msgs;
    for (const Received& r : log_) msgs.push_back(r.msg);
    return msgs;
  }

 private:
  template <class T>
  static T* At(std::uintptr_t value) {
    return reinterpret_cast<T*>(value);
  }

  // Writes at most `size` units of text and a NUL, as a host fills a buffer.
  static void Fill(const std::u16string& text, std::int32_t size, char16_t* buffer) {
    std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (n > text.size()) n = text.size();
    text.copy(buffer, n);
    buffer[n] = u'\0';
  }

  LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
    Received r{msg, w, l};
    LRESULT answer = 1;
    auto* lp = At<POINT>(static_cast<std::uintptr_t>(l));
    switch (msg) {
      case HOSTMSG_GET_SEL_TEXT:
        if (l == 0) {
          answer = sizeAnswer.value_or(static_cast<std::int32_t>(selectedText.size()));
        } else {
          r.firstUnit = *At<char16_t>(static_cast<std::uintptr_t>(l));
          Fill(selectedText, static_cast<std::int32_t>(w), At<char16_t>(static_cast<std::uintptr_t>(l)));
        }
        break;
      case HOSTMSG_GET_LINE: {
        auto* request = At<LineRequest>(w);
        r.request = *request;
        const std::u16string& text = lines[request->line];
        if (l == 0) {
          answer = sizeAnswer.value_or(static_cast<std::int32_t>(text.size()));
          if (scribbleOnRequest) *request = LineRequest{-7, -7, -7};
        } else {
          r.firstUnit = *At<char16_t>(static_cast<std::uintptr_t>(l));
          Fill(text, request->cchBuffer, At<char16_t>(static_cast<std::uintptr_t>(l)));
        }
        break;
      }
      case HOSTMSG_GET_LINE_COUNT:
        answer = lineCount;
        break;
      case HOSTMSG_GET_SEL_START:
        *lp = r.point = w == POS_LOGICAL ? logicalStart : viewStart;
        break;
      case HOSTMSG_GET_SEL_END:
        *lp = r.point = w == POS_LOGICAL ? logicalEnd : viewEnd;
        break;
      case HOSTMSG_GET_CARET_POS:
        *lp = r.point = viewCaret;
        break;
      case HOSTMSG_LOGICAL_TO_VIEW:
        // View columns run 100 ahead, so that a point left unconverted shows.
        r.point = *At<POINT>(w);
        lp->x = r.point.x + 100;
        r.point2 = *lp;
        break;
      case HOSTMSG_SET_CARET_POS:
        r.point = *lp;
        break;
      case HOSTMSG_SET_SELECTION:
        r.point = *At<POINT>(w);
        r.point2 = *lp;
        break;
      default:
        break;
    }
    r.lParam = l;
    log_.push_back(r);
    return answer;
  }

  HWND handle_;
  std::vector<Received> log_;
};
