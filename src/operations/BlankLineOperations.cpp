#include "BlankLineOperations.h"

bool IsBlankLine(WideView line) { return Trim(line).empty(); }

WideString DeleteBlankLines(WideView text) {
  return units::ApplyOperationTo(text, opDeleteBlankLines);
}
WideString CollapseBlankRuns(WideView text) {
  return units::ApplyOperationTo(text, opCollapseBlankRuns);
}
WideString ShrinkBlankRuns(WideView text) {
  return units::ApplyOperationTo(text, opShrinkBlankRuns);
}
WideString DoubleBlankRuns(WideView text) {
  return units::ApplyOperationTo(text, opDoubleBlankRuns);
}
WideString GrowBlankRuns(WideView text) { return units::ApplyOperationTo(text, opGrowBlankRuns); }
WideString EmptyWhitespaceLines(WideView text) {
  return units::ApplyOperationTo(text, opEmptyWhitespaceLines);
}

WideString ApplyOperation(WideView text, std::uint8_t code) {
  return units::ApplyOperationTo(text, code);
}
