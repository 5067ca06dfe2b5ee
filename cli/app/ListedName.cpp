/*
 * Quotes a name for a listing: unchanged when free of control characters, else plain stretches in
 * '...' and control characters as $'...' escapes, so "x\ty" becomes 'x'$'\t''y'.
 */
#include "app/ListedName.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The character's escape inside $'...'.
std::string Escape(unsigned char c) {
  switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  char octal[5];
  // Other control characters become three octal digits, 0x7F as \177; five bytes hold the
  // backslash, the digits and the terminator.
  std::snprintf(octal, sizeof octal, "\\%03o", c);
  return octal;
}

}  // namespace

std::string ListedName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); })) {
    return std::string(name);
  }
  // Plain stretches go in '...', control characters in $'...' between them.
  std::string out = "'";
  bool inEscapes = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c)) {
      if (!inEscapes) out += "'$'";
      inEscapes = true;
      out += Escape(c);
      continue;
    }
    if (inEscapes) out += "''";
    inEscapes = false;
    // A quote inside '...' closes it, is escaped, and opens it again.
    out += c == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  out += "'";
  return out;
}

}  // namespace cli
