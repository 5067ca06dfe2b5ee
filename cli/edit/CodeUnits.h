// How the forward walks read a text's code units from its bytes: single
// bytes (UTF-8, cp932, EUC-JP), or UTF-16 units in the file's byte order,
// read as they are stored, never converted. The operations only look at
// units up to U+0020, at U+3000 and at line ends, which are single units in
// all of them and never part of another character.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#include "BlankLineEngine.h"
#include "scan/LineScan.h"
#include "scan/Utf16Scan.h"

namespace cli {

// Which code units a text's bytes hold.
enum class TUnitLayout { Bytes, Utf16LE, Utf16BE };

// CR LF pairs as the bytes of UTF-16 units in the byte order this machine
// does not use: added lines go out as slices of it. Units in the machine's
// own order are the engine's block of char16_t.
struct TCrLf16Swapped {
  char bytes[4 * units::TCrLfRun<char16_t>::kPairs];
  constexpr TCrLf16Swapped() : bytes() {
    const std::size_t low = std::endian::native == std::endian::little ? 1 : 0;
    for (std::size_t i = 0; i < units::TCrLfRun<char16_t>::kPairs; ++i) {
      bytes[4 * i + low] = '\r';
      bytes[4 * i + 2 + low] = '\n';
    }
  }
};

inline constexpr TCrLf16Swapped kCrLf16Swapped{};

// Invariant (both layouts): sizes and indices count units; a unit's bytes
// are kSize bytes from p + kSize * index.
struct TByteUnits {
  static constexpr std::size_t kSize = 1;
  static constexpr TUnitLayout kLayout = TUnitLayout::Bytes;
  static unsigned At(const char* p, std::size_t i) { return static_cast<unsigned char>(p[i]); }
  static std::size_t AboveSpace(const char* p, std::size_t n) { return FindAboveSpace(p, n); }
  static std::size_t LineBreak(const char* p, std::size_t n) { return FindLineBreak(p, n); }
  // CR LF pairs, as many as the block holds.
  static std::string_view CrLfPairs() {
    constexpr auto& block = units::kCrLfRun<char>;
    return {block.units, sizeof block.units};
  }
  // U+3000 in UTF-8, as the engine writes it; cp932 and EUC-JP give their own.
  static constexpr std::string_view kFullWidthSpace = units::FullWidthSpace<char>();
};

template <TByteOrder kOrder>
struct TUtf16Units {
  static constexpr std::size_t kSize = 2;
  static constexpr TUnitLayout kLayout = kOrder == TByteOrder::Big ? TUnitLayout::Utf16BE : TUnitLayout::Utf16LE;
  static unsigned At(const char* p, std::size_t i) { return Utf16Unit(p, i, kOrder); }
  static std::size_t AboveSpace(const char* p, std::size_t n) { return FindAboveSpace16(p, n, kOrder); }
  static std::size_t LineBreak(const char* p, std::size_t n) { return FindLineBreak16(p, n, kOrder); }
  static std::string_view CrLfPairs() {
    constexpr bool native = (kOrder == TByteOrder::Big) == (std::endian::native == std::endian::big);
    if constexpr (native) {
      constexpr auto& block = units::kCrLfRun<char16_t>;
      return {reinterpret_cast<const char*>(block.units), sizeof block.units};
    } else {
      return {kCrLf16Swapped.bytes, sizeof kCrLf16Swapped.bytes};
    }
  }
  static constexpr std::string_view kFullWidthSpace =
      kOrder == TByteOrder::Big ? std::string_view("\x30\x00", 2) : std::string_view("\x00\x30", 2);
};

using TUtf16LEUnits = TUtf16Units<TByteOrder::Little>;
using TUtf16BEUnits = TUtf16Units<TByteOrder::Big>;

// Calls f with the units of layout (a TByteUnits or TUtf16Units value).
template <class F>
decltype(auto) WithUnits(TUnitLayout layout, F&& f) {
  switch (layout) {
    case TUnitLayout::Utf16LE: return f(TUtf16LEUnits{});
    case TUnitLayout::Utf16BE: return f(TUtf16BEUnits{});
    case TUnitLayout::Bytes: break;
  }
  return f(TByteUnits{});
}

}  // namespace cli
