// The drawing: graticule, dB and frequency labels, filter passband box, notch marker, RIT line
// and the tuning strip's marker, placed in the display's units and found in the pixels. Font
// metrics differ between machines, so text is checked by where its ink lies, with tolerances.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dsp/clsFFTFilter.h"
#include "spectrum/tests/AnalyserFixture.h"
#include "tests/support/Signal.h"
#include "tests/support/WindowPicture.h"

namespace {

using analysertest::AnalyserFixture;

constexpr uint32_t Black = 0x000000;
constexpr uint32_t Graticule = 0x007F00;
constexpr uint32_t BoxOnBlack = ~0x9595FFu & 0xFFFFFFu;    // merge-not-pen over black
constexpr uint32_t NotchOnBlack = ~0xC0FF60u & 0xFFFFFFu;  // not-xor over black
constexpr uint32_t RITLine = 0x00C0C0;
constexpr int FreeRow = 15;  // a row between the first two grid lines, clear of every label

int Red(uint32_t C) { return static_cast<int>(C & 0xFF); }
int Green(uint32_t C) { return static_cast<int>((C >> 8) & 0xFF); }
int Blue(uint32_t C) { return static_cast<int>((C >> 16) & 0xFF); }

// Text ink, antialiased: the hue of YTextColour (0xFF7F00, blue over half green) or of
// XTextColour (0xFFFF00, blue and green alike).
bool IsYText(uint32_t C) { return Red(C) < 40 && Blue(C) > 60 && Blue(C) > Green(C) + 20; }
bool IsXText(uint32_t C) { return Red(C) < 40 && Green(C) > 60 && Blue(C) > 60 && std::abs(Green(C) - Blue(C)) < 30; }

struct InkBox {
    int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
    bool Empty() const { return Right < 0; }
};

InkBox FindInk(const QImage& Img, const QRect& Area, const std::function<bool(uint32_t)>& Is) {
    InkBox B;
    const QRect R = Area.intersected(Img.rect());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X)
            if (Is(AnalyserFixture::At(Img, X, Y))) {
                B.Left = std::min(B.Left, X), B.Right = std::max(B.Right, X);
                B.Top = std::min(B.Top, Y), B.Bottom = std::max(B.Bottom, Y);
            }
    return B;
}

// First and last column of a row where Is holds, in [From, To].
std::pair<int, int> InkRun(const QImage& Img, int Row, int From, int To, const std::function<bool(uint32_t)>& Is) {
    int First = -1, Last = -1;
    for (int X = std::max(From, 0); X <= std::min(To, Img.width() - 1); ++X)
        if (Is(AnalyserFixture::At(Img, X, Row))) {
            if (First < 0) First = X;
            Last = X;
        }
    return {First, Last};
}

int Px(double V) { return static_cast<int>(std::lround(V)); }

class AnalyserDraw : public AnalyserFixture {
protected:
    // The graticule alone: both channels off.
    clsSpectrumAnalyser& MakeBare(const std::function<void(clsSpectrumAnalyser&)>& BeforeInit = {}) {
        clsSpectrumAnalyser& A = Make([&](clsSpectrumAnalyser& B) {
            B.FOffset = 7050000;
            if (BeforeInit) BeforeInit(B);
        });
        A.LetChn1Enabled(false);
        A.LetChn2Enabled(false);
        A.LetShowFilter(false);
        return A;
    }
    const QImage& DrawFrame() {
        Frame(Zeros(), Zeros());
        return Shown().Image();
    }
};

// ---- graticule and labels -------------------------------------------------------------------

