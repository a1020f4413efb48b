// The analyser's drawing: picture set-up per view, graticule with labels and markers, traces,
// the notch marker and the tuning strip's passband marker.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "dsp/clsFFTFilter.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Units.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/clsSpectrumAnalyserInternal.h"

using AnalyserDetail::BusyFlag;
using AnalyserDetail::Rgb;
using Orvik::DllCall;
using Orvik::DllRoutines;

namespace {

// Draws the analyser in three views: a spectrum (view 0), the traces from the trigger bin on (view
// 1) and channel 2 across against channel 1 up (view 2). SetUpDisplay sets the pictures' scales
// and has the graticule drawn or restored from a kept image; DrawSpectrum then puts the traces
// into a picture. The bin setters keep the scale factor and spans by which frequencies are placed,
// so they have to run before markers and labels are drawn. Gain, offset and logarithm are worked
// into the trace buffers in place, which is why those steps are passed over while Freeze is set.
constexpr uint32_t SetUpForeColour = 0xCF00, FrameEndColour = 0xFF00, RITLineColour = 0xC0C0;
// Bounds the graticule loops whatever scale a view has stored.
constexpr int MaxGridLines = 1000;

// A number's plain text as the label metrics are taken from: a leading blank unless negative.
std::string StrText(double Value) { return (Value < 0 ? "" : " ") + Str(Value); }

double RoundHalfEven(double V) { return std::nearbyint(V); }

}  // namespace

// ---- bins -----------------------------------------------------------------------------------

void clsSpectrumAnalyser::LetStartBin(int32_t lStartBin) {
    // The derived values depend on both ends, so the start is stored first and LetStopBin
    // recalculates with the stop unchanged. When both ends change, the values fit the new range
    // only after the second setter has run.
    StartBinValue = lStartBin;
    LetStopBin(StopBinValue);
}

void clsSpectrumAnalyser::LetStopBin(int32_t lStopBin) {
    StopBinValue = lStopBin;
    // Both ends count, hence the + 1, and the sum is made in double so that extreme bins cannot
    // overflow. With ScreenWidth 1023 and bins 0 to 511, Bins is 512, Ratio 0.5 and ScaleFactor 2:
    // each bin takes two display units.
    const double Bins = static_cast<double>(StopBinValue) - StartBinValue + 1.0;
    ScaleFactor = 1.0f;
    const double Ratio = Bins / (static_cast<double>(ScreenWidth) + 1.0);
    // Zero bins, or a ScreenWidth of -1, would make the factor infinite or undefined; ScaleFactor
    // then stays at the 1 set above.
    if (Ratio != 0.0 && std::isfinite(Ratio)) ScaleFactor = static_cast<float>(1.0 / Ratio);
    SpectrumWidth = static_cast<float>(HzPerBinValue * Bins);
    if (HorizDivsValue != 0) HzPerDivValue = SpectrumWidth / static_cast<float>(HorizDivsValue);
}

// pos(F): the x of a frequency F given relative to FOffset, in the display's units.
double clsSpectrumAnalyser::Pos(double F) const {
    // Bins run against frequency: F lies at bin ScreenWidth - F / HzPerBinValue, and StopBinValue
    // is the left edge. With ScreenWidth and StopBinValue 1023, 10 Hz per bin and ScaleFactor 1, F
    // = 1000 is bin 923 and lands at x = 100. HzPerBinValue must not be zero; DrawFilterBox checks
    // that before it calls.
    return RoundHalfEven(ScaleFactor * (StopBinValue - (ScreenWidth - F / HzPerBinValue)));
}

// ---- set-up ---------------------------------------------------------------------------------

