#include "OperationMenu.h"

#include "PopupMenu.h"

// UTF-16, so that Windows shows them alike whatever the system's ANSI code
// page (see OperationMenu.h).
const std::array<TMenuEntry, 10> OperationMenu = {{
    {0, 1, u"空白行をすべて削除"},
    {0, 2, u"連続した空白行を1行にまとめる"},
    {0, 3, u"連続した空白行を1行減らす"},
    {MF_SEPARATOR, 0, nullptr},
    {0, 4, u"連続した空白行の行数を2倍にする"},
    {0, 5, u"連続した空白行に1行追加"},
    {MF_SEPARATOR, 0, nullptr},
    {0, 6, u"半角/全角スペースかタブだけの行を空行にする"},
    {MF_SEPARATOR, 0, nullptr},
    {0, 0, u"キャンセル"},
}};

std::uint8_t ChooseOperation(HWND editor) {
  UINT_PTR result = 0;
  {
    TPopupMenu menu;
    for (const TMenuEntry& entry : OperationMenu) {
      AppendMenuW(menu.Handle(), entry.flags, entry.id, reinterpret_cast<LPCWSTR>(entry.text));
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    result = static_cast<UINT_PTR>(
        TrackPopupMenu(menu.Handle(), TPM_RETURNCMD, cursor.x, cursor.y, 0, editor, nullptr));
  }  // the menu is gone once the choice is made
  return static_cast<std::uint8_t>(result & 0xFF);
}
