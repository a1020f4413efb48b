#include "controls/frmPresetDesc.h"

#include "controls/PresetsPanel.h"

frmPresetDesc::frmPresetDesc() : ui::Form("frmPresetDesc") {
    SetBorderStyle(ui::BorderStyle::None);
    SetShowInTaskbar(false);
    SetActivatesOnShow(false);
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
    // The window has nothing that takes the focus: its keys reach it through the preview.
    SetKeyPreview(true);
    OnKeyDown = [this](int KeyCode, int Shift) { Form_KeyDown(KeyCode, Shift); };
}

// Never destroyed: its widgets must not outlive the application at the process's end.
frmPresetDesc& frmPresetDesc::Instance() {
    static auto* Popup = new frmPresetDesc;
    return *Popup;
}

void frmPresetDesc::Form_Load() {
    lblPresetDesc.SetHeight(ScaleHeight() - lblPresetDesc.Top());
    lblCaption.Move(0, 0, ScaleWidth(), lblCaption.Height());
}

void frmPresetDesc::Form_KeyDown(int /*KeyCode*/, int Shift) {
    constexpr int CtrlMask = 2;
    if (Shift != CtrlMask) return;
    Hide();
    PresetsPanel::PresetDescVisible = false;
}
