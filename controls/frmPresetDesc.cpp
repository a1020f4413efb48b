#include "controls/frmPresetDesc.h"

frmPresetDesc::frmPresetDesc() : ui::Form("frmPresetDesc") {
    SetBorderStyle(ui::BorderStyle::None);
    SetShowInTaskbar(false);
    Move(0, 0, 3000, 600);
    lblDescription.Move(60, 60, 2880, 480);
}

frmPresetDesc& frmPresetDesc::Instance() {
    static frmPresetDesc Popup;
    return Popup;
}
