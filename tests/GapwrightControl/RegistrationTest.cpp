// The registration exports: resource identifiers, the command's state, the
// kept event value, and the name, version and uninstall requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "GapwrightControl.h"
#include "HostWindow.h"
#include "StandIn.h"

namespace {

// Logging is on so each test can check how many messages, if any, the exports sent to the host.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override { standin::Reset(); }

  SimulatedHost host{u"", SimulatedHost::Logging::On};
  HostWindow window{host};
};

TEST_F(RegistrationTest, NamesItsResources) {
  EXPECT_EQ(GetMenuTextID(), 1u);
  EXPECT_EQ(GetStatusMessageID(), 2u);
  EXPECT_EQ(GetBitmapID(), 101u);
}

// One answer from the host to the status query, and the BOOL the export must return for it.
struct StatusCase {
  LRESULT hostAnswer;
  BOOL expected;
};

class QueryStatusTest : public RegistrationTest,
                        public ::testing::WithParamInterface<StatusCase> {};

// Only the low byte of the host's answer counts: 0x100 and -256 end in 0x00 and give 0, while 0x80
// and -1 do not and give -1. The status pointer reaches the host as lParam with wParam 4201, and
// its value is left as it was.
TEST_P(QueryStatusTest, FollowsTheLowByteOfTheHostsAnswer) {
  host.SetQueryStatusAnswer(GetParam().hostAnswer);
  int status = 0x5A;

  EXPECT_EQ(QueryStatus(window.Handle(), &status), GetParam().expected);

  ASSERT_EQ(host.Log().size(), 1u);
  const auto& m = host.Log()[0];
  EXPECT_EQ(m.msg, HOSTMSG_QUERY_STATUS);
  EXPECT_EQ(m.wParam, 4201u);
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&status));
  EXPECT_EQ(status, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Answers, QueryStatusTest,
                         ::testing::Values(StatusCase{0, 0}, StatusCase{1, -1},
                                           StatusCase{0xFF, -1}, StatusCase{0x80, -1},
                                           StatusCase{0x100, 0}, StatusCase{0x7FFFFF00, 0},
                                           StatusCase{-256, 0}, StatusCase{-1, -1}));

