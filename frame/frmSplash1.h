/*
 * Holds one splash form whose label accessors give borrowed pointers, null until the form has
 * loaded and again after it has unloaded.
 */
#pragma once
// The splash window shown while band plans load.
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class frmSplash1 : public ui::Form {
public:
    frmSplash1();
    static frmSplash1& Instance();

    ui::Label* label1() { return Label1.get(); }
    ui::Label* lblBandPlan() { return BandPlanLabel.get(); }

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    // Declared before the labels so that it is destroyed after them.
    std::unique_ptr<ui::Frame> Frame1;
    std::unique_ptr<ui::Label> Label1;
    std::unique_ptr<ui::Label> BandPlanLabel;
};
