// The main window and the configuration window as the X server shows them, with a window
// manager: every caption whole, the preset description clear of the preset buttons, the
// track list's header readable. The pictures go to build/screenshots for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <string>

#include "config/frmConfig.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Units.h"
#include "recorder/clsWavFile.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/xtests/XEnvironment.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/WindowPicture.h"

namespace {

class CaptionsOnScreen : public StartedProgramFixture {
protected:
    void SetUp() override {
        if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
        testsupport::WriteFile(Home / "Test.bpl",
                               "[MainBand]\r\nActive=True\r\nActiveSubBand=1\r\nNumSubBands=2\r\n"
                               "[SubBand.0]\r\nCaption=Low\r\nFreqMin=1000000\r\nFreqMax=2000000\r\nFreqCurrent=1500000\r\n"
                               "[SubBand.1]\r\nCaption=40m\r\nFreqMin=7000000\r\nFreqMax=7200000\r\nFreqCurrent=7100000\r\n"
                               "DemodMode=2\r\n"
                               "[Preset.1.12]\r\nCaption=7055\r\nDescription=7,055 kHz CW net, Sundays\r\n"
                               "FreqCurrent=7055000\r\nDemodMode=1\r\n");
        StartedProgramFixture::SetUp();
        QCursor::setPos(0, 0);  // no hover left over from the test before
        modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
    }
    void TearDown() override {
        if (!XDesktopReady) return;
        if (Config.IsLoaded()) Config.Unload();
        ConfigOpen = false;
        StartedProgramFixture::TearDown();
    }
    // Real pointer motion: the X server moves its pointer and sends the window the events.
    static void PointAt(QWidget* W, QPoint At) {
        QCursor::setPos(W->mapToGlobal(At));
        QTest::qWait(150);
    }
    // The window as the X server shows it, frame and all, saved under Name.
    static QImage Picture(QWidget* Window, const std::string& Name) {
        QTest::qWait(200);
        const QRect R = Window->frameGeometry();
        const QPixmap P = Window->screen()->grabWindow(0, R.x(), R.y(), R.width(), R.height());
        const std::filesystem::path File = testsupport::ScreenshotDir() / Name;
        std::filesystem::create_directories(File.parent_path());
        P.save(QString::fromStdString(File.string()), "PNG");
        return P.toImage();
    }
    static void Pump(int Ms) { QTest::qWait(Ms); }
    frmConfig& Config = frmConfig::Instance();
};

TEST_F(CaptionsOnScreen, MainWindowAtEachSizeWithTheReceiverOn) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.Widget()));
    K().chkPerfStatsOn.SetValue(ui::CheckBox::vbChecked);
    K().optPwr.Item(0).SetValue(true);
    Pump(1500);
    const char* Names[] = {"Comp", "Std", "Ext", "Full"};
    for (int16_t S = 0; S < 4; ++S) {
        Main.optDisplaySize_Click(S);
        Pump(300);
        Picture(Main.Widget(), std::string("x-main-") + Names[S] + ".png");
        EXPECT_EQ(testsupport::CutCaptions(Main), std::vector<std::string>{}) << Names[S];
    }
}

// The description of the preset under the pointer shows whole, below the preset buttons,
// which all stay in sight and under the pointer.
TEST_F(CaptionsOnScreen, PresetDescriptionBelowThePresets) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.Widget()));
    int16_t Full = 3;
    Main.optDisplaySize_Click(Full);
    Pump(300);
    QWidget* Preset = K().optPreset.Item(12).Widget();
    PointAt(Preset, Preset->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return K().lblPresetDesc.Visible(); }, 2000));
    EXPECT_EQ(K().lblPresetDesc.Caption(), " 7,055 kHz CW net, Sundays");
    Picture(Main.Widget(), "x-main-preset-description.png");
    EXPECT_EQ(testsupport::CutCaptions(Main), std::vector<std::string>{});
    for (int I = 0; I < 18; ++I) {
        QWidget* B = K().optPreset.Item(I).Widget();
        EXPECT_EQ(QApplication::widgetAt(B->mapToGlobal(B->rect().center())), B) << "preset " << I;
    }
    QWidget* Desc = K().lblPresetDesc.Widget();
    EXPECT_EQ(QApplication::widgetAt(Desc->mapToGlobal(QPoint(4, 4))), Desc);
}

TEST_F(CaptionsOnScreen, TrackListHeaderIsReadable) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.Widget()));
    // A recording with two tracks, loaded through the recorder's "Open" button.
    const std::string Wav = (Home.Path() / "two.wav").string();
    {
        clsWavFile R;
        R.TempFileName = Wav;
        int32_t Freq = 142305000;
        R.TunedFrequency = [&] { return Freq; };
        ASSERT_EQ(R.OpenRecording(), 0);
        std::vector<int16_t> B(2048, 5);
        for (int T = 0; T < 2; ++T) {
            if (T > 0) R.NewLogRecord(Freq = 70000000);
            for (int N = 0; N < 40; ++N) {
                R.AddSamples(B, 2048);
                if (R.BufferFull()) R.WriteToDisk();
            }
        }
        ASSERT_EQ(R.CloseRecording(), 0);
    }
    ui::SetFileDialogResponder([&](const ui::FileDialogRequest&) {
        ui::FileDialogResult R;
        R.Accepted = true;
        R.Files = {Wav};
        return R;
    });
    QWidget* Load = K().cmdWavCtls.Item(7).Widget();
    QTest::mouseClick(Load, Qt::LeftButton, Qt::NoModifier, Load->rect().center());
    ui::SetFileDialogResponder(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return K().picRecorderTrackList.Visible(); }, 2000));
    EXPECT_EQ(K().lstRecordingLogs.ListCount(), 2);
    Pump(300);
    Picture(Main.Widget(), "x-main-track-list.png");
    // What the header is painted with.
    const QPalette P = K().txtRecordingLogHeaders.Widget()->palette();
    const QColor Text = P.color(QPalette::Text), Base = P.color(QPalette::Base);
    EXPECT_GE(ui::ContrastRatio(ui::FromQColor(Text), ui::FromQColor(Base)), 4.5)
        << Text.name().toStdString() << " on " << Base.name().toStdString();
    EXPECT_EQ(testsupport::CutCaptions(Main), std::vector<std::string>{});
}

TEST_F(CaptionsOnScreen, ConfigurationWindowTabs) {
    Open();
    K().cmdConfig.OnClick();
    ASSERT_TRUE(Config.IsLoaded());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Config.Widget()));
    Pump(800);  // the manager's frame and the first paint reach the server
    for (int Tab = 1; Tab <= frmConfig::TabCount; ++Tab) {
        Config.TabStrip1.SetSelectedItem(Tab);
        Pump(200);
        Picture(Config.Widget(), "x-config-" + std::to_string(Tab) + ".png");
        EXPECT_EQ(testsupport::CutCaptions(Config), std::vector<std::string>{}) << "tab " << Tab;
    }
}

}  // namespace
