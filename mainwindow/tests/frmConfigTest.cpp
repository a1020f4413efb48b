// The configuration window as the main window opens it: real receiver objects, simulated
// ports and the built-in sound devices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "config/frmConfig.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "tests/support/WindowPicture.h"

namespace {

class frmConfigTest : public StartedProgramFixture {
protected:
    void TearDown() override {
        if (Config.IsLoaded()) Config.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConfigOpen = false;
        ConfigLastTabShown = 1;
        StartedProgramFixture::TearDown();
    }
    // Opens the window as the main window's "Config" does.
    void OpenConfig() {
        K().cmdConfig.OnClick();
        ASSERT_TRUE(Config.IsLoaded());
    }
    frmConfig& Config = frmConfig::Instance();
};

TEST_F(frmConfigTest, OpensOnceWithItsCaptionAndTabs) {
    Open();
    OpenConfig();
    EXPECT_TRUE(ConfigOpen);
    EXPECT_EQ(Config.Caption(), "OrvikSDR - Configuration");
    EXPECT_EQ(Config.TabStrip1.TabCount(), frmConfig::TabCount);
    EXPECT_EQ(Config.SoundCard, Main.Sound());
    QWidget* First = Config.Widget();
    K().cmdConfig.OnClick();
    EXPECT_EQ(Config.Widget(), First) << "a second click opens nothing";
    Config.cmdCancel_Click();
    EXPECT_FALSE(Config.IsLoaded());
    EXPECT_FALSE(ConfigOpen);
}

// A picture of each tab, for a person to look at.
TEST_F(frmConfigTest, PicturesOfEachTab) {
    Open();
    OpenConfig();
    for (int K = 1; K <= frmConfig::TabCount; ++K) {
        Config.TabStrip1.SetSelectedItem(K);
        QCoreApplication::processEvents();
        for (int I = 0; I < frmConfig::TabCount; ++I) EXPECT_EQ(Config.frConfigs[I].Visible(), I == K - 1);
        std::string Name = Config.TabStrip1.TabCaption(K);
        for (char& C : Name)
            if (C == ' ' || C == '/') C = '_';
        EXPECT_TRUE(testsupport::SaveWindowPicture(Config.Widget(),
                                                   testsupport::ScreenshotDir() / ("Config_" + std::to_string(K) + "_" + Name + ".png")));
    }
}

}  // namespace
