#include "controls/frmPresetDesc.h"

frmPresetDesc::frmPresetDesc() : ui::Form("frmPresetDesc") {
    SetBorderStyle(ui::BorderStyle::None);
    SetShowInTaskbar(false);
    SetBackColor(0xC0FFFF);  // light yellow
    Move(0, 0, 2700, 1605);
    lblCaption.SetBackColor(0x000000);
    lblCaption.SetForeColor(0x00FFFF);
    lblCaption.SetBorderStyle(1);
    lblCaption.SetAlignment(ui::Alignment::Center);
    lblCaption.SetFont("Tahoma", 9, true);
    lblCaption.Move(0, 0, 2700, 285);
    lblPresetDesc.SetBackStyleTransparent(true);
    lblPresetDesc.SetForeColor(0x000000);
    lblPresetDesc.SetFont("Tahoma", 9, false);
    lblPresetDesc.Move(90, 345, 2610, 1605 - 345);
}

frmPresetDesc& frmPresetDesc::Instance() {
    static frmPresetDesc Popup;
    return Popup;
}
