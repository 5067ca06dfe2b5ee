// Comparing and printing points in the host's tests.
#pragma once

#include <ostream>

#include "Win32Api.h"

inline bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(POINT p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
