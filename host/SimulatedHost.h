// The simulated host editor: a document, a caret and an anchor, a soft-wrapped
// view and a scroll position, driven by the host's window messages. It is the
// plug-in's counterpart in native tests (among them the reference for the
// command-line tool's --lines) and, inside a real window procedure, in the
// Windows builds' tests.
// Invariant: the line starts always match the text, caret and anchor are
// offsets within it, and while logging is on the log holds every message in
// order of arrival.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HostDocument.h"
#include "HostMessages.h"
#include "Win32Api.h"
#include "WrapLayout.h"

class SimulatedHost {
 public:
  // Whether messages are logged (see Log()); tests ask for it.
  enum class Logging { Off, On };
  explicit SimulatedHost(std::u16string_view text = {}, Logging logging = Logging::Off);
  SimulatedHost(const SimulatedHost&) = delete;  // the layout refers to the document
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  // Answers one window message as the editor does (every message of the host
  // table, plus commands 4136, 4187 and 4201 through HOSTMSG_EXEC_COMMAND).
  // Unknown messages and commands answer 0 and change nothing.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // The document: UTF-16; logical lines end at CR LF, CR or LF; a final
  // terminator opens an empty last line.
  std::u16string Text() const;
  bool TextEquals(std::u16string_view text) const;  // without a copy of the document
  void SetText(std::u16string_view text);  // caret and anchor to (0,0), nothing selected
  std::int32_t LineCount() const;          // logical lines (>= 1)
  std::u16string LineText(std::int32_t line) const;  // without its terminator

  // Caret and anchor, logical (column in UTF-16 units, line); a selection
  // exists when they differ. Points beyond the text are clamped.
  void Select(POINT anchor, POINT caret);
  void SetCaret(POINT caret);  // nothing selected
  POINT Caret() const;
  POINT Anchor() const;
  bool HasSelection() const;
  std::u16string SelectedText() const;

  // View coordinates: soft wrap at `columns` units (0: none, view == logical).
  void SetWrapWidth(std::int32_t columns);
  POINT LogicalToView(POINT logical) const;
  POINT ViewToLogical(POINT view) const;  // clamped to the text

  // The scroll position: the view point shown at the top left. Every caret
  // move scrolls just enough to keep the caret inside a page of kPageRows
  // rows and kPageColumns columns, as an editor keeps its caret visible.
  static constexpr std::int32_t kPageRows = 30;
  static constexpr std::int32_t kPageColumns = 80;
  POINT ScrollPos() const;
  void SetScrollPos(POINT scroll);

  bool RedrawOn() const;                      // starts true
  void SetQueryStatusAnswer(LRESULT answer);  // what HOSTMSG_QUERY_STATUS answers (default 1)
  // How size requests are answered: length + 1 (the default) or the length.
  void SetSelectionTextSizeIncludesNul(bool yes);

  // Every message received while logging is on, in order, decoded at the
  // moment it arrived. Logging is off until a caller (a test) asks for it: a
  // log of a long run holds a copy of every text that went in or out.
  struct Message {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    POINT point{};        // the point read (in) or written (out) by a position message
    POINT point2{};       // the second point of HOSTMSG_SET_SELECTION (caret); the
                          // point written by HOSTMSG_LOGICAL_TO_VIEW
    std::u16string text;  // the text of HOSTMSG_INSERT_STRING; the text written
                          // by HOSTMSG_GET_SEL_TEXT and HOSTMSG_GET_LINE
    LineRequest request{};  // the record of HOSTMSG_GET_LINE as it arrived
    LRESULT answer = 0;
  };
  const std::vector<Message>& Log() const;
  void ClearLog();
  void SetLogging(bool on);
  const std::vector<std::uint32_t>& HandedBackValues() const;  // wParams of HOSTMSG_HAND_BACK_VALUE

 private:
  LRESULT Dispatch(Message& message);
  LRESULT ReadPoint(Message& message, POINT (SimulatedHost::*read)(WPARAM) const);
  LRESULT ReadText(std::int32_t at, std::int32_t length, std::int32_t size, char16_t* buffer,
                   Message& message) const;
  void InsertString(std::u16string_view text);
  void ExecCommand(UINT command);

  POINT ToPoint(std::int32_t offset) const;     // logical
  std::int32_t ToOffset(POINT logical) const;  // clamped
  POINT InKind(WPARAM kind, POINT logical) const;
  POINT FromKind(WPARAM kind, POINT point) const;  // to logical
  POINT CaretIn(WPARAM kind) const;
  POINT SelStartIn(WPARAM kind) const;
  POINT SelEndIn(WPARAM kind) const;
  void PlaceCaret(std::int32_t anchor, std::int32_t caret);
  void KeepCaretVisible();

  HostDocument document_;
  WrapLayout layout_{document_};
  std::int32_t anchor_ = 0;  // offsets into the text
  std::int32_t caret_ = 0;
  POINT scroll_{};
  bool redraw_ = true;
  LRESULT queryStatusAnswer_ = 1;
  bool sizeIncludesNul_ = true;
  bool logging_ = false;
  std::vector<Message> log_;
  std::vector<std::uint32_t> handedBack_;
};
