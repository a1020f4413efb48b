// The frame computation: where a tone lands in each spectrum path, the averaging, the time
// view's trigger, the phase view's axes, the frame divider and the Active switch.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "spectrum/tests/AnalyserFixture.h"
#include "tests/support/Signal.h"

namespace {

using analysertest::AnalyserFixture;
using testsupport::ToneSource;

constexpr double Fs = 48000.0;
constexpr int N = 2048, Half = N / 2;
constexpr double BinHz = Fs / N;  // 23.4375 Hz per transform bin

std::vector<QPoint> PixelsOf(const QImage& Img, uint32_t Colour) {
    std::vector<QPoint> Found;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (AnalyserFixture::At(Img, X, Y) == Colour) Found.emplace_back(X, Y);
    return Found;
}

// The highest pixel of a colour (smallest row); the leftmost of equals.
QPoint TopMost(const QImage& Img, uint32_t Colour) {
    QPoint Best(-1, 1 << 30);
    for (const QPoint& P : PixelsOf(Img, Colour))
        if (P.y() < Best.y()) Best = P;
    return Best;
}

int ArgMax(std::span<const float> V, int From, int To) {
    int Best = From;
    for (int i = From; i <= To; ++i)
        if (V[static_cast<size_t>(i)] > V[static_cast<size_t>(Best)]) Best = i;
    return Best;
}

std::vector<float> Tone(double Hz, double Amplitude, double Phase = 0.0) {
    std::vector<float> X(N);
    ToneSource(Hz, Fs, Amplitude, Phase).Fill(X);
    return X;
}

class AnalyserCore : public AnalyserFixture {};

// ---- frequency view: where a tone lands ------------------------------------------------------

class RealViewTone : public AnalyserCore, public testing::WithParamInterface<int> {};

TEST_P(RealViewTone, PeaksInItsBinAndAtItsPlace) {
    const int Bin = GetParam();
    clsSpectrumAnalyser& A = Make();
    A.LetChn2Enabled(false);
    const std::vector<float> I = Tone(Bin * BinHz, 1000.0), Q = Zeros();
    Frame(I, Q);

    EXPECT_EQ(ArgMax(A.Trace1(), 0, Half - 1), Bin);
    // Bins run from StopBin at the left edge down to StartBin at the right.
    ui::PictureBox& P = Shown();
    const double Dx = P.ScaleWidth() / (A.StopBin() - A.StartBin());
    const double ExpectedPx = P.XToPixel((A.StopBin() - Bin) * Dx);
    const QPoint Peak = TopMost(P.Image(), static_cast<uint32_t>(A.Y1Colour));
    ASSERT_GE(Peak.x(), 0) << "no trace drawn";
    EXPECT_NEAR(Peak.x(), ExpectedPx, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Bins, RealViewTone, testing::Values(40, 200, 700));

struct IQCase {
    int Bin;  // signed transform bin of the complex tone
    const char* Name;
};

class IQCorrectedIFTone : public AnalyserCore, public testing::WithParamInterface<IQCase> {};

TEST_P(IQCorrectedIFTone, LandsMirroredAboutTheMiddle) {
    const int Bin = GetParam().Bin;
    clsSpectrumAnalyser& A = Make();
    A.LetIQMode(true);
    A.LetChn2Enabled(false);
    SpectrumSource = 4;
    std::vector<float> I(N), Q(N);
    ToneSource(Bin * BinHz, Fs, 1000.0).FillIQ(I, Q);
    Frame(I, Q);

    // Positive frequencies fill the left half backwards, negative ones the right half.
    const int Expected = Half - 1 - Bin;  // N/2 - 1 - k for +k, N/2 - 1 + k for -k
    EXPECT_EQ(ArgMax(A.SpectrumWork(), 0, N - 1), Expected);
    const int Point = ArgMax(A.Trace1(), 0, A.ScreenWidth);
    EXPECT_NEAR(Point, Expected / 2, 1);

    ui::PictureBox& P = Shown();
    const double Dx = P.ScaleWidth() / (A.StopBin() - A.StartBin());
    const QPoint Peak = TopMost(P.Image(), static_cast<uint32_t>(A.Y1Colour));
    ASSERT_GE(Peak.x(), 0);
    EXPECT_NEAR(Peak.x(), P.XToPixel((A.StopBin() - Expected / 2.0) * Dx), 2.0);
    // A tone above the tuned frequency shows right of the middle.
    EXPECT_EQ(Peak.x() > P.Image().width() / 2, Bin > 0);
}

INSTANTIATE_TEST_SUITE_P(Tones, IQCorrectedIFTone,
                         testing::Values(IQCase{100, "Plus100"}, IQCase{-100, "Minus100"}, IQCase{300, "Plus300"},
                                         IQCase{-450, "Minus450"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AnalyserCore, IQOtherSourcesShowBothRealSpectraBackToBack) {
    clsSpectrumAnalyser& A = Make();
    A.LetIQMode(true);
    // Linear and unaveraged, so that both traces keep what the frame put into them.
    A.LetLogMode(false);
    A.LetFastMode(true);
    SpectrumSource = 1;
    const int BinI = 150, BinQ = 400;
    const std::vector<float> I = Tone(BinI * BinHz, 1000.0), Q = Tone(BinQ * BinHz, 1000.0);
    Frame(I, Q);
    // Right half: the first channel in order; left half: the second mirrored.
    EXPECT_EQ(ArgMax(A.SpectrumWork(), Half, N - 1), Half + BinI);
    EXPECT_EQ(ArgMax(A.SpectrumWork(), 0, Half - 1), Half - 1 - BinQ);
    // Channel 2 shows the same reduced trace.
    for (int i = 0; i <= A.ScreenWidth; i += 97) EXPECT_EQ(A.Trace2()[static_cast<size_t>(i)], A.Trace1()[static_cast<size_t>(i)]);
}

TEST_F(AnalyserCore, IQVariantSwapsHalvesAndSumsPairs) {
    clsSpectrumAnalyser& A = Make();
    A.Active = true;
    std::vector<float> I(N), Q(N);
    ToneSource(200 * BinHz, Fs, 1000.0).FillIQ(I, Q);
    A.LoadSamples_S(I, Q);
    std::vector<float> Second = Q;
    A.Display_S_IQ(Second, Second);
    // Negative frequencies first: DC at N/2, +200 bins at N/2 + 200, two bins per point.
    EXPECT_EQ(ArgMax(A.SpectrumWork(), 0, N - 1), Half + 200);
    EXPECT_EQ(ArgMax(A.Trace1(), 0, Half - 1), (Half + 200) / 2);
}

// ---- averaging ---------------------------------------------------------------------------------

// Linear traces, no gain: the trace after each frame is the averaged magnitude.
class AnalyserAveraging : public AnalyserCore {
protected:
    static constexpr int Bin = 100;
    void SetUp() override {
        AnalyserCore::SetUp();
        if (HasFatalFailure()) return;
        Save("SpectrumAnalyser.Mode.0", "LogMode", "False");
        Make();
        An->LetChn2Enabled(false);
        // The magnitude of one block, without averaging.
        An->LetFastMode(true);
        Frame(ToneBlock, Zeros());
        Magnitude = An->Trace1()[Bin];
        ASSERT_GT(Magnitude, 1000.0f);
        An->LetFastMode(false);
    }
    float Step(bool Tone) {
        Frame(Tone ? ToneBlock : Zeros(), Zeros());
        return An->Trace1()[Bin] / Magnitude;
    }
    std::vector<float> ToneBlock = Tone(Bin * BinHz, 1000.0);
    float Magnitude = 0;
};

TEST_F(AnalyserAveraging, ExponentialFollowsItsRecurrence) {
    An->LetSpectrumSmoothMethod(1);
    An->LetSpectrumSmooth(4);
    // A step from 0 to 1: 1/4, then 3/4 of the last plus 1/4.
    const float Expected[] = {0.25f, 0.4375f, 0.578125f, 0.68359375f};
    for (float E : Expected) EXPECT_NEAR(Step(true), E, 1e-5f);
    // And back down.
    EXPECT_NEAR(Step(false), 0.68359375f * 0.75f, 1e-5f);
}

TEST_F(AnalyserAveraging, WeightedMovingAverageOfTheLastSpectra) {
    struct Case {
        int Count;
        std::vector<bool> Blocks;  // tone or silence, oldest first
        float Expected;            // after the last block
    };
    // Slot 0 holds the oldest spectrum and carries the largest weight 2n/(n(n+1)).
    const Case Cases[] = {
        {2, {true}, 1.0f / 3.0f},               // [0, M]
        {2, {true, true}, 1.0f},                // [M, M]
        {2, {true, true, false}, 2.0f / 3.0f},  // [M, 0]
        {4, {true, false, false, false}, 0.4f},
        {4, {false, true, false, false}, 0.3f},
        {4, {false, false, true, false}, 0.2f},
        {4, {false, false, false, true}, 0.1f},
    };
    for (const Case& C : Cases) {
        An->LetSpectrumSmoothMethod(0);
        An->LetSpectrumSmooth(C.Count);
        for (int i = 0; i < C.Count; ++i) Step(false);  // clear the history
        float Last = 0;
        for (bool Block : C.Blocks) Last = Step(Block);
        EXPECT_NEAR(Last, C.Expected, 1e-5f) << "n = " << C.Count;
    }
}

TEST_F(AnalyserAveraging, FastModeAndCountOfOneDoNotAverage) {
    An->LetSpectrumSmooth(1);
    EXPECT_NEAR(Step(true), 1.0f, 1e-6f);
    An->LetSpectrumSmooth(8);
    An->LetFastMode(true);
    EXPECT_NEAR(Step(true), 1.0f, 1e-6f);
}

// ---- time view -----------------------------------------------------------------------------------

class AnalyserTimeView : public AnalyserCore {
protected:
    void SetUp() override {
        AnalyserCore::SetUp();
        if (HasFatalFailure()) return;
        Save("SpectrumAnalyser.Mode.1", "LogMode", "False");
        Make();
        An->Letmode(1);
    }
    // The first k with a full screen after it where Sign(k) < 0 < Sign(k + 1).
    int FirstRising(const std::vector<float>& X, float Threshold, bool FromBelowOnly) const {
        auto Sign = [Threshold](float V) { return V > Threshold ? 1 : (V < -Threshold ? -1 : 0); };
        for (int k = 0; k <= N - An->ScreenWidth - 1; ++k) {
            const int Now = Sign(X[static_cast<size_t>(k)]), Next = Sign(X[static_cast<size_t>(k) + 1]);
            if (Now < 0 && (FromBelowOnly ? Next >= 0 : Next > 0)) return k;
        }
        return 0;
    }
};

TEST_F(AnalyserTimeView, ChannelOneTriggersOnTheFirstRisingZeroCrossing) {
    An->LetTriggerChn(1);
    An->LetChn2Enabled(false);
    // Starts in its positive half: the first crossing is a falling one.
    const std::vector<float> I = Tone(1000.0, 1000.0, -std::numbers::pi / 2 + 0.4);
    ASSERT_GT(I[0], 0.0f);
    const int Expected = FirstRising(I, 0.0f, false);
    ASSERT_GT(Expected, 20);
    Frame(I, Zeros());
    EXPECT_EQ(An->TrigBin, Expected);
    EXPECT_EQ(An->StartBin(), Expected);
    EXPECT_EQ(An->StopBin(), Expected + An->ScreenWidth - 1);

    // The trace starts at the trigger sample at the left edge.
    ui::PictureBox& P = Shown();
    const QImage Img = P.Image();
    const double Dx = P.ScaleWidth() / (An->ScreenWidth - 1.0);
    for (int j : {1, 100, 500}) {
        const int Col = static_cast<int>(std::lround(P.XToPixel(j * Dx)));
        const double Row = P.YToPixel(I[static_cast<size_t>(Expected + j)]);
        bool Found = false;
        for (int Y = 0; Y < Img.height(); ++Y)
            if (At(Img, Col, Y) == static_cast<uint32_t>(An->Y1Colour) && std::fabs(Y - Row) <= 3) Found = true;
        EXPECT_TRUE(Found) << "sample " << j << " not near row " << Row;
    }
}

TEST_F(AnalyserTimeView, NoCrossingGivesTheFirstSample) {
    An->LetTriggerChn(1);
    std::vector<float> I(N, 500.0f);
    An->LetStartBin(300);
    Frame(I, Zeros());
    EXPECT_EQ(An->TrigBin, 0);
    EXPECT_EQ(An->StartBin(), 0);
    EXPECT_EQ(An->StopBin(), An->ScreenWidth - 1);
}

TEST_F(AnalyserTimeView, ChannelTwoTriggersLeavingTheBandBelowMinus400) {
    An->LetTriggerChn(2);
    const std::vector<float> Q = Tone(700.0, 1000.0, 0.3);
    const int Expected = FirstRising(Q, 400.0f, true);
    ASSERT_GT(Expected, 0);
    Frame(Zeros(), Q);
    EXPECT_EQ(An->TrigBin, Expected);
    EXPECT_LT(Q[static_cast<size_t>(Expected)], -400.0f);
}

TEST_F(AnalyserTimeView, NoTriggerChannelKeepsTheBins) {
    An->LetTriggerChn(0);
    An->LetStartBin(17);
    An->LetStopBin(17 + An->ScreenWidth - 1);
    Frame(Tone(1000.0, 1000.0), Zeros());
    EXPECT_EQ(An->StartBin(), 17);
}

// ---- phase view ----------------------------------------------------------------------------------

TEST_F(AnalyserCore, PhaseViewPlotsChannelOneUpAgainstChannelTwoAcross) {
    Save("SpectrumAnalyser.Mode.2", "LogMode", "False");
    clsSpectrumAnalyser& A = Make();
    A.Letmode(2);
    EXPECT_TRUE(A.Chn1Enabled());
    EXPECT_TRUE(A.Chn2Enabled());
    A.LetStartBin(0);
    A.LetStopBin(400);
    // In phase, channel 1 twice channel 2: a line twice as steep as it is wide.
    const std::vector<float> I = Tone(300.0, 20000.0), Q = Tone(300.0, 10000.0);
    Frame(I, Q);

    ui::PictureBox& P = Shown();
    // One unit spans as many pixels across as up.
    const double PxAcross = P.XToPixel(1000.0) - P.XToPixel(0.0);
    const double PxUp = P.YToPixel(0.0) - P.YToPixel(1000.0);
    EXPECT_NEAR(PxAcross / PxUp, 1.0, 0.02);

    const QImage Img = P.Image();
    const std::vector<QPoint> Ink = PixelsOf(Img, 0xFF00);
    ASSERT_GT(Ink.size(), 50u);
    const double Cx = P.XToPixel(0.0), Cy = P.YToPixel(0.0);
    for (const QPoint& Px : Ink) {
        // On y = 2x through the centre (rows grow downwards).
        const double Off = (Cy - Px.y()) - 2.0 * (Px.x() - Cx);
        EXPECT_LE(std::fabs(Off), 4.0) << Px.x() << "," << Px.y();
    }
    // And it reaches both ends of the figure.
    const auto [Low, High] = std::minmax_element(Ink.begin(), Ink.end(), [](QPoint L, QPoint R) { return L.y() < R.y(); });
    EXPECT_NEAR(Cy - Low->y(), PxUp * 20.0, 3.0);
    EXPECT_NEAR(High->y() - Cy, PxUp * 20.0, 3.0);
}

// ---- frames, divider and switches ---------------------------------------------------------------

TEST_F(AnalyserCore, InactiveTakesNoBlocksAndDrawsNothing) {
    clsSpectrumAnalyser& A = Make();
    const std::vector<float> I = Tone(1000.0, 1000.0);
    Frame(I, I);
    const std::vector<float> Before(A.SampleBufferI().begin(), A.SampleBufferI().end());
    const int32_t Frames = A.FrameCount();
    A.Active = false;
    A.LoadSamples_S(Zeros(), Zeros());
    std::vector<int16_t> Block(N, 1234);
    A.LoadSamples_INT16(Block, Block);
    EXPECT_TRUE(std::equal(Before.begin(), Before.end(), A.SampleBufferI().begin()));
    A.Display();
    EXPECT_EQ(A.FrameCount(), Frames);
    EXPECT_FALSE(A.InDisplay);
}

TEST_F(AnalyserCore, SixteenBitBlocksAreConverted) {
    clsSpectrumAnalyser& A = Make();
    std::vector<int16_t> I(N), Q(N);
    for (int i = 0; i < N; ++i) I[static_cast<size_t>(i)] = static_cast<int16_t>(i - 1000), Q[static_cast<size_t>(i)] = -7;
    A.LoadSamples_INT16(I, Q);
    EXPECT_EQ(A.SampleBufferI()[0], -1000.0f);
    EXPECT_EQ(A.SampleBufferI()[N - 1], static_cast<float>(N - 1 - 1000));
    EXPECT_EQ(A.SampleBufferQ()[5], -7.0f);
    // A short block fills what it has.
    std::vector<int16_t> Short(10, 3);
    A.LoadSamples_INT16(Short, Short);
    EXPECT_EQ(A.SampleBufferI()[9], 3.0f);
    EXPECT_EQ(A.SampleBufferI()[10], -990.0f);
}

TEST_F(AnalyserCore, FrameDividerDrawsEveryDthFrameIntoTheHiddenPicture) {
    clsSpectrumAnalyser& A = Make();
    CtlArray[lblFrameRateIndex].Value = 3.4f;  // rounds to 3
    const std::vector<float> I = Tone(1000.0, 1000.0);
    ASSERT_EQ(A.FrameCount(), 0);
    struct Expect {
        int32_t Count;
        int16_t Buffer;
    };
    const Expect After[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 0}};
    for (int f = 0; f < 7; ++f) {
        // A dot the next graticule would clear.
        if (f == 1) Pic0.Line(5, A.YScaleMax() / 2, 6, A.YScaleMax() / 2, 0xFFFFFFu);
        Frame(I, I);
        EXPECT_EQ(A.FrameCount(), After[f].Count) << "frame " << f;
        EXPECT_EQ(A.DrawBuffer(), After[f].Buffer) << "frame " << f;
        const bool DotKept = At(Pic0.Image(), static_cast<int>(std::lround(Pic0.XToPixel(5))),
                                static_cast<int>(std::lround(Pic0.YToPixel(A.YScaleMax() / 2)))) == 0xFFFFFFu;
        // Pic0 is drawn again at the seventh frame (count 6 before it).
        if (f >= 1) {
            EXPECT_EQ(DotKept, f < 6) << "frame " << f;
        }
    }
    // Ties round to even: 2.5 gives 2.
    CtlArray[lblFrameRateIndex].Value = 2.5f;
    const int32_t Count = A.FrameCount();  // 7: not a multiple of 2
    Frame(I, I);
    EXPECT_EQ(A.FrameCount(), Count + 1);
    EXPECT_LT(A.FrameCount(), 0x8000);
}

TEST_F(AnalyserCore, FrozenRedrawsTheHeldTracesUnchanged) {
    clsSpectrumAnalyser& A = Make();
    Frame(Tone(2000.0, 1000.0), Zeros());
    const std::vector<float> Held(A.Trace1().begin(), A.Trace1().end());
    A.Freeze = true;
    A.DisplayFrozen();
    A.DisplayFrozen();
    EXPECT_TRUE(std::equal(Held.begin(), Held.end(), A.Trace1().begin()));
    EXPECT_FALSE(A.InDisplay);
}

// ---- a zero magnitude -----------------------------------------------------------------------------

struct GapCase {
    bool Reverse;
    const char* Name;
};

class ZeroMagnitude : public AnalyserCore, public testing::WithParamInterface<GapCase> {};

// The second channel silent: the left half of the two-channel spectrum is zero, its logarithm
// not finite. Those points are left out, with no line from anywhere else.
TEST_P(ZeroMagnitude, PointsWithoutALogarithmAreLeftOut) {
    clsSpectrumAnalyser& A = Make();
    A.LetIQMode(true);
    A.LetChn2Enabled(false);
    A.LetShowFilter(false);
    A.ReverseSpectrum = GetParam().Reverse;
    SpectrumSource = 1;
    Frame(Tone(3000.0, 1000.0), Zeros());
    for (int i = 0; i < Half / 2; ++i) ASSERT_FALSE(std::isfinite(A.Trace1()[static_cast<size_t>(i)]));

    const QImage Img = Shown().Image();
    const std::vector<QPoint> Ink = PixelsOf(Img, static_cast<uint32_t>(A.Y1Colour));
    ASSERT_GT(Ink.size(), 100u);
    const int Middle = Img.width() / 2;
    for (const QPoint& P : Ink) {
        // The first channel's half: left of the middle normally, right of it reversed.
        if (GetParam().Reverse) {
            EXPECT_GE(P.x(), Middle - 3) << P.x();
        } else {
            EXPECT_LE(P.x(), Middle + 3) << P.x();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, ZeroMagnitude,
                         testing::Values(GapCase{false, "Normal"}, GapCase{true, "Reversed"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AnalyserCore, SilenceDrawsNoTrace) {
    clsSpectrumAnalyser& A = Make();
    A.LetShowFilter(false);
    Frame(Zeros(), Zeros());
    const QImage Img = Shown().Image();
    EXPECT_TRUE(PixelsOf(Img, static_cast<uint32_t>(A.Y1Colour)).empty());
    EXPECT_TRUE(PixelsOf(Img, static_cast<uint32_t>(A.Y2Colour)).empty());
}

TEST_F(AnalyserCore, FilterResponseIsKeptInDecibels) {
    clsSpectrumAnalyser& A = Make();
    std::vector<float> Response(N, 1.0f);
    Response[3] = 0.1f;
    Response[4] = 10.0f;
    A.LoadFilterCoeffs_F_S(Response);
    EXPECT_NEAR(A.FilterResponseDb()[0], 0.0f, 1e-6f);
    EXPECT_NEAR(A.FilterResponseDb()[3], -20.0f, 1e-4f);
    EXPECT_NEAR(A.FilterResponseDb()[4], 20.0f, 1e-4f);
}

}  // namespace