TEST_F(AnalyserDraw, GridLinesLieOnTheDivisions) {
    clsSpectrumAnalyser& A = MakeBare();
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    const double ST = P.ScaleTop(), SH = P.ScaleHeight(), SW = P.ScaleWidth();
    EXPECT_FLOAT_EQ(static_cast<float>(ST), 5.0f);
    EXPECT_NEAR(SH, -5.000001, 1e-6);

    const int Col = Px(P.XToPixel(40.0));  // between two vertical lines
    int Found = 0;
    for (int i = 0; i <= A.VertDivs(); ++i) {
        const int Row = Px(P.YToPixel(ST + SH + i * std::fabs(SH) / A.VertDivs()));
        if (Row >= Img.height()) continue;  // the bottom edge itself lies below the last row
        bool Hit = false;
        for (int R = Row - 1; R <= Row + 1; ++R)
            if (R >= 0 && R < Img.height() && At(Img, Col, R) == Graticule) Hit = true;
        EXPECT_TRUE(Hit) << "horizontal line " << i << " at row " << Row;
        Found += Hit;
        // Halfway to the next line the column is clear.
        const int Between = Px(P.YToPixel(ST + SH + (i + 0.5) * std::fabs(SH) / A.VertDivs()));
        if (Between >= 0 && Between < Img.height()) {
            EXPECT_EQ(At(Img, Col, Between), Black) << Between;
        }
    }
    EXPECT_EQ(Found, 10);
    // The extra line just above the bottom edge.
    EXPECT_EQ(At(Img, Col, Px(P.YToPixel(ST + SH + 0.02))), Graticule);

    const int Row = Px(P.YToPixel(4.25));
    for (int i = 0; i <= A.HorizDivs(); ++i) {
        const int X = Px(P.XToPixel(i * (SW - 1.0) / A.HorizDivs()));
        bool Hit = false;
        for (int C = X - 1; C <= X + 1; ++C)
            if (C >= 0 && C < Img.width() && At(Img, C, Row) == Graticule) Hit = true;
        EXPECT_TRUE(Hit) << "vertical line " << i << " at column " << X;
    }
}

TEST_F(AnalyserDraw, DecibelLabelsSitOnTheirLinesRightOfTheMiddle) {
    clsSpectrumAnalyser& A = MakeBare();
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    const double ST = P.ScaleTop(), SH = P.ScaleHeight(), SW = P.ScaleWidth();
    const double LabelHeight = 0.9 * P.TextHeight(" 5");  // negative: the y axis points up
    const double LabelWidth = P.TextWidth("0");
    const double TextPx = std::fabs(P.YToPixel(0) - P.YToPixel(-P.TextHeight("0")));
    const int Left = Px(P.XToPixel(SW / 2 + LabelWidth));

    for (int i = 1; i < A.VertDivs(); ++i) {  // the edge labels are half outside the picture
        const double Y = ST + SH + i * std::fabs(SH) / A.VertDivs();
        const int Top = Px(P.YToPixel(Y - LabelHeight / 2));
        const InkBox B = FindInk(Img, QRect(Left - 4, Top - 3, 60, Px(TextPx) + 6), IsYText);
        ASSERT_FALSE(B.Empty()) << "no label for line " << i;
        EXPECT_NEAR(B.Left, Left, 3.0) << "label " << i;
        // Centred on its line within the text's own height.
        EXPECT_NEAR((B.Top + B.Bottom) / 2.0, P.YToPixel(Y), TextPx / 2.0) << "label " << i;
    }
    // Nothing of that colour in the left half.
    EXPECT_TRUE(FindInk(Img, QRect(0, 0, Img.width() / 2 - 2, Img.height()), IsYText).Empty());
}

