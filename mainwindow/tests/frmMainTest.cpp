/*
 * Tests the main window's settings round trip, its fast-library switch and its power options on
 * the one shared window instance. A settings test stores values first, then shows the window,
 * which reads them into globals, and unloads it, which writes the globals back. Those globals
 * outlive the window, so the fixture sets constants, colours and flags before a test and unloads a
 * window that is still open after it.
 */
#include <gtest/gtest.h>

#include "dsp/Orvik.h"
#include "frame/FiltersChanged.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "receive/OrvikDX8.h"
#include "tests/support/TestSupport.h"

namespace {

class frmMainTest : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        PublicConstants::InitConstants();
        PublicVars::SetDefaultColours();
        Orvik::SPLAvailable = false;
        Orvik::SPLEnabled = false;
        ReceiverRunning = false;
    }
    void TearDown() override {
        if (frmMain::Instance().IsLoaded()) frmMain::Instance().Unload();
        Orvik::SPLAvailable = false;
        Orvik::SPLEnabled = false;
        ReceiverRunning = false;
        ProgramFolderFixture::TearDown();
    }
    void Store(const char* Key, const char* Value) { plat::SaveSetting("OrvikSDR", "frmMain", Key, Value); }
    // The fallback text keeps a key that was not written apart from one stored empty.
    std::string Stored(const char* Key) { return plat::GetSetting("OrvikSDR", "frmMain", Key, "<none>"); }
};

TEST_F(frmMainTest, RestoresAndSavesItsSettings) {
    Store("DRM.DreamCloseOnExit", "False");
    Store("DRM.PathToDream", "/opt/dream/dream");
    Store("sdrtuningcolour", "65280");
    frmMain::Instance().Show();
    EXPECT_FALSE(DreamCloseOnExit);
    EXPECT_EQ(PathToDream, "/opt/dream/dream");
    EXPECT_EQ(PublicVars::SDRColourSchemes.Tuning, 65280);
    EXPECT_EQ(PublicVars::SDRColourSchemes.FrameNormal, 0xBFBF00);  // not stored: default kept

    // Changed in memory after the load read False, so the True read back below has to come from
    // the unload.
    DreamCloseOnExit = true;
    frmMain::Instance().Unload();
    plat::ReloadSettings();
    EXPECT_EQ(Stored("DRM.DreamCloseOnExit"), "True");
    EXPECT_EQ(Stored("SDRFrameNormalColour"), std::to_string(0xBFBF00));
    EXPECT_EQ(Stored("UseSPL"), "False");
}

TEST_F(frmMainTest, DecoderClosesOnExitByDefault) {
    // Starts at the opposite value, so the true below must come from the load and not from an
    // earlier test.
    DreamCloseOnExit = false;
    frmMain::Instance().Show();
    EXPECT_TRUE(DreamCloseOnExit);
}

TEST_F(frmMainTest, FastLibraryOnlyWhenAvailable) {
    for (bool Available : {false, true}) {
        Store("UseSPL", "True");  // the unload stores the flag back
        Orvik::SPLAvailable = Available;
        frmMain::Instance().Show();
        EXPECT_EQ(Orvik::SPLEnabled, Available);
        frmMain::Instance().Unload();
    }
}

TEST_F(frmMainTest, PowerSwitchRunsRebuildsAndCloses) {
    frmMain& Main = frmMain::Instance();
    Main.Show();
    const int Before = Main.MakeFiltersCount();
    PublicVars::SetFiltersChanged(true);  // receiver off: the rebuild runs at once
    EXPECT_EQ(Main.MakeFiltersCount(), Before + 1);

    std::vector<std::string> Boxes;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return ui::vbOK;
    });
    Main.optPwr()->Item(0).SetValue(true);
    // The responder holds Boxes by reference, so it is removed before that vector goes out of
    // scope.
    ui::SetMsgBoxResponder(nullptr);
    // The message is evaluated only when the check fails, so Boxes.front() is not reached on an
    // empty vector.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_TRUE(SoundCard->InAction()) << "the built-in devices open";
    EXPECT_TRUE(ReceiverRunning);
    EXPECT_FALSE(Main.optPwr()->Item(2).Visible());
    PublicVars::SetFiltersChanged(true);  // receiver on: deferred
    // Counted from Before + 1 above, the power-on and this request together add exactly one
    // rebuild.
    EXPECT_EQ(Main.MakeFiltersCount(), Before + 2);

    Main.optPwr()->Item(1).SetValue(true);
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_TRUE(Main.optPwr()->Item(2).Visible());
    Main.optPwr()->Item(2).SetValue(true);
    EXPECT_FALSE(Main.IsLoaded());
}

}  // namespace