void clsSpectrumAnalyser::SetUpDisplay() {
    if (Initialising || SetUpDisplayBusy) return;
    // The flag turns away a set-up that is started again from within this one, and the guard
    // clears it on the early return below as well.
    BusyFlag Guard(SetUpDisplayBusy);
    if (!Initialised) return;
    ui::PictureBox* P0 = Pictures[0];
    ui::PictureBox* P1 = Pictures[1];
    if (P0) {
        P0->SetBackColor(0);
        P0->SetFont("Tahoma", 7, false);
        P0->SetForeColor(SetUpForeColour);
        // With no bins between start and stop there is nothing to scale by, so the picture gets a
        // plain width of 100 and keeps the rest of its scale.
        if (StopBinValue - StartBinValue <= 0) {
            P0->SetScaleWidth(100);
        } else {
            if (ModeValue == 1) P0->SetScaleLeft(0);
            P0->SetScaleTop(YScaleMax());
            // The negative height makes y grow upwards: the top edge is YScaleMax and the bottom
            // edge is YScaleMax less the range.
            P0->SetScaleHeight(-YScaleRange());
            // The height is a divisor in the aspect below, so a picture without height keeps its
            // horizontal scale.
            if (ModeValue == 2 && P0->Height() > 0) {
                // One unit spans as many pixels across as up.
                const double Aspect = static_cast<double>(P0->Width()) / P0->Height();
                // For a picture twice as wide as high, with a maximum of 1 and a range of 2, the
                // scale runs from -2 over a width of 4, so x = 0 stays in the middle.
                P0->SetScaleLeft(-Aspect * YScaleMax());
                P0->SetScaleWidth(Aspect * YScaleRange());
            }
        }
        // The second picture copies the first one's finished scale, so this has to follow the
        // settings above. Equal scales and fonts also let both share one kept graticule, except
        // that the second keeps its own bold setting.
        if (P1) {
            P1->SetBackColor(P0->BackColor());
            P1->SetFont(P0->FontName(), P0->FontSize(), P1->FontBold());
            P1->SetScaleHeight(P0->ScaleHeight());
            P1->SetScaleLeft(P0->ScaleLeft());
            P1->SetScaleTop(P0->ScaleTop());
            P1->SetScaleWidth(P0->ScaleWidth());
            P1->SetScaleMode(P0->ScaleMode());
        }
        DrawGraticule(*P0);
    }
    if (P1) DrawGraticule(*P1);
    if (P0) {
        DisplayWidth = static_cast<float>(P0->Width());
        P0->SetVisible(true);
        P0->ZOrder(ui::vbBringToFront);
    }
    if (P1) P1->SetVisible(false);
    DrawBufferValue = 0;
}

// ---- graticule ------------------------------------------------------------------------------

clsSpectrumAnalyser::GraticuleKey clsSpectrumAnalyser::GraticuleKeyOf(const ui::PictureBox& P) const {
    // The key has to hold whatever the graticule drawing reads. A new input to the drawing that is
    // left out here would let DrawGraticule restore a stale image after that input changes. The
    // picture itself is not part of the key, so that one picture can take the image kept by the
    // other.
    GraticuleKey K;
    K.WidthTwips = P.Width();
    K.HeightTwips = P.Height();
    K.TwipsPerPixelX = ui::TwipsPerPixelX();
    K.TwipsPerPixelY = ui::TwipsPerPixelY();
    K.ScaleLeft = P.ScaleLeft();
    K.ScaleTop = P.ScaleTop();
    K.ScaleWidth = P.ScaleWidth();
    K.ScaleHeight = P.ScaleHeight();
    K.FontName = P.FontName();
    K.FontSize = P.FontSize();
    K.FontBold = P.FontBold();
    K.DrawMode = P.DrawMode();
    K.DrawWidth = P.DrawWidth();
    K.Mode = ModeValue;
    K.VertDivs = VertDivsValue;
    K.HorizDivs = HorizDivsValue;
    K.BackColour = ScopeBackColourValue;
    K.GraticuleColour = GraticuleColourValue;
    K.YTextColour = YTextColourValue;
    K.XTextColour = XTextColourValue;
    K.FilterColour = FilterCurveColourValue;
    K.LogMode = Cur().LogMode;
    K.Chn1Gain = Cur().Chn1Gain;
    K.ShowRITLine = ShowRITLineValue;
    K.ShowFilter = ShowFilterValue;
    K.IQMode = IQModeValue;
    K.RITOffset = RITOffset;
    K.IFCount = IFCount;
    K.DemodMode = CurDemodMode;
    K.FilterLo = CurFilterLo;
    K.FilterHi = CurFilterHi;
    K.IFFilterLo = IFFilterLo;
    // Without an IF filter the three filter fields keep their initial values, and HaveIFFilter
    // tells that case from a filter whose limits happen to equal them.
    if (const clsFFTFilter* IF = ProcessingObjects::IFFilter.get()) {
        K.HaveIFFilter = true;
        K.IFFilterFLow = IF->FLow;
        K.IFFilterFHigh = IF->FHigh;
    }
    K.HzPerBin = HzPerBinValue;
    K.ScaleFactor = ScaleFactor;
    K.ScreenWidth = ScreenWidth;
    K.StartBin = StartBinValue;
    K.StopBin = StopBinValue;
    K.FOffset = FOffset;
    return K;
}