TEST_F(AnalyserDraw, FrequencyLabelsStandOnTheVerticalLinesAboveTheMiddle) {
    clsSpectrumAnalyser& A = MakeBare();
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    EXPECT_EQ(A.XLabelFormat(), "####");
    const double SW = P.ScaleWidth(), SH = P.ScaleHeight();
    const double CurY = -0.5 * SH - A.LabelHeight();
    const int Top = Px(P.YToPixel(CurY));
    const int Middle = Px(P.YToPixel(-0.5 * SH));
    const double WidthPx = A.LabelWidth() * Img.width() / SW;

    for (int i = 0; i <= A.HorizDivs(); ++i) {
        const double X = i * std::fabs(SW / A.HorizDivs());
        const int Start = Px(P.XToPixel(X - A.LabelWidth() / 2));
        if (Start < 0 || Start + WidthPx > Img.width()) continue;  // cut at the edges
        const InkBox B = FindInk(Img, QRect(Start - 2, Top - 2, Px(WidthPx) + 4, Middle - Top + 4), IsXText);
        ASSERT_FALSE(B.Empty()) << "no label at division " << i;
        EXPECT_NEAR(B.Left, Start, 3.0) << "label " << i;
        EXPECT_LE(B.Right, Start + WidthPx + 2) << "label " << i;
        EXPECT_LE(B.Bottom, Middle + 1) << "label " << i;
    }
}

TEST_F(AnalyserDraw, WithoutOffsetTheLabelsShowKilohertzWithADecimal) {
    clsSpectrumAnalyser& A = MakeBare([](clsSpectrumAnalyser& B) { B.FOffset = 0; });
    A.FOffset = 0;
    DrawFrame();
    EXPECT_EQ(A.XLabelFormat(), "# ###.0");
}

// ---- filter passband box --------------------------------------------------------------------

struct BoxCase {
    const char* Name;
    int32_t DemodMode;
    bool IQ;
    int32_t IFStages;
    int32_t IFLow, IFHigh;  // edges of the IF filter, Hz
    double X, W;            // expected left edge and width, display units
};

class FilterBox : public AnalyserDraw, public testing::WithParamInterface<BoxCase> {};

TEST_P(FilterBox, SpansThePassband) {
    const BoxCase C = GetParam();
    clsSpectrumAnalyser& A = MakeBare();
    A.LetShowFilter(true);
    A.LetIQMode(C.IQ);
    CurDemodMode = C.DemodMode;
    IFCount = C.IFStages;
    CurFilterLo = 300;
    CurFilterHi = 2700;
    RITOffset = 12000;
    IFFilterLo = 3000;
    ProcessingObjects::IFFilter = std::make_unique<clsFFTFilter>();
    ProcessingObjects::IFFilter->FLow = C.IFLow;
    ProcessingObjects::IFFilter->FHigh = C.IFHigh;
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    const auto [First, Last] = InkRun(Img, FreeRow, 0, Img.width() - 1, [](uint32_t Pixel) { return Blue(Pixel) == 0x6A; });
    ASSERT_GE(First, 0) << "no box";
    EXPECT_NEAR(First, P.XToPixel(C.X), 1.0);
    EXPECT_NEAR(Last, P.XToPixel(C.X + C.W), 1.0);
    // Merged over black, apart from where a grid line runs through it.
    int OnBlack = 0;
    for (int X = First; X <= Last; ++X) OnBlack += At(Img, X, FreeRow) == BoxOnBlack;
    EXPECT_GE(OnBlack, (Last - First + 1) - 3);
}

