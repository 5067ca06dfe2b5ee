/*
 * Runs one operation chosen from the menu on the selected lines, or on the whole text when nothing
 * is selected, with painting off. The logical selection start and the scroll position are read
 * first. The caret returns to that start in the whole-text case, and the scroll is restored even
 * when nothing was chosen.
 */
#include "CommandFlow.h"

#include "BlankLineOperations.h"
#include "HostMessages.h"
#include "OperationMenu.h"
#include "PluginLibrary.h"
#include "RedrawOff.h"

void RunCommand(HWND editor) {
  // Declared before the redraw switch: released only after painting is on.
  WideString selected;
  WideString transformed;
  TRedrawOff redrawOff(editor);

  POINT selStart{};
  SendGetSelStart(editor, POS_LOGICAL, &selStart);
  POINT scroll{};
  SendGetScrollPos(editor, &scroll);
  const bool noSelection = SendGetSelType(editor) == 0;

  const std::uint8_t id = ChooseOperation(editor);
  if (id != 0) {
    if (noSelection) {
      SendExecCommand(editor, HOSTCMD_SELECT_ALL);
    } else {
      ExpandSelectionToLines(editor);
    }
    selected = GetSelectedText(editor);
    transformed = ApplyOperation(selected, id);
    ReplaceSelectionByLines(editor, transformed);
    if (noSelection) {
      SendExecCommand(editor, HOSTCMD_CANCEL_SELECTION);
      SendSetCaretPos(editor, POS_LOGICAL, &selStart);
    }
  }
  SendSetScrollPos(editor, &scroll);
}
