#pragma once
// The frequency keypad: a panel of the main window on which the user types a frequency and
// enters it in hertz, kilohertz or megahertz; the tuning core takes it, clamped to the
// receiver's limits. "KPD" shows and hides it; it is dragged by its caption strip or body.
// The main window hands its controls over at load (Install) and takes them back at unload.
// UI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/PictureBox.h"

namespace FrequencyKeypad {

struct Controls {
    ui::PictureBox& picKeyboard;
    ui::PictureBox& picFKeysCaption;
    ui::Label& lblFKeysCaption;
    ui::Label& lblFKeysDismiss;
    ui::Label& lblKeyFDisplay;
    ui::ControlArray<ui::CommandButton>& cmdFKeys;  // "0" .. "9"
    ui::CommandButton& cmdFKeysDP;
    ui::CommandButton& cmdFKeysBksp;
    ui::CommandButton& cmdFkeysClear;
    ui::CommandButton& cmdFKeysEnter;  // "&Hz"
    ui::CommandButton& cmdFKeysKHz;
    ui::CommandButton& cmdFkeysMHz;
    ui::CommandButton& cmdEnterFreq;  // "KPD" on the frequency display
};

void Install(const Controls& C);
void Remove();

// "KPD": hides a shown keypad, else shows it with an empty entry and gives it the focus.
void cmdEnterFreq_Click();
// Enters the typed frequency times Factor (0.1 Hz per unit typed: 10 Hz, 10000 kHz,
// 10000000 MHz) and hides the keypad.
void EnterFrequency(int32_t Factor);
// A character typed while the keypad has the focus.
void picKeyboard_KeyPress(int KeyAscii);

// The entry so far.
const std::string& Entered();
// The value of an entry: the number before its second point, the first point being the
// decimal point; 0 without digits. Never fails, whatever the length.
double EntryValue(std::string_view Text);
// The tuning request for an entry and factor (0.1 Hz, halves to even); none when it does
// not fit 32 bits.
std::optional<int32_t> EntryFrequency(std::string_view Text, int32_t Factor);

}  // namespace FrequencyKeypad
