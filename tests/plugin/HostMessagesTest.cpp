// Each sending operation puts the host table's parameters on its message and
// hands back the host's answer as a 32-bit value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostMessages.h"
#include "StandIn.h"

namespace {

// One message as the recording window received it.
struct Sent {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A window that records what it is sent and answers a set value.
class RecordingWindow {
 public:
  // Every message sent to the registered handle is appended to sent_ and answered with answer_,
  // which is read at send time, so Answer affects the sends that follow it.
  RecordingWindow()
      : handle_(standin::RegisterWindow([this](UINT msg, WPARAM w, LPARAM l) {
          sent_.push_back({msg, w, l});
          return answer_;
        })) {}
  // Removes the registration when the window goes out of scope, ending each test case with no
  // handle left registered.
  ~RecordingWindow() { standin::UnregisterWindow(handle_); }
  HWND Handle() const { return handle_; }
  const std::vector<Sent>& SentMessages() const { return sent_; }
  void Answer(LRESULT answer) { answer_ = answer; }

 private:
  HWND handle_;
  std::vector<Sent> sent_;
  LRESULT answer_ = 0;
};

WPARAM W(const void* p) { return reinterpret_cast<WPARAM>(p); }
LPARAM L(const void* p) { return reinterpret_cast<LPARAM>(p); }

// Objects whose addresses travel in the parameters.
POINT point;
POINT point2;
LineRequest request;
char16_t buffer[4];
int status;

// send makes one call through a Send function; msg, wParam and lParam are the literal values the
// message must carry.
struct Case {
  const char* name;
  std::function<std::int32_t(HWND)> send;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// The table spells out message numbers and parameters as literals, so a change to any constant or
// parameter order in HostMessages.h fails here. In the GetSelTextSize and GetLineSize rows, the
// null buffer must arrive as lParam 0.
const Case kCases[] = {
    {"QueryStatus", [](HWND e) { return SendQueryStatus(e, &status); }, 0x801, 4201, L(&status)},
    {"HandBackValue", [](HWND e) { return SendHandBackValue(e, 0x440); }, 0x802, 0x440, 0},
    {"GetLineCount", [](HWND e) { return SendGetLineCount(e, POS_LOGICAL); }, 0x804, 2, 0},
    {"GetCaretPos", [](HWND e) { return SendGetCaretPos(e, POS_VIEW, &point); }, 0x806, 0,
     L(&point)},
    {"GetScrollPos", [](HWND e) { return SendGetScrollPos(e, &point); }, 0x809, 0, L(&point)},
    {"LogicalToView", [](HWND e) { return SendLogicalToView(e, &point); }, 0x80E, W(&point),
     L(&point)},
    {"SetCaretPos", [](HWND e) { return SendSetCaretPos(e, POS_LOGICAL, &point); }, 0x812, 2,
     L(&point)},
    {"SetScrollPos", [](HWND e) { return SendSetScrollPos(e, &point); }, 0x813, 0, L(&point)},
    {"ExecCommand", [](HWND e) { return SendExecCommand(e, HOSTCMD_SELECT_ALL); }, 0x816, 4136, 0},
    {"GetSelStart", [](HWND e) { return SendGetSelStart(e, POS_VIEW, &point); }, 0x81A, 0,
     L(&point)},
    {"GetSelEnd", [](HWND e) { return SendGetSelEnd(e, POS_LOGICAL, &point); }, 0x81B, 2,
     L(&point)},
    {"SetSelLength", [](HWND e) { return SendSetSelLength(e, 17); }, 0x81C, 17, 0},
    {"SetSelection", [](HWND e) { return SendSetSelection(e, &point, &point2); }, 0x821,
     W(&point), L(&point2)},
    {"SetRedrawOff", [](HWND e) { return SendSetRedraw(e, false); }, 0x82C, 0, 0},
    {"SetRedrawOn", [](HWND e) { return SendSetRedraw(e, true); }, 0x82C, 1, 0},
    {"GetSelType", [](HWND e) { return SendGetSelType(e); }, 0x82D, 0, 0},
    {"GetSelTextSize", [](HWND e) { return SendGetSelText(e, 0, nullptr); }, 0x82E, 0, 0},
    {"GetSelText", [](HWND e) { return SendGetSelText(e, 3, buffer); }, 0x82E, 3, L(buffer)},
    {"GetLineSize", [](HWND e) { return SendGetLine(e, &request, nullptr); }, 0x82F, W(&request),
     0},
    {"GetLine", [](HWND e) { return SendGetLine(e, &request, buffer); }, 0x82F, W(&request),
     L(buffer)},
    {"InsertString", [](HWND e) { return SendInsertString(e, buffer); }, 0x834, 0, L(buffer)},
};

class SendTest : public ::testing::TestWithParam<Case> {};

// Each Send function must produce exactly one message, carrying the table's three values.
TEST_P(SendTest, SendsOneMessageWithTheTableParameters) {
  RecordingWindow window;
  GetParam().send(window.Handle());
  ASSERT_EQ(window.SentMessages().size(), 1u);
  const Sent& sent = window.SentMessages()[0];
  EXPECT_EQ(sent.msg, GetParam().msg);
  EXPECT_EQ(sent.wParam, GetParam().wParam);
  EXPECT_EQ(sent.lParam, GetParam().lParam);
}

// 0x7FFFFFFF and -5 must pass through unchanged. Where LRESULT is 64 bits wide, an answer with bit
// 32 set and 9 below it must give 9.
TEST_P(SendTest, AnswersTheHostsValueCutTo32Bits) {
  RecordingWindow window;
  window.Answer(static_cast<LRESULT>(0x7FFFFFFF));
  EXPECT_EQ(GetParam().send(window.Handle()), 0x7FFFFFFF);
  window.Answer(-5);
  EXPECT_EQ(GetParam().send(window.Handle()), -5);
  if constexpr (sizeof(LRESULT) > 4) {
    // Only the low 32 bits are the answer.
    window.Answer(static_cast<LRESULT>((std::int64_t{1} << 32) | 9));
    EXPECT_EQ(GetParam().send(window.Handle()), 9);
  }
}

// Test names come straight from the case names, which hold only letters.
INSTANTIATE_TEST_SUITE_P(HostMessages, SendTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
