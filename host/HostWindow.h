// A simulated host reachable through SendMessageA: registered with the
// Windows API stand-in for the object's lifetime (native builds only).
// Invariant: Handle() routes to the host until the window is destroyed.
#pragma once

#include "SimulatedHost.h"
#include "StandIn.h"

class HostWindow {
 public:
  explicit HostWindow(SimulatedHost& host)
      : handle_(standin::RegisterWindow(
            [&host](UINT msg, WPARAM wParam, LPARAM lParam) {
              return host.HandleMessage(msg, wParam, lParam);
            })) {}
  ~HostWindow() { standin::UnregisterWindow(handle_); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};
