// Painting of the editor switched off for as long as the object lives: the
// constructor switches it off, the destructor back on, however the scope ends.
#pragma once

#include "HostMessages.h"

class TRedrawOff {
 public:
  explicit TRedrawOff(HWND editor) : editor_(editor) { SendSetRedraw(editor_, false); }
  ~TRedrawOff() { SendSetRedraw(editor_, true); }
  TRedrawOff(const TRedrawOff&) = delete;
  TRedrawOff& operator=(const TRedrawOff&) = delete;

 private:
  HWND editor_;
};