// A fresh process: the kept value must be 0 before any event stored one.
TEST_F(RegistrationTest, HandsBackZeroBeforeAnyValueWasKept) {
  // The threadsafe style reruns the test binary for the child, so the kept value starts from its
  // initial state there and not from what earlier tests stored.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        OnEvents(window.Handle(), 0x40, 1234);
        std::exit(host.HandedBackValues() == std::vector<std::uint32_t>{0} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Bit 0x400 keeps the value and bit 0x40 hands the kept one back. 77 is kept, then 0x40 hands back
// 77. 0x440 keeps 0xFFFFFFFF before handing it back, and the next 0x40 call hands back 0xFFFFFFFF
// again, ignoring its 9. That makes three messages in all.
TEST_F(RegistrationTest, KeepsAndHandsBackTheEventValue) {
  OnEvents(window.Handle(), 0x400, 77);
  EXPECT_TRUE(host.Log().empty());  // keeping sends nothing

  OnEvents(window.Handle(), 0x40, 5);            // the value of a hand-back event is not kept
  OnEvents(window.Handle(), 0x440, 0xFFFFFFFF);  // both: this very call's value
  OnEvents(window.Handle(), 0x40 | 0x1 | 0x80000000u, 9);
  OnEvents(window.Handle(), ~(0x40u | 0x400u), 10);  // other bits do nothing

  EXPECT_EQ(host.HandedBackValues(), (std::vector<std::uint32_t>{77, 0xFFFFFFFF, 0xFFFFFFFF}));
  ASSERT_EQ(host.Log().size(), 3u);
  EXPECT_EQ(host.Log()[0].msg, HOSTMSG_HAND_BACK_VALUE);
  EXPECT_EQ(host.Log()[0].lParam, 0);
}

// Request 2306 asks for the name and 2308 for the version text; length is the full text length,
// answered whatever the buffer size.
struct TextCase {
  UINT request;
  WPARAM maxLength;
  bool buffer;
  LRESULT length;
  const char* copied;  // what the buffer holds afterwards
};

class TextRequestTest : public RegistrationTest, public ::testing::WithParamInterface<TextCase> {};

// At most maxLength minus one characters are copied, then a NUL. With maxLength 5 the 17-character
// name gives "Gapw" and a NUL, maxLength 1 gives only the NUL, and no buffer means nothing is
// written.
TEST_P(TextRequestTest, AnswersTheLengthAndCopiesAtMostMaxLengthMinusOne) {
  const TextCase& c = GetParam();
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);

  LRESULT answer = PlugInProc(window.Handle(), c.request, c.maxLength,
                              c.buffer ? reinterpret_cast<LPARAM>(buffer) : 0);

  EXPECT_EQ(answer, c.length);
  const std::size_t n = std::strlen(c.copied);
  EXPECT_EQ(std::string(buffer, n), c.copied);
  if (c.buffer && c.maxLength > 0) {
    EXPECT_EQ(buffer[n], '\0');
  }
  // The byte after the terminator, or the first byte when nothing may be written, must still hold
  // the '#' fill.
  EXPECT_EQ(buffer[c.maxLength > 0 && c.buffer ? n + 1 : 0], '#');
  EXPECT_TRUE(host.Log().empty());
}

INSTANTIATE_TEST_SUITE_P(NameAndVersion, TextRequestTest,
                         ::testing::Values(TextCase{2306, 5, true, 17, "Gapw"},
                                           TextCase{2306, 5, false, 17, ""},
                                           TextCase{2306, 18, true, 17, "Gapwright Control"},
                                           TextCase{2306, 17, true, 17, "Gapwright Contro"},
                                           TextCase{2306, 1, true, 17, ""},
                                           TextCase{2308, 32, true, 13, "Version 1.2.3"},
                                           TextCase{2308, 3, true, 13, "Ve"},
                                           TextCase{2308, 14, false, 13, ""}));

// Request 2310 answers 1, and the other listed requests answer 0 without showing a box or
// messaging the host.
TEST_F(RegistrationTest, SupportsUninstallingAndIgnoresOtherRequests) {
  EXPECT_EQ(PlugInProc(window.Handle(), 2310, 0, 0), 1);
  for (UINT request : {0u, 1u, 2305u, 2307u, 2309u, 2312u, 0xFFFFFFFFu}) {
    EXPECT_EQ(PlugInProc(window.Handle(), request, 5, 0), 0) << request;
  }
  EXPECT_TRUE(standin::MessageBoxes().empty());
  EXPECT_TRUE(host.Log().empty());
}

struct UninstallCase {
  int userAnswer;
  LRESULT expected;
};

class UninstallTest : public RegistrationTest,
                      public ::testing::WithParamInterface<UninstallCase> {};

// Type 0x24 is MB_YESNO with MB_ICONQUESTION. Only a yes makes the request answer 1; every other
// result, a failed box's 0 included, answers 0.
TEST_P(UninstallTest, AsksTheUserAndAnswersOneOnlyForYes) {
  standin::SetMessageBoxAnswer(GetParam().userAnswer);

  EXPECT_EQ(PlugInProc(window.Handle(), 2311, 0, 0), GetParam().expected);

  ASSERT_EQ(standin::MessageBoxes().size(), 1u);
  const standin::MessageBoxRecord& box = standin::MessageBoxes()[0];
  EXPECT_EQ(box.owner, window.Handle());
  EXPECT_EQ(box.text, u"アンインストールしますか？");
  EXPECT_EQ(box.caption, u"Gapwright Control");
  EXPECT_EQ(box.type, 0x24u);
}

// IDYES 6, IDNO 7, IDCANCEL 2 (closing the box), 0 (the box failed), IDOK 1.
INSTANTIATE_TEST_SUITE_P(Answers, UninstallTest,
                         ::testing::Values(UninstallCase{6, 1}, UninstallCase{7, 0},
                                           UninstallCase{2, 0}, UninstallCase{0, 0},
                                           UninstallCase{1, 0}));

// This window throws on every message, so each export must catch the failure; QueryStatus then
// returns 0 even with a null status pointer.
TEST_F(RegistrationTest, NoExceptionLeavesAnExport) {
  HWND failing = standin::RegisterWindow(
      [](UINT, WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("host failure"); });

  EXPECT_NO_THROW(EXPECT_EQ(QueryStatus(failing, nullptr), 0));
  EXPECT_NO_THROW(OnEvents(failing, 0x440, 3));
  EXPECT_NO_THROW(OnCommand(failing));
  standin::UnregisterWindow(failing);
}

}  // namespace
