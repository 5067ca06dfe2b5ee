// A popup menu owned for the life of the object: created empty, destroyed by
// the destructor. The handle is null when Windows could not create the menu;
// the menu calls then fail quietly and tracking yields 0.
#pragma once

#include "Win32Api.h"

class TPopupMenu {
 public:
  TPopupMenu() : menu_(CreatePopupMenu()) {}
  ~TPopupMenu() {
    if (menu_) DestroyMenu(menu_);
  }
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  HMENU Handle() const { return menu_; }

 private:
  HMENU menu_;
};
