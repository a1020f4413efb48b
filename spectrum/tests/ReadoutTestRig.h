/*
 * Each test gets a fresh analyser wired to real controls on a loaded form, with program and
 * settings folders of its own. The members build the folders, environment and controls; SetUp then
 * prepares the shared variables, configures the analyser, and publishes it through a global
 * pointer. TearDown undoes this in an order that leaves no global pointing into a dead rig.
 * ResetShared is static, so a fixture that needs only clean globals can call it without building a
 * rig.
 */
#pragma once
// A main window in miniature for the readout, wheel and display-timer tests: shared constants,
// a temporary program folder holding the numeric library, a temporary settings store, a
// loaded form with the two display pictures and the tuning strip, and an initialised
// analyser installed as SpectrumAnalyser. Shared variables the handlers write are reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dsp/Orvik.h"
#include "frame/FiltersChanged.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/frmUpDateScopeDisplay.h"
#include "spectrum/modWheelMouse.h"
#include "tests/support/TestSupport.h"

namespace readouttest {

class ReadoutRig : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // With an error code passed in, copy_file reports failure here instead of throwing, and
        // the assertion prints the reason.
        std::error_code Ec;
        fs::copy_file(testsupport::BuildProgramDir() / "libOrvik.so", Home / "libOrvik.so", Ec);
        ASSERT_FALSE(Ec) << Ec.message();
        Orvik::UnloadDspLibrary();
        // HomeEnv and ConfigEnv are members, so both variables already hold the temporary paths
        // when this runs.
        plat::ReloadSettings();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        ResetShared();

        ASSERT_TRUE(F.Load());
        Strip.SetScaleWidth(48000);
        A = std::make_unique<clsSpectrumAnalyser>();
        A->FSampling = PublicConstants::SampleRate;
        A->Order = PublicConstants::FFTOrder;
        A->picDisplay0(&Pic0);
        A->picDisplay1(&Pic1);
        A->LetshpScopeTune(&Marker);
        A->LetpicSldScopeTune(&Strip);
        A->LetStartBin(0);
        // Half the transform length: an Order of 12 would give bins 0 to 2048.
        A->LetStopBin(1 << (A->Order - 1));
        A->FStart = 0;
        A->FEnd = 2 * CurrentIFOffset;
        A->init();
        // A keeps ownership; the global is a plain pointer, so TearDown clears it before A is
        // destroyed.
        SpectrumAnalyser = A.get();
        PublicVars::MakeFiltersHook = [this] { ++FilterRebuilds; };
    }

    // Also runs when an assertion in SetUp failed, so A may still be null here.
    void TearDown() override {
        frmUpDateScopeDisplay::StopTimer();
        frmUpDateScopeDisplay::MainWindowMinimised = nullptr;
        PublicVars::MakeFiltersHook = nullptr;
        MouseOverS::MainControls = {};
        SpectrumAnalyser = nullptr;
        A.reset();
        ResetCtlArray();
        F.Unload();
        // Objects given to deleteLater wait for an event loop, and none runs between tests, so
        // their deletion is forced now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Orvik::UnloadDspLibrary();
    }

public:
    static void ResetShared() {
        ResetCtlArray();
        HotReadout = 0;
        modWheelMouse::Hook = {};
        modWheelMouse::NextHook = nullptr;
        MouseOverS::PreviousScopeSpanBins = 0;
        ReceiverRunning = false;
        IQInput = false;
        IQSelectUpper = false;
        HiSideLoFlag = true;
        CurDemodMode = 0;
        CurIFFilterMode = 0;
        CurFilterHi = 0;
        CurFilterLo = 0;
        IFFilterTable = {};
        AGCPresets = {};
        AGCMode = 0;
        NotchType = 0;
        NotchWidth = 0;
        NotchCentre = 0;
        NotchChanged = false;
        NotchBusy = false;
        TuneUpRequest = false;
        TuneDownRequest = false;
        DialMovedByWheel = false;
        PublicVars::OutputAttenuation = 0.0f;
    }

    // Fills one entry as the main window does (limits, steps, format, a label, its handler).
    CtlArrayEntry& Fill(int Index, float Max, float Min, float Value, float Step, const char* Format = "#0") {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        E.Max = Max;
        E.Min = Min;
        E.Default = Value;
        E.Value = Value;
        // A Step of 1 gives a fine step of 0.1 and a coarse step of 10.
        E.FineStep = Step / 10;
        E.Step = Step;
        E.CoarseStep = Step * 10;
        E.Format = Format;
        E.ShowCaption = true;
        // Entries filled here share one label, so it shows whichever was written last.
        E.Control = &Caption;
        E.Handler = MouseOverS::HandlerFor(Index);
        return E;
    }

public:  // the case tables reach the rig's objects
    // The folders come before the variables that read their paths, and the form before its
    // controls; reordering these members would use objects not yet built.
    testsupport::TempDir Home{"orvik-readouts"};
    testsupport::TempDir Config{"orvik-readouts-cfg"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    ui::Form F{"frmReadoutRig"};
    ui::PictureBox Pic0{F, "picScope"};
    ui::PictureBox Pic1{F, "picScope"};
    ui::PictureBox Strip{F, "picSldScopeTune"};
    ui::Shape Marker{Strip, "shpScopeTune"};
    ui::Label Caption{F, "lblReadout"};
    std::unique_ptr<clsSpectrumAnalyser> A;
    int FilterRebuilds = 0;
};

}  // namespace readouttest
