// The values the library keeps for as long as it is loaded. The two texts
// never change; KeptEventValue holds the latest value that OnEvents stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Version.h"

// ANSI texts handed to the host (code page 932; both happen to be ASCII).
inline constexpr char DisplayName[] = "Gapwright Control";
inline constexpr char VersionText[] = "Version " GAPWRIGHT_VERSION;

// An ASCII text in UTF-16, for the texts that Windows shows.
template <std::size_t N>
consteval std::array<char16_t, N> WidenAscii(const char (&text)[N]) {
  std::array<char16_t, N> wide{};
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<unsigned char>(text[i]) > 0x7F) throw "not ASCII";
    wide[i] = static_cast<char16_t>(text[i]);
  }
  return wide;
}

// The display name as the uninstall question's caption shows it.
inline constexpr std::array<char16_t, sizeof DisplayName> DisplayNameWide = WidenAscii(DisplayName);

// 0 at load; only OnEvents writes and reads it.
extern std::uint32_t KeptEventValue;
