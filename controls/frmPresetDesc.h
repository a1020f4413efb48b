#pragma once
// The description pop-up of the sub-band and preset buttons: a small light-yellow window
// without a title bar, owned by the main window, with a caption strip and the description's
// lines below it. Hide() is harmless while it is not shown.
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class frmPresetDesc : public ui::Form {
public:
    frmPresetDesc();
    static frmPresetDesc& Instance();

    ui::Label lblCaption{*this, "lblCaption"};
    ui::Label lblPresetDesc{*this, "lblPresetDesc"};
};