void clsSpectrumAnalyser::DrawGraticule(ui::PictureBox& P) {
    // Between drawing frames a set-up leaves the pictures as they are.
    if (FrameCountValue % FrameDivider() != 0) return;
    KeptGraticule& Kept = Graticule;
    // Taken before drawing, because the drawing can change the draw mode and width, which are part
    // of the key. The key describes the state a drawing starts from; the After fields hold the
    // state it ends in.
    GraticuleKey Key = GraticuleKeyOf(P);
    // The keeper is compared with the present pictures before it is used, so a pointer to a
    // picture that has since been replaced is not followed.
    const bool Ours = Kept.Keeper && (Kept.Keeper == Pictures[0] || Kept.Keeper == Pictures[1]);
    if (Ours && Kept.Key == Key) {
        P.SetAutoRedraw(true);
        P.SetBackColor(Rgb(ScopeBackColourValue));
        // If the restore reports failure, control falls through to a full drawing, which clears
        // the picture first.
        if (P.RestoreKeptImageOf(*Kept.Keeper)) {
            // The state the drawing left, as if it had run again.
            P.SetDrawMode(Kept.DrawModeAfter);
            P.SetDrawWidth(Kept.DrawWidthAfter);
            P.SetCurrentX(Kept.CurrentXAfter);
            P.SetCurrentY(Kept.CurrentYAfter);
            // The drawing also sets these members, so a restored image has to bring them back
            // along with the pen state.
            LabelHeightValue = Kept.LabelHeight;
            LabelWidthValue = Kept.LabelWidth;
            XLabelFormatText = Kept.XLabelFormat;
            P.SetForeColor(FrameEndColour);
            P.SetAutoRedraw(false);
            P.ZOrder(ui::vbBringToFront);
            return;
        }
    }
    DrawGraticuleAfresh(P);
    // Only the analyser's own pictures may become keeper; a graticule drawn into another picture
    // leaves the kept one as it was.
    if (&P != Pictures[0] && &P != Pictures[1]) return;
    // One image is kept for both pictures, so the former keeper gives up its copy when the other
    // takes over.
    if (Ours && Kept.Keeper != &P) Kept.Keeper->DropKeptImage();
    P.KeepImage();
    Kept.Keeper = &P;
    Kept.Key = std::move(Key);
    Kept.DrawModeAfter = P.DrawMode();
    Kept.DrawWidthAfter = P.DrawWidth();
    Kept.CurrentXAfter = P.CurrentX();
    Kept.CurrentYAfter = P.CurrentY();
    Kept.LabelHeight = LabelHeightValue;
    Kept.LabelWidth = LabelWidthValue;
    Kept.XLabelFormat = XLabelFormatText;
}

