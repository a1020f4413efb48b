// The phase slider of the configuration window against the real I/Q chain: a card whose Q
// channel lags 5 degrees leaks a tone from the image side onto the wanted IF; once the user
// moves the slider to match the error, the image lies 30 dB or more below the wanted signal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSlider>
#include <cmath>

#include "config/frmConfig.h"
#include "receive/tests/ChainFixture.h"

namespace {

using namespace chaintest;

constexpr double Tuned = -12000.0;  // high-side LO: the tuned frequency lies 12 kHz below it
constexpr double PhaseDeg = 5.0;

class CorrectionSliderChain : public ChainFixture {
protected:
    void SetUp() override {
        ChainFixture::SetUp();
        ASSERT_TRUE(Win.Load());
    }
    void TearDown() override {
        if (Win.IsLoaded()) Win.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChainFixture::TearDown();
    }
    static IQSignal WithPhaseError(double Hz) {
        const double Phi = PhaseDeg * Pi / 180.0;
        return [=](double t) {
            const double w = 2.0 * Pi * Hz * t;
            return std::complex<double>(3000.0 * std::cos(w), 3000.0 * std::sin(w + Phi));
        };
    }
    // The level at 11 kHz IF for a tone at Hz, through "Pass" at a fixed gain.
    double IFLevel(double Hz) {
        DesignFilters(Pass, true, 100, 4500);
        AGCOn = false;
        PublicVars::OutputAttenuation = 0.001f;
        return LevelDb(RunIQ(WithPhaseError(Hz), 8, 3), 11000.0);
    }
    frmConfig& Win = frmConfig::Instance();
};

TEST_F(CorrectionSliderChain, MatchingThePhaseErrorSuppressesTheImage) {
    const double Wanted = IFLevel(Tuned + 1000.0);
    const double Uncorrected = IFLevel(-Tuned - 1000.0);
    EXPECT_GT(Uncorrected, Wanted - 30.0) << "the error leaks";
    // The user drags the slider to the error (hundredths of a degree, opposite sign).
    auto* Slider = qobject_cast<QSlider*>(Win.sldPhaseAngle.Widget());
    ASSERT_NE(Slider, nullptr);
    Slider->setValue(static_cast<int>(std::nearbyint(-std::sin(PhaseDeg * Pi / 180.0) * 180.0 / Pi * 100.0)));
    EXPECT_NE(SoundcardCorrection, 0.0);
    EXPECT_LE(IFLevel(-Tuned - 1000.0), Wanted - 30.0);
    EXPECT_NEAR(IFLevel(Tuned + 1000.0), Wanted, 1.5);
}

}  // namespace
