#pragma once
// The analyser as the main window sets it up: a loaded form with the scope container, the two
// stacked display pictures (1024 x 300 pixels once placed) and the tuning strip with its
// passband marker; shared constants, the numeric library from the build's program folder, a
// temporary settings store, and the shared receiver variables the drawing reads, reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "dsp/Orvik.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Units.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/TestSupport.h"

namespace analysertest {

inline constexpr int PicWidthPx = 1024, PicHeightPx = 300;
inline constexpr int StripWidthHz = 24000;

class AnalyserFixture : public testing::Test {
public:
    static uint32_t At(const QImage& Img, int X, int Y) { return ui::FromQColor(Img.pixelColor(X, Y)) & 0xFFFFFFu; }

protected:
    void SetUp() override {
        Orvik::UnloadDspLibrary();
        ASSERT_TRUE(Orvik::LoadDspLibrary());
        plat::ReloadSettings();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        ResetShared();

        ASSERT_TRUE(F.Load());
        // The pictures' height comes from the container (less the readout row and the strip).
        Container.Move(0, 0, ui::PixelsToTwipsX(PicWidthPx), ui::PixelsToTwipsY(PicHeightPx) + 318 + 135);
        for (ui::PictureBox* P : {&Pic0, &Pic1}) P->Move(0, 0, ui::PixelsToTwipsX(PicWidthPx), ui::PixelsToTwipsY(50));
        Strip.Move(0, Container.Height(), ui::PixelsToTwipsX(PicWidthPx), ui::PixelsToTwipsY(20));
        Strip.SetScaleLeft(0);
        Strip.SetScaleWidth(StripWidthHz);
    }

    void TearDown() override {
        An.reset();
        ProcessingObjects::IFFilter.reset();
        ResetShared();
        F.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Orvik::UnloadDspLibrary();
        plat::ReloadSettings();
    }

    static void ResetShared() {
        ResetCtlArray();
        CtlArray[lblFrameRateIndex].Value = 1;
        SpectrumSource = 0;
        RITOffset = 0;
        CurFilterLo = 0, CurFilterHi = 0;
        CurDemodMode = 0;
        IFCount = 1;
        IFFilterLo = 0, IFFilterHi = 0;
        NotchCentre = 0, NotchWidth = 0;
    }

    // Creation, the main window's settings and init; BeforeInit runs just before init.
    clsSpectrumAnalyser& Make(const std::function<void(clsSpectrumAnalyser&)>& BeforeInit = {}) {
        An = std::make_unique<clsSpectrumAnalyser>();
        An->FSampling = PublicConstants::SampleRate;
        An->Order = PublicConstants::FFTOrder;
        for (ui::PictureBox* P : {&Pic0, &Pic1}) {
            P->SetScaleLeft(0);
            P->SetScaleWidth(1024);
        }
        An->picDisplay0(&Pic0);
        An->picDisplay1(&Pic1);
        An->LetshpScopeTune(&Marker);
        An->LetpicSldScopeTune(&Strip);
        An->LetStartBin(0);
        An->LetStopBin(1 << (An->Order - 1));
        An->FStart = 0;
        An->FEnd = 2 * CurrentIFOffset;
        An->FOffset = 0;
        if (BeforeInit) BeforeInit(*An);
        An->init();
        // The span readout keeps the last bin on the screen's last point.
        An->LetStopBin(An->ScreenWidth);
        return *An;
    }

    // One frame from the given blocks.
    void Frame(std::span<const float> I, std::span<const float> Q) {
        An->LoadSamples_S(I, Q);
        An->Display();
    }

    // The picture holding the last frame (it was shown at the end of the frame).
    ui::PictureBox& Shown() { return Pic0.Visible() ? Pic0 : Pic1; }

    static void Save(const std::string& Section, const std::string& Key, const std::string& Value) {
        ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, Key, Value));
    }

    static std::vector<float> Zeros() { return std::vector<float>(static_cast<size_t>(PublicConstants::BlockSize), 0.0f); }

    testsupport::TempDir Config{"orvik-analyser"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", testsupport::BuildProgramDir().string()};
    ui::Form F{"frmMain"};
    ui::PictureBox Container{F, "picScopeContainer"};
    ui::PictureBox Pic0{Container, "picScope0"};
    ui::PictureBox Pic1{Container, "picScope1"};
    ui::PictureBox Strip{F, "picSldScopeTune"};
    ui::Shape Marker{Strip, "shpScopeTune"};
    std::unique_ptr<clsSpectrumAnalyser> An;
};

}  // namespace analysertest