void clsSpectrumAnalyser::DrawGraticuleAfresh(ui::PictureBox& P) {
    P.SetAutoRedraw(true);
    P.SetBackColor(Rgb(ScopeBackColourValue));
    P.Cls();
    P.SetForeColor(Rgb(GraticuleColourValue));
    const double SL = P.ScaleLeft(), ST = P.ScaleTop(), SW = P.ScaleWidth(), SH = P.ScaleHeight();

    if (VertDivsValue > 0) {
        // Lines start at the bottom edge and climb. With top 6, height -6 and 6 divisions, Step is
        // 1 and seven lines fall at y = 0 to 6.
        const double Step = std::fabs(SH) / VertDivsValue;
        double Y = ST + SH;
        for (int i = 0; i < MaxGridLines && Y <= std::fabs(SH); ++i, Y += Step) P.Line(SL, Y, SW, Y);
    }
    // Since y grows upwards, the added 0.02 lifts the base line just inside the bottom edge.
    const double Bottom = ST + SH + 0.02;
    P.Line(SL, Bottom, SW, Bottom);
    if (HorizDivsValue > 0) {
        // One unit is held back so that the last line stays inside the right edge: a width of 1001
        // with 10 divisions gives lines at 0, 100 and so on to 1000.
        const double Step = (SW - 1.0) / HorizDivsValue;
        double X = SL;
        for (int i = 0; i < MaxGridLines && X <= SL + SW; ++i, X += Step) {
            P.Line(X, ST, X, ST + SH);
            // A step that is zero, negative or not a number would not advance to the right, so one
            // line is drawn and the loop ends.
            if (!(Step > 0)) break;
        }
    }
    if (ModeValue == 0) DrawGraticuleFrequency(P);
    P.SetForeColor(FrameEndColour);
    P.SetAutoRedraw(false);
    P.ZOrder(ui::vbBringToFront);
}

