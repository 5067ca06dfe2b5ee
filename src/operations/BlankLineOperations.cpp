/*
 * Instantiates the UTF-16 blank-line engine behind a non-template entry point.
 */
#include "BlankLineOperations.h"

WideString ApplyOperation(WideView text, std::uint8_t code) {
  return units::ApplyOperationTo(text, code);
}
