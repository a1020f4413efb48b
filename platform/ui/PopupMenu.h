#pragma once
// Pop-up menus shown at the mouse pointer. An entry "-" is a separator line.
//
// Who chooses, first match wins (as for message boxes, MsgBox.h):
//  1. the message-box responder: it gets a request with Buttons vbPopupMenu, the menu's name
//     as Title and the entries one per line as Prompt, and returns the chosen entry's index
//     plus 1 (0: the menu was dismissed);
//  2. the answer script (ORVIKSDR_MSGBOX_ANSWERS): "menu:N" chooses entry N, any other
//     answer dismisses the menu;
//  3. nobody while the process is closing, or without an application object: dismissed;
//  4. the user, on a real menu.
// ORVIKSDR_MSGBOX_LOG records each menu as {"kind":"menu","title":NAME,"prompt":ENTRIES,
// "result":N,"source":...} with N the index chosen, -1 for none.
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr int vbPopupMenu = 0x10000;

// The index of the entry chosen (a separator or a disabled entry is never chosen); -1 when
// the menu was dismissed. Enabled, when given, holds one flag per entry (missing ones are
// enabled); a disabled entry is greyed on a real menu.
int PopupMenu(std::string_view Name, const std::vector<std::string>& Entries, const std::vector<bool>& Enabled = {});

}  // namespace ui