void clsSpectrumAnalyser::DrawGraticuleFrequency(ui::PictureBox& P) {
    const double SL = P.ScaleLeft(), ST = P.ScaleTop(), SW = P.ScaleWidth(), SH = P.ScaleHeight();
    const ModeSetting& R = Cur();

    if (R.LogMode && VertDivsValue > 0) {
        P.SetForeColor(Rgb(YTextColourValue));
        LabelHeightValue = static_cast<float>(0.9 * P.TextHeight(StrText(ST)));
        LabelWidthValue = static_cast<float>(P.TextWidth("0"));
        const double Step = std::fabs(SH) / VertDivsValue;
        // The trace is a base-10 logarithm times the gain, so one unit of height is 20 / gain dB.
        // With gain 2, a line three units below the top is labelled -30. Adding 0.5 before the
        // floor rounds to the nearest whole dB.
        const double PerGain = 1.0 / static_cast<double>(R.Chn1Gain);
        double Y = ST + SH;
        for (int i = 0; i < MaxGridLines && Y <= std::fabs(SH); ++i, Y += Step) {
            // Half the label's height centres the text on its line.
            P.SetCurrentY(Y - LabelHeightValue / 2.0);
            P.SetCurrentX(SW / 2.0 + LabelWidthValue);
            // dB below the top edge.
            P.Print(Format(IntFloor((Y - ST) * 20.0 * PerGain + 0.5), "000"), true);
        }
    }
    P.SetDrawMode(ui::vbCopyPen);
    P.SetForeColor(Rgb(GraticuleColourValue));

    if (ShowRITLineValue && HzPerBinValue != 0.0f) {
        P.SetForeColor(RITLineColour);
        // K is the bin of the RIT offset, by the same reversed count as in Pos: ScreenWidth 1023,
        // an offset of 1000 and 10 Hz per bin give bin 923. The line is drawn only when that bin
        // is in view.
        const double K = RoundHalfEven(ScreenWidth - static_cast<double>(RITOffset) / HzPerBinValue);
        if (StartBinValue <= K && K <= StopBinValue) {
            const double X = ScaleFactor * (StopBinValue - K + 1.0);
            P.Line(X, ST, X, ST + SH);
        }
    }
    if (ShowFilterValue) DrawFilterBox(P);

    P.SetForeColor(Rgb(XTextColourValue));
    // With an offset the labels are whole kHz; without one they keep a decimal. The label size is
    // measured from a text of the matching kind, because it centres the labels below.
    if (FOffset != 0) {
        XLabelFormatText = "####";
        LabelHeightValue = static_cast<float>(P.TextHeight(StrText(FOffset / 1000.0)));
        LabelWidthValue = static_cast<float>(P.TextWidth(Format(IntFloor(FOffset / 1000.0), "####")));
    } else {
        XLabelFormatText = "# ###.0";
        LabelHeightValue = static_cast<float>(P.TextHeight(StrText(3.3)));
        LabelWidthValue = static_cast<float>(P.TextWidth(StrText(3.3)));
    }
    // For a scale whose bottom is 0, logarithmic labels sit just by mid-height and linear ones
    // about 1/32 of the height above the bottom.
    P.SetCurrentY(R.LogMode ? -0.5 * SH - LabelHeightValue : -0.03125 * SH - LabelHeightValue / 2.0);
    if (HorizDivsValue > 0) {
        // The left edge shows StopBinValue, so the first label is that bin's frequency. With
        // ScreenWidth and stop 1023, start 24, 10 Hz per bin, 10 divisions and no offset, F starts
        // at 0 and DeltaF is 1000 Hz, one kHz per label.
        double F = static_cast<double>(HzPerBinValue) * (ScreenWidth - StopBinValue) + FOffset;
        const double DeltaF = (static_cast<double>(StopBinValue) - StartBinValue + 1.0) / HorizDivsValue * HzPerBinValue;
        const double Step = std::fabs(SW / HorizDivsValue);
        double X = SL;
        for (int i = 0; i < MaxGridLines && X <= SL + SW; ++i, X += Step) {
            P.SetCurrentX(X - LabelWidthValue / 2.0);
            P.Print(Format(F / 1000.0, XLabelFormatText), false);
            F += DeltaF;
            if (!(Step > 0)) break;
        }
    }
    // DrawFilterBox leaves its merging pen set once it has drawn the box; the copy pen has to be
    // back before other drawing follows.
    P.SetDrawMode(ui::vbCopyPen);
}

void clsSpectrumAnalyser::DrawFilterBox(ui::PictureBox& P) {
    if (HzPerBinValue == 0.0f) return;
    const bool OddIF = IFCount % 2 != 0;
    const double Hz = HzPerBinValue;
    const clsFFTFilter* IF = ProcessingObjects::IFFilter.get();
    double X = 0, W = 0;
    // In these two modes the box is as wide as the demodulator's filter. For 300 to 2700 Hz at 10
    // Hz per bin and ScaleFactor 2 that is 480 units. With an RIT offset of 5000, mode 1 covers
    // 5300 to 7700 and mode 2 the mirrored 2300 to 4700, provided I/Q mode or an odd IFCount
    // places it by RIT.
    if (CurDemodMode == 1 || CurDemodMode == 2) {
        W = RoundHalfEven(std::fabs(static_cast<double>(CurFilterHi) - CurFilterLo) / Hz * ScaleFactor);
        if (IQModeValue || OddIF)
            X = CurDemodMode == 1 ? Pos(static_cast<double>(RITOffset) + CurFilterLo)
                                  : Pos(static_cast<double>(RITOffset) - CurFilterHi);
        else if (IF)
            X = CurDemodMode == 1 ? Pos(IF->FLow) : Pos(std::abs(IF->FLow));
        else
            return;  // no IF filter to place the box by
    } else {
        // Other modes take the width itself from the IF filter, so without one there is no box,
        // even in I/Q mode.
        if (!IF) return;
        W = RoundHalfEven(std::fabs(static_cast<double>(IF->FHigh) - IF->FLow) / Hz * ScaleFactor);
        if (IQModeValue) X = Pos(static_cast<double>(RITOffset) - IFFilterLo);
        else if (OddIF) X = Pos(static_cast<double>(RITOffset) - CurFilterHi);
        else X = Pos(std::abs(IF->FLow));
    }
    const double ST = P.ScaleTop(), SH = P.ScaleHeight();
    P.SetForeColor(Rgb(FilterCurveColourValue));
    // This pen merges the inverse of its colour into the picture: graticule lines stay visible
    // under the box, and on black the box shows the inverse of FilterCurveColourValue.
    P.SetDrawMode(ui::vbMergeNotPen);
    P.SetDrawWidth(1);
    P.Box(X, ST, X + W, ST + SH, true);
}

