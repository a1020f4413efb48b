#pragma once
// The description pop-up of the sub-band and preset buttons: a small light-yellow window
// without a title bar, owned by the main window, with a caption strip and the description's
// lines below it. It shows without taking the focus from the main window; a click gives it
// the focus, and Ctrl there switches the descriptions off. Hide() is harmless while it is
// not shown.
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class frmPresetDesc : public ui::Form {
public:
    frmPresetDesc();
    static frmPresetDesc& Instance();

    ui::Label lblCaption{*this, "lblCaption"};
    ui::Label lblPresetDesc{*this, "lblPresetDesc"};

    // Ctrl (Shift state exactly Ctrl) hides the pop-up and switches the descriptions off.
    void Form_KeyDown(int KeyCode, int Shift);

protected:
    void Form_Load() override;
};
