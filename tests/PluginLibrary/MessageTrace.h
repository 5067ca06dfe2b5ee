// The simulated host's log as short readable lines, so that a test states a
// whole message sequence at once and a failure shows where it parts.
// Position kinds are spelled out: L(x,y) logical, V(x,y) view.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "SimulatedHost.h"

namespace trace {

inline std::string Point(char kind, POINT p) {
  char text[48];
  std::snprintf(text, sizeof text, "%c(%d,%d)", kind, static_cast<int>(p.x), static_cast<int>(p.y));
  return text;
}

inline char Kind(WPARAM kind) { return kind == POS_LOGICAL ? 'L' : kind == POS_VIEW ? 'V' : '?'; }

// Visible characters as they are, terminators and other controls escaped.
inline std::string Text(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t u : text) {
    if (u == u'\r') {
      out += "\\r";
    } else if (u == u'\n') {
      out += "\\n";
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(u));
      out += hex;
    }
  }
  return out + "\"";
}

inline std::string Line(const SimulatedHost::Message& m) {
  switch (m.msg) {
    case HOSTMSG_GET_SEL_TEXT:
      return "seltext";
    case HOSTMSG_GET_LINE:
      return "line " + std::to_string(m.request.line);
    case HOSTMSG_GET_LINE_COUNT:
      return std::string("count ") + Kind(m.wParam);
    case HOSTMSG_GET_SEL_START:
      return std::string("start ") + Kind(m.wParam);
    case HOSTMSG_GET_SEL_END:
      return std::string("end ") + Kind(m.wParam);
    case HOSTMSG_GET_CARET_POS:
      return std::string("caret? ") + Kind(m.wParam);
    case HOSTMSG_LOGICAL_TO_VIEW:
      return "toview " + Point('L', m.point);
    case HOSTMSG_SET_CARET_POS:
      return "caret " + Point(Kind(m.wParam), m.point);
    case HOSTMSG_SET_SEL_LENGTH:
      return "length " + std::to_string(static_cast<std::int32_t>(m.wParam));
    case HOSTMSG_INSERT_STRING:
      return "insert " + Text(m.text);
    case HOSTMSG_SET_SELECTION:
      return "select " + Point('V', m.point) + "->" + Point('V', m.point2);
    default:
      return "message " + std::to_string(m.msg);
  }
}

inline std::vector<std::string> Lines(const SimulatedHost& host) {
  std::vector<std::string> lines;
  for (const auto& m : host.Log()) lines.push_back(Line(m));
  return lines;
}

}  // namespace trace