// ---- traces ---------------------------------------------------------------------------------

void clsSpectrumAnalyser::ApplyGainOffset(std::vector<float>& Trace, float ChnGain, float ChnOffset, int32_t From,
                                          int32_t To) {
    // Clamping lets callers pass bins straight from the view settings. An empty range, such as 0
    // to -1, gives a count of 0 and changes nothing.
    From = std::max(From, 0);
    To = std::min(To, static_cast<int32_t>(Trace.size()) - 1);
    const int32_t Count = To - From + 1;
    if (Count <= 0) return;
    float* T = Trace.data() + From;
    // Gain comes before offset, so the offset is not scaled: 2 with gain 3 and offset 1 becomes 7.
    // The logarithmic path in DrawSpectrum uses the opposite order.
    if (ChnGain != 1.0f) Orvik::MpyS1(ChnGain, T, Count);
    DllCall(&DllRoutines::Add_S_1, ChnOffset, T, Count);
}

void clsSpectrumAnalyser::DrawTrace(ui::PictureBox& P, const std::vector<float>& Trace, int32_t Colour, int32_t From,
                                    int32_t To, double Dx) {
    // Point j is bin To - j, or From + j with the spectrum reversed; bins outside the trace are
    // left out. A point that cannot be drawn (the logarithm of a zero magnitude) is skipped and
    // the next line starts from the last point drawn; the trace starts at its first drawable
    // point, not at wherever the pen was left.
    const int32_t Last = static_cast<int32_t>(Trace.size()) - 1;
    TracePoints.clear();
    bool Started = false;
    for (int32_t j = 0; j <= To - From; ++j) {
        const int32_t Bin = ReverseSpectrum ? From + j : To - j;
        // A missing bin still uses up its j, so the points after it keep their x.
        if (Bin < 0 || Bin > Last) continue;
        const double X = j * Dx, Y = Trace[static_cast<size_t>(Bin)];
        if (!Started) {
            if (!std::isfinite(X) || !std::isfinite(Y)) continue;
            P.SetCurrentX(X);
            P.SetCurrentY(Y);
            Started = true;
        } else {
            TracePoints.emplace_back(X, Y);
        }
    }
    P.PolylineTo(TracePoints, Rgb(Colour));
}

