/*
 * Builds the black splash window when it loads and takes it apart when it unloads. One object
 * serves the whole run through Instance, but its controls exist only between Form_Load and
 * Form_Unload, so each load makes fresh ones.
 */
#include "frame/frmSplash1.h"

frmSplash1::frmSplash1() : ui::Form("frmSplash1") {}

frmSplash1& frmSplash1::Instance() {
    static frmSplash1 Splash;
    return Splash;
}

void frmSplash1::Form_Load() {
    SetBorderStyle(ui::BorderStyle::FixedDialog);
    SetControlBox(false);
    SetBackColor(0x000000);
    Move(Left(), Top(), 4665, 1380);
    SetStartUpPositionCentreScreen();
    SetCaption("");
    Frame1 = std::make_unique<ui::Frame>(*this, "Frame1");
    Frame1->SetBackColor(0x000000);
    Frame1->Move(0, 0, ScaleWidth(), ScaleHeight());
    auto MakeLabel = [&](const char* Name, int32_t Colour, int Top) {
        auto L = std::make_unique<ui::Label>(*Frame1, Name);
        L->SetCaption("Loading Bandplans");
        L->SetForeColor(Colour);
        L->SetBackStyleTransparent(true);
        L->SetAlignment(ui::Alignment::Center);
        L->SetFont("Tahoma", 12, false);
        L->Move(0, Top, ScaleWidth(), 400);
        return L;
    };
    Label1 = MakeLabel("label1", 0x0000FF, 200);
    BandPlanLabel = MakeLabel("lblBandPlan", 0x8080FF, 700);
}

// The labels go before Frame1, because they were created with it as their parent.
void frmSplash1::Form_Unload(int& /*Cancel*/) {
    BandPlanLabel.reset();
    Label1.reset();
    Frame1.reset();
}