// Full span, 23.4375 Hz per bin (46.875 with I/Q): pos(F) = round(F / HzPerBin).
INSTANTIATE_TEST_SUITE_P(
    Modes, FilterBox,
    testing::Values(BoxCase{"UsbAudioOdd", 1, false, 1, 0, 0, 525, 102},     // RIT + FilterLo
                    BoxCase{"UsbIQ", 1, true, 2, 0, 0, 262, 51},             // the same at I/Q scale
                    BoxCase{"UsbAudioEven", 1, false, 2, 11800, 14200, 503, 102},  // IF filter's low edge
                    BoxCase{"LsbAudioOdd", 2, false, 3, 0, 0, 397, 102},     // RIT - FilterHi
                    BoxCase{"LsbAudioEven", 2, false, 2, -14000, -9000, 597, 102},  // |IF low edge|
                    BoxCase{"AmAudioOdd", 0, false, 1, 9000, 15000, 397, 256},      // IF filter's width
                    BoxCase{"AmIQ", 0, true, 1, 9000, 15000, 192, 128},             // RIT - IFFilterLo
                    BoxCase{"AmAudioEven", 0, false, 2, 9000, 15000, 384, 256}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AnalyserDraw, NoIFFilterNoBoxWhereItIsNeeded) {
    clsSpectrumAnalyser& A = MakeBare();
    A.LetShowFilter(true);
    CurDemodMode = 0;
    const QImage Img = DrawFrame();
    EXPECT_EQ(InkRun(Img, FreeRow, 0, Img.width() - 1, [](uint32_t Pixel) { return Blue(Pixel) == 0x6A; }).first, -1);
}

// ---- notch marker and RIT line --------------------------------------------------------------

struct NotchCase {
    const char* Name;
    bool IQ, Reverse;
    double X;  // expected centre, display units
};

class NotchMarker : public AnalyserDraw, public testing::WithParamInterface<NotchCase> {};

TEST_P(NotchMarker, MarksTheNotchCentre) {
    const NotchCase C = GetParam();
    clsSpectrumAnalyser& A = MakeBare();
    A.LetShowNotch(true);
    A.LetIQMode(C.IQ);
    A.ReverseSpectrum = C.Reverse;
    NotchCentre = 1000;
    NotchWidth = 200;
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    const int Centre = Px(P.XToPixel(C.X));
    const auto [First, Last] = InkRun(Img, FreeRow, Centre - 10, Centre + 10, [](uint32_t Pixel) { return Pixel == NotchOnBlack; });
    ASSERT_GE(First, 0) << "no notch marker near column " << Centre;
    // Pen width round(200 x 1.2 x HzPerBin / ScaleWidth x dx), halved with I/Q: 5 pixels either way.
    EXPECT_NEAR(Last - First + 1, 5, 1);
    EXPECT_NEAR((First + Last) / 2.0, Centre, 1.0);
    // Nowhere else.
    EXPECT_EQ(InkRun(Img, FreeRow, 0, Centre - 11, [](uint32_t Pixel) { return Pixel == NotchOnBlack; }).first, -1);
    EXPECT_EQ(InkRun(Img, FreeRow, Centre + 11, Img.width(), [](uint32_t Pixel) { return Pixel == NotchOnBlack; }).first, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NotchMarker,
    testing::Values(NotchCase{"Audio", false, false, 980},           // 1023 - 1000 / 23.4375, rounded
                    NotchCase{"AudioReversed", false, true, 43},     // 1000 / 23.4375, rounded
                    NotchCase{"IQ", true, false, 491},               // 512 - 1000 x 1023 / 48000
                    NotchCase{"IQReversed", true, true, 533}),       // mirrored about 512
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AnalyserDraw, RITLineMarksTheRITBinOnlyWhenShown) {
    clsSpectrumAnalyser& A = MakeBare();
    A.LetShowRITLine(true);
    RITOffset = 12000;  // bin 1023 - 512 = 511, drawn at x = 1023 - 511 + 1 = 513
    const QImage Img = DrawFrame();
    ui::PictureBox& P = Shown();
    const auto [First, Last] = InkRun(Img, FreeRow, 0, Img.width() - 1, [](uint32_t Pixel) { return Pixel == RITLine; });
    ASSERT_GE(First, 0);
    EXPECT_EQ(First, Last);
    EXPECT_NEAR(First, P.XToPixel(513), 1.0);

    // The RIT bin outside the displayed bins: no line.
    A.LetStartBin(600);
    const QImage Outside = DrawFrame();
    EXPECT_EQ(InkRun(Outside, FreeRow, 0, Outside.width() - 1, [](uint32_t Pixel) { return Pixel == RITLine; }).first, -1);
}

// ---- tuning strip ---------------------------------------------------------------------------

struct StripCase {
    const char* Name;
    int32_t DemodMode;
    double Left, Width;  // Hz on the strip
};

class TuningStrip : public AnalyserDraw, public testing::WithParamInterface<StripCase> {};

TEST_P(TuningStrip, MarkerCoversThePassbandAroundTheRITPosition) {
    const StripCase C = GetParam();
    clsSpectrumAnalyser& A = MakeBare();
    CurDemodMode = C.DemodMode;
    CurFilterLo = 300;
    CurFilterHi = 2700;
    RITOffset = 12000;
    A.UpdateShpScopeTune();
    // The RIT position on the strip: 12000 less round(23.4375 x (1023 - 1023 - 1)) = 12023.
    EXPECT_DOUBLE_EQ(Marker.Left(), C.Left);
    EXPECT_DOUBLE_EQ(Marker.Width(), C.Width);
    EXPECT_EQ(Strip.ToolTipText(), "7,062,000");
}

INSTANTIATE_TEST_SUITE_P(Modes, TuningStrip,
                         testing::Values(StripCase{"Usb", 1, 12023 + 300, 2400}, StripCase{"Lsb", 2, 12023 - 2700, 2400},
                                         StripCase{"Am", 0, 12023 - 2700, 5400}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AnalyserDraw, TuningStripStaysOutsideTheFrequencyView) {
    clsSpectrumAnalyser& A = MakeBare();
    Marker.Move(100, 0, 200, 10);
    A.Letmode(1);
    RITOffset = 12000;
    CurDemodMode = 1;
    A.UpdateShpScopeTune();
    EXPECT_DOUBLE_EQ(Marker.Left(), 100);
    EXPECT_DOUBLE_EQ(Marker.Width(), 200);
}

// ---- the kept background --------------------------------------------------------------------

// The graticule is kept per picture and put back while nothing it is drawn from changes. A
// change of span, centre, colours, size or markers must bring a fresh one: the frame after the
// change equals the frame of an analyser that had the new setting from the start (a stale grid
// or label would differ).
struct BackgroundChange {
    const char* Name;
    std::function<void(clsSpectrumAnalyser&, ui::PictureBox&, ui::PictureBox&)> Apply;
};

class KeptBackground : public AnalyserDraw, public testing::WithParamInterface<BackgroundChange> {
protected:
    QImage FrameAfter(bool ChangeFirst) {
        clsSpectrumAnalyser& A = MakeBare();
        A.LetShowFilter(true);
        A.LetShowRITLine(true);
        A.LetShowNotch(true);
        CurDemodMode = 1;
        CurFilterLo = 300;
        CurFilterHi = 2700;
        RITOffset = 12000;
        NotchCentre = 1000;
        NotchWidth = 200;
        if (ChangeFirst) GetParam().Apply(A, Pic0, Pic1);
        for (int f = 0; f < 3; ++f) DrawFrame();
        if (!ChangeFirst) GetParam().Apply(A, Pic0, Pic1);
        for (int f = 0; f < 2; ++f) DrawFrame();  // both pictures once more
        QImage Img = Shown().Image().copy();
        An.reset();
        // The receiver's values the changes set, back for the next run.
        RITOffset = 12000;
        CurFilterHi = 2700;
        return Img;
    }
};

TEST_P(KeptBackground, AChangeDrawsTheBackgroundAfresh) {
    // First from the defaults with the change between frames; the analyser saves what changed,
    // and the second starts with it.
    const QImage Kept = FrameAfter(false);
    for (ui::PictureBox* P : {&Pic0, &Pic1}) P->Move(0, 0, ui::PixelsToTwipsX(analysertest::PicWidthPx), ui::PixelsToTwipsY(50));
    const QImage Fresh = FrameAfter(true);
    ASSERT_EQ(Kept.size(), Fresh.size());
    int Differ = 0;
    for (int Y = 0; Y < Kept.height(); ++Y)
        for (int X = 0; X < Kept.width(); ++X) Differ += Kept.pixel(X, Y) != Fresh.pixel(X, Y);
    EXPECT_EQ(Differ, 0) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptBackground,
    testing::Values(
        BackgroundChange{"Span", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetStartBin(256); A.LetStopBin(767); }},
        BackgroundChange{"Centre", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.FOffset = 7100000; }},
        BackgroundChange{"GraticuleColour", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetGraticuleColour(0x406080); }},
        BackgroundChange{"LabelColour", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetXTextColour(0x00FF00); }},
        BackgroundChange{"BackColour", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetScopeBackColour(0x202020); }},
        BackgroundChange{"Size",
                         [](clsSpectrumAnalyser&, ui::PictureBox& P0, ui::PictureBox& P1) {
                             for (ui::PictureBox* P : {&P0, &P1}) P->Move(0, 0, ui::PixelsToTwipsX(700), ui::PixelsToTwipsY(200));
                         }},
        BackgroundChange{"FilterEdges", [](clsSpectrumAnalyser&, ui::PictureBox&, ui::PictureBox&) { CurFilterHi = 3500; }},
        BackgroundChange{"RIT", [](clsSpectrumAnalyser&, ui::PictureBox&, ui::PictureBox&) { RITOffset = 8000; }},
        BackgroundChange{"Gain", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetChn1Gain(2.0f); }},
        BackgroundChange{"Divisions", [](clsSpectrumAnalyser& A, ui::PictureBox&, ui::PictureBox&) { A.LetHorizDivs(8); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- pictures to look at --------------------------------------------------------------------

// The display over the tuning strip with its marker, as the main window shows them.
QImage PanelImage(ui::PictureBox& Display, ui::PictureBox& StripPic, ui::Shape& Shape) {
    const QImage& Top = Display.Image();
    QImage Bottom = StripPic.Image().copy();
    {
        QPainter P(&Bottom);
        P.fillRect(Shape.PixelRect(), QColor(0x40, 0x40, 0xC0));
    }
    QImage Panel(Top.width(), Top.height() + Bottom.height(), QImage::Format_RGB32);
    Panel.fill(Qt::darkGray);
    QPainter P(&Panel);
    P.drawImage(0, 0, Top);
    P.drawImage(0, Top.height(), Bottom);
    return Panel;
}

TEST_F(AnalyserDraw, PanelPicturesAreWrittenForLooking) {
    const std::filesystem::path Folder = testsupport::ScreenshotDir();
    std::filesystem::create_directories(Folder);
    const struct {
        const char* Name;
        int32_t Mode;
    } Modes[] = {{"USB", 1}, {"LSB", 2}, {"AM", 0}};
    for (const auto& M : Modes) {
        clsSpectrumAnalyser& A = Make([](clsSpectrumAnalyser& B) { B.FOffset = 7050000; });
        A.LetShowNotch(true);
        A.LetShowRITLine(true);
        A.LetShowFilter(true);
        CurDemodMode = M.Mode;
        IFCount = 1;
        CurFilterLo = 300;
        CurFilterHi = 2700;
        RITOffset = 12000;
        NotchCentre = 1000;
        NotchWidth = 200;
        ProcessingObjects::IFFilter = std::make_unique<clsFFTFilter>();
        ProcessingObjects::IFFilter->FLow = 9000;
        ProcessingObjects::IFFilter->FHigh = 15000;
        Strip.SetBackColor(0x303030);
        Strip.Cls();
        A.UpdateShpScopeTune();
        std::vector<float> I(2048), Q(2048);
        testsupport::ToneSource(13000.0, 48000.0, 2000.0).Fill(I);
        testsupport::ToneSource(5000.0, 48000.0, 300.0).Fill(Q);
        for (size_t n = 0; n < I.size(); ++n) I[n] += 20.0f * static_cast<float>((n * 7919) % 13) - 120.0f;
        for (int f = 0; f < 4; ++f) Frame(I, Q);
        const std::filesystem::path File = Folder / (std::string("AnalyserPanel_") + M.Name + ".png");
        ASSERT_TRUE(PanelImage(Shown(), Strip, Marker).save(QString::fromStdString(File.string()), "PNG")) << File;
        EXPECT_GT(std::filesystem::file_size(File), 1000u);
        An.reset();
    }
}

}  // namespace