void clsSpectrumAnalyser::DrawSpectrum(ui::PictureBox& PicSpectrum) {
    ui::PictureBox& P = PicSpectrum;
    if (ScreenWidth < 1) ScreenWidth = StopBinValue - StartBinValue;
    ModeSetting& R = Cur();
    if (ModeValue == 0) {
        // Averaging comes before the frame check below, so frames that are not drawn still count
        // towards the average.
        if (!R.FastMode && !Freeze) {
            if (R.Chn1Enabled) Average(Trace1Buf, History1);
            if (R.Chn2Enabled) Average(Trace2Buf, History2);
        }
        if (FrameCountValue % FrameDivider() != 0) return;
    }
    const int32_t N = Points;
    // The views index the trace up to and including N, hence the demand for N + 1 values.
    if (N < 4 || Trace1Buf.size() < static_cast<size_t>(N) + 1) return;
    const int32_t Sw = DrawWidthPoints();
    const double SW = P.ScaleWidth();

    if (!AutoGain && !Freeze) {
        // The empty default range stands for the logarithmic spectrum, whose gain and offset are
        // applied after its logarithm further down.
        int32_t From = 0, To = -1;
        if (ModeValue != 0) From = TrigBin, To = TrigBin + Sw - 1;
        else if (!R.LogMode) From = StartBinValue, To = StopBinValue;
        if (R.Chn1Enabled) ApplyGainOffset(Trace1Buf, R.Chn1Gain, R.Chn1Offset, From, To);
        if (R.Chn2Enabled) ApplyGainOffset(Trace2Buf, R.Chn2Gain, R.Chn2Offset, From, To);
    }

    if (ModeValue == 1) {
        P.SetAutoRedraw(true);
        const double Dx = SW / (Sw - 1.0);
        const int32_t Start = std::clamp(TrigBin, 0, N);
        for (int c = 0; c < 2; ++c) {
            if (!(c == 0 ? R.Chn1Enabled : R.Chn2Enabled)) continue;
            const std::vector<float>& T = c == 0 ? Trace1Buf : Trace2Buf;
            const uint32_t C = Rgb(c == 0 ? Y1Colour : Y2Colour);
            P.SetCurrentX(0);
            P.SetCurrentY(T[static_cast<size_t>(Start)]);
            TracePoints.clear();
            // Sw points fill the width exactly; the extra one at j = Sw carries the line past the
            // right edge, unless the trace ends at N first.
            for (int32_t j = 0; j <= Sw && Start + j <= N; ++j) TracePoints.emplace_back(j * Dx, T[static_cast<size_t>(Start + j)]);
            P.PolylineTo(TracePoints, C);
        }
    } else if (ModeValue == 2) {
        // From may be at most N and To at most N + 1, so the first point and the last k, To - 1,
        // both stay inside the traces. The bin at To itself is not drawn.
        P.SetAutoRedraw(true);
        // Channel 2 deflects across, channel 1 up, in the colour the graticule left.
        const int32_t From = std::clamp(StartBinValue, 0, N), To = std::clamp(StopBinValue, 0, N + 1);
        P.SetCurrentX(Trace2Buf[static_cast<size_t>(From)]);
        P.SetCurrentY(Trace1Buf[static_cast<size_t>(From)]);
        TracePoints.clear();
        for (int32_t k = From + 1; k <= To - 1; ++k)
            TracePoints.emplace_back(Trace2Buf[static_cast<size_t>(k)], Trace1Buf[static_cast<size_t>(k)]);
        P.PolylineTo(TracePoints);
    } else {
        P.SetAutoRedraw(true);
        const int32_t From = StartBinValue, To = StopBinValue;
        const double Dx = SW / (static_cast<double>(To) - From);
        const int32_t LogFrom = std::clamp(From, 0, N), LogCount = std::clamp(To, -1, N) - LogFrom + 1;
        // A frozen trace has been converted already; taking its logarithm again would distort it.
        const bool ToLog = R.LogMode && !Freeze && LogCount > 0;
        const float HalfTop = YScaleMax() / 2.0f;
        if (R.Chn1Enabled) {
            if (ToLog) {
                float* T = Trace1Buf.data() + LogFrom;
                DllCall(&DllRoutines::Log10_S_1, T, LogCount);
                // The height is (log10(v) + offset - top / 2) * gain: a magnitude of 100000 with
                // offset 0, top 6 and gain 1 is drawn at 5 - 3 = 2.
                DllCall(&DllRoutines::Add_S_1, R.Chn1Offset - HalfTop, T, LogCount);
                Orvik::MpyS1(R.Chn1Gain, T, LogCount);
            }
            DrawTrace(P, Trace1Buf, Y1Colour, From, To, Dx);
        }
        if (R.Chn2Enabled) {
            if (ToLog) {
                float* T = Trace2Buf.data() + LogFrom;
                // Channel 2 is floored: magnitudes up to 1, and values that are not numbers,
                // become 0, so no negative or infinite logarithm arises.
                for (int32_t k = 0; k < LogCount; ++k)
                    T[k] = T[k] > 1.0f ? static_cast<float>(Orvik::Log10Abs(T[k])) : 0.0f;
                DllCall(&DllRoutines::Add_S_1, R.Chn2Offset - HalfTop, T, LogCount);
                Orvik::MpyS1(R.Chn2Gain, T, LogCount);
            }
            DrawTrace(P, Trace2Buf, Y2Colour, From, To, Dx);
        }
        if (ShowNotchValue) DrawNotch(P, Dx);
    }
    P.SetAutoRedraw(false);
    P.ZOrder(ui::vbBringToFront);
}

