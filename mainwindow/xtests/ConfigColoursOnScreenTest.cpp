// The colours of the configuration window's "Controls" tab as a person uses them: a colour
// picked, "Apply", "Preview" held and let go, "Cancel". Judged by the colour the main window
// shows.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cstdint>

#include "config/frmConfig.h"
#include "frame/core/PublicVars.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/CommonDialogs.h"

namespace {

using namespace std::chrono_literals;

class ConfigColoursOnX : public MainWindowOnX {
protected:
    void TearDown() override {
        ui::SetColourDialogResponder({});
        MainWindowOnX::TearDown();
    }
    // Config opened by a click (it is in the last band, shown at "Full"), on the "Controls" tab.
    void OpenControlsTab() {
        ChooseDisplaySize(3);
        Click(K().cmdConfig);
        ASSERT_TRUE(PumpUntil([&] { return Config.IsLoaded() && Config.Widget() != nullptr && Config.Widget()->isVisible(); }));
        Config.TabStrip1.SetSelectedItem(ControlsTab);
        Pump(300);
        ASSERT_TRUE(Config.cmdSDrBackGroundColour.Widget() != nullptr && Config.cmdSDrBackGroundColour.Widget()->isVisible());
    }
    // The background button clicked and Colour picked in the colour dialog.
    void PickBackground(uint32_t Colour) {
        ui::SetColourDialogResponder([Colour](const ui::ColourDialogRequest&) {
            ui::ColourDialogResult R;
            R.Accepted = true;
            R.Colour = Colour;
            return R;
        });
        Click(Config.cmdSDrBackGroundColour);
        ASSERT_TRUE(PumpUntil([&] { return Config.shpSDRBackGroundColour.FillColor() == Colour; }));
    }
    // Pixels of the main window's client area in Colour.
    int Shown(uint32_t Colour) { return CountPixels(Grab(), Colour); }

    static constexpr int ControlsTab = 9;
    frmConfig& Config = frmConfig::Instance();
};

// "Preview" returns to the colours in force, which after an "Apply" are the applied ones; a
// "Cancel" then keeps them.
TEST_F(ConfigColoursOnX, ApplyPreviewCancelKeepsTheAppliedColour) {
    ShowMain();
    const uint32_t Loaded = static_cast<uint32_t>(PublicVars::SDRColourSchemes.Background);
    constexpr uint32_t Applied = 0x00406020, Tried = 0x00204080;
    ASSERT_NE(Loaded, Applied);

    ASSERT_NO_FATAL_FAILURE(OpenControlsTab());
    ASSERT_NO_FATAL_FAILURE(PickBackground(Applied));
    Click(Config.cmdApply);
    ASSERT_TRUE(PumpUntil([&] { return Main.BackColor() == Applied; })) << "Apply did not colour the window";
    const int AppliedPixels = Shown(Applied);
    EXPECT_GT(AppliedPixels, 1000);

    // Another colour tried with "Preview": shown while held, the applied one after.
    ASSERT_NO_FATAL_FAILURE(PickBackground(Tried));
    MoveTo(Config.cmdSDRPreviewColours);
    XInput::Button(1, true);
    EXPECT_TRUE(PumpUntil([&] { return Main.BackColor() == Tried; }, 2s)) << "Preview did not show the tried colour";
    XInput::Button(1, false);
    EXPECT_TRUE(PumpUntil([&] { return Main.BackColor() == Applied; }, 2s))
        << "Preview let go shows " << std::hex << Main.BackColor() << ", not the applied " << Applied;

    Click(Config.cmdCancel);
    ASSERT_TRUE(PumpUntil([&] { return !Config.IsLoaded(); }));
    Pump(300);
    EXPECT_EQ(static_cast<uint32_t>(PublicVars::SDRColourSchemes.Background), Applied);
    EXPECT_EQ(Main.BackColor(), Applied);
    EXPECT_GT(Shown(Applied), AppliedPixels / 2) << "the screen lost the applied colour";
    EXPECT_EQ(Shown(Tried), 0);
    SavePicture(Grab(), "colours-apply-preview-cancel");
}

}  // namespace
