// The few Windows API calls the plug-in makes: the real ones in Windows
// builds, our stand-in everywhere else.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "StandIn.h"
#endif