void clsSpectrumAnalyser::DrawNotch(ui::PictureBox& P, double Dx) {
    const double SW = P.ScaleWidth(), ST = P.ScaleTop(), SH = P.ScaleHeight();
    P.SetForeColor(Rgb(NotchFilterColourValue));
    // This pen combines with what is beneath it, so the notch stays visible across traces and
    // graticule; that is why it is drawn after them.
    P.SetDrawMode(ui::vbNotXorPen);
    double Width = NotchWidth * 1.2 * HzPerBinValue;
    if (IQModeValue) Width /= 2.0;
    Width = RoundHalfEven(Width / SW * Dx);
    // A width that does not fit 16 bits keeps the pen as it is.
    if (Width >= -32768.0 && Width <= 32767.0) P.SetDrawWidth(std::max(1, static_cast<int>(Width)));
    double X;
    if (!IQModeValue) {
        const double Bins = NotchCentre / static_cast<double>(HzPerBinValue);
        // The same bin order as in DrawTrace. With Dx 2, bins 0 to 511 and the notch at bin 100, x
        // is 200 reversed and 1022 - 200 = 822 otherwise.
        X = ReverseSpectrum ? Bins * Dx - Dx * StartBinValue : Dx * StopBinValue - Bins * Dx;
    } else {
        // Mirrored about the middle of the I/Q display when the spectrum is reversed.
        const double Offset = NotchCentre * SW / FSampling;
        X = ReverseSpectrum ? 512.0 + Offset : 512.0 - Offset;
    }
    X = RoundHalfEven(X);
    P.Line(X, ST, X, ST + SH);
    // Width and mode are put back so that the next traces are drawn thin and in their own colour.
    P.SetDrawWidth(1);
    P.SetDrawMode(ui::vbCopyPen);
}

// ---- tuning strip ---------------------------------------------------------------------------

void clsSpectrumAnalyser::UpdateShpScopeTune() {
    if (ModeValue != 0) return;
    ui::PictureBox* Strip = ScopeTuneStrip;
    if (!Strip) return;
    const double Right = RoundHalfEven(static_cast<double>(HzPerBinValue) * (ScreenWidth - StopBinValue - 1.0));
    if (ui::Shape* S = ScopeTuneShape) {
        // The strip is measured in Hz, so offsets and filter limits are added without scaling. For
        // a filter of 300 to 2700, mode 1 places the shape from Rit + 300 and mode 2 from Rit -
        // 2700, each 2400 wide; other modes span FilterHi to both sides of Rit.
        const double Rit = Strip->ScaleLeft() + RITOffset - Right;  // the RIT position on the strip
        const double Width = std::fabs(static_cast<double>(CurFilterHi) - CurFilterLo);
        if (CurDemodMode == 1) S->Move(Rit + CurFilterLo, S->Top(), Width, S->Height());
        else if (CurDemodMode == 2) S->Move(Rit - CurFilterHi, S->Top(), Width, S->Height());
        else S->Move(Rit - CurFilterHi, S->Top(), 2.0 * CurFilterHi, S->Height());
    }
    // The tip shows the offset and RIT summed in double, and it is set even when there is no shape
    // to move.
    Strip->SetToolTipText(Format(static_cast<double>(FOffset) + RITOffset, "#,###"));
}
