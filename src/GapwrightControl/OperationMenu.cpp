#include "OperationMenu.h"

#include "PopupMenu.h"

// The texts are code page 932 bytes; each line's comment gives the text.
const std::array<TMenuEntry, 10> OperationMenu = {{
    // 空白行をすべて削除
    {0, 1, "\x8B\xF3\x94\x92\x8D\x73\x82\xF0\x82\xB7\x82\xD7\x82\xC4\x8D\xED\x8F\x9C"},
    // 連続した空白行を1行にまとめる
    {0, 2,
     "\x98\x41\x91\xB1\x82\xB5\x82\xBD\x8B\xF3\x94\x92\x8D\x73\x82\xF0\x31\x8D\x73\x82\xC9\x82"
     "\xDC\x82\xC6\x82\xDF\x82\xE9"},
    // 連続した空白行を1行減らす
    {0, 3,
     "\x98\x41\x91\xB1\x82\xB5\x82\xBD\x8B\xF3\x94\x92\x8D\x73\x82\xF0\x31\x8D\x73\x8C\xB8\x82"
     "\xE7\x82\xB7"},
    {MF_SEPARATOR, 0, nullptr},
    // 連続した空白行の行数を2倍にする
    {0, 4,
     "\x98\x41\x91\xB1\x82\xB5\x82\xBD\x8B\xF3\x94\x92\x8D\x73\x82\xCC\x8D\x73\x90\x94\x82\xF0"
     "\x32\x94\x7B\x82\xC9\x82\xB7\x82\xE9"},
    // 連続した空白行に1行追加
    {0, 5,
     "\x98\x41\x91\xB1\x82\xB5\x82\xBD\x8B\xF3\x94\x92\x8D\x73\x82\xC9\x31\x8D\x73\x92\xC7\x89"
     "\xC1"},
    {MF_SEPARATOR, 0, nullptr},
    // 半角/全角スペースかタブだけの行を空行にする
    {0, 6,
     "\x94\xBC\x8A\x70\x2F\x91\x53\x8A\x70\x83\x58\x83\x79\x81\x5B\x83\x58\x82\xA9\x83\x5E\x83"
     "\x75\x82\xBE\x82\xAF\x82\xCC\x8D\x73\x82\xF0\x8B\xF3\x8D\x73\x82\xC9\x82\xB7\x82\xE9"},
    {MF_SEPARATOR, 0, nullptr},
    // キャンセル
    {0, 0, "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B"},
}};

std::uint8_t ChooseOperation(HWND editor) {
  UINT_PTR result = 0;
  {
    TPopupMenu menu;
    for (const TMenuEntry& entry : OperationMenu) {
      AppendMenuA(menu.Handle(), entry.flags, entry.id, entry.text);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    result = static_cast<UINT_PTR>(
        TrackPopupMenu(menu.Handle(), TPM_RETURNCMD, cursor.x, cursor.y, 0, editor, nullptr));
  }  // the menu is gone once the choice is made
  return static_cast<std::uint8_t>(result & 0xFF);
}
