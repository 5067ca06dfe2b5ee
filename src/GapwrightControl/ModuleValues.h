// The values the library keeps for as long as it is loaded. The two texts
// never change; KeptEventValue holds the latest value that OnEvents stored.
#pragma once

#include <cstdint>

#include "Version.h"

// ANSI texts handed to the host (code page 932; both happen to be ASCII).
inline constexpr char DisplayName[] = "Gapwright Control";
inline constexpr char VersionText[] = "Version " GAPWRIGHT_VERSION;

// 0 at load; only OnEvents writes and reads it.
extern std::uint32_t KeptEventValue;
