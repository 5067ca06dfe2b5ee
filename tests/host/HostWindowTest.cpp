// Native only: the host reached through the Windows API stand-in.
#include "HostWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(HostWindow, RoutesSendMessageToTheHostWhileItLives) {
  SimulatedHost host(u"a\nb", SimulatedHost::Logging::On);
  HWND handle = nullptr;
  {
    HostWindow window(host);
    handle = window.Handle();
    EXPECT_EQ(SendMessageA(handle, HOSTMSG_GET_LINE_COUNT, POS_LOGICAL, 0), 2);
    EXPECT_EQ(host.Log().size(), 1u);
  }
  EXPECT_EQ(SendMessageA(handle, HOSTMSG_GET_LINE_COUNT, POS_LOGICAL, 0), 0);
  EXPECT_EQ(host.Log().size(), 1u);
}

}  // namespace
